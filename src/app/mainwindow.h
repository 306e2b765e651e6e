#pragma once
// TForm1, the main window: a borderless skinned window built from "skin_main.ini" over the
// headless shell. Below its header (device, versions, language, profile and update controls)
// it hosts the current device's pages, chosen by up to four page tabs. It follows the device
// table through plug and unplug, switches profiles and languages, applies, cancels and resets
// edits, imports and exports profiles, and is the application services the core and the
// skins reach the shell through.

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/keyfunctionmenu.h"
#include "app/qttranslations.h"
#include "controls/runtimecontrols.h"
#include "keyboard/profilekeys.h"
#include "keyfunc/macrostore.h"
#include "lang/languagefont.h"
#include "pages/pagewindow.h"
#include "platform/keyboardrepeat.h"
#include "shell/profileblock.h"
#include "shell/shell.h"
#include "skin/skin.h"
#include "updatewindow/updatedriver.h"

namespace rv57 {

class QtFileDialogs;
class TFormUpdate;
class TFormEdit;
class TFormSetup;
class KeyboardPages;
class TrayIcon;
class X11KeyHook;
class KeyActionRunner;
class DocumentOpener;

// A menu caption made from a text: every "&" doubled, and a lone "-" kept from being taken
// for a separator.
QString EscapeMenuCaption(const QString& text);

// A plain message of the start-up ("Application Init Fail!!"): a message box on a display,
// stderr on the offscreen and minimal platforms, where nobody could answer a box.
void ShowPlainMessage(const QString& text);

// The web addresses the header's "Web" link shows and opens: one for Chinese-language users,
// one for all others.
inline constexpr char kWebAddressChinese[] = "https://www.example.com/cn/";
inline constexpr char kWebAddressInternational[] = "https://www.example.com/";

class TForm1 : public QWidget, public AppServices, public PageWindow {
    Q_OBJECT
public:
    // Runs the shell's start-up (single instance, configuration, device objects) and builds
    // the window. `dialogs` are the open and save dialogs (Qt's when null).
    explicit TForm1(AppShell& shell, std::unique_ptr<FileDialogs> dialogs = nullptr);
    ~TForm1() override;

    // The start-up went through: this is the first instance and the window was built. When
    // false the program is to end (InitFailed tells whether that is a failure).
    bool Constructed() const { return constructed_; }
    bool InitFailed() const { return initFailed_; }
    // The step after all windows exist: texts and font, the first device scan.
    void PostInit();

    // --- window and navigation ---
    bool BuildMainWindow();
    void ShowPage(int index);
    void SetupPageTabs();
    void SelectProfile(int profile, int device);
    void RefreshProfileMenu();
    // Exchanges the profile block with the profile manager: mode 0 opens the dialog on the
    // current device's names and links, 1 applies the block to the device, -1 reads it again.
    // Answers the block's current profile, -1 when the dialog was cancelled.
    int OpenProfileManager(int mode, const QRect& rect);
    TFormEdit* EditForm() const { return formEdit_.get(); }
    // The key function dialogs and the macro manager, and the macro store they work on.
    TFormSetup* SetupForm() const { return formSetup_.get(); }
    MacroStore* Macros() const { return macroStore_.get(); }
    // Installs or removes the desktop-wide keyboard hook whose key events go to the key
    // function dialogs (RecordKeyEvent); answers whether it is installed afterwards.
    bool SetKeyboardHook(bool on);
    // "Light Sync": edits the saved light-sync setting; on "SAVE" it is written and pushed.
    void OpenLightSyncEditor();
    // Pushes light-sync data to the devices that take part; answers how many were asked.
    int PushLightSync(const LightSyncData* data, bool commit, bool preview, int type);
    // The light-sync device types of the present devices.
    int PresentLightSyncTypes() const;
    void ImportProfile(int profile);
    // Asks before an import takes keys that start programs or type text, listing them all;
    // true when there are none or the user takes them.
    bool AcceptLaunchAndTextKeys(const std::vector<LaunchOrTextKey>& keys);
    void ExportProfile(int profile);
    // Opens `menu` at a skin element; a picked item's tag goes to `handler`.
    void PopupAtElement(QMenu* menu, TSkin* skin, std::string_view element, bool toTheRight,
                        const std::function<void(int)>& handler) override;
    void SetBusy(bool busy);
    QString GetProfileCaption(int profile) const;
    // Closes the window: a real exit ends the program, any other close hides it.
    void CloseMain(bool realExit);

    // --- devices (the device list and hot-plug) ---
    bool SelectDevice(int index, bool force);
    void SelectNextDevice();
    void SelectPrevDevice();
    bool IsAnyDeviceAvailable(bool strict) const;
    void UpdateDeviceHeader();
    void ShowConfigWindow(bool show, bool force);
    void HidCtrlDeviceChange(const DeviceChangeResult& result);

    // --- firmware updates ---
    int UpdateDeviceFirmware(TClassDevice* device, QLineEdit* edit, bool showVersion,
                             bool useDeviceImage, std::string progressElement,
                             std::string stateElement, TSkin* skin) {
        return updateDriver_.UpdateDeviceFirmware(device, edit, showVersion, useDeviceImage,
                                                  std::move(progressElement),
                                                  std::move(stateElement), skin);
    }
    FirmwareUpdateDriver& UpdateDriver() { return updateDriver_; }
    TFormUpdate* UpdateWindow() const { return updateForm_.get(); }
    // The number of available updates on "Update Tool", then the update buttons.
    void SetUpdateCount(int count);
    void UpdateUpdateButtons();
    // One tick of the update notice: opens the update window once the user is at the program.
    void TimerAutoUpdateHintTimer();
    QTimer* AutoUpdateHintTimer() const { return timerAutoUpdateHint_; }
    // The tray's "Check for online updates".
    void CheckUpdateClick();

    // --- languages ---
    void ChangeLanguage(int index);
    void ApplyLanguageTexts();
    void ApplyFont();

    // --- tray ---
    // mode < 0: present when some device is available (strict); > 0 present; 0 absent.
    void UpdateTray(int mode);
    TrayIcon* Tray() const { return tray_.get(); }
    KeyActionRunner* KeyActions() const { return keyActions_.get(); }

    // --- help (mainwindow_help.cpp) ---
    // "?": the installed user guide in the desktop's program for it.
    void OpenUserGuide();
    // The header's link: the web address; where nothing opens it, where the guide is.
    void OpenWebAddress();
    // The opener of the guide and the web address (the desktop's by default).
    void SetDocumentOpener(std::unique_ptr<DocumentOpener> opener);

    // --- keyboard hook (mainwindow_keyhook.cpp; SetKeyboardHook above) ---
    bool KeyboardHookInstalled() const { return keyboardHook_ != nullptr; }

    // --- for tests and tools ---
    TSkin* MainSkin() const { return mainSkin_.get(); }
    TSkinImage* Image() const { return Image1; }
    QMenu* ProfileMenu() { return &profileMenu_; }
    KeyFunctionPopup& KeyFunctionsMenu() { return keyFunctionMenu_; }
    AppShell& Shell() { return shell_; }
    bool ControlsEnabled() const { return controlsEnabled_; }
    QPoint PageOrigin() const { return pageOrigin_; }
    // Paints of the window itself (a mouse move that changes nothing paints nothing).
    std::uint64_t PaintCount() const { return paintCount_; }

    // --- PageWindow ---
    RuntimeControls& Controls() override { return controls_; }
    void OpenKeyFunctionMenu(TSkin* skin, std::string_view element, int key,
                             const std::function<void()>& assigned) override;
    bool IsCurrentPage(const TClassDevice& device, int page) const override;
    // The pages of device `index` of the device table, when it is a keyboard.
    KeyboardPages* PagesOf(int index) const;

    // --- AppServices ---
    QString SkinsFolder() const override { return shell_.SkinsFolder(); }
    QString ConfigFolder() const override { return shell_.ConfigFolder(); }
    QString GetText(int id) const override { return shell_.GetText(id); }
    void PostPrivateMessage(unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam) override {
        shell_.PostPrivateMessage(message, wParam, lParam);
    }
    std::intptr_t ApplicationHandle() const override { return shell_.ApplicationHandle(); }
    void BeginBusy() override { SetBusy(true); }
    void EndBusy() override { SetBusy(false); }
    QRect MainWindowBounds() const override { return geometry(); }
    void ShowPlainMessage(const QString& text) override { ::rv57::ShowPlainMessage(text); }
    // Queued, and shown in a message box once the window is not busy and no other box is open.
    void TellUser(const QString& text) override;
    // Messages waiting to be shown.
    const QStringList& PendingNotices() const { return notices_; }
    QString MainFontFace() const override { return fontFace_; }
    int FontCharset() const override { return fontCharset_; }
    const TClassDevice* DeviceBeingUpdated() const override {
        return updateDriver_.DeviceBeingUpdated();
    }
    const TClassDevice* DeviceUnderUpdate() const override {
        return updateDriver_.DeviceUnderUpdate();
    }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AppState& St() { return shell_.State(); }
    const AppState& St() const { return shell_.State(); }
    void SkinEvent(TSkin* skin, TSkinButton* control);
    void ApplyAll(bool thenClose);
    void GiveTextStyles();
    void PreparePages(TClassDevice& device, int index);
    void ResetAllSkinMice();
    void ForEachDevice(const std::function<void(TClassDevice&)>& f);
    void OpenDeviceMenu();
    void AfterFileDialog();
    void BuildLanguageMenu();
    void OpenUpdateWindow(bool firmwareSide);

    AppShell& shell_;
    std::unique_ptr<FileDialogs> dialogs_;
    // The Qt dialogs behind dialogs_ when the window made them itself (not scripted).
    QtFileDialogs* qtDialogs_ = nullptr;
    // Qt's own texts (the file dialogs') in the program's language.
    QtTranslations qtTranslations_;
    FirmwareUpdateDriver updateDriver_;
    RuntimeControls controls_{*this};
    // The keyboard pages of each device of the table (null for other devices).
    std::vector<std::unique_ptr<KeyboardPages>> keyboardPages_;
    std::unique_ptr<TFormUpdate> updateForm_;
    std::unique_ptr<TFormEdit> formEdit_;
    // The store outlives the form that lists it.
    std::unique_ptr<MacroStore> macroStore_;
    std::unique_ptr<TFormSetup> formSetup_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<KeyActionRunner> keyActions_;
    std::unique_ptr<DocumentOpener> opener_;
    // mainwindow_keyhook.cpp
    std::unique_ptr<X11KeyHook> keyboardHook_;
    bool keyboardHookFailureShown_ = false;
    QTimer* timerAutoUpdateHint_ = nullptr;
    // What the user must learn, shown one box at a time when nothing else is going on.
    QStringList notices_;
    QTimer* noticeTimer_ = nullptr;
    bool startedUp_ = false;
    void ShowNotices();
    ProfileBlock profileBlock_;
    // Where the shown names and links live in the device (the block's slots).
    std::array<char16_t*, kProfileCount> nameSlots_{}, linkSlots_{};
    TSkinImage* Image1 = nullptr;
    std::unique_ptr<TSkin> mainSkin_;
    QMenu languageMenu_;
    QMenu profileMenu_;
    QMenu deviceMenu_;
    // TntPopupMenuButtonConfig, the menu of the assignment page's keys.
    KeyFunctionPopup keyFunctionMenu_{[this](int id) { return GetText(id); }};
    // The windows the key function menu's text and dialog items open.
    std::unique_ptr<KeyFunctionDialogs> keyDialogs_;
    // The desktop's keyboard repeat, which the keyboards' repeat settings drive.
    std::unique_ptr<RepeatControl> keyboardRepeat_;
    PrivateFont privateFont_;
    QString fontFace_;
    int fontCharset_ = kDefaultCharset;
    QPoint pageOrigin_;
    QString shownDeviceImage_;
    std::vector<std::pair<QPointer<QWidget>, bool>> busyEnabled_;
    bool controlsEnabled_ = true;
    bool constructed_ = false;
    bool initFailed_ = false;
    bool realExit_ = false;       // the close under way ends the program
    bool configEnabled_ = false;  // the configuration window may be shown (a device is present)
    std::uint64_t paintCount_ = 0;
};

}  // namespace rv57
