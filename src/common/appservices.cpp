#include "common/appservices.h"

#include <QFileInfo>

#include "common/savefile.h"

namespace rv57 {
namespace {
AppServices* g_services = nullptr;
}

QEvent::Type PrivateMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

AppServices* Services() {
    return g_services;
}
QString ServiceText(int id) {
    return g_services ? g_services->GetText(id) : QStringLiteral("[%1]").arg(id);
}
void SetServices(AppServices* services) {
    g_services = services;
}
void TellUser(const QString& text) {
    if (g_services) g_services->TellUser(text);
}
bool SetDamagedFileAside(const QString& path, const QString& why, const QString& then) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    const auto aside = KeepDamagedFile(path);
    if (aside.IsError()) {
        TellUser(QStringLiteral("%1 is damaged (%2) and could not be kept aside: %3")
                     .arg(path, why, QString::fromStdString(aside.Err().Reason())));
        return false;
    }
    TellUser(QStringLiteral("%1 was damaged (%2); it is kept as %3 and %4")
                 .arg(path, why, QFileInfo(aside.Value()).fileName(), then));
    return true;
}
}  // namespace rv57
