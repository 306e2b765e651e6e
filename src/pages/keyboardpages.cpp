#include "pages/keyboardpages.h"

#include "pages/pageskinnames.h"

namespace rv57 {

namespace {

constexpr std::array<const char*, 3> kPageSkins{performanceskin::kPerformanceFile,
                                                backlightskin::kBacklightFile,
                                                assignmentskin::kAssignmentFile};

}  // namespace

KeyboardPages::KeyboardPages(TClassDeviceRV57& model, PageWindow& window)
    : context_{model, window},
      performance_(context_),
      backlight_(context_),
      assignment_(context_),
      pages_{&performance_, &backlight_, &assignment_} {
    model.SetPageSet(this);
    connect(&model, &TClassDeviceRV57::StatusChanged, this, &KeyboardPages::RefreshAfterStatus);
}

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
    for (KeyboardPage* page : pages_)
        if (!page->MakeAuxiliary(owner)) return 0;
    int mask = 0;
    for (std::size_t j = 0; j < pages_.size(); ++j) {
        KeyboardPage* page = pages_[j];
        auto skin = TSkin::CreateSkin(
            skinFolder, QString::fromLatin1(kPageSkins[j]), owner,
            [page](TSkin* s, TSkinButton* b) { page->Handle(s, b); }, left, top);
        if (!skin) return 0;
        context_.model.Pages[j] = std::move(skin);
        mask |= 1 << j;
    }
    for (std::size_t j = 0; j < pages_.size(); ++j)
        if (TSkin* skin = context_.Page(static_cast<int>(j)))
            if (!pages_[j]->Build(*skin, owner, left, top)) return 0;
    return mask;
}

void KeyboardPages::UpdateCaptions() {
    for (KeyboardPage* page : pages_) page->UpdateCaptions();
}

void KeyboardPages::PageShown(int index) {
    if (index >= 0 && index < static_cast<int>(pages_.size()))
        pages_[static_cast<std::size_t>(index)]->Shown();
    if (index == kPerformancePage || index == kAssignmentPage) backlight_.SetKeysSelectable(false);
    backlight_.BringPictureToFront();
}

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
