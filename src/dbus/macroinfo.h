#pragma once
// The D-Bus forms of the macro list and the light calls: a macro as (name, code count, the
// keys that play it as (profile, key)), D-Bus type (sia(ii)); a light map's keys a{si} and the
// LED frame a{su}.

#include <QDBusArgument>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace rv57::remote {

struct MacroKeyInfo {
    int profile = 0;
    int key = 0;
};

struct MacroInfo {
    QString name;
    int codes = 0;
    QList<MacroKeyInfo> usedBy;
};

inline QDBusArgument& operator<<(QDBusArgument& a, const MacroKeyInfo& k) {
    a.beginStructure();
    a << k.profile << k.key;
    a.endStructure();
    return a;
}

inline const QDBusArgument& operator>>(const QDBusArgument& a, MacroKeyInfo& k) {
    a.beginStructure();
    a >> k.profile >> k.key;
    a.endStructure();
    return a;
}

inline QDBusArgument& operator<<(QDBusArgument& a, const MacroInfo& m) {
    a.beginStructure();
    a << m.name << m.codes << m.usedBy;
    a.endStructure();
    return a;
}

inline const QDBusArgument& operator>>(const QDBusArgument& a, MacroInfo& m) {
    a.beginStructure();
    a >> m.name >> m.codes >> m.usedBy;
    a.endStructure();
    return a;
}

using KeyColours = QMap<QString, int>;
using NamedLights = QMap<QString, uint>;

// Makes these types known to Qt D-Bus; both ends call it before their first call.
void RegisterMacroAndLightTypes();

}  // namespace rv57::remote

Q_DECLARE_METATYPE(rv57::remote::MacroKeyInfo)
Q_DECLARE_METATYPE(rv57::remote::MacroInfo)
