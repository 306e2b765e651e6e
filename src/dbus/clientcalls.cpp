/*
 * Wraps each remote operation in a typed function: arguments go out as a D-Bus method call, and
 * the reply comes back as the caller's own types. Keyboard operations are sent through
 * CallChosenDevice, macro store operations through OnManager. An error result is handed on before
 * the reply is touched, so First only decodes replies of calls that succeeded.
 */
#include "dbus/clientcalls.h"

#include <QDBusArgument>

#include "dbus/client.h"
#include "dbus/macroinfo.h"
#include "dbus/names.h"

namespace rv57::remote {

namespace {

Result<QDBusMessage> OnManager(const char* method, const QList<QVariant>& args = {}) {
    return CallMethod(QLatin1String(kManagerPath), kManagerInterface, method, args);
}

// The reply's first argument as T.
template <class T>
T First(const QDBusMessage& reply) {
    // Value-initialised, so a reply without arguments gives an empty list, map or string instead
    // of an indeterminate value.
    T value{};
    const QList<QVariant> out = reply.arguments();
    if (out.isEmpty()) return value;
    // Qt delivers containers and structures as a still-encoded QDBusArgument that has to be
    // streamed out with >>; basic types such as QString already sit in the variant as themselves.
    if (out.front().canConvert<QDBusArgument>())
        out.front().value<QDBusArgument>() >> value;
    else
        value = out.front().value<T>();
    return value;
}

}  // namespace

Result<void> CallImportProfile(int index, const QString& file, bool trustKeys) {
    const Result<QDBusMessage> reply = CallChosenDevice("ImportProfile", {index, file, trustKeys});
    if (reply.IsError()) return reply.Err();
    return Success();
}

Result<void> CallSetLightMap(int map, bool clear, const std::vector<MapCell>& cells) {
    // Has to run before the call: Qt can only marshal a custom type such as the key colours once
    // it is registered with the D-Bus type system.
    RegisterMacroAndLightTypes();
    KeyColours keys;
    for (const MapCell& c : cells)
        keys.insert(QStringLiteral("KEY_") + ShortKeyName(c.key), c.colour);
    const Result<QDBusMessage> reply =
        CallChosenDevice("SetLightMap", {map, clear, QVariant::fromValue(keys)});
    if (reply.IsError()) return reply.Err();
    return Success();
}

Result<LightFrame> CallLightPreview() {
    RegisterMacroAndLightTypes();
    const Result<QDBusMessage> reply = CallChosenDevice("LightPreview");
    if (reply.IsError()) return reply.Err();
    return FrameFromNamed(First<NamedLights>(reply.Value()));
}

Result<std::vector<MacroEntry>> CallListMacros() {
    RegisterMacroAndLightTypes();
    const Result<QDBusMessage> reply = OnManager("ListMacros");
    if (reply.IsError()) return reply.Err();
    std::vector<MacroEntry> list;
    for (const MacroInfo& m : First<QList<MacroInfo>>(reply.Value())) {
        // usedBy starts empty here and is filled pair by pair, because the wire type and
        // MacroEntry use different structures for it.
        MacroEntry e{m.name, m.codes, {}};
        for (const MacroKeyInfo& k : m.usedBy) e.usedBy.push_back({k.profile, k.key});
        list.push_back(e);
    }
    return list;
}

Result<QString> CallImportMacro(const QString& file) {
    const Result<QDBusMessage> reply = OnManager("ImportMacro", {file});
    if (reply.IsError()) return reply.Err();
    return First<QString>(reply.Value());
}

Result<void> CallExportMacro(const QString& name, const QString& file) {
    const Result<QDBusMessage> reply = OnManager("ExportMacro", {name, file});
    if (reply.IsError()) return reply.Err();
    return Success();
}

}  // namespace rv57::remote
