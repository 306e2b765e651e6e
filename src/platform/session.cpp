/*
 * Steers Qt to X11 through its environment variable when both a Wayland and an X display are
 * present.
 */
#include "platform/session.h"

#include <QtGlobal>

namespace rv57 {

QByteArray PreferredQtPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                               const QByteArray& waylandDisplay) {
    // Without DISPLAY there is no X server for "xcb" to reach.
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty()) return {};
    return QByteArrayLiteral("xcb");
}

void PreferX11Platform() {
    const QByteArray platform = PreferredQtPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                                    qgetenv("WAYLAND_DISPLAY"));
    // An empty answer leaves the variable untouched, preserving a user's choice.
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

}  // namespace rv57
