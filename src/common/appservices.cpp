#include "common/appservices.h"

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
}  // namespace rv57
