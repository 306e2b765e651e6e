#pragma once
// The program's life from start to end, without its windows: command-line options, the
// single instance per user, the private messages between instances and from the program's
// own parts, the configuration folder, the device objects and their first scan, and the
// ways the program ends (including the removal of the user's files).
//
// The main window builds on this object; until it exists the shell runs headless.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/appservices.h"
#include "device/hid.h"
#include "platform/instance.h"
#include "shell/appstate.h"
#include "shell/gameswitch.h"

namespace rv57 {

struct StartOptions {
    bool destroy = false;
    bool destroyDelete = false;
    bool hide = false;
    bool demo = false;
    bool beta = false;
    bool emulate = false;  // plug in the emulated keyboard instead of looking for real ones
};

// Each parameter is compared with each option name exactly; anything else is ignored.
StartOptions ParseStartOptions(const QStringList& parameters);

// What one device-change event did: whether a real device was connected before, whether
// devices arrived or went, and the first arrived device with a real connection (-1: none).
struct DeviceChangeResult {
    bool realBefore = false;
    bool arrived = false;
    bool removed = false;
    int firstRealArrived = -1;
};

class AppShell : public QObject, public AppServices {
    Q_OBJECT
public:
    using DeviceFactory = std::function<std::vector<std::unique_ptr<TClassDevice>>()>;

    // `executablePath` fixes the program folder; `backend` is where devices are found;
    // `createDevices` makes the device objects (the device table).
    AppShell(QString executablePath, QStringList parameters, std::unique_ptr<HidBackend> backend,
             DeviceFactory createDevices);
    ~AppShell() override;

    // The constructor's start-up work: folders, the single-instance check, the configuration
    // and device objects, then listening for other instances. False when this process is to
    // end at once (second instance, "Destroy", or a start-up failure).
    bool Start();
    // The step after all windows exist: the first device scan and plug monitoring.
    void PostInit();
    // Ends the program as a real exit (the tray's Exit).
    void Exit();
    bool Ending() const { return ending_; }
    // Start ended the program because it cannot run safely (its runtime folder is not private).
    bool StartFailed() const { return startFailed_; }

    AppState& State() { return state_; }
    const AppState& State() const { return state_; }
    const StartOptions& Options() const { return options_; }
    TJvHidDeviceController& HidCtrl() { return *hidCtrl_; }
    // The instance channel's socket path and lock path (in the per-user runtime folder).
    static QString SocketPath();
    static QString LockPath();

    // The window that receives the private messages: the main window. Messages posted to it,
    // by the shell or by a skin dragged on it, are checked and handled here; until a window is
    // named the shell receives them itself.
    void SetMessageWindow(QObject* window);
    QObject* MessageWindow() { return messageWindow_ ? messageWindow_.data() : this; }

    // The main window makes the device pages itself (with itself as their parent, before the
    // first scan): the headless step would only load the profiles a second time.
    void SetPagesMadeByWindow(bool byWindow) { pagesMadeByWindow_ = byWindow; }

    // Deletes the user's files: the shell's four, every device's settings files, then the
    // configuration folder when it is empty.
    void DeleteUserFiles();

    // Sends the tick to every device and restarts the light-sync tick timer at its period.
    void SendTickToAll();
    // One tick of the light-sync tick timer: while an update runs, the window is busy or a
    // menu is open, it tries again a second later; otherwise it sends the tick to every device.
    void LightSyncTick();
    QTimer& LightSyncTimer() { return lightSyncTimer_; }
    // Profile switching by the programs that start.
    GameSwitcher& Games() { return *games_; }
    static constexpr int kLightSyncTickMs = 10000;
    static constexpr int kLightSyncRetryMs = 1000;

    // Runs `Rescan` on every device object (the device-change handler).
    void HidCtrlDeviceChange();
    // Some device has a real USB connection.
    bool IsAnyRealDevicePresent() const;

    // AppServices
    QString SkinsFolder() const override { return state_.skinsFolder; }
    QString ConfigFolder() const override { return state_.configFolder; }
    void PostPrivateMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    QString GetText(int id) const override { return state_.GetText(id); }
    std::intptr_t ApplicationHandle() const override { return applicationHandle_; }
    void ShowPlainMessage(const QString& text) override { Q_EMIT FatalMessage(text); }
    void TellUser(const QString& text) override { Q_EMIT TellUserRequested(text); }
    void BeginBusy() override { ++state_.busyDepth; }
    void EndBusy() override {
        if (state_.busyDepth > 0) --state_.busyDepth;
    }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

Q_SIGNALS:
    // The configuration window was asked for (the window comes later).
    void ShowConfigRequested();
    // A private message passed its checks (test instrumentation).
    void MessageAccepted(unsigned message);
    // A device-change scan ended with what it found (the main window follows it).
    void DevicesChanged(const rv57::DeviceChangeResult& result);
    // UM_SELECT_PROFILE for the window (which refreshes its menu too); with nothing connected
    // the device is told directly.
    void SelectProfileRequested(int profile, int device);
    // The launch-program or type-text key event `code` of device `device` (a checked
    // UM_RUN_KEY_ACTION); with nothing connected such keys do nothing.
    void RunKeyActionRequested(int device, std::uint8_t code);
    // Start-up failure messages ("CreateClassDevice...Fail!!"); plain message boxes later.
    void FatalMessage(const QString& text);
    // What the user must learn: a file not saved and why, a damaged file kept aside, a
    // keyboard that did not take a profile.
    void TellUserRequested(const QString& text);

private:
    bool InitApplication();
    bool PrepareConfig();
    bool TakePrivateMessage(QEvent* e);  // handles `e` when it is a private message
    bool CreateDevicePages();
    void HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void Close(bool realExit);
    void Finish();
    void DispatchData(TJvHidDevice* device, std::uint8_t reportId, const std::uint8_t* data,
                      std::uint16_t size);

    AppState state_;
    StartOptions options_;
    QString executablePath_;
    QStringList parameters_;
    std::unique_ptr<TJvHidDeviceController> hidCtrl_;
    DeviceFactory createDevices_;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<InstanceServer> server_;
    std::intptr_t applicationHandle_;
    QPointer<QObject> messageWindow_;
    bool ending_ = false;
    bool startFailed_ = false;
    bool pagesMadeByWindow_ = false;
    bool finished_ = false;
    QTimer lightSyncTimer_;
    std::unique_ptr<GameSwitcher> games_;
};

}  // namespace rv57
