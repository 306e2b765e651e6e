#pragma once
// One profile as the service lists it: (name, link, active), D-Bus type (ssb).

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace rv57::remote {

struct ProfileInfo {
    QString name;
    QString link;
    bool active = false;
};

inline QDBusArgument& operator<<(QDBusArgument& a, const ProfileInfo& p) {
    a.beginStructure();
    a << p.name << p.link << p.active;
    a.endStructure();
    return a;
}

inline const QDBusArgument& operator>>(const QDBusArgument& a, ProfileInfo& p) {
    a.beginStructure();
    a >> p.name >> p.link >> p.active;
    a.endStructure();
    return a;
}

// Makes the type known to Qt D-Bus; both ends call it before their first call.
void RegisterProfileInfoType();

}  // namespace rv57::remote

Q_DECLARE_METATYPE(rv57::remote::ProfileInfo)
