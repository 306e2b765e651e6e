#include "common/appservices.h"

namespace rv57 {
namespace {
AppServices* g_services = nullptr;
}
AppServices* Services() { return g_services; }
void SetServices(AppServices* services) { g_services = services; }
}  // namespace rv57
