/*
 * Runs several modal dialogs in one frameless window that loads a different skin for each and
 * moves the same two edit fields onto it. A show method opens the skin, sets the mode, fills
 * labels and fields and then blocks in RunDialog until SkinEvent ends the loop. Profile edits go
 * into a working copy, profileBlock_, and reach the caller's block on Ok, Apply or Import. Typed
 * text enters that copy only through StoreName and StorePath, called on Enter, on a left press
 * outside the field or after browsing. The mode decides whether a path must name a program and
 * where skin events go.
 */
#include "editor/formedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "common/appservices.h"
#include "common/utf16.h"
#include "controls/runtimecontrols.h"
#include "editor/editorskinnames.h"
#include "keyfunc/macrostore.h"
#include "lang/textids.h"
#include "shell/programlink.h"
#include "skin/colours.h"
#include "skin/errortext.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

// The two skin controls that the edit fields are laid over, whichever skin is loaded.
constexpr const char* kNameField = profileskin::kProfileName;
constexpr const char* kPathField = profileskin::kGamingPathToExecuteable;
constexpr const auto& kProfileButtons = profileskin::kProfileButtons;
constexpr const auto& kProfileNumberButtons = profileskin::kProfileNumberButtons;
// Loops up to kProfiles index both arrays without a bounds check, so the build stops if the number
// of profiles and of buttons drift apart.
static_assert(kProfileButtons.size() == ProfileBlock::kProfiles &&
              kProfileNumberButtons.size() == ProfileBlock::kProfiles);
// The chooser of a linked program offers every file: programs have no extension here, and a
// desktop entry stands for the program it starts.
constexpr char kProgramFilter[] = "Programs and desktop entries|*";

}  // namespace

// Both edit fields are made once, as children of the form, and reused by each dialog. Their key
// handler is FieldKey, and their limits are the character counts that the Store methods cut to.
TFormEdit::TFormEdit(RuntimeControls& controls, FileDialogs& dialogs, Host host)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      controls_(controls),
      dialogs_(dialogs),
      host_(std::move(host)) {
    setObjectName(QStringLiteral("FormEdit"));
    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const auto key = [this](QLineEdit* edit, QKeyEvent* k) { return FieldKey(edit, k); };
    controls_.CreateTextEdit(TntEditName, false, this, {}, key, ProfileBlock::kNameChars);
    controls_.CreateTextEdit(TntEditExeName, false, this, {}, key, ProfileBlock::kPathChars);
    if (TntEditName) TntEditName->setObjectName(QStringLiteral("TntEditName"));
    if (TntEditExeName) TntEditExeName->setObjectName(QStringLiteral("TntEditExeName"));
}

// The skin is released while Image1 and the edit fields still exist; as child widgets they are
// destroyed later, by the QWidget destructor.
TFormEdit::~TFormEdit() {
    skin_.reset();
}

// The block may carry any number, so the index is limited before it is used on the arrays: with
// five profiles, 7 gives 4 and -1 gives 0. The stored value is not changed.
int TFormEdit::Current() const {
    return std::clamp(profileBlock_.Get<ProfileBlock::Current>(), 0, ProfileBlock::kProfiles - 1);
}

// Replaces the loaded skin. The fields are hidden and the old skin dropped before the new one is
// created on the same window and Image1. After a false return skin_ is null, so callers must leave
// before they touch it.
bool TFormEdit::OpenSkin(const QString& skinFile) {
    HideEditControls(this);
    skin_.reset();
    const AppServices* services = Services();
    if (services == nullptr) return false;
    QPointer<TFormEdit> guard(this);
    // The callback holds a QPointer instead of a bare this, so an event that arrives after the
    // form is destroyed is dropped.
    skin_ = TSkin::CreateSkin(
        services->SkinsFolder(), skinFile, this, Image1,
        [guard](TSkin* s, TSkinButton* c) {
            if (guard) guard->SkinEvent(s, c);
        },
        0, 0);
    return skin_ != nullptr;
}

// Needs a loaded skin and a mode already set. SkinEvent ends the loop from inside the skin's own
// callback, so the skin is released here, after the loop has returned. Any result other than
// kModalOk, such as from a closed window, counts as Cancel.
int TFormEdit::RunDialog() {
    // A press anywhere while the dialog is open ends the editing of the fields it is not on.
    qApp->installEventFilter(this);
    const int result = RunModalLoop(this);
    qApp->removeEventFilter(this);
    HideEditControls(this);
    skin_.reset();
    mode_ = Mode::None;
    return result == kModalOk ? kModalOk : kModalCancel;
}

void TFormEdit::StyleButton(std::string_view name, int textId) {
    skin_->SetButtonLabelColors(name, ServiceText(textId), 0, 10, kFontBold, kGrey, kSilver, kWhite,
                                kDarkGrey, false, false, false);
}

// Returns only which button ended the dialog, not the text. A skin that fails to open also gives
// kModalCancel, so the caller cannot tell the two apart.
int TFormEdit::ShowTextEntry(const QString& skinFile, const QString& name, const QString& text,
                             const QString& title, const QString& prompt, const QString& hint) {
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    if (!OpenSkin(skinFile)) return kModalCancel;
    // In this mode StorePath takes the text as typed, without looking for a program behind it.
    mode_ = Mode::TextEntry;
    skin_->PlaceDialogWindow(kWhite);
    TSkin& s = *skin_;
    s.SetButtonLabel(profileskin::kCaptionTitle, title, 0, 16, kWhite, kFontBold, true, false,
                     false);
    s.SetButtonLabel(profileskin::kHintCaption, prompt, -1, 12, kWhite, kFontBold, true, false,
                     false);
    s.SetButtonLabel(profileskin::kHint1Caption, hint, -1, 8, kWhite, 0, true, true, false);
    // The skin's own labels on both controls are blanked, since the edit fields placed there show
    // the text.
    s.SetButtonLabel(kNameField, {}, -1, 9, kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(kPathField, {}, -1, 9, kWhite, kFontBold, true, false, false);
    StyleButton(profileskin::kOk, text::kOk);
    StyleButton(profileskin::kCancel, text::kCancel);
    controls_.PlaceControlOnSkin(skin_.get(), kNameField, TntEditName, false, kElementColour,
                                 kElementColour);
    controls_.PlaceControlOnSkin(skin_.get(), kPathField, TntEditExeName, false, kElementColour,
                                 kElementColour);
    TntEditName->setText(name);
    TntEditExeName->setText(text);
    s.RedrawButton({}, false);
    // A skin need not have a name control, so focus goes to whichever field is really showing, the
    // name first.
    QWidget* first = TntEditName->isVisible() ? TntEditName : TntEditExeName;
    if (first->isVisible()) {
        QLineEdit* edit = static_cast<QLineEdit*>(first);
        // Queued, so that focus and selection are set once the modal loop handles events. With the
        // field as context object, the call is discarded if the field is destroyed first.
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            },
            Qt::QueuedConnection);
    }
    return RunDialog();
}

// Edits a copy of the block, so Cancel leaves the caller's data as it was, apart from what Apply
// or Import has already written. The block must outlive the dialog, because profileTarget_ points
// to it meanwhile. A null block shows cleared profiles and nothing is written back.
int TFormEdit::ShowProfileManager(const QString& skinFile, ProfileBlock* block, const QRect& rect) {
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    profileTarget_ = block;
    if (block)
        profileBlock_ = *block;
    else
        profileBlock_.Clear();
    if (!OpenSkin(skinFile)) {
        profileTarget_ = nullptr;
        return kModalCancel;
    }
    mode_ = Mode::ProfileManager;
    ReadInstalledGames();
    // An empty rectangle means the caller has no position to offer, and the window is placed as an
    // ordinary dialog.
    if (rect.isEmpty())
        skin_->PlaceDialogWindow(kWhite);
    else
        skin_->PlaceSkinWindow(rect, false, kWhite);

    TSkin& s = *skin_;
    s.SetButtonLabel(profileskin::kCaptionTitle, ServiceText(text::kProfileManagement), 0, 16,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(profileskin::kCaptionProfileList, ServiceText(text::kProfileList), -1, 10,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(profileskin::kCaptionProfileItem, ServiceText(text::kProfileItem), 0, 10,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(profileskin::kCaptionProfileName, ServiceText(text::kProfileName), 0, 10,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(profileskin::kCaptionHintProfileName, ServiceText(text::kProfileName), -1, 10,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(profileskin::kCaptionProfilePath, ServiceText(text::kProfilePath), -1, 10,
                     kWhite, kFontBold, true, false, false);
    StyleButton(profileskin::kOk, text::kOk);
    StyleButton(profileskin::kCancel, text::kCancel);
    StyleButton(profileskin::kProfileApply, text::kApply);
    s.SetButtonLabel(kNameField, {}, -1, 9, kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(kPathField, {}, -1, 9, kWhite, kFontBold, true, false, false);

    s.MakeToggleButtons({kProfileButtons[0], kProfileButtons[1], kProfileButtons[2],
                         kProfileButtons[3], kProfileButtons[4]},
                        0);
    // Each profile has two linked buttons, one with its stored name and one with its number.
    // Indexes count from 0 and labels from 1, so k = 2 is shown with a 3.
    for (int k = 0; k < ProfileBlock::kProfiles; ++k) {
        const auto i = static_cast<std::size_t>(k);
        s.SetButtonLabelColors(kProfileButtons[i], ReadUtf16Buffer(profileBlock_.Name(k)), 0, 12,
                               kFontBold, kGrey, kSilver, kRed, kDarkGrey, false, false, false);
        s.SetButtonLabelColors(kProfileNumberButtons[i],
                               ServiceText(text::kProfile) + QString::number(k + 1), 0, 12,
                               kFontBold, kGrey, kSilver, kRed, kDarkGrey, false, false, false);
        s.LinkButtons(kProfileButtons[i], kProfileNumberButtons[i], true, true, false);
    }
    s.SetButtonChecked(kProfileButtons[static_cast<std::size_t>(Current())], true);
    controls_.PlaceControlOnSkin(skin_.get(), kNameField, TntEditName, false, kElementColour,
                                 kElementColour);
    controls_.PlaceControlOnSkin(skin_.get(), kPathField, TntEditExeName, false, kElementColour,
                                 kElementColour);
    // -1 is no valid index, so the stored current profile stays selected and only the fields are
    // filled.
    ShowProfile(-1);
    s.RedrawButton({}, false);

    const int result = RunDialog();
    // RunDialog has already released the skin, but the working copy is a member and still holds
    // the edits.
    if (result == kModalOk && profileTarget_) *profileTarget_ = profileBlock_;
    profileTarget_ = nullptr;
    return result;
}

// Makes k current and loads its name and path into the fields; a k outside 0 to 4 just reloads the
// current profile. Text not yet stored is overwritten. When a mouse press picks the profile,
// eventFilter has seen that press first and stored the text under the old index.
void TFormEdit::ShowProfile(int k) {
    if (k >= 0 && k < ProfileBlock::kProfiles) profileBlock_.Set<ProfileBlock::Current>(k);
    const int current = Current();
    TntEditName->setText(ReadUtf16Buffer(profileBlock_.Name(current)));
    TntEditExeName->setText(ReadUtf16Buffer(profileBlock_.Path(current)));
    if (skin_)
        skin_->SetButtonCaption(kProfileButtons[static_cast<std::size_t>(current)],
                                TntEditName->text());
    ShowLinkedGame();
}

// Cuts the name to what the buffer takes, then reads it back, so that the field and the profile
// button show exactly what was kept.
void TFormEdit::StoreName() {
    const int current = Current();
    WriteUtf16Buffer(profileBlock_.Name(current),
                     TntEditName->text().left(ProfileBlock::kNameChars));
    ShowStoredName();
}

// Also the way to undo typing: the field goes back to the stored name. The button caption is
// touched only in the profile manager, as other skins have no profile buttons.
void TFormEdit::ShowStoredName() {
    const int current = Current();
    TntEditName->setText(ReadUtf16Buffer(profileBlock_.Name(current)));
    if (skin_ && mode_ == Mode::ProfileManager)
        skin_->SetButtonCaption(kProfileButtons[static_cast<std::size_t>(current)],
                                TntEditName->text());
}

// In the profile manager a changed, non-blank path must resolve to a program, and the resolved
// path is what gets stored. An unchanged path is not resolved again, and a blank one skips the
// check, so a link can be removed.
void TFormEdit::StorePath() {
    QString path = TntEditExeName->text().left(ProfileBlock::kPathChars);
    // A game is recognised by the program its process runs: the link must be one.
    if (mode_ == Mode::ProfileManager && !path.trimmed().isEmpty() &&
        path != ReadUtf16Buffer(profileBlock_.Path(Current()))) {
        // The refused text stays in the field, so every further press outside it would bring the
        // same notice again. Until the text changes or the stored path is shown again, this return
        // prevents that.
        if (path == refusedPath_) return;
        const Result<QString> link = ResolveProgramLink(path.trimmed());
        if (link.IsError()) {
            // A notice with one button; the typed path stays to be corrected.
            refusedPath_ = path;
            ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile),
                            ErrorText(link.Err()), {}, {});
            return;
        }
        // The resolved path can be longer than the typed one, so it has to be cut to the limit
        // again.
        path = link.Value().left(ProfileBlock::kPathChars);
    }
    WriteUtf16Buffer(profileBlock_.Path(Current()), path);
    ShowStoredPath();
}

// Forgets the refused path, since the field now holds a stored one; typing the refused path again
// brings a new check and notice.
void TFormEdit::ShowStoredPath() {
    refusedPath_.clear();
    TntEditExeName->setText(ReadUtf16Buffer(profileBlock_.Path(Current())));
    ShowLinkedGame();
}

// Enter stores the field, Escape puts the stored text back. Both return true, other keys false.
bool TFormEdit::FieldKey(QLineEdit* edit, QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (!enter && !escape) return false;
    if (edit == TntEditName)
        enter ? StoreName() : ShowStoredName();
    else if (edit == TntEditExeName)
        enter ? StorePath() : ShowStoredPath();
    return true;
}

// A left press outside a visible field stores it, a right press restores it. The filter sees a
// press before its target does, so typed text is stored before a button such as Ok acts on it. The
// press itself is not swallowed.
bool TFormEdit::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && mode_ != Mode::None && isVisible()) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const bool left = mouse->button() == Qt::LeftButton;
        const bool right = mouse->button() == Qt::RightButton;
        // An application-wide filter also sees events for objects that are not widgets, so the
        // type is tested before the cast. The window test keeps presses in other windows, such as
        // a file chooser or notice, from ending the edit.
        if ((left || right) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this) {
            const QPoint at = mouse->globalPosition().toPoint();
            for (QLineEdit* edit : {TntEditName, TntEditExeName}) {
                if (edit == nullptr || !edit->isVisible()) continue;
                // An ignored press is passed on to parent widgets and comes through here again.
                // Storing the same text twice changes nothing.
                if (edit->rect().contains(edit->mapFromGlobal(at))) continue;
                if (edit == TntEditName)
                    left ? StoreName() : ShowStoredName();
                else
                    left ? StorePath() : ShowStoredPath();
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

// A chosen file goes through StorePath like typed text, with the same check and notice. Cancelling
// the chooser gives an empty string and leaves the field alone.
void TFormEdit::Browse() {
    const QString chosen =
        dialogs_.GetOpenFileName(FilePurpose::Programs, QLatin1String(kProgramFilter), QString());
    if (chosen.isEmpty()) return;
    TntEditExeName->setText(chosen);
    StorePath();
}

// Handles the presses of whichever skin is loaded. The buttons the dialogs share are tested first,
// so Ok, Cancel and Exit end the light sync window too.
void TFormEdit::SkinEvent(TSkin* /*skin*/, TSkinButton* control) {
    if (control == nullptr) return;
    const std::string& name = control->Name;
    if (name == profileskin::kBrowser) {
        Browse();
        return;
    }
    if (name == profileskin::kInstalledGames) {
        PickInstalledGame();
        return;
    }
    if (name == profileskin::kRunningPrograms) {
        PickRunningProgram();
        return;
    }
    if (name == profileskin::kOk) {
        EndModalLoop(this, kModalOk);
        return;
    }
    if (name == profileskin::kCancel || name == profileskin::kExit) {
        EndModalLoop(this, kModalCancel);
        return;
    }
    if (name == profileskin::kProfileApply) {
        // Writes the copy back without ending the loop, so a later Cancel does not undo it.
        if (profileTarget_) *profileTarget_ = profileBlock_;
        if (host_.openProfileManager) host_.openProfileManager(1);
        return;
    }
    if (name == profileskin::kImport) {
        // Noted before the host runs, because the block read back afterwards may name another
        // profile as current.
        const int current = Current();
        if (host_.importProfile) host_.importProfile(current);
        if (host_.openProfileManager) host_.openProfileManager(-1);
        if (profileTarget_) {
            // The host's result is read from the caller's block, which replaces the whole working
            // copy. The selection is then restored in the copy and written back, so that both
            // agree.
            profileBlock_ = *profileTarget_;
            profileBlock_.Set<ProfileBlock::Current>(current);
            *profileTarget_ = profileBlock_;
        }
        // ShowProfile refreshes only the current profile's caption, so all five are set here
        // first.
        for (int k = 0; k < ProfileBlock::kProfiles; ++k)
            skin_->SetButtonCaption(kProfileButtons[static_cast<std::size_t>(k)],
                                    ReadUtf16Buffer(profileBlock_.Name(k)));
        ShowProfile(-1);
        if (host_.openProfileManager) host_.openProfileManager(1);
        return;
    }
    if (name == profileskin::kExport) {
        if (host_.exportProfile) host_.exportProfile(Current());
        return;
    }
    // Must come after the shared buttons and before the profile loop, which has no meaning for
    // that skin.
    if (mode_ == Mode::LightSync) {
        LightSyncEvent(*control);
        return;
    }
    // Only the name buttons are looked for: "Profile3" selects index 2, while "Profile3_1" matches
    // nothing here and depends on the link made in ShowProfileManager.
    for (int k = 0; k < ProfileBlock::kProfiles; ++k)
        if (name == kProfileButtons[static_cast<std::size_t>(k)]) {
            ShowProfile(k);
            return;
        }
}

}  // namespace rv57
