/*
 * Sends rv57ctl's commands to the RV57 program over the session bus and turns the replies into
 * plain results. A device command first asks the manager for its keyboards, looks for the path of
 * the chosen one and then calls that object, so UseDevice has to come before it. Calls block until
 * a reply or the time-out, and failures come back as Result errors. LeaveSessionBus closes the
 * shared connection and belongs after the last call.
 */
#include "dbus/client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QThread>

#include "dbus/names.h"
#include "dbus/profileinfo.h"

namespace rv57::remote {

namespace {

// rv57ctl's own connection, by name, so that it can be closed before the program ends (Qt keeps
// its default connections open until the exit handlers run).
constexpr char kClientConnection[] = "rv57ctl";

// The first use opens the connection; later uses get the same one by its name.
QDBusConnection Bus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QLatin1String(kClientConnection));
}

// A SAVE writes the whole keyboard; a busy keyboard answers within the transfers' time-outs.
constexpr int kCallTimeoutMs = 120000;

Result<QDBusMessage> Call(const QString& path, const char* interface, const char* method,
                          const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(kServiceName), path, QLatin1String(interface), QLatin1String(method));
    m.setArguments(args);
    const QDBusMessage reply = Bus().call(m, QDBus::Block, kCallTimeoutMs);
    // Qt reports a lost connection or a time-out as an error message too, so this test covers them
    // as well.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        // The service's own errors keep their text; others, such as a missing reply, are
        // introduced as the program not answering. The kind comes from the error's name either
        // way.
        const bool ours = name.startsWith(QLatin1String("com.example.RV57.Error."));
        return Error(ErrorKindOf(name), ours ? reply.errorMessage().toStdString()
                                             : "the RV57 program did not answer: " +
                                                   reply.errorMessage().toStdString());
    }
    return reply;
}

// The keyboard --device chose (0 unless given): rv57ctl runs one command for one keyboard.
int chosenDevice = 0;

// Finds the chosen keyboard, not simply the first listed. Paths are compared, so the list's order
// does not matter. With keyboards 0 and 1 listed and 2 chosen, the error is the one from
// NoSuchKeyboard.
Result<QString> FirstDevice() {
    const Result<QDBusMessage> reply =
        Call(QLatin1String(kManagerPath), kManagerInterface, "ListDevices");
    if (reply.IsError()) return reply.Err();
    const QList<QVariant> out = reply.Value().arguments();
    QList<QDBusObjectPath> paths;
    if (!out.isEmpty()) out.front().value<QDBusArgument>() >> paths;
    if (paths.isEmpty()) return Error(ErrorKind::NotFound, "no RV57 keyboard found");
    for (const QDBusObjectPath& p : paths)
        if (p.path() == DevicePath(chosenDevice)) return p.path();
    return Error(ErrorKind::NotFound, NoSuchKeyboard(chosenDevice));
}

// The list is fetched anew for each command, so a keyboard that arrived since the last one is
// found.
Result<QDBusMessage> OnDevice(const char* method, const QList<QVariant>& args = {}) {
    const Result<QString> device = FirstDevice();
    if (device.IsError()) return device.Err();
    return Call(device.Value(), kDeviceInterface, method, args);
}

Result<void> CallOnDevice(const char* method, const QList<QVariant>& args) {
    const Result<QDBusMessage> reply = OnDevice(method, args);
    if (reply.IsError()) return reply.Err();
    return Success();
}

}  // namespace

Result<QDBusMessage> CallMethod(const QString& path, const char* interface, const char* method,
                                const QList<QVariant>& args) {
    return Call(path, interface, method, args);
}

// For callers that need the reply's values; CallDevice reports only success or failure.
Result<QDBusMessage> CallChosenDevice(const char* method, const QList<QVariant>& args) {
    return OnDevice(method, args);
}

// Looks for an address or a socket file and opens nothing, so true does not promise that a daemon
// answers.
bool SessionBusAvailable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

void LeaveSessionBus() {
    // Looks the connection up by name without opening one, unlike Bus().
    QDBusConnection bus(QString::fromLatin1(kClientConnection));
    if (!bus.isConnected()) return;
    // Qt's bus thread may still be finishing the last reply after the call returned here; one
    // round trip through that thread's event loop waits for it, so the program does not end
    // while the thread still uses what the exit handlers take down.
    QDBusConnectionInterface* daemon = bus.interface();
    // Blocking on a call queued to the current thread would wait forever, hence the thread
    // comparison.
    if (daemon && daemon->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(
            daemon, [] {}, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(QLatin1String(kClientConnection));
}

// Asks the daemon only whether the name has an owner, which does not start the service. A failed
// query counts as not running.
bool ServiceRunning() {
    if (!SessionBusAvailable()) return false;
    QDBusConnection bus = Bus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QDBusReply<bool> owned =
        bus.interface()->isServiceRegistered(QLatin1String(kServiceName));
    return owned.isValid() && owned.value();
}

Result<std::vector<ProfileEntry>> CallListProfiles() {
    RegisterProfileInfoType();
    const Result<QDBusMessage> reply = OnDevice("ListProfiles");
    if (reply.IsError()) return reply.Err();
    const QList<QVariant> out = reply.Value().arguments();
    QList<ProfileInfo> list;
    // A reply without arguments gives an empty list, not an error.
    if (!out.isEmpty()) out.front().value<QDBusArgument>() >> list;
    std::vector<ProfileEntry> entries;
    for (const ProfileInfo& p : list) entries.push_back({p.name, p.link, p.active});
    return entries;
}

Result<void> CallActivateProfile(int index) {
    return CallOnDevice("ActivateProfile", {index});
}

// D-Bus arguments go by position and type, so this order must match the service's SetLightEffect.
Result<void> CallSetLightEffect(const EffectChange& change) {
    return CallOnDevice("SetLightEffect",
                        {change.effect, change.colour, change.speed, change.brightness});
}

Result<void> CallDevice(const char* method, const QList<QVariant>& args) {
    return CallOnDevice(method, args);
}

Result<void> CallAssignKey(int key, const QString& function) {
    return CallOnDevice("AssignKey", {key, function});
}

}  // namespace rv57::remote

namespace rv57::remote {

std::string NoSuchKeyboard(int index) {
    return "there is no RV57 keyboard " + std::to_string(index);
}

// The number is not checked here; a wrong one gives NotFound when the next device command looks
// for its path.
void UseDevice(int index) {
    chosenDevice = index;
}

// All four options are sent whatever the kind, as one map argument after the three fixed ones.
Result<void> CallAssignKeyFunction(int key, const KeyFunctionRequest& request) {
    const QVariantMap options{{QStringLiteral("speed"), request.speed},
                              {QStringLiteral("count"), request.count},
                              {QStringLiteral("loop"), request.loop},
                              {QStringLiteral("until"), request.until}};
    return CallOnDevice("AssignKeyFunction",
                        {key, request.kind, request.argument, QVariant::fromValue(options)});
}

Result<KeyboardBlocks> CallReadKeyboard() {
    const Result<QDBusMessage> reply = OnDevice("ReadKeyboard");
    if (reply.IsError()) return reply.Err();
    const QList<QVariant> out = reply.Value().arguments();
    // The count is checked before indexing; a value that cannot convert to bytes would give an
    // empty block, not an error.
    if (out.size() != 3) return Error(ErrorKind::Failed, "the RV57 program answered no blocks");
    return KeyboardBlocks{out[0].toByteArray(), out[1].toByteArray(), out[2].toByteArray()};
}

Result<SyncOutcome> CallSyncKeyboard() {
    const Result<QDBusMessage> reply = OnDevice("SyncKeyboard");
    if (reply.IsError()) return reply.Err();
    const QList<QVariant> out = reply.Value().arguments();
    if (out.size() != 4) return Error(ErrorKind::Failed, "the RV57 program answered no blocks");
    SyncOutcome synced{{out[0].toByteArray(), out[1].toByteArray(), out[2].toByteArray()}, {}};
    // The fourth value is a failure text. The blocks are returned even when it is set, so a caller
    // has to look at the outcome's failure as well as at the Result.
    if (const QString failure = out[3].toString(); !failure.isEmpty())
        synced.failure = Error(ErrorKind::Failed, failure.toStdString());
    return synced;
}

// The reply holds success, a text, a list of states and a failure text, in that order. A failed
// flash still gives a successful Result, with the reason in outcome.failure beside the states.
Result<FlashOutcome> CallFlashFirmware(const QString& file, bool force) {
    const Result<QDBusMessage> reply = OnDevice("FlashFirmware", {file, force});
    if (reply.IsError()) return reply.Err();
    const QList<QVariant> out = reply.Value().arguments();
    if (out.size() != 4) return Error(ErrorKind::Failed, "the RV57 program answered no outcome");
    FlashOutcome outcome{out[1].toString(), {}, {}};
    QList<int> states;
    // The array can arrive still packed in a QDBusArgument or already as a list; both are read.
    if (out[2].canConvert<QDBusArgument>())
        out[2].value<QDBusArgument>() >> states;
    else
        states = out[2].value<QList<int>>();
    outcome.states.assign(states.begin(), states.end());
    if (!out[0].toBool())
        outcome.failure = Error(ErrorKind::Failed, out[3].toString().toStdString());
    return outcome;
}

// Ignores the chosen device and asks each listed keyboard to describe itself.
Result<std::vector<KeyboardListing>> CallListKeyboards() {
    const Result<QDBusMessage> listed =
        Call(QLatin1String(kManagerPath), kManagerInterface, "ListDevices");
    if (listed.IsError()) return listed.Err();
    const QList<QVariant> out = listed.Value().arguments();
    QList<QDBusObjectPath> paths;
    if (!out.isEmpty()) out.front().value<QDBusArgument>() >> paths;
    std::vector<KeyboardListing> keyboards;
    for (const QDBusObjectPath& p : paths) {
        const Result<QDBusMessage> reply = Call(p.path(), kDeviceInterface, "Describe");
        // A keyboard that left between the two calls is not listed.
        if (reply.IsError() && reply.Err().Kind() == ErrorKind::NotFound) continue;
        // Any other error gives up the whole listing, including the keyboards already read.
        if (reply.IsError()) return reply.Err();
        const QList<QVariant> fields = reply.Value().arguments();
        QVariantMap map;
        if (!fields.isEmpty()) {
            if (fields.front().canConvert<QDBusArgument>())
                fields.front().value<QDBusArgument>() >> map;
            else
                map = fields.front().toMap();
        }
        keyboards.push_back(ListingFromVariantMap(map));
    }
    return keyboards;
}

// Sent as byte array, int, string and boolean, the signature ayisb; changing a parameter's type
// changes what the service receives.
Result<void> CallApplyProfile(const QByteArray& bytes, int profile, const QString& name,
                              bool trustKeys) {
    return CallOnDevice("ApplyProfile", {bytes, profile, name, trustKeys});
}

}  // namespace rv57::remote
