#pragma once
// The desktop session the program runs in. Its windows place and shape themselves and it uses
// X11 services (key capture, typing, key repeat), which a Wayland session does not offer to
// its own clients: there it runs through XWayland unless the user chose a Qt platform.

#include <QByteArray>

namespace rv57 {

// The Qt platform to ask for, from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY: "xcb" on a
// Wayland session with XWayland when the user chose none; empty to leave Qt's choice.
QByteArray PreferredQtPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                               const QByteArray& waylandDisplay);

// Sets QT_QPA_PLATFORM for this process accordingly (before the application object exists).
void PreferX11Platform();

}  // namespace rv57
