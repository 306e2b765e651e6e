/*
 * Answers D-Bus calls on the manager and keyboard objects and announces changes by signal. A slot
 * passes Admit, sets the running mark with BeginCall, calls the operation in the remote namespace
 * and ends with EndCall; a failed Result becomes an error reply. Device slots share this through
 * Begin and Finish, often by way of Run. EndCall catches up on device table changes that came
 * during the call and compares the active profiles and profile files with what was last announced.
 * Register must come before DevicesChanged has any effect, because the connection is set there.
 */
#include "dbus/service.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFileInfo>

#include "common/appservices.h"
#include "common/savefile.h"
#include "dbus/keyboardlisting.h"
#include "dbus/lightops.h"
#include "dbus/macroops.h"
#include "dbus/names.h"
#include "dbus/profileimport.h"
#include "keyboard/profile.h"
#include "keyboard/rv57device.h"

namespace rv57::remote {

void RegisterProfileInfoType() {
    // The static initialiser makes the registration run once however often the function is called;
    // later calls only find it done.
    static const bool done = [] {
        // The manager's signals carry object paths; Qt relays only registered types.
        qRegisterMetaType<QDBusObjectPath>();
        // The element and its list are separate types to Qt D-Bus, so both are registered; without
        // the second, ListProfiles could not marshal its answer.
        qDBusRegisterMetaType<ProfileInfo>();
        qDBusRegisterMetaType<QList<ProfileInfo>>();
        return true;
    }();
    (void)done;
}

void RegisterMacroAndLightTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<MacroKeyInfo>();
        qDBusRegisterMetaType<QList<MacroKeyInfo>>();
        qDBusRegisterMetaType<MacroInfo>();
        qDBusRegisterMetaType<QList<MacroInfo>>();
        // The maps and the int list are the argument and answer types of SetLightMap, LightPreview
        // and FlashFirmware.
        qDBusRegisterMetaType<QMap<QString, int>>();
        qDBusRegisterMetaType<QMap<QString, uint>>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)done;
}

namespace {

// The keyboard at `index` of the device table, or null when none is there now.
TClassDeviceRV57* KeyboardAt(const std::vector<TClassDeviceRV57*>& keyboards, int index) {
    // The negative test comes before the cast to size_t, where -1 would become a huge index. With
    // two keyboards, 0 and 1 reach the table and 2 gives null. An entry within range may itself be
    // null.
    return index >= 0 && index < static_cast<int>(keyboards.size())
               ? keyboards[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

// ---- manager ----

QList<QDBusObjectPath> ManagerObject::ListDevices() {
    // When Admit answers false it has already sent the error reply, so the empty list returned
    // here does not reach the caller as an answer.
    if (!service_.Admit(*this)) return {};
    return service_.DevicePaths();
}

// The macro calls need no keyboard, only the program's leave to run.
QList<MacroInfo> ManagerObject::ListMacros() {
    if (!service_.Admit(*this)) return {};
    // Between BeginCall and EndCall another exclusive call is refused as busy. Each path after
    // BeginCall must reach EndCall, or later calls would stay refused.
    service_.BeginCall();
    const Result<std::vector<MacroEntry>> list = remote::ListMacros();
    service_.EndCall();
    if (list.IsError()) {
        sendErrorReply(QLatin1String(ErrorNameOf(list.Err().Kind())),
                       QString::fromStdString(list.Err().Reason()));
        return {};
    }
    // The store's entries are copied into the D-Bus types field by field, which keeps the
    // operation's own structs free of marshalling.
    QList<MacroInfo> out;
    for (const MacroEntry& e : list.Value()) {
        MacroInfo m{e.name, e.codes, {}};
        for (const MacroUse& u : e.usedBy) m.usedBy.push_back({u.profile, u.key});
        out.push_back(m);
    }
    return out;
}

// The answer is the name the macro was stored under, which can differ from the one in the file, so
// a client should use it for later calls.
QString ManagerObject::ImportMacro(const QString& file) {
    if (!service_.Admit(*this)) return {};
    service_.BeginCall();
    const Result<QString> name = remote::ImportMacro(file);
    service_.EndCall();
    if (name.IsOk()) return name.Value();
    sendErrorReply(QLatin1String(ErrorNameOf(name.Err().Kind())),
                   QString::fromStdString(name.Err().Reason()));
    return {};
}

void ManagerObject::ExportMacro(const QString& name, const QString& file) {
    if (!service_.Admit(*this)) return;
    service_.BeginCall();
    const Result<void> done = remote::ExportMacro(name, file);
    service_.EndCall();
    if (done.IsError())
        sendErrorReply(QLatin1String(ErrorNameOf(done.Err().Kind())),
                       QString::fromStdString(done.Err().Reason()));
}

// ---- devices ----

TClassDeviceRV57* DeviceObject::Begin() {
    // Finish may follow only when a keyboard is returned. On null the error has been sent and no
    // call was begun, so calling Finish as well could clear the running mark of another call.
    if (!service_.Admit(*this)) return nullptr;
    // The keyboard is looked up by its place at each call instead of being kept as a pointer,
    // since it may have left or been replaced since the last one.
    TClassDeviceRV57* model = KeyboardAt(service_.Host().Keyboards(), index_);
    if (model == nullptr) {
        sendErrorReply(QLatin1String(kErrorNotFound), QStringLiteral("the keyboard has left"));
        return nullptr;
    }
    service_.BeginCall();
    return model;
}

// The call is ended before the error is sent, so signals for what the operation changed go out
// ahead of the reply, also when the operation failed halfway.
void DeviceObject::Finish(const Result<void>& result) {
    service_.EndCall();
    if (result.IsError())
        sendErrorReply(QLatin1String(ErrorNameOf(result.Err().Kind())),
                       QString::fromStdString(result.Err().Reason()));
}

QList<ProfileInfo> DeviceObject::ListProfiles() {
    TClassDeviceRV57* model = Begin();
    if (model == nullptr) return {};
    QList<ProfileInfo> list;
    for (const ProfileEntry& e : remote::ListProfiles(*model))
        list.push_back({e.name, e.link, e.active});
    // Listing has no failure of its own, but Finish is still needed to clear the running mark set
    // by Begin.
    Finish(Success());
    return list;
}

// Calls `op` before returning and does not store it, which is why the slots below can capture
// their arguments and locals by reference. A slot that returns a value fills a local inside `op`;
// when Begin fails, `op` is not called and the local keeps its initial value.
void DeviceObject::Run(const std::function<Result<void>(TClassDeviceRV57&)>& op) {
    TClassDeviceRV57* model = Begin();
    if (model == nullptr) return;
    Finish(op(*model));
}

void DeviceObject::ActivateProfile(int profile) {
    Run([&](TClassDeviceRV57& m) { return remote::ActivateProfile(m, profile, &service_.Host()); });
}

void DeviceObject::SetLightEffect(int effect, int colour, int speed, int brightness) {
    Run([&](TClassDeviceRV57& m) {
        return remote::SetLightEffect(m, {effect, colour, speed, brightness}, &service_.Host());
    });
}

void DeviceObject::AssignKey(int key, const QString& function) {
    Run([&](TClassDeviceRV57& m) { return remote::AssignKey(m, key, function, &service_.Host()); });
}

void DeviceObject::SetSideLight(int effect, int colour, int speed, int brightness) {
    Run([&](TClassDeviceRV57& m) {
        return remote::SetSideLight(m, {effect, colour, speed, brightness}, &service_.Host());
    });
}

void DeviceObject::SetRollover(bool full) {
    Run([&](TClassDeviceRV57& m) { return remote::SetRollover(m, full, &service_.Host()); });
}

void DeviceObject::SetGameMode(bool on, int options) {
    Run([&](TClassDeviceRV57& m) { return remote::SetGameMode(m, on, options, &service_.Host()); });
}

void DeviceObject::SetRepeat(int delay, int rate) {
    Run([&](TClassDeviceRV57& m) { return remote::SetRepeat(m, delay, rate, &service_.Host()); });
}

void DeviceObject::RenameProfile(int profile, const QString& name) {
    Run([&](TClassDeviceRV57& m) {
        return remote::RenameProfile(m, profile, name, &service_.Host());
    });
}

void DeviceObject::LinkProfile(int profile, const QString& application) {
    Run([&](TClassDeviceRV57& m) {
        return remote::LinkProfile(m, profile, application, &service_.Host());
    });
}

void DeviceObject::ExportProfile(int profile, const QString& file) {
    Run([&](TClassDeviceRV57& m) { return remote::ExportProfile(m, profile, file); });
}

void DeviceObject::ImportProfile(int profile, const QString& file, bool trustKeys) {
    Run([&](TClassDeviceRV57& m) {
        return remote::ImportProfile(m, profile, file, trustKeys, &service_.Host());
    });
}

// Key names are resolved before the operation is called, so one unknown name refuses the whole map
// and no cell is sent. QMap iterates in name order, so with several unknown names the first in
// that order is reported.
void DeviceObject::SetLightMap(int map, bool clear, const QMap<QString, int>& keys) {
    Run([&](TClassDeviceRV57& m) -> Result<void> {
        std::vector<MapCell> cells;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const std::optional<int> key = KeyByName(it.key());
            if (!key) return Error(ErrorKind::Invalid, "unknown key " + it.key().toStdString());
            cells.push_back({*key, it.value()});
        }
        return remote::SetLightMap(m, map, clear, cells, &service_.Host());
    });
}

// A read error leaves the map empty, and the caller gets the error reply instead of it.
QMap<QString, uint> DeviceObject::LightPreview() {
    QMap<QString, uint> named;
    Run([&](TClassDeviceRV57& m) -> Result<void> {
        const Result<LightFrame> frame = ReadLightFrame(m);
        if (frame.IsError()) return frame.Err();
        named = NamedFrame(frame.Value());
        return Success();
    });
    return named;
}

void DeviceObject::AssignKeyFunction(int key, const QString& kind, const QString& argument,
                                     const QVariantMap& options) {
    KeyFunctionRequest request{kind, argument};
    // A missing option becomes -1, which tells it apart from a given 0. The variant is converted
    // with toInt, so a value that cannot be converted to a number gives 0.
    request.speed = options.value(QStringLiteral("speed"), -1).toInt();
    request.count = options.value(QStringLiteral("count"), -1).toInt();
    request.loop = options.value(QStringLiteral("loop"), -1).toInt();
    request.until = options.value(QStringLiteral("until")).toString();
    Run([&](TClassDeviceRV57& m) {
        return remote::AssignKeyFunction(m, key, request, &service_.Host());
    });
}

// Qt D-Bus sends the return value first and the non-const reference parameters after it, so the
// reply is settings, lighting, keys in that order. Changing the parameter order changes the D-Bus
// signature.
QByteArray DeviceObject::ReadKeyboard(QByteArray& lighting, QByteArray& keys) {
    QByteArray settings;
    Run([&](TClassDeviceRV57& m) -> Result<void> {
        const Result<KeyboardBlocks> read = remote::ReadKeyboard(m);
        if (read.IsError()) return read.Err();
        settings = read.Value().settings;
        lighting = read.Value().lighting;
        keys = read.Value().keys;
        return Success();
    });
    return settings;
}

QByteArray DeviceObject::SyncKeyboard(QByteArray& lighting, QByteArray& keys, QString& failure) {
    QByteArray settings;
    Run([&](TClassDeviceRV57& m) -> Result<void> {
        const Result<SyncOutcome> synced = remote::SyncKeyboard(m, &service_.Host());
        // There are two levels of failure: an error here means there are no blocks to return and
        // becomes an error reply, while a failure inside the outcome goes back as text beside the
        // blocks that were read.
        if (synced.IsError()) return synced.Err();
        settings = synced.Value().blocks.settings;
        lighting = synced.Value().blocks.lighting;
        keys = synced.Value().blocks.keys;
        if (synced.Value().failure)
            failure = QString::fromStdString(synced.Value().failure->Reason());
        return Success();
    });
    return settings;
}

// As it does not take the running mark, it neither calls BeginCall nor may end with Finish: that
// would clear the mark of a call still under way. Admit still checks the caller's user.
QVariantMap DeviceObject::Describe() {
    // Only looks: served while the window is busy too.
    if (!service_.Admit(*this, false)) return {};
    TClassDeviceRV57* model = KeyboardAt(service_.Host().Keyboards(), index_);
    // A table entry may be there with no HidDevice; it is tested before the listing dereferences
    // it and is reported as a keyboard that has left.
    if (model == nullptr || model->HidDevice == nullptr) {
        sendErrorReply(QLatin1String(kErrorNotFound), QStringLiteral("the keyboard has left"));
        return {};
    }
    return ToVariantMap(ListingOf(*model, *model->HidDevice));
}

void DeviceObject::ApplyProfile(const QByteArray& profileBytes, int profile, const QString& name,
                                bool trustKeys) {
    Run([&](TClassDeviceRV57& m) {
        return remote::ApplyProfileBytes(m, profileBytes, profile, name, trustKeys,
                                         &service_.Host());
    });
}

bool DeviceObject::FlashFirmware(const QString& file, bool force, QString& line, QList<int>& states,
                                 QString& failure) {
    // Begin and Finish are used directly instead of Run because a failure has two outcomes here,
    // and one of them must return values with a normal reply.
    TClassDeviceRV57* model = Begin();
    if (model == nullptr) return false;
    const Result<void> flashed = service_.Host().FlashFirmware(*model, file, force, line, states);
    // Before the download (no line yet) a failure is a refusal: the caller is told as of any.
    if (flashed.IsError() && line.isEmpty()) {
        Finish(flashed);
        return false;
    }
    // Once `line` is set the call counts as answered even if the download failed: an error reply
    // would drop `line`, `states` and `failure`, which tell the caller how far it came.
    Finish(Success());
    if (flashed.IsError()) failure = QString::fromStdString(flashed.Err().Reason());
    return flashed.IsOk();
}

// ---- the service ----

RemoteService::RemoteService(ServiceHost& host) : host_(host) {
    // Types are registered in the constructor, ahead of Register, so they are known before an
    // object can be called.
    RegisterProfileInfoType();
    RegisterMacroAndLightTypes();
    manager_ = std::make_unique<ManagerObject>(*this);
    // The watcher says that something in the folder changed, not what; FilesMayHaveChanged finds
    // that out by comparing contents.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { FilesMayHaveChanged(); });
}

RemoteService::~RemoteService() {
    // Without a connection nothing was exported. Otherwise the name is given up first and then the
    // objects, while `devices_` and `manager_` still exist, as members are destroyed after this
    // body.
    if (!connection_) return;
    connection_->unregisterService(QLatin1String(kServiceName));
    for (const auto& [index, object] : devices_) connection_->unregisterObject(DevicePath(index));
    connection_->unregisterObject(QLatin1String(kManagerPath));
}

Result<void> RemoteService::Register(QDBusConnection connection) {
    if (!connection.isConnected())
        return Error(ErrorKind::NotOpen,
                     "no D-Bus session bus: " + connection.lastError().message().toStdString());
    // Set before the steps that can fail, so after a failed Register the destructor still
    // withdraws what was exported.
    connection_ = std::make_unique<QDBusConnection>(connection);
    if (!connection_->registerObject(
            QLatin1String(kManagerPath), manager_.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return Error(ErrorKind::Failed, "the D-Bus object cannot be exported");
    // The keyboards are exported before the name is taken, so a client that waits for the name
    // finds the device objects in place.
    DevicesChanged();
    if (!connection_->registerService(QLatin1String(kServiceName)))
        return Error(ErrorKind::Busy,
                     std::string("the D-Bus name ") + kServiceName +
                         " is taken: " + connection_->lastError().message().toStdString());
    return Success();
}

QList<QDBusObjectPath> RemoteService::DevicePaths() const {
    QList<QDBusObjectPath> paths;
    // The map is ordered by index, so the paths come in table order; gaps stay where a place has
    // no keyboard.
    for (const auto& [index, object] : devices_)
        paths.push_back(QDBusObjectPath(DevicePath(index)));
    return paths;
}

void RemoteService::DevicesChanged() {
    // Calls before Register are dropped without loss, since Register calls this itself.
    if (!connection_) return;
    // Only the mark is kept, so several table changes during one call lead to a single comparison
    // with the table as it stands at the end.
    if (running_) {
        devicesChanged_ = true;
        return;
    }
    devicesChanged_ = false;
    const std::vector<TClassDeviceRV57*> keyboards = host_.Keyboards();
    for (auto it = devices_.begin(); it != devices_.end();) {
        if (KeyboardAt(keyboards, it->first) != nullptr) {
            ++it;
            continue;
        }
        // The path is built from the iterator, so the object is withdrawn and the removal
        // announced before erase; erase then gives the next iterator to go on from.
        connection_->unregisterObject(DevicePath(it->first));
        activeProfiles_.erase(it->first);
        Q_EMIT manager_->DeviceRemoved(QDBusObjectPath(DevicePath(it->first)));
        it = devices_.erase(it);
    }
    for (std::size_t i = 0; i < keyboards.size(); ++i) {
        const int index = static_cast<int>(i);
        // An object stands for a place, not for one keyboard: if another keyboard now has the same
        // place, the object stays and no added or removed signal is sent.
        if (keyboards[i] == nullptr || devices_.count(index)) continue;
        auto object = std::make_unique<DeviceObject>(*this, index);
        // An object that cannot be exported is dropped and not stored, so the next DevicesChanged
        // tries that place again.
        if (!connection_->registerObject(
                DevicePath(index), object.get(),
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
            continue;
        // The present profile is recorded as already announced, so a new keyboard does not start
        // with an ActiveProfileChanged signal.
        activeProfiles_[index] = keyboards[i]->ActiveProfile;
        devices_.emplace(index, std::move(object));
        Q_EMIT manager_->DeviceAdded(QDBusObjectPath(DevicePath(index)));
    }
    // The folder comes first, because FilesMayHaveChanged reads the profile files from
    // `watchedFolder_`.
    WatchConfigFolder();
    FilesMayHaveChanged();
}

bool RemoteService::Admit(const QDBusContext& context, bool exclusive) {
    // Another user's client could change this user's keyboard and files: the session bus may
    // be shared (a bus configured for several users), so the caller is checked by the bus.
    const QDBusReply<uint> uid =
        context.connection().interface()->serviceUid(context.message().service());
    // The reply is invalid when the bus cannot name the caller's user, for example because the
    // caller has already disconnected; that is refused like a foreign user.
    if (!uid.isValid() || uid.value() != ::getuid()) {
        context.sendErrorReply(QLatin1String(kErrorAccessDenied),
                               QStringLiteral("only the user running the RV57 program may use it"));
        return false;
    }
    if (!exclusive) return true;
    // The user check stands above this, so a foreign caller is not told what the program is doing.
    // The host is asked for its reason only when no call is running; an empty reason lets the call
    // in.
    QString busy = running_ ? QStringLiteral("another call is under way") : host_.BusyReason();
    if (!busy.isEmpty()) {
        context.sendErrorReply(
            QLatin1String(kErrorBusy),
            QStringLiteral("the RV57 program is busy (%1); try again").arg(busy));
        return false;
    }
    return true;
}

void RemoteService::EndCall() {
    // The mark is cleared first: DevicesChanged would otherwise see a running call and postpone
    // itself again.
    running_ = false;
    // DevicesChanged looks at the files itself once the objects follow the table.
    if (devicesChanged_)
        DevicesChanged();
    else
        FilesMayHaveChanged();
}

void RemoteService::WatchConfigFolder() {
    const AppServices* services = Services();
    const QString folder = services ? services->ConfigFolder() : QString();
    // DevicesChanged comes here often, so an unchanged folder keeps its watch as it is.
    if (folder == watchedFolder_) return;
    if (!watchedFolder_.isEmpty()) watcher_.removePath(watchedFolder_);
    watchedFolder_ = folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) watcher_.addPath(folder);
}

void RemoteService::FilesMayHaveChanged() {
    const std::vector<TClassDeviceRV57*> keyboards = host_.Keyboards();
    for (auto& [index, object] : devices_) {
        // During a call the objects may not follow the table yet.
        TClassDeviceRV57* model = KeyboardAt(keyboards, index);
        if (model == nullptr) continue;
        // A reference into the map, so the assignment below records the new number. With 2
        // announced and 3 now active, one signal carries 3 and the next pass is silent.
        int& announced = activeProfiles_[index];
        if (announced != model->ActiveProfile) {
            announced = model->ActiveProfile;
            Q_EMIT object->ActiveProfileChanged(announced);
        }
    }
    if (watchedFolder_.isEmpty()) return;
    for (int i = 0; i < kProfileCount; ++i) {
        // Whole contents are compared, so a file rewritten with the same bytes gives no signal. A
        // file that cannot be read counts as empty.
        const QByteArray now =
            ReadWholeFile(watchedFolder_ + ProfileFileName(i)).value_or(QByteArray());
        QByteArray& known = profileFiles_[static_cast<std::size_t>(i)];
        if (now == known) continue;
        // A null entry means no content has been recorded for this file yet; an empty one that is
        // not null means it was recorded and is now empty or gone.
        const bool first = known.isNull();
        // QByteArray("") is empty but not null. When a known file disappears, the entry becomes
        // this value and the loss is announced once; when the file returns it is not taken for a
        // first find and is announced again.
        known = now.isNull() ? QByteArray("") : now;
        if (first) continue;  // the files as found at start are no change
        // The profile files belong to the configuration folder and not to one keyboard, so each
        // device object sends the signal.
        for (auto& [index, object] : devices_) Q_EMIT object->ProfileFileChanged(i);
    }
}

}  // namespace rv57::remote
