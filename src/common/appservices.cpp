/*
 * Holds the process-wide services pointer, which it does not own, and registers one private event
 * type on first use.
 */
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
void SetServices(AppServices* services) {
    g_services = services;
}
}  // namespace rv57
