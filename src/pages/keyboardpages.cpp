/*
 * Runs the three keyboard pages as one page set registered with the device model. Build prepares
 * the run-time controls and checks the skin files, then BuildPage creates a page's skin on demand
 * and puts it in the model's Pages array. BuildPage depends on the folder, owner and position that
 * Build stored. The skin list, pages_ and Pages share one index, so their order has to agree.
 */
#include "pages/keyboardpages.h"

#include <QFileInfo>

#include "pages/pageskinnames.h"

namespace rv57 {

namespace {

// Ordered by kPerformancePage, kBacklightPage and kAssignmentPage (0, 1, 2).
constexpr std::array<const char*, 3> kPageSkins{performanceskin::kPerformanceFile,
                                                backlightskin::kBacklightFile,
                                                assignmentskin::kAssignmentFile};

}  // namespace

// The pages keep a reference to context_, which is declared before them and therefore outlives
// them.
KeyboardPages::KeyboardPages(TClassDeviceRV57& model, PageWindow& window)
    : context_{model, window},
      performance_(context_),
      backlight_(context_),
      assignment_(context_),
      pages_{&performance_, &backlight_, &assignment_} {
    model.SetPageSet(this);
    connect(&model, &TClassDeviceRV57::StatusChanged, this, &KeyboardPages::RefreshAfterStatus);
}

// If another page set has been registered since, the model's pages belong to it and are left
// alone.
KeyboardPages::~KeyboardPages() {
    TClassDeviceRV57& model = context_.model;
    // The page skins refer to this object's handlers: they go first.
    if (model.PageSet() == this) {
        model.DestroyPages();
        model.SetPageSet(nullptr);
    }
}

int KeyboardPages::Build(const QString& skinFolder, QWidget* owner, int left, int top) {
    context_.skinFolder = skinFolder;
    owner_ = owner;
    left_ = left;
    top_ = top;
    for (KeyboardPage* page : pages_)
        if (!page->MakeAuxiliary(owner)) return 0;
    int mask = 0;
    for (std::size_t j = 0; j < pages_.size(); ++j) {
        // A missing page skin fails the window now, not when the page is first shown.
        if (!QFileInfo(JoinSkinPath(skinFolder, QString::fromLatin1(kPageSkins[j]))).isFile())
            return 0;
        // One bit per page: three pages give 1 + 2 + 4 = 7, while 0 reports failure.
        mask |= 1 << j;
    }
    return mask;
}

// Asking again for a page that has its skin succeeds without rebuilding it.
bool KeyboardPages::BuildPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
    if (context_.Page(index) != nullptr) return true;
    if (!owner_) return false;
    const auto j = static_cast<std::size_t>(index);
    KeyboardPage* page = pages_[j];
    auto skin = TSkin::CreateSkin(
        context_.skinFolder, QString::fromLatin1(kPageSkins[j]), owner_,
        [page](TSkin* s, TSkinButton* b) { page->Handle(s, b); }, left_, top_);
    if (!skin) return false;
    TSkin& built = *skin;
    // Stored before the page builds, so that context_.Page(index) already finds it; the reference
    // stays valid because only the owning pointer moves.
    context_.model.Pages[j] = std::move(skin);
    if (!page->Build(built, owner_, left_, top_)) {
        // An emptied slot lets a later call try again instead of taking the page as built.
        context_.model.Pages[j].reset();
        return false;
    }
    // The page shows what the others show: the shown profile in the current language.
    page->UpdateCaptions();
    page->RefreshModeButtons();
    page->Refresh();
    return true;
}

void KeyboardPages::UpdateCaptions() {
    for (KeyboardPage* page : pages_) page->UpdateCaptions();
}

void KeyboardPages::PageShown(int index) {
    if (index >= 0 && index < static_cast<int>(pages_.size()))
        pages_[static_cast<std::size_t>(index)]->Shown();
    if (index == kPerformancePage || index == kAssignmentPage) backlight_.SetKeysSelectable(false);
    backlight_.BringPictureToFront();
    // The pages under the shown one give back their state pictures until they are drawn again.
    for (int j = 0; j < static_cast<int>(pages_.size()); ++j)
        if (j != index)
            if (TSkin* skin = context_.Page(j)) skin->ReleaseStatePictures();
    // The keyboard picture has a skin of its own outside Pages, so the loop above misses it.
    if (index != kBacklightPage) backlight_.ReleasePictureStates();
}

// With which = 0 the performance page is refreshed in full, the assignment page gets its mode
// buttons only, and the backlight page is refreshed whatever the value.
void KeyboardPages::Refresh(int which) {
    performance_.RefreshModeButtons();
    backlight_.Refresh();
    assignment_.RefreshModeButtons();
    if (which == -1 || which == kPerformancePage) performance_.Refresh();
    if (which == -1 || which == kAssignmentPage) assignment_.Refresh();
}

void KeyboardPages::RefreshAfterStatus() {
    performance_.RefreshModeButtons();
    backlight_.Refresh();
    assignment_.RefreshModeButtons();
}

void KeyboardPages::PagesDestroyed() {
    for (KeyboardPage* page : pages_) page->PagesDestroyed();
}

}  // namespace rv57
