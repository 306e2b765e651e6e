/*
 * Runs the program's main window: it loads the skin, places the devices' pages in it and turns
 * clicks on skin controls into actions. Construction follows a fixed order (shell, services, tray,
 * skin and pages, then the dialogs), PostInit completes it, and the destructor releases users
 * before what they use. Clicks arrive in SkinEvent, which mostly works on the current device in
 * the shared state behind St(). That state also carries the open-menu flag and the busy depth,
 * which the LED preview and the notices check before they go ahead. Profiles and light sync
 * settings travel through working copies, so a cancelled dialog leaves the stored data as it was.
 */
#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/filedialogs.h"
#include "app/keyactions.h"
#include "app/mainskinnames.h"
#include "app/tray.h"
#include "app/userguide.h"
#include "common/savefile.h"
#include "common/wait.h"
#include "editor/editorskinnames.h"
#include "editor/formedit.h"
#include "keyboard/profile.h"
#include "keyboard/profilecheck.h"
#include "keyboard/profilekeys.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keynames.h"
#include "keyfunc/keyrecord.h"
#include "keyfunc/macrostore.h"
#include "lang/language.h"
#include "lang/textids.h"
#include "lightsync/lightsync.h"
#include "macro/formsetup.h"
#include "pages/keyboardpages.h"
#include "skin/colours.h"
#include "skin/errortext.h"
#include "skin/menustyle.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"
#include "skin/skinscrollbar.h"
#include "updatewindow/updatewindow.h"
#include "x11/x11keyhook.h"
#include "x11/x11typing.h"

namespace rv57 {

namespace {

// How soon a message waiting for the window to be free looks again.
constexpr int kNoticeRetryMs = 100;

constexpr std::uint8_t kBold = kFontBold;
// Taken off the element's width in PopupAtElement when the program's own menu style is not active.
constexpr int kMenuItemHeight = 19;
// Upper limit on the states SetBusy stores. Controls past it are disabled as well, but come back
// enabled whatever they were before.
constexpr int kMaxRememberedControls = 8192;
// The position of a name in this table is the page number, so tab 0 opens page 0. The code indexes
// it from 0 to 3.
constexpr const auto& kTabNames = mainskin::kPageTabs;

}  // namespace

// Reports an error without needing a skin, a parent window or a loaded language. On the platforms
// without a screen a modal box would wait for a click nobody can give, so the text goes to stderr
// instead.
void ShowPlainMessage(const QString& text) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
        return;
    }
    QMessageBox::critical(nullptr, QString(), text);
}

// Qt reads a single ampersand in an action's text as a shortcut mark and hides it, so each one is
// doubled: "R&D" becomes "R&&D" and is shown as "R&D".
QString EscapeMenuCaption(const QString& text) {
    // Returns ahead of the doubling below, so the added ampersand stays single: the result is "-&"
    // and not "-&&".
    if (text == QLatin1String("-")) return QStringLiteral("-&");
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Start-up and end

// The key function menu's windows: the editor's text entry asks for a program path or a text;
// the key function dialogs complete a hot key, a repeated click or key, or a macro.
class EditorKeyDialogs : public KeyFunctionDialogs {
public:
    // Keeps references only. Both forms must outlive this object, which is why the window's
    // destructor resets it before either form.
    EditorKeyDialogs(TFormEdit& form, TFormSetup& setup) : form_(form), setup_(setup) {}
    // Runs the editor's text entry and returns its modal result. The text passed in is the
    // starting value and is replaced only on kModalOk, so a cancelled entry leaves the caller's
    // text alone.
    int EnterKeyText(const MenuItem& item, QString& text) override {
        const AppServices* s = Services();
        // Without services a caption is empty instead of a crash.
        const auto t = [s](int id) { return s ? s->GetText(id) : QString(); };
        const bool launch = item.id == MenuItemId::AssignLaunch;
        const int result = form_.ShowTextEntry(
            QString::fromLatin1(item.skinFile.data(), static_cast<qsizetype>(item.skinFile.size())),
            {}, text, t(item.caption), t(launch ? text::kEnterProgram : text::kEnterString),
            t(text::kSetupHint));
        if (result == kModalOk) text = form_.EditExeName()->text();
        return result;
    }
    // Hands the dialog the caller's scratch record by reference and passes the modal result back.
    // The skin file name is built from pointer and length, so it needs no terminator.
    int ShowKeyFunctionDialog(const MenuItem& item, KeyRecord& scratch) override {
        return setup_.ShowKeyFunctionDialog(
            QString::fromLatin1(item.skinFile.data(), static_cast<qsizetype>(item.skinFile.size())),
            item.dialogMode, scratch);
    }

private:
    TFormEdit& form_;
    TFormSetup& setup_;
};

// Can end early in three places: when the program is already ending, when the shell does not start
// and when the window cannot be built. In each case constructed_ stays false, so PostInit does
// nothing, and the destructor has to cope with members that were not created.
TForm1::TForm1(AppShell& shell, std::unique_ptr<FileDialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      shell_(shell),
      dialogs_(std::move(dialogs)) {
    // Closing this window normally only hides it, so Qt must not take that as the end of the
    // program.
    setAttribute(Qt::WA_QuitOnClose, false);
    Image1 = new TSkinImage(this);
    // Lets eventFilter see the paint events of the skin picture.
    Image1->installEventFilter(this);
    rv57::HideEditControls(this);
    BuildLanguageMenu();

    // The shell's signals are connected before Start below, so that those sent while it is
    // starting already reach the window.
    connect(&shell_, &AppShell::DevicesChanged, this,
            [this](const DeviceChangeResult& r) { HidCtrlDeviceChange(r); });
    connect(&shell_, &AppShell::SelectProfileRequested, this,
            [this](int profile, int device) { SelectProfile(profile, device); });
    connect(&shell_, &AppShell::ShowConfigRequested, this,
            [this] { ShowConfigWindow(true, false); });

    noticeTimer_ = new QTimer(this);
    // Fires once per start. ShowNotices starts it again itself for as long as the window is not
    // free.
    noticeTimer_->setSingleShot(true);
    noticeTimer_->setInterval(kNoticeRetryMs);
    noticeTimer_->callOnTimeout(this, [this] { ShowNotices(); });
    // Loading the profiles at the start may already find a damaged file.
    connect(&shell_, &AppShell::TellUserRequested, this,
            [this](const QString& text) { TellUser(text); });

    // BuildMainWindow creates the pages, so the shell is told before it starts.
    shell_.SetPagesMadeByWindow(true);
    if (ApplicationEnding()) return;
    // A false result need not be an error, so initFailed_ takes its value from StartFailed and not
    // from the result itself.
    if (!shell_.Start()) {
        initFailed_ = shell_.StartFailed();
        return;
    }
    // Private messages (a dragged main window among them) arrive at this window.
    shell_.SetMessageWindow(this);
    // Text lookups and other services go through this window from here on. The destructor hands
    // them back to the shell.
    SetServices(this);
    // A caller may supply its own dialogs. Otherwise the Qt ones are made here, with the main
    // config file's path.
    if (!dialogs_) {
        auto qt = std::make_unique<QtFileDialogs>(
            this, ConfigFolder() + QString::fromLatin1(kMainConfigFile));
        // A second, non-owning pointer to the object dialogs_ is about to own. It has to be taken
        // before the move empties qt.
        qtDialogs_ = qt.get();
        dialogs_ = std::move(qt);
    }
    updateDriver_.SetFileDialogs(dialogs_.get());
    // Returns true only if this call did the disabling, so the caller can tell whether enabling
    // the window again is its job.
    updateDriver_.DisableMainWindow = [this] {
        if (!isEnabled()) return false;
        setEnabled(false);
        return true;
    };
    updateDriver_.EnableMainWindow = [this] { setEnabled(true); };
    // The tray icon ignores clicks until the start-up is over.
    tray_ = std::make_unique<TrayIcon>(St().programFolder);
    tray_->OnConfig = [this] { ShowConfigWindow(true, false); };
    tray_->OnCheckUpdate = [this] { CheckUpdateClick(); };
    tray_->OnExit = [this] { CloseMain(true); };
    keyActions_ = std::make_unique<KeyActionRunner>([this](const QString& text) {
        if (tray_) tray_->Notify(text);
    });
    // Windows tell which programs start only on an X11 session.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    shell_.Games().SetSources(true, x11);
    // Keys a killed run borrowed for typing are given back before anything else types.
    if (x11) X11Typist::RestoreLeftoverKeys();
    // The device is looked up when the request arrives, and a request for an index without a
    // device is dropped.
    connect(&shell_, &AppShell::RunKeyActionRequested, this, [this](int device, std::uint8_t code) {
        if (TClassDevice* d = St().GetDevice(device)) keyActions_->Run(*d, code);
    });
    controls_.CreateTimer(
        timerAutoUpdateHint_, 250, this, [this] { TimerAutoUpdateHintTimer(); }, false);
    UpdateTray(0);
    // The message is a plain box because a skinned one would need the skin files, which may be the
    // very thing that failed. Returning here leaves constructed_ false.
    if (!BuildMainWindow()) {
        initFailed_ = true;
        St().constructed = false;
        ShowPlainMessage(QStringLiteral("Application Init Fail!!"));
        shell_.Exit();
        return;
    }
    // Every popup menu of the program in its own look; lists get painted scroll bars.
    SetMenuStyle(MenuColours{});
    // The callback captures this window, so the destructor replaces it with an empty one.
    SetMenuOpenCallback([this](bool open) { St().menuOpen = open; });
    SetScrollBarPicture(SkinsFolder() + QStringLiteral("ScrollBar.bmp"));
    updateForm_ = std::make_unique<TFormUpdate>(UpdateWindowHost{
        *this, shell_, updateDriver_, [this](int count) { SetUpdateCount(count); }});
    // The editor reaches the window only through these host functions. They capture this window,
    // so the editor must be gone before the window is. Its request for the profile manager carries
    // no rectangle of its own.
    formEdit_ = std::make_unique<TFormEdit>(
        controls_, *dialogs_,
        TFormEdit::Host{[this](int mode) { return OpenProfileManager(mode, QRect()); },
                        [this](int profile) { ImportProfile(profile); },
                        [this](int profile) { ExportProfile(profile); },
                        [this](QMenu* menu, TSkin* skin, std::string_view element,
                               const std::function<void(int)>& handler) {
                            PopupAtElement(menu, skin, element, false, handler);
                        },
                        [this](const LightSyncData* data, bool commit, bool preview, int type) {
                            return PushLightSync(data, commit, preview, type);
                        },
                        [this] { shell_.SendTickToAll(); },
                        [this] { return PresentLightSyncTypes(); }});
    // Comes before formSetup_, which is built on a reference to it.
    macroStore_ = std::make_unique<MacroStore>(ConfigFolder());
    formSetup_ = std::make_unique<TFormSetup>(
        controls_, *dialogs_, *macroStore_,
        TFormSetup::Host{[this](QMenu* menu, TSkin* skin, std::string_view element,
                                const std::function<void(int)>& handler) {
                             PopupAtElement(menu, skin, element, false, handler);
                         },
                         [this](bool on) { return SetKeyboardHook(on); }});
    // Store and form now point at each other. The destructor cuts this link before it frees the
    // form.
    macroStore_->SetList(formSetup_.get());
    // Joins the two forms into the one interface the key function menu calls. It is made last
    // because it refers to both.
    keyDialogs_ = std::make_unique<EditorKeyDialogs>(*formEdit_, *formSetup_);
    keyFunctionMenu_.SetDialogs(keyDialogs_.get());
    // Key names follow the desktop's keyboard layout where it names a key (X11 only).
    SetSystemKeyNames(X11SystemKeyNames());
    // From now on a second instance finds this one by its caption.
    setWindowTitle(QLatin1String(kInstanceName));
    // Set only when every step above has succeeded, which lets PostInit use members such as tray_
    // without testing them.
    constructed_ = true;
}

// Also runs after a constructor that stopped early, so optional members are tested or reset, which
// does nothing on an empty pointer. The order matters: whatever holds a reference or a callback
// goes before its target.
TForm1::~TForm1() {
    SetKeyboardHook(false);
    updateForm_.reset();
    // The menu keeps a plain pointer to the dialogs object, so it is cleared before that object is
    // freed.
    keyFunctionMenu_.SetDialogs(nullptr);
    // Refers to both forms, so it goes ahead of them.
    keyDialogs_.reset();
    formEdit_.reset();
    // The store outlives the form because the form holds a reference to it. Clearing the list
    // first keeps the store from calling a form that is gone.
    if (macroStore_) macroStore_->SetList(nullptr);
    formSetup_.reset();
    macroStore_.reset();
    SetMenuOpenCallback({});
    RemoveMenuStyle();
    shell_.Games().SetShellHook(false, true);
    privateFont_.Remove();
    // The pages live in this window: they go before it does.
    ForEachDevice([](TClassDevice& d) {
        d.DestroyPages();
        // The keyboard repeat goes with this window.
        if (auto* keyboard = dynamic_cast<TClassDeviceRV57*>(&d))
            keyboard->SetRepeatControl(nullptr);
    });
    keyboardPages_.clear();
    mainSkin_.reset();
    // The shared state held plain pointers into the skin just freed: the skin itself and its tab
    // buttons.
    St().mainSkin = nullptr;
    St().pageTabs.fill(nullptr);
    // Qt would drop these connections only in the QObject destructor, after this class's members
    // are gone. Until then a signal could run a handler on destroyed members.
    disconnect(&shell_, nullptr, this, nullptr);
    shell_.SetMessageWindow(nullptr);
    tray_.reset();
    // Gives the services back only if they are still this window's, so another object installed in
    // the meantime is left in place.
    if (Services() == this) SetServices(&shell_);
}

// The second half of the start-up. It does nothing unless the constructor ran to its end, and it
// puts texts and font in place before the tray icon appears.
void TForm1::PostInit() {
    if (ApplicationEnding() || !constructed_) return;
    ApplyLanguageTexts();
    ApplyFont();
    tray_->Show();
    shell_.PostInit();
    if (updateForm_) updateForm_->CheckForUpdates();
    // If something is still busy, the icon stays disabled here, and the SetBusy call that ends the
    // busy state enables it once St().started is set.
    if (St().busyDepth == 0) tray_->SetEnabled(true);
    // What the start-up found waits for the window to be shown.
    startedUp_ = true;
    if (!notices_.isEmpty() && isVisible()) noticeTimer_->start();
}

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (startedUp_ && !notices_.isEmpty()) noticeTimer_->start();
}

// Each entry is read from its own built-in table, so a language is listed in that table's words
// whatever language is active.
void TForm1::BuildLanguageMenu() {
    languageMenu_.clear();
    for (int i = 0; i < kStringTableCount; ++i) {
        QAction* a = languageMenu_.addAction(
            EscapeMenuCaption(rv57::GetText(BuiltInTable(i), kRowLanguageName)));
        // PopupAtElement hands this number to its handler, which passes it to ChangeLanguage.
        a->setData(i);
    }
}

// Both kinds of closing go through closeEvent, which decides between hiding and ending. realExit_
// is set here and not cleared, so after one real exit request a later plain close ends the program
// too.
void TForm1::CloseMain(bool realExit) {
    if (realExit) realExit_ = true;
    close();
}

// Has three outcomes: accept when the program is already ending, hide and ignore for a normal
// close, accept and end the shell for a real exit. An open skin message and the keyboard hook are
// dropped in all three.
void TForm1::closeEvent(QCloseEvent* e) {
    CloseSkinMessage();
    SetKeyboardHook(false);
    // The shell ending the program ("Destroy", a second instance's request) asks every window
    // to close; refusing would cancel the end and leave the program running.
    if (ApplicationEnding()) {
        e->accept();
        return;
    }
    if (!realExit_) {
        // Closing hides the window; the program goes on in the background.
        hide();
        e->ignore();
        // Cancel gets here without ApplyChanges having run, while OK has run it on the devices
        // first (ApplyAll).
        ForEachDevice([](TClassDevice& d) { d.Deactivate(false); });
        return;
    }
    e->accept();
    shell_.Exit();
}

// The base class handles the event first, so showEvent has already run when the keyboards are told
// to look at their preview again.
bool TForm1::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The LED preview runs only while its picture can be seen.
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide ||
        e->type() == QEvent::WindowStateChange)
        ForEachDevice([](TClassDevice& d) {
            if (auto* keyboard = dynamic_cast<TClassDeviceRV57*>(&d)) keyboard->UpdatePreview();
        });
    return handled;
}

// Only counts the paints of the skin picture. The event is not consumed, so the picture is still
// drawn.
bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Image1 && e->type() == QEvent::Paint) ++paintCount_;
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Building the window

bool TForm1::BuildMainWindow() {
    // Old pages go before the skin, and the plain pointers into the skin are cleared with it, so a
    // failure further down leaves none of them pointing at freed buttons.
    AppState& st = St();
    ForEachDevice([](TClassDevice& d) { d.DestroyPages(); });
    mainSkin_.reset();
    st.mainSkin = nullptr;
    st.pageTabs.fill(nullptr);
    shownDeviceImage_.clear();

    // Every control of this skin reports to SkinEvent, which tells them apart by name.
    mainSkin_ = TSkin::CreateSkin(
        SkinsFolder(), QString::fromLatin1(mainskin::kMainFile), this, Image1,
        [this](TSkin* s, TSkinButton* b) { SkinEvent(s, b); }, 0, 0);
    if (!mainSkin_) return false;
    st.mainSkin = mainSkin_.get();

    // The fixed size is used only when there is no primary screen. Otherwise the skin is placed
    // within the area that panels leave free.
    QRect desktop(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) desktop = s->availableGeometry();
    // A skin that names a Mask it cannot read is damaged: the window would have no shape.
    if (!mainSkin_->PlaceSkinWindow(desktop, true, 0xFFFFFF) && !mainSkin_->MaskFile.isEmpty())
        return false;

    // This control is only a marker: its top left corner says where the device pages go. It is
    // hidden once it has been read. A skin without it leaves pageOrigin_ as it was.
    if (TSkinButton* pos = mainSkin_->FindButton(mainskin::kPagePos)) {
        pageOrigin_ = QPoint(pos->HitArea.Left, pos->HitArea.Top);
        mainSkin_->SetButtonVisible(mainskin::kPagePos, false);
    }

    // One missing device or one device without pages fails the whole build.
    for (int i = 0; i < st.deviceCount; ++i) {
        TClassDevice* d = st.GetDevice(i);
        if (!d) return false;
        // Handles pending events once per device, so the event loop is not held up for the whole
        // build.
        QCoreApplication::processEvents();
        // Must come before CreatePages, so that a keyboard has its callbacks and its KeyboardPages
        // object when its pages are made.
        PreparePages(*d, i);
        if (d->CreatePages(SkinsFolder(), this, pageOrigin_.x(), pageOrigin_.y()) == 0)
            return false;
    }

    GiveTextStyles();
    mainSkin_->MakeToggleButtons({kTabNames[0], kTabNames[1], kTabNames[2], kTabNames[3]}, 0);
    // The buttons are remembered by pointer because SetupPageTabs may rename them, after which a
    // lookup by name fails. They start hidden, and SetupPageTabs shows those the device has pages
    // for.
    for (std::size_t p = 0; p < kTabNames.size(); ++p) {
        st.pageTabs[p] = mainSkin_->FindButton(kTabNames[p]);
        mainSkin_->SetButtonVisible(kTabNames[p], false);
    }
    mainSkin_->MakePictureArea(mainskin::kDeviceImage, {});
    // The keys users expect; each clicks its control as the mouse would, so it does nothing
    // while the control is hidden or disabled.
    mainSkin_->SetButtonShortcut(mainskin::kApply, QKeySequence(Qt::CTRL | Qt::Key_S));
    mainSkin_->SetButtonShortcut(mainskin::kImport, QKeySequence(Qt::CTRL | Qt::Key_I));
    mainSkin_->SetButtonShortcut(mainskin::kExport, QKeySequence(Qt::CTRL | Qt::Key_E));
    mainSkin_->SetButtonShortcut(mainskin::kHelp, QKeySequence(Qt::Key_F1));
    // Gives Ctrl+1 to the first tab and so on: p = 2 adds 2 to Qt::Key_1, which makes Ctrl+3.
    for (std::size_t p = 0; p < kTabNames.size(); ++p)
        mainSkin_->SetButtonShortcut(kTabNames[p],
                                     QKeySequence(Qt::CTRL | (Qt::Key_1 + static_cast<int>(p))));

    profileMenu_.clear();
    for (int j = 0; j < kProfileCount; ++j) {
        QAction* a = profileMenu_.addAction(EscapeMenuCaption(GetProfileCaption(j)));
        // The zero-based profile number, while the caption counts from one. SelectProfile gets
        // this value when the entry is picked.
        a->setData(j);
        a->setCheckable(true);
    }
    st.deviceSelectMenu = &deviceMenu_;
    st.currentDevice = 0;
    return true;
}

// Fills the slot at this device's index and may run again when the window is rebuilt: the
// KeyboardPages object and the repeat control are then kept. A device that is not an RV57 keyboard
// gets an empty slot, for which PagesOf returns null.
void TForm1::PreparePages(TClassDevice& device, int index) {
    // Grows only as far as needed: index 2 on an empty list resizes it to 3.
    if (keyboardPages_.size() <= static_cast<std::size_t>(index))
        keyboardPages_.resize(static_cast<std::size_t>(index) + 1);
    // Taken after the resize, which may move the elements and would leave an earlier reference
    // dangling.
    auto& pages = keyboardPages_[static_cast<std::size_t>(index)];
    if (auto* keyboard = dynamic_cast<TClassDeviceRV57*>(&device)) {
        keyboard->SetDeviceListIndex(index);
        // These callbacks read the window's state at the moment they are called, not as it is now.
        keyboard->Shell.MainWindowVisible = [this] { return isVisible(); };
        keyboard->Shell.PauseShellHook = [this](bool pause) { return shell_.Games().Pause(pause); };
        // Macros read back from the keyboard join the window's store, so an open macro window
        // shows them.
        keyboard->Shell.MergeKeyboardMacro = [this](KeyRecord& record) {
            // The constructor builds the pages before it makes the store. A macro that arrives in
            // between goes through a temporary store on the same folder.
            if (macroStore_)
                macroStore_->MergeKeyboardMacro(record);
            else
                MacroStore(ConfigFolder()).MergeKeyboardMacro(record);
        };
        // The preview pauses while the window is out of sight, a menu or dialog is open, the
        // window is busy or being dragged (left button down).
        keyboard->Shell.PreviewAllowed = [this, keyboard] {
            const AppState& st = St();
            return st.GetDevice(st.currentDevice) == keyboard && isVisible() && !isMinimized() &&
                   !st.menuOpen && SkinDialogDepth() == 0 && st.busyDepth == 0 &&
                   !CurrentSkinInput().PrimaryButtonDown();
        };
        // Differs from PreviewAllowed: menus, dialogs, the busy state and the mouse button do not
        // count here, but the backlight page itself must be on screen.
        keyboard->Shell.PreviewInSight = [this, keyboard] {
            const AppState& st = St();
            return st.GetDevice(st.currentDevice) == keyboard &&
                   keyboard->PageOnScreen(kBacklightPage) && isVisible() && !isMinimized();
        };
        // Made once for the session and shared by all the keyboards, which get a plain pointer.
        // The destructor sets those pointers to null.
        if (!keyboardRepeat_)
            keyboardRepeat_ = DesktopKeyboardRepeat::ForSession(QGuiApplication::platformName());
        keyboard->SetRepeatControl(keyboardRepeat_.get());
        if (!pages) pages = std::make_unique<KeyboardPages>(*keyboard, *this);
    }
}

// Returns null for an index out of range as well as for a device without keyboard pages, so
// callers need one test only.
KeyboardPages* TForm1::PagesOf(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= keyboardPages_.size()) return nullptr;
    return keyboardPages_[static_cast<std::size_t>(index)].get();
}

// Compares addresses, so a second device of the same kind does not count as the current one.
bool TForm1::IsCurrentPage(const TClassDevice& device, int page) const {
    const AppState& st = St();
    return st.GetDevice(st.currentDevice) == &device && device.PageOnScreen(page);
}

// Returns after the menu has closed and the choice has been carried out. The assigned callback
// runs only if a function really was assigned, not after a dismissed menu or a cancelled dialog.
void TForm1::OpenKeyFunctionMenu(TSkin* skin, std::string_view element, int key,
                                 const std::function<void()>& assigned) {
    TClassDevice* device = St().GetCurrentDevice();
    if (!device) return;
    // Mouse items follow the device on show each time the menu opens.
    keyFunctionMenu_.UpdateVisibility(DeviceMenuFunctions(*device));
    // Carries the key's number to the handler below. The handler's own argument is the picked
    // entry's MenuItemId.
    keyFunctionMenu_.Tag = key;
    PopupAtElement(keyFunctionMenu_.Menu(), skin, element, false, [this, assigned](int tag) {
        // The device may have gone while the menu was open.
        if (keyFunctionMenu_.AssignKeyFunction(static_cast<MenuItemId>(tag), keyFunctionMenu_.Tag,
                                               St().GetCurrentDevice()) &&
            assigned)
            assigned();
    });
}

// Works from a table: a row gives one style to up to seven controls. Controls the loaded skin
// lacks are passed over, so one table can serve skins with fewer controls.
void TForm1::GiveTextStyles() {
    TSkin& s = *mainSkin_;
    struct Style {
        std::array<const char*, 7> names;
        int align, size;
        std::uint8_t style;
        std::uint32_t n, o, d, x;
        bool label;
    };
    const Style styles[] = {
        {{mainskin::kLanguage, mainskin::kWeb}, 0, 10, kBold, kGrey, kSilver, kRed, kGrey, false},
        {{mainskin::kDeviceSelectPopup}, 0, 14, kBold, kWhite, kSilver, kRed, kWhite, false},
        {{kTabNames[0], kTabNames[1], kTabNames[2], kTabNames[3], mainskin::kProfileSelect},
         0,
         14,
         kBold,
         kGrey,
         kSilver,
         kWhite,
         kDarkGrey,
         false},
        {{mainskin::kProfileManagement}, 0, 14, kBold, kGrey, kSilver, kRed, kDarkGrey, false},
        {{mainskin::kLightSync}, 0, 14, kBold, kGrey, kSilver, kWhite, kDarkGrey, false},
        {{mainskin::kOk, mainskin::kApply, mainskin::kCancel, mainskin::kReset, mainskin::kImport,
          mainskin::kExport, mainskin::kResetDefault},
         0,
         12,
         kBold,
         kGrey,
         kSilver,
         kWhite,
         kDarkGrey,
         false},
        {{mainskin::kUpdateButton}, 0, 12, kBold, kYellow, kSilver, kWhite, kDarkGrey, false},
        {{mainskin::kDeviceCaption1}, 0, 10, kBold, kGrey, kGrey, kGrey, kGrey, true},
        {{mainskin::kDeviceCaption}, 1, 10, kBold, kGrey, kGrey, kGrey, kGrey, true},
        {{mainskin::kPageCaption}, -1, 10, kBold, kGrey, kGrey, kGrey, kGrey, true},
        {{mainskin::kSwFwVersion}, -1, 10, kBold, kWhite, kWhite, kWhite, kWhite, true},
        {{mainskin::kSwVersion, mainskin::kHwVersion},
         0,
         10,
         kBold,
         kWhite,
         kWhite,
         kWhite,
         kWhite,
         true},
        {{mainskin::kNotSupportCaption}, 0, 14, kBold, kYellow, kYellow, kYellow, kYellow, true},
        {{mainskin::kUpdateTool}, 0, 7, 0, kWhite, kWhite, kWhite, kWhite, true},
    };
    for (const Style& st : styles)
        for (const char* name : st.names) {
            // Unused places in a row are null. The first row names two controls and ends here on
            // the third place, while the row with OK and Apply fills all seven and ends with the
            // loop.
            if (name == nullptr) break;
            const TSkinButton* b = s.FindButton(name);
            if (!b) continue;
            // Passes the button's present caption back in, so only the look changes and not the
            // text.
            s.SetButtonLabelColors(name, b->Caption, st.align, st.size, st.style, st.n, st.o, st.d,
                                   st.x, st.label, st.label, false);
        }
    s.SetButtonEnabled(mainskin::kUpdateButton, false);
}

// ---------------------------------------------------------------------------------------------
// Clicks

void TForm1::SkinEvent(TSkin* skin, TSkinButton* control) {
    if (!control || !skin) return;
    const std::string name = control->Name;
    // The index is the position in this list, counted from 0: kApply is the fourth name and so
    // case 3 below. A new name belongs at the end, since inserting one earlier shifts every case
    // after it.
    const int index = IndexOfName({mainskin::kMin,
                                   mainskin::kExit,
                                   mainskin::kOk,
                                   mainskin::kApply,
                                   mainskin::kCancel,
                                   mainskin::kHelp,
                                   mainskin::kWeb,
                                   mainskin::kPagePos,
                                   mainskin::kLanguage,
                                   mainskin::kPrevDevicePage,
                                   mainskin::kNextDevicePage,
                                   mainskin::kProfileSelect,
                                   mainskin::kProfileManagement,
                                   mainskin::kUpdateTool,
                                   mainskin::kDeviceSelectPopup,
                                   mainskin::kResetDefault,
                                   mainskin::kReset,
                                   mainskin::kImport,
                                   mainskin::kExport,
                                   mainskin::kLightSync,
                                   mainskin::kUpdateButton},
                                  name);
    // May be null when there is no device, so the cases that use it test it first.
    TClassDevice* device = St().GetCurrentDevice();
    switch (index) {
        case 0:
            showMinimized();
            return;
        // Exit and Cancel both take the hiding path. Only the tray's exit entry asks for a real
        // end.
        case 1:
        case 4:
            CloseMain(false);
            return;
        case 2:
            ApplyAll(true);
            return;
        case 3:
            ApplyAll(false);
            return;
        case 5:
            OpenUserGuide();
            return;
        case 6:
            OpenWebAddress();
            return;
        case 8:
            PopupAtElement(&languageMenu_, skin, mainskin::kLanguage, false,
                           [this](int tag) { ChangeLanguage(tag); });
            ResetAllSkinMice();
            return;
        case 9:
            SelectPrevDevice();
            return;
        case 10:
            SelectNextDevice();
            return;
        case 11:
            PopupAtElement(&profileMenu_, skin, mainskin::kProfileSelect, false,
                           [this](int tag) { SelectProfile(tag, St().currentDevice); });
            return;
        case 12: {
            // Starts at the window's rectangle and moves it right by the control's right edge:
            // with the window at x = 100 and an edge at 300, the manager gets a rectangle that
            // begins at x = 400 and keeps the window's size.
            QRect r = geometry();
            r.translate(control->HitArea.Right, 0);
            OpenProfileManager(0, r);
            return;
        }
        case 13:
            OpenUpdateWindow(false);
            return;
        case 14:
            OpenDeviceMenu();
            return;
        case 15:
            // Resetting happens only after the question is confirmed, and the menu is then
            // refreshed to match the device.
            if (ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                                GetText(text::kResetQuestion), GetText(text::kDefault),
                                GetText(text::kResetAdvice)) == kModalOk) {
                if (device) device->ResetProfile();
                RefreshProfileMenu();
            }
            return;
        case 16:
            // All devices are deactivated, the same way as when the window is hidden, and the
            // current one is selected afresh.
            ForEachDevice([](TClassDevice& d) { d.Deactivate(false); });
            SelectDevice(St().currentDevice, true);
            return;
        case 17:
            // Import and export work on the profile on show, not on one the user picks.
            if (device) ImportProfile(device->ShownProfile);
            return;
        case 18:
            if (device) ExportProfile(device->ShownProfile);
            return;
        case 19:
            if (device && device->SupportsLightSync()) OpenLightSyncEditor();
            return;
        case 20:
            OpenUpdateWindow(true);
            return;
        default:
            break;
    }
    // A name from the list that has no case of its own, such as the page marker, stops here. Only
    // names outside the list are compared with the tabs.
    if (index >= 0) return;
    // A tab that SetupPageTabs has renamed matches none of these names, so it opens nothing.
    for (int p = 0; p < 4; ++p)
        if (name == kTabNames[static_cast<std::size_t>(p)]) ShowPage(p);
}

// The editor works on a copy of the saved settings, so cancelling changes nothing that is kept.
// The next opening starts from the saved settings again.
void TForm1::OpenLightSyncEditor() {
    LightSyncState& sync = St().lightSync;
    sync.working = sync.saved;
    if (formEdit_ &&
        formEdit_->ShowLightSyncEditor(QString::fromLatin1(lightsyncskin::kSynchronizeFile),
                                       sync.working) == kModalOk) {
        // The new settings take effect before they are written. If writing the file fails, the
        // user is told, but the devices still get the settings for this session.
        sync.saved = sync.working;
        if (const auto saved = SaveLightSync(ConfigFolder(), sync); saved.IsError())
            TellUser(ErrorText(saved.Err()));
        PushLightSync(&sync.working, true, false, -1);
    }
    // Sent after a cancelled editor too, not only after new settings.
    shell_.SendTickToAll();
}

// ApplyLightSync gets a lookup function and a count in place of a device list, and its return
// value is passed straight on.
int TForm1::PushLightSync(const LightSyncData* data, bool commit, bool preview, int type) {
    const AppState& st = St();
    return ApplyLightSync([&st](int i) { return st.GetDevice(i); }, st.deviceCount, data, commit,
                          preview, type);
}

// Joins the masks of the devices that are available and support light sync. Masks 1 and 4, for
// example, give 5; with no such device the result is 0.
int TForm1::PresentLightSyncTypes() const {
    const AppState& st = St();
    int types = 0;
    for (int i = 0; i < st.deviceCount; ++i)
        if (const TClassDevice* d = st.GetDevice(i);
            d && d->IsAvailable(false) && d->SupportsLightSync())
            types |= d->LightSyncMask();
    return types;
}

// Applies the changes on every device, not just the one on show. This has to precede CloseMain,
// because hiding the window deactivates the devices.
void TForm1::ApplyAll(bool thenClose) {
    ForEachDevice([](TClassDevice& d) { d.ApplyChanges(true); });
    shell_.SendTickToAll();
    if (thenClose) CloseMain(false);
}

// ---------------------------------------------------------------------------------------------
// Pages and profiles

void TForm1::ShowPage(int index) {
    // An edit control left open belongs to the page being left, so it is hidden before anything
    // else, even if no page is switched afterwards.
    rv57::HideEditControls(this);
    TClassDevice* d = St().GetCurrentDevice();
    // A negative index means the page the device wants: with RequestedPage at -1 and CurrentPage
    // at 2, page 2 is shown. Without a device it stays negative, and the next line returns.
    if (index < 0 && d) index = d->RequestedPage >= 0 ? d->RequestedPage : d->CurrentPage;
    if (!mainSkin_ || index < 0 || index > 3) return;
    if (d) d->SwitchPage(index);
    const char* tab = kTabNames[static_cast<std::size_t>(index)];
    if (!mainSkin_->IsButtonChecked(tab)) mainSkin_->SetButtonChecked(tab, true);
    // Without a device the caption is looked up with text id -1.
    mainSkin_->SetButtonCaption(mainskin::kPageCaption, GetText(d ? d->PageTitleId(index) : -1));
}

// Fits the four tabs to the current device. The tabs a device has no page for are hidden and also
// renamed, so neither clicks nor shortcuts that go by name can find them.
void TForm1::SetupPageTabs() {
    if (!mainSkin_) return;
    AppState& st = St();
    TClassDevice* d = st.GetCurrentDevice();
    for (TSkinButton* b : st.pageTabs)
        if (b) b->Visible = false;
    int count = 0;
    if (d) {
        const PageTableEntry* table = nullptr;
        // Only the count is used here; the table pointer is just the call's output. Light sync
        // adds a tab of its own, so three pages with light sync make four tabs.
        count = d->GetPageTable(table) + (d->SupportsLightSync() ? 1 : 0);
    }
    // The skin has four tabs, so a longer page table must not run past the array.
    count = std::min(count, 4);
    for (int p = 0; p < 4; ++p) {
        // Reached by the stored pointer, because an earlier device may have left this tab under
        // its replacement name.
        TSkinButton* b = st.pageTabs[static_cast<std::size_t>(p)];
        if (!b) continue;
        if (p < count) {
            // Gives the tab its real name back, which makes it reachable by name again.
            b->Name = kTabNames[static_cast<std::size_t>(p)];
            b->Visible = true;
        } else {
            // Renamed, a tab is out of reach of every lookup by name.
            b->Name = QStringLiteral("[Kov-Remove-Page-%1]").arg(p).toStdString();
            b->Visible = false;
        }
    }
    // Runs after the renaming and goes by name, so only tabs that are in use can receive a
    // caption.
    for (int p = 0; p < 4; ++p)
        mainSkin_->SetButtonCaption(kTabNames[static_cast<std::size_t>(p)],
                                    GetText(d ? d->PageTabCaptionId(p) : -1));
    mainSkin_->RedrawButton({}, false);
}

// Profile 0 is shown as number 1. An index out of range gives an empty caption, which
// RefreshProfileMenu relies on when there is no device.
QString TForm1::GetProfileCaption(int profile) const {
    if (profile < 0 || profile >= kProfileCount) return {};
    return GetText(text::kProfile) + QString::number(profile + 1);
}

// An index without a device falls back to the current device, and a negative profile means the one
// on show. ImportProfile passes -1 for both to load the shown profile again after changing it.
void TForm1::SelectProfile(int profile, int device) {
    AppState& st = St();
    TClassDevice* d = st.GetDevice(device);
    if (!d) d = st.GetCurrentDevice();
    if (!d) return;
    d->ShowProfile(profile < 0 ? d->ShownProfile : profile);
    RefreshProfileMenu();
}

// Rewrites the captions as well as the marks, so the menu also follows a change of language. With
// no device shown is -1, and no entry is marked.
void TForm1::RefreshProfileMenu() {
    TClassDevice* d = St().GetCurrentDevice();
    const int shown = d ? d->ShownProfile : -1;
    const QList<QAction*> items = profileMenu_.actions();
    for (qsizetype j = 0; j < items.size(); ++j) {
        QAction* a = items[j];
        a->setText(EscapeMenuCaption(GetProfileCaption(static_cast<int>(j))));
        QFont f = a->font();
        f.setBold(j == shown);
        a->setFont(f);
        a->setChecked(j == shown);
    }
    if (mainSkin_) mainSkin_->SetButtonCaption(mainskin::kProfileSelect, GetProfileCaption(shown));
}

// Mode 0 loads the block from the device, shows the manager and writes back. A negative mode loads
// and writes back without the dialog. From 1 up the block and the buffer pointers of the last load
// are used as they are. Returns the chosen profile, or -1 if there is no device or editor or the
// dialog was cancelled.
int TForm1::OpenProfileManager(int mode, const QRect& rect) {
    AppState& st = St();
    TClassDevice* d = st.GetCurrentDevice();
    if (d == nullptr || !formEdit_) return -1;
    if (mode < 1) {
        // Starts empty, so a profile without a name or link does not show the text of an earlier
        // load.
        profileBlock_.Clear();
        profileBlock_.Set<ProfileBlock::Current>(d->ShownProfile);
        for (int i = 0; i < kProfileCount; ++i) {
            char16_t* link = nullptr;
            char16_t* name = d->GetProfileInfo(i, link);
            // The device's own buffers are remembered, because the edited text is copied back into
            // them below.
            nameSlots_[static_cast<std::size_t>(i)] = name;
            linkSlots_[static_cast<std::size_t>(i)] = link;
            // Copies the whole fixed field and not just up to the terminator, so the device's
            // buffer must hold at least kNameBytes. The same goes for the link and kPathBytes.
            if (name) std::memcpy(profileBlock_.Name(i).data(), name, ProfileBlock::kNameBytes);
            if (link) std::memcpy(profileBlock_.Path(i).data(), link, ProfileBlock::kPathBytes);
        }
    }
    // A cancelled dialog returns before the copying back, which leaves the device's names and
    // links untouched.
    if (mode == 0 &&
        formEdit_->ShowProfileManager(QString::fromLatin1(profileskin::kProfileManagerFile),
                                      &profileBlock_, rect) != kModalOk)
        return -1;
    for (int i = 0; i < kProfileCount; ++i) {
        if (char16_t* name = nameSlots_[static_cast<std::size_t>(i)])
            std::memcpy(name, profileBlock_.Name(i).data(), ProfileBlock::kNameBytes);
        if (char16_t* link = linkSlots_[static_cast<std::size_t>(i)])
            std::memcpy(link, profileBlock_.Path(i).data(), ProfileBlock::kPathBytes);
    }
    // Comes after the links are written, so that whoever looks them up again finds the new ones.
    shell_.Games().LinksChanged();
    RefreshProfileMenu();
    // Keeps the number within the profiles before it is used: -1 becomes 0, and anything too large
    // becomes the last profile.
    const int current =
        std::clamp(profileBlock_.Get<ProfileBlock::Current>(), 0, kProfileCount - 1);
    SelectProfile(current, st.currentDevice);
    return current;
}

// Waits in the event loop in steps of 10, so the release of the button can still be noticed. The
// wait also ends when the window is hidden or the program is ending, which keeps it from hanging
// on a held button.
void TForm1::AfterFileDialog() {
    // The click that closed the dialog must not reach the skin below it.
    while (isVisible() && !ApplicationEnding() && CurrentSkinInput().PrimaryButtonDown())
        SleepInEventLoop(10);
}

namespace {

// The extension must bring its own dot, since none is added: "Profiles" and ".xyz" would give
// "Profiles|*.xyz".
QString ProfileFilter(const TClassDevice& d) {
    return QStringLiteral("%1|*%2").arg(d.ProfileFileDescription(), d.ProfileFileExtension());
}

}  // namespace

// Queues a message and leaves the showing to the timer, so the box does not open inside the
// caller. A text already waiting is not queued twice, but once it has been shown it can be queued
// again.
void TForm1::TellUser(const QString& text) {
    if (!notices_.contains(text)) notices_.push_back(text);
    if (startedUp_ && isVisible()) noticeTimer_->start();
}

void TForm1::ShowNotices() {
    // A hidden window shows them when it is shown again (showEvent).
    if (!startedUp_ || !isVisible()) return;
    // A box opened from inside a keyboard command's reply wait would nest in it; it waits.
    const TClassDevice* d = St().GetCurrentDevice();
    if (St().busyDepth > 0 || SkinDialogDepth() > 0 || St().menuOpen || (d && d->Busy)) {
        noticeTimer_->start();
        return;
    }
    while (!notices_.isEmpty()) {
        // Taken out before its box opens, so the same text can be queued again meanwhile. Messages
        // added while a box is up are shown by this same loop.
        const QString text = notices_.takeFirst();
        ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile), text, QString(),
                        QString());
    }
}

// Offers the profile's name as the file name and has the device write the file. A cancelled
// dialog, or a path that one of the devices does not count as external, ends it without writing.
void TForm1::ExportProfile(int profile) {
    TClassDevice* d = St().GetCurrentDevice();
    if (!d || !dialogs_) return;
    char16_t* link = nullptr;
    const char16_t* name = d->GetProfileInfo(profile, link);
    QString fileName;
    if (name) {
        // The name field is read up to its first zero, or for 21 characters if there is none
        // before that. "Game" gives n = 4, and a full field without a terminator is still read
        // correctly.
        int n = 0;
        while (n < 21 && name[n] != 0) ++n;
        fileName = QString::fromUtf16(name, n);
    }
    const QString path = dialogs_->GetSaveFileName(FilePurpose::Profiles, ProfileFilter(*d),
                                                   d->ProfileFileExtension(), fileName);
    // Needed after a cancelled dialog too, because that is also closed with a click.
    AfterFileDialog();
    if (path.isEmpty()) return;
    // All devices are asked, not only the current one, so an export cannot land on another
    // device's own profile file.
    for (int i = 0; i < St().deviceCount; ++i)
        if (TClassDevice* other = St().GetDevice(i); other && !other->IsExternalProfilePath(path))
            return;
    // The first argument gives the direction: false writes the profile out, and ImportProfile
    // passes true to read one in.
    d->TransferProfileFile(false, profile, path);
}

// Asks before keys that start programs or type text are taken over, and lists them. A profile
// without such keys passes with no question.
bool TForm1::AcceptLaunchAndTextKeys(const std::vector<LaunchOrTextKey>& keys) {
    if (keys.empty()) return true;
    const QString question = QStringLiteral(
        "This profile has keys that start programs or type text. Take them only from a file "
        "you trust.");
    const QString list = DescribeLaunchAndTextKeys(keys).join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Import"), question, QMessageBox::NoButton,
                    this);
    box.setInformativeText(list + QStringLiteral("\n\nImport the profile with these keys?"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* take = box.addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
    // Cancel is the default button, so pressing Enter without reading does not import anything.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    St().menuOpen = true;  // a dialog, as for the file dialog: profile switching waits
    box.exec();
    St().menuOpen = false;
    // Only a click on the import button counts as a yes. Closing the box in another way is a no.
    return box.clickedButton() == take;
}

// Checks the chosen file and asks about its keys first, then lets the device import a temporary
// copy of the bytes that were read. The macros are merged last. Up to the transfer each way out
// leaves the device's profile alone.
void TForm1::ImportProfile(int profile) {
    TClassDevice* d = St().GetCurrentDevice();
    if (!d || !dialogs_) return;
    const QString path = dialogs_->GetOpenFileName(FilePurpose::Profiles, ProfileFilter(*d),
                                                   d->ProfileFileExtension());
    AfterFileDialog();
    if (path.isEmpty()) return;
    for (int i = 0; i < St().deviceCount; ++i)
        if (TClassDevice* other = St().GetDevice(i); other && !other->IsExternalProfilePath(path))
            return;
    // A refused file is named with the reason, in the words the macro import uses too.
    const auto refuse = [this, &path](const QString& why) {
        // Names the file without its folder, as in "Not imported: game.xyz: reason."
        TellUser(QStringLiteral("Not imported: %1: %2.").arg(QFileInfo(path).fileName(), why));
    };
    // Read once: the keys the user is asked about are the ones imported. Out-of-range fields
    // are refused before the user is asked about any key.
    const Result<ImportedProfile> read = ReadProfileForImport(path);
    if (read.IsError()) {
        refuse(QString::fromStdString(read.Err().Reason()));
        return;
    }
    // Refers into read, which therefore has to stay alive until the copy has been written.
    const QByteArray& content = read.Value().bytes;
    // Declining ends the import without a further message, since the user made that choice.
    if (!AcceptLaunchAndTextKeys(LaunchAndTextKeys(read.Value().record))) return;
    // Removes its folder and the copy in it when this function returns, whichever way that
    // happens.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("import") + d->ProfileFileExtension());
    // The copy the import reads is this program's own step: when it cannot be made, the user
    // still learns that nothing was imported.
    if (!scratch.isValid()) {
        refuse(QStringLiteral("no temporary folder to copy it to"));
        return;
    }
    if (const Result<void> copied = WriteFileAtomic(copy, content); copied.IsError()) {
        refuse(QString::fromStdString(copied.Err().Reason()));
        return;
    }
    if (!d->TransferProfileFile(true, profile, copy)) return;
    // Macros carried in the imported keys join the macro store (an open macro window follows).
    for (int key = 0; macroStore_; ++key) {
        std::uint8_t* bytes = d->GetKeyAction(key, profile);
        // GetKeyAction returning null marks the end of the keys, as no count is used. Without a
        // macro store the loop does not run at all.
        if (!bytes) break;
        // The action type is in the action, after the record's head.
        auto record = KeyRecord::FromBytes(std::span<const std::uint8_t>(bytes, kKeyRecordSize));
        // Keys that are not macros are left as the import wrote them.
        if (!record || !record->IsMacro()) continue;
        macroStore_->MergeProfileMacro(*record);
        // Copies the record back after the merge, so the key holds whatever the merge made of it.
        std::memcpy(bytes, record->data(), kKeyRecordSize);
    }
    // Shows the current profile again, because its contents have just changed underneath the
    // pages.
    SelectProfile(-1, -1);
}

// ---------------------------------------------------------------------------------------------
// Menus and the busy state

void TForm1::PopupAtElement(QMenu* menu, TSkin* skin, std::string_view element, bool toTheRight,
                            const std::function<void(int)>& handler) {
    // Opens a menu at a skin element, waits for it to close and then calls the handler with the
    // number stored in the picked entry. If the menu, the skin or the element is missing, nothing
    // happens.
    if (!menu || !skin || !skin->ImageControl) return;
    const TSkinButton* b = skin->FindButton(element);
    if (!b) return;
    AppState& st = St();
    st.popupCallback = handler;
    const SkinRect& r = b->HitArea;
    // The position is in the picture's coordinates. For an element from (10, 20) to (110, 44) the
    // menu opens at (11, 44) below it, or at (111, 20) to its right.
    const QPoint local = toTheRight ? QPoint(r.Right + 1, r.Top) : QPoint(r.Left + 1, r.Bottom);
    const QPoint global = skin->ImageControl->mapToGlobal(local);
    // Makes the menu about as wide as its element. At a width of 120 the styled menu gets 120 and
    // a plain one 101; the lower limit of 0 covers elements narrower than the amount taken off.
    if (IsMenuStyleActive())
        SetMenuMinimumWidth(r.Width());
    else
        menu->setMinimumWidth(std::max(0, r.Width() - kMenuItemHeight));
    // The menu takes over the mouse from here, so the skin is reset first and does not keep the
    // element looking pressed or hovered.
    skin->ResetSkinMouse();
    st.menuOpen = true;
    // A menu opened from the keyboard starts with an entry selected, so the arrow keys have a
    // place to start from.
    if (skin->ClickedByKey()) TSkin::SelectFirstMenuItem(menu);
    QPointer<QAction> picked = menu->exec(global);
    // Cleared before the handler runs, so a dialog the handler opens is not taken for an open
    // menu.
    st.menuOpen = false;
    if (picked && picked->isEnabled() && st.popupCallback) {
        // Works on a copy, because the handler may open another menu, which would overwrite the
        // stored callback while it is running.
        const auto callback = st.popupCallback;
        callback(picked->data().toInt());
    }
}

// Covers the main skin and the pages of all devices. Pages that are not skins are passed over.
void TForm1::ResetAllSkinMice() {
    if (mainSkin_) mainSkin_->ResetSkinMouse();
    ForEachDevice([](TClassDevice& d) {
        for (auto& page : d.Pages)
            if (auto* s = dynamic_cast<TSkin*>(page.get())) s->ResetSkinMouse();
    });
}

// Calls nest, and only the outermost pair acts: on, on, off, off takes the depth through 1, 2, 1
// and 0, with the work done at the first and the last call. Each call with true needs its own call
// with false.
void TForm1::SetBusy(bool busy) {
    std::int32_t& depth = St().busyDepth;
    if (busy) {
        if (depth++ > 0) return;
        controlsEnabled_ = false;
        shell_.Games().SetShellHook(false, false);
        if (tray_) tray_->SetEnabled(false);
        setCursor(Qt::WaitCursor);
        busyEnabled_.clear();
        int n = 0;
        for (QWidget* w : findChildren<QWidget*>()) {
            if (n++ < kMaxRememberedControls) busyEnabled_.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    } else {
        // An extra release is ignored, so the depth cannot go below zero and spoil the next pair.
        if (depth <= 0) return;
        if (--depth > 0) return;
        controlsEnabled_ = true;
        shell_.Games().SetShellHook(true, false);
        // While the program is still starting, the icon stays disabled, and PostInit enables it
        // later.
        if (tray_ && St().started) tray_->SetEnabled(true);
        unsetCursor();
        // Everything is enabled first, so controls without a stored state, such as those over the
        // limit, do not stay disabled. The stored states are then applied on top.
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
        for (auto& [w, enabled] : busyEnabled_)
            if (w) w->setEnabled(enabled);
        busyEnabled_.clear();
    }
    ResetAllSkinMice();
}

// Skips empty places in the device list, so the callback gets an existing device each time and
// needs no null test.
void TForm1::ForEachDevice(const std::function<void(TClassDevice&)>& f) {
    for (int i = 0; i < St().deviceCount; ++i)
        if (TClassDevice* d = St().GetDevice(i)) f(*d);
}

}  // namespace rv57
