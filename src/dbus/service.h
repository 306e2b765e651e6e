#pragma once
// The running program's D-Bus service: the manager object lists the keyboards, each keyboard
// is an object of its own. Calls arrive on the GUI thread and run the same operations as the
// window; one runs at a time, none while the window is busy, and only for callers of this
// program's user.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QFileSystemWatcher>
#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/result.h"
#include "dbus/keyboardops.h"
#include "dbus/keyfunctionops.h"
#include "dbus/macroinfo.h"
#include "dbus/profileinfo.h"
#include "device/classdevice.h"

namespace rv57 {

class TClassDeviceRV57;

namespace remote {

// What the service asks of the program.
class ServiceHost : public OperationHost {
public:
    // The keyboards by their place in the device table (null: no keyboard there now).
    virtual std::vector<TClassDeviceRV57*> Keyboards() = 0;
    // Why the window cannot take a change now (a transfer, a dialog, a menu); empty when it can.
    virtual QString BusyReason() = 0;
    // The keyboard flashed as rv57ctl flashes it itself (an empty file: the built-in image),
    // shown in the window as the update window's downloads are. `line` is set to the line
    // printed before the download, the download's state texts are added to `states` by id;
    // an empty reason is a download that failed as its last state text says.
    virtual Result<void> FlashFirmware(TClassDeviceRV57& model, const QString& file, bool force,
                                       QString& line, QList<int>& states) = 0;
};

class RemoteService;

class ManagerObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.example.RV57.Manager1")
public:
    explicit ManagerObject(RemoteService& service) : service_(service) {}

public Q_SLOTS:
    QList<QDBusObjectPath> ListDevices();
    // The macro store of the program's configuration folder.
    QList<rv57::remote::MacroInfo> ListMacros();
    QString ImportMacro(const QString& file);
    void ExportMacro(const QString& name, const QString& file);

Q_SIGNALS:
    void DeviceAdded(const QDBusObjectPath& device);
    void DeviceRemoved(const QDBusObjectPath& device);

private:
    RemoteService& service_;
};

class DeviceObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.example.RV57.Device1")
public:
    DeviceObject(RemoteService& service, int index) : service_(service), index_(index) {}
    int Index() const { return index_; }

public Q_SLOTS:
    QList<rv57::remote::ProfileInfo> ListProfiles();
    void ActivateProfile(int profile);
    void SetLightEffect(int effect, int colour, int speed, int brightness);
    void AssignKey(int key, const QString& function);
    void SetSideLight(int effect, int colour, int speed, int brightness);
    void SetRollover(bool full);
    void SetGameMode(bool on, int options);
    void SetRepeat(int delay, int rate);
    void RenameProfile(int profile, const QString& name);
    void LinkProfile(int profile, const QString& application);
    void ExportProfile(int profile, const QString& file);
    void ImportProfile(int profile, const QString& file, bool trustKeys);
    void SetLightMap(int map, bool clear, const QMap<QString, int>& keys);
    QMap<QString, uint> LightPreview();
    // The key functions with a value (launch, text, combo, repeat, macro); options "speed",
    // "count", "loop" (int) and "until" ("press" or "release").
    void AssignKeyFunction(int key, const QString& kind, const QString& argument,
                           const QVariantMap& options);
    // What the keyboard holds: settings, lighting and the three key records.
    QByteArray ReadKeyboard(QByteArray& lighting, QByteArray& keys);
    // The keyboard synchronised with the files as when it arrives, and what it holds after it;
    // `failure` says what did not go back (empty: everything did).
    QByteArray SyncKeyboard(QByteArray& lighting, QByteArray& keys, QString& failure);
    // The keyboard's node, identity, firmware and report lengths, as rv57ctl's `devices` lists
    // them.
    QVariantMap Describe();
    // A checked profile file's bytes imported into profile `profile` (-1: the active one) and
    // applied; `name` names the file in messages.
    void ApplyProfile(const QByteArray& profileBytes, int profile, const QString& name,
                      bool trustKeys);

    // rv57ctl firmware flash: a refused image is an error reply; once the download started
    // the answer is whether the keyboard came back with the image, the line printed before it,
    // its state texts by id and why it failed (empty: its last state text says).
    bool FlashFirmware(const QString& file, bool force, QString& line, QList<int>& states,
                       QString& failure);

Q_SIGNALS:
    void ActiveProfileChanged(int profile);
    void ProfileFileChanged(int profile);

private:
    // The keyboard for this call, or null with the error already sent.
    TClassDeviceRV57* Begin();
    void Finish(const Result<void>& result);
    // Begin, `op` on the keyboard, Finish.
    void Run(const std::function<Result<void>(TClassDeviceRV57&)>& op);

    RemoteService& service_;
    int index_;
};

class RemoteService : public QObject {
    Q_OBJECT
public:
    explicit RemoteService(ServiceHost& host);
    ~RemoteService() override;

    // Exports the objects and takes the bus name; an error says why not (another program
    // has the name, no bus).
    Result<void> Register(QDBusConnection connection);

    // The device table changed: device objects come and go with the keyboards.
    void DevicesChanged();

    // --- for the objects ---
    ServiceHost& Host() { return host_; }
    // Whether the call in `context` may run: the caller is of this user and, for a call that
    // uses the keyboard or the files (`exclusive`), nothing else runs and the window is free.
    // Otherwise the error reply is sent and false answered.
    bool Admit(const QDBusContext& context, bool exclusive = true);
    void BeginCall() { running_ = true; }
    void EndCall();
    QList<QDBusObjectPath> DevicePaths() const;

private:
    void FilesMayHaveChanged();
    void WatchConfigFolder();

    ServiceHost& host_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<ManagerObject> manager_;
    std::map<int, std::unique_ptr<DeviceObject>> devices_;
    std::map<int, int> activeProfiles_;  // as last announced, by device
    std::array<QByteArray, kProfileCount> profileFiles_;
    QFileSystemWatcher watcher_;
    QString watchedFolder_;
    bool running_ = false;
    // The device table changed during a call: its objects follow once the call is over, so
    // that the object serving it (a flashed keyboard leaves and comes back) outlives it.
    bool devicesChanged_ = false;
};

}  // namespace remote
}  // namespace rv57
