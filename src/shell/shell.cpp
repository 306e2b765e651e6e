/*
 * Carries the program from its start options to its clean-up. The constructor wires the HID
 * controller and the timer, Start takes the instance lock and builds the configuration, devices
 * and channel, and PostInit runs the first scan and starts the light-sync tick. Private messages
 * travel as posted Qt events to HandleMessage, which checks them before acting. The parts share
 * state_ and the ending_ flag, which stops scans and ticks once set. Exit only asks the event loop
 * to quit; Finish, run by the destructor, releases everything.
 */
#include "shell/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QThread>

#include "common/savefile.h"
#include "common/wait.h"
#include "platform/userfolders.h"

namespace rv57 {

// Order and repeats do not matter, but letter case does. "DestroyDelete" alone sets only its own
// flag: InitApplication deletes files only when "Destroy" is given too.
StartOptions ParseStartOptions(const QStringList& parameters) {
    StartOptions o;
    for (const QString& p : parameters) {
        if (p == QLatin1String("Destroy"))
            o.destroy = true;
        else if (p == QLatin1String("DestroyDelete"))
            o.destroyDelete = true;
        else if (p == QLatin1String("Hide"))
            o.hide = true;
        else if (p == QLatin1String("Demo"))
            o.demo = true;
        else if (p == QLatin1String("Beta"))
            o.beta = true;
        else if (p == QLatin1String("Emulate"))
            o.emulate = true;
    }
    return o;
}

AppShell::AppShell(QString executablePath, QStringList parameters,
                   std::unique_ptr<HidBackend> backend, DeviceFactory createDevices)
    : executablePath_(std::move(executablePath)),
      parameters_(std::move(parameters)),
      hidCtrl_(std::make_unique<TJvHidDeviceController>(std::move(backend))),
      createDevices_(std::move(createDevices)),
      // Stands for the hidden application window's handle: only this process knows it, so a
      // message that carries it came from the program itself.
      applicationHandle_(static_cast<std::intptr_t>(QRandomGenerator::global()->generate64() >> 2) |
                         1) {
    hidCtrl_->DevThreadSleepTime = 0;
    hidCtrl_->OnDeviceChange = [this] { HidCtrlDeviceChange(); };
    hidCtrl_->OnDeviceData = [this](TJvHidDevice* d, std::uint8_t id, const std::uint8_t* data,
                                    std::uint16_t size) { DispatchData(d, id, data, size); };
    // Reads the member, since the parameter was moved from above. The folders are needed even when
    // Start ends early, because Finish may still have to delete the user's files.
    state_.ResolveFolders(executablePath_);
    // Made here and not in Start, as Finish uses games_ without a null check even after a failed
    // start.
    games_ = std::make_unique<GameSwitcher>(*this);
    lightSyncTimer_.setSingleShot(false);
    connect(&lightSyncTimer_, &QTimer::timeout, this, &AppShell::LightSyncTick);
}

AppShell::~AppShell() {
    Finish();
}

QString AppShell::LockPath() {
    return InstanceLockPath();
}

QString AppShell::SocketPath() {
    return InstanceSocketPath();
}

bool AppShell::Start() {
    // The services stay registered when start-up fails; Finish takes them back.
    SetServices(this);
    if (!InitApplication()) return false;
    state_.constructed = true;
    return true;
}

bool AppShell::InitApplication() {
    options_ = ParseStartOptions(parameters_);
    state_.showOnFirstPlug = !options_.hide;
    state_.demoMode = options_.demo;
    state_.betaMode = options_.beta;
    state_.deleteUserFilesOnExit = options_.destroy && options_.destroyDelete;

    // Without a runtime folder that is this user's alone, another user could take the lock
    // first or answer on the channel: the program does not start.
    const Result<QString> runtime = UserRuntimeFolder();
    if (runtime.IsError()) {
        Q_EMIT FatalMessage(QStringLiteral("The RV57 program cannot start: %1.")
                                .arg(QString::fromStdString(runtime.Err().Reason())));
        // Set only on this path, so StartFailed tells it apart from a second instance or a device
        // failure.
        startFailed_ = true;
        ending_ = true;
        SetApplicationEnding(true);
        return false;
    }
    lock_ = std::make_unique<InstanceLock>(LockPath());
    const auto locked = lock_->Acquire();
    bool second = false;
    if (locked == InstanceLock::Result::AlreadyHeld) {
        second = true;
        if (options_.destroy) {
            const std::uint16_t code = state_.deleteUserFilesOnExit ? kDeleteCode : kKeepCode;
            // Waits up to five seconds for the running instance to end, so that its own clean-up
            // comes before the one this process does in Finish.
            if (auto pid =
                    SendInstanceMessage(SocketPath(), {UM_CLOSE_INSTANCE, code, kInstanceGuard}))
                WaitForProcessEnd(*pid, 5000);
        } else {
            if (SendInstanceMessage(SocketPath(), {UM_SHOW_CONFIG, kKeepCode, kInstanceGuard}))
                QThread::msleep(200);
        }
    } else if (locked == InstanceLock::Result::Failed) {
        // Without a lock there is no way to tell other instances apart: run alone.
        lock_.reset();
    }
    // "Destroy" ends this process even when no other instance runs and it holds the lock itself.
    // Finish then deletes the files if that was asked for.
    if (second || options_.destroy) {
        ending_ = true;
        SetApplicationEnding(true);
        return false;
    }
    state_.instanceSemaphore = lock_ != nullptr;

    if (!PrepareConfig() || ending_) return false;
    // SetPagesMadeByWindow has to be called before Start to have an effect here.
    if (!pagesMadeByWindow_ && !CreateDevicePages()) {
        Q_EMIT FatalMessage(QStringLiteral("Application Init Fail!!"));
        ending_ = true;
        SetApplicationEnding(true);
        return false;
    }

    // From here on a second instance can find this one.
    server_ = std::make_unique<InstanceServer>(SocketPath());
    // The message is posted, not handled on the spot, and its lParam is passed on unchanged, so
    // HandleMessage still checks the guard value.
    server_->OnMessage = [this](const InstanceMessage& m) {
        // Only the two requests a second instance may send are taken from the channel.
        if (m.message == UM_CLOSE_INSTANCE || m.message == UM_SHOW_CONFIG)
            PostPrivateMessage(m.message, static_cast<std::uintptr_t>(m.wParam),
                               static_cast<std::intptr_t>(m.lParam));
    };
    server_->Listen();
    return true;
}

bool AppShell::PrepareConfig() {
    MakeConfigFolder(state_.configFolder);
    // Saves cut short by a killed run leave their temporary files behind.
    RemoveStaleSaveFiles(state_.configFolder);
    LoadLightSync(state_.configFolder, state_.lightSync);
    state_.LoadLanguageSetting();
    ChooseActiveTable(state_);
    std::vector<std::unique_ptr<TClassDevice>> devices;
    if (createDevices_) devices = createDevices_();
    if (devices.empty()) {
        Q_EMIT FatalMessage(QStringLiteral("CreateClassDevice...Fail!!"));
        ending_ = true;
        SetApplicationEnding(true);
        return false;
    }
    for (auto& d : devices) {
        // The device must be set up before AddDevice, because d is moved from there. If AddDevice
        // refuses one, the loop ends and the devices left in the vector are freed on return.
        d->SetController(hidCtrl_.get());
        if (state_.demoMode) d->SetVirtualMode(true);
        d->OnLinksChanged = [this] { games_->LinksChanged(); };
        if (!state_.AddDevice(std::move(d))) break;
    }
    return true;
}

bool AppShell::CreateDevicePages() {
    // The device step of building the main window, before the first scan: each device makes
    // its pages and loads its profiles. Until the window exists the pages have no parent.
    for (int i = 0; i < state_.deviceCount; ++i) {
        TClassDevice* d = state_.GetDevice(i);
        if (d && d->CreatePages(state_.skinsFolder, nullptr, 0, 0) == 0) return false;
    }
    return true;
}

void AppShell::PostInit() {
    if (ending_ || !state_.constructed) return;
    // Has to come before the scan: HidCtrlDeviceChange returns at once while started is false, and
    // UM_SHOW_CONFIG is refused until then.
    state_.started = true;
    hidCtrl_->DeviceChange();
    HidCtrlDeviceChange();
    hidCtrl_->StartMonitor();
    lightSyncTimer_.start(kLightSyncTickMs);
}

void AppShell::SendTickToAll() {
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i)) d->SendTick();
    // LightSyncTick may have left the one-second retry interval, so the full period is put back. A
    // timer that is not running stays stopped, as before PostInit or after Finish.
    lightSyncTimer_.setInterval(kLightSyncTickMs);
    if (lightSyncTimer_.isActive()) lightSyncTimer_.start();
}

void AppShell::LightSyncTick() {
    if (ending_ || ApplicationEnding() || !lightSyncTimer_.isActive()) return;
    const AppServices* services = Services();
    const bool updating = services != nullptr && services->DeviceBeingUpdated() != nullptr;
    // start also changes the interval, so both ways out set their own. If a menu opens just before
    // the tick at 10 s and closes at 12.5 s, the retries at 11 and 12 s only wait, the one at 13 s
    // sends, and the next tick is due at 23 s.
    if (updating || state_.busyDepth > 0 || state_.menuOpen) {
        lightSyncTimer_.start(kLightSyncRetryMs);
        return;
    }
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i)) d->SendTick();
    lightSyncTimer_.start(kLightSyncTickMs);
}

bool AppShell::IsAnyRealDevicePresent() const {
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i); d && d->IsConnected()) return true;
    return false;
}

void AppShell::HidCtrlDeviceChange() {
    if (!state_.started || ending_) return;
    DeviceChangeResult r;
    // Must be read before the rescans below, which can change what is connected.
    r.realBefore = IsAnyRealDevicePresent();
    for (int i = 0; i < state_.deviceCount; ++i) {
        TClassDevice* d = state_.GetDevice(i);
        if (!d) continue;
        // A positive result means the device arrived, a negative one that it went, and zero no
        // change. If device 0 arrives without a real connection and device 2 with one, arrived is
        // true and firstRealArrived is 2.
        const int change = d->Rescan();
        if (change > 0) {
            r.arrived = true;
            if (r.firstRealArrived < 0 && d->IsConnected()) r.firstRealArrived = i;
        } else if (change < 0) {
            r.removed = true;
        }
    }
    if (!ending_) Q_EMIT DevicesChanged(r);
}

void AppShell::DispatchData(TJvHidDevice* device, std::uint8_t reportId, const std::uint8_t* data,
                            std::uint16_t size) {
    // The first device that accepts the report ends the search, so the order of the device table
    // decides.
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i);
            d && d->DispatchInputReport(device, reportId, data, size))
            break;
}

void AppShell::PostPrivateMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Qt takes ownership of the posted event and deletes it after delivery, so it must be made
    // with new and not freed here.
    QCoreApplication::postEvent(MessageWindow(), new PrivateMessageEvent(message, wParam, lParam));
}

// The old window's filter goes first, so only one window at a time is watched. Null is allowed,
// and a destroyed window clears the QPointer; in both cases MessageWindow falls back to the shell.
void AppShell::SetMessageWindow(QObject* window) {
    if (messageWindow_) messageWindow_->removeEventFilter(this);
    messageWindow_ = window;
    if (window) window->installEventFilter(this);
}

// Takes messages posted to the shell itself; eventFilter takes those posted to the window.
bool AppShell::event(QEvent* e) {
    return TakePrivateMessage(e) || QObject::event(e);
}

bool AppShell::eventFilter(QObject* watched, QEvent* e) {
    return (watched == messageWindow_ && TakePrivateMessage(e)) || QObject::eventFilter(watched, e);
}

bool AppShell::TakePrivateMessage(QEvent* e) {
    // The type check must precede the cast, which is unchecked. A private message counts as taken
    // even when HandleMessage refuses it, so the window does not see it.
    if (e->type() != PrivateMessageEvent::EventType()) return false;
    const auto* m = static_cast<PrivateMessageEvent*>(e);
    HandleMessage(m->message, m->wParam, m->lParam);
    return true;
}

void AppShell::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // lParam proves the sender in two ways: requests between instances and UM_SKIN_MOVED carry
    // kInstanceGuard, while profile and key messages must carry this process's applicationHandle_.
    const bool guarded = lParam == static_cast<std::intptr_t>(kInstanceGuard);
    auto accepted = [&] { Q_EMIT MessageAccepted(message); };
    switch (message) {
        case UM_CLOSE_INSTANCE:
            if (!guarded || (wParam != kKeepCode && wParam != kDeleteCode)) return;
            accepted();
            // The code in the message replaces what the start options set, so a plain close keeps
            // the files.
            state_.deleteUserFilesOnExit = wParam == kDeleteCode;
            Close(true);
            return;
        case UM_SELECT_PROFILE: {
            // The low byte is the profile and the next one the device: 0x0102 means profile 2 of
            // device 1. Either byte can reach 255, hence the range checks before use.
            const int profile = static_cast<int>(wParam & 0xFF);
            const int device = static_cast<int>((wParam >> 8) & 0xFF);
            if (device >= state_.deviceCount || profile >= kProfileCount ||
                lParam != applicationHandle_)
                return;
            accepted();
            if (TClassDevice* d = state_.GetDevice(device)) {
                if (isSignalConnected(QMetaMethod::fromSignal(&AppShell::SelectProfileRequested)))
                    Q_EMIT SelectProfileRequested(profile, device);
                else
                    d->ShowProfile(profile);
                d->ApplyChanges(false);
                d->SendTick();
            }
            return;
        }
        case UM_RUN_KEY_ACTION: {
            const auto code = static_cast<std::uint8_t>(wParam & 0xFF);
            const int device = static_cast<int>((wParam >> 8) & 0xFF);
            // Only the program's own key events; 0xF0-0xF3 are the keyboard's own functions.
            if (device >= state_.deviceCount || (code & 0x80) == 0 ||
                lParam != applicationHandle_ || (code >= 0xF0 && code <= 0xF3))
                return;
            accepted();
            if (state_.GetDevice(device)) Q_EMIT RunKeyActionRequested(device, code);
            return;
        }
        case UM_SHOW_CONFIG:
            if (!guarded || wParam != kKeepCode || !state_.started || !state_.constructed) return;
            accepted();
            Q_EMIT ShowConfigRequested();
            return;
        case UM_SKIN_MOVED:
            if (!guarded || wParam != kKeepCode) return;
            accepted();
            for (int i = 0; i < state_.deviceCount; ++i)
                if (TClassDevice* d = state_.GetDevice(i)) d->RestartPreviewTimer();
            return;
        default:
            return;
    }
}

void AppShell::Exit() {
    Close(true);
}

void AppShell::Close(bool realExit) {
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i)) d->Deactivate(realExit);
    if (!realExit) return;  // hidden to the tray
    // Both flags are set before quit, so a scan or tick that still comes in does nothing.
    ending_ = true;
    SetApplicationEnding(true);
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

void AppShell::DeleteUserFiles() {
    const QString cfg = state_.configFolder;
    // File names are appended directly, so configFolder has to end with a separator. Removing a
    // file that is not there just fails, without harm.
    for (const char* name :
         {kMainConfigFile, kLightSyncFileName, "customDefineColor.txt", "macro.kov"})
        QFile::remove(cfg + QLatin1String(name));
    // Damaged files kept aside are the user's files too.
    for (const QString& kept :
         QDir(cfg).entryList({QStringLiteral("*.damaged-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(cfg + kept);
    // A process that ends before creating its device objects still removes their files.
    std::vector<std::unique_ptr<TClassDevice>> temporary;
    // With "Destroy" the start ends before PrepareConfig, so the table is empty. These devices are
    // made only for this and freed on return.
    if (state_.deviceCount == 0 && createDevices_) temporary = createDevices_();
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i)) d->DeleteSettingsFiles();
    for (auto& d : temporary) d->DeleteSettingsFiles();
    // Comes last, since rmdir removes only an empty folder; one that still holds other files
    // stays.
    QDir().rmdir(cfg);
}

void AppShell::Finish() {
    if (finished_) return;
    // Set before the work, so a second call does nothing.
    finished_ = true;
    lightSyncTimer_.stop();
    games_->SetShellHook(false, true);
    if (server_) server_->Close();
    server_.reset();
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i)) d->DestroyPages();
    // Has to run before ClearDevices, as each device deletes its own settings files.
    if (state_.deleteUserFilesOnExit) DeleteUserFiles();
    // Return claimed devices before the controller goes.
    for (int i = 0; i < state_.deviceCount; ++i)
        if (TClassDevice* d = state_.GetDevice(i); d && d->HidDevice)
            hidCtrl_->CheckIn(d->HidDevice);
    state_.ClearDevices();
    // Released after the files and devices are dealt with, so a new instance cannot take the lock
    // in the middle of the clean-up.
    if (lock_) lock_->Release();
    state_.instanceSemaphore = false;
    // Another object may have been registered since; only this one's own entry is cleared.
    if (Services() == this) SetServices(nullptr);
}

}  // namespace rv57
