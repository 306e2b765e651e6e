#pragma once
// The desktop session the program runs in. Its windows place and shape themselves and it uses
// X11 services (key capture, typing, key repeat), which a Wayland session does not offer to
// its own clients: there it runs through XWayland unless the user chose a Qt platform.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace rv57 {

// The Qt platform to ask for, from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY: "xcb" on a
// Wayland session with XWayland when the user chose none; empty to leave Qt's choice.
QByteArray PreferredQtPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                               const QByteArray& waylandDisplay);

// Sets QT_QPA_PLATFORM for this process accordingly (before the application object exists).
void PreferX11Platform();

// What keeps Qt from starting a platform, in one line for the user ("" when one can start):
// `platform` is the QT_QPA_PLATFORM value (platforms separated by ";", each with optional
// ":arguments"; empty for Qt's own choice from the session), `pluginInstalled` answers whether
// a platform's plugin file ("libqxcb.so") is installed, `x11Opens` (when given) whether the X
// server of a display answers. Qt itself would abort with a list of its plugins instead.
QString MissingPlatform(const QByteArray& platform, const QByteArray& display,
                        const QByteArray& waylandDisplay,
                        const std::function<bool(const QString& pluginFile)>& pluginInstalled,
                        const std::function<bool(const QByteArray& display)>& x11Opens = {});

// The folders Qt looks for platform plugins in, before the application object exists
// (QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, Qt's own plugin folder, the program's folder).
QStringList PlatformPluginFolders(const QString& programFolder);

// MissingPlatform for this process, its environment and the plugin folders above.
QString MissingPlatformHere(const QString& programFolder);

}  // namespace rv57
