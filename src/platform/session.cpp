/*
 * Steers Qt towards X11 where that is possible and explains in one sentence why Qt could not start
 * a platform. PreferredQtPlatform and MissingPlatform work only on their arguments, so the
 * environment, the plugin lookup and the display test can be replaced by plain values.
 * PreferX11Platform and MissingPlatformHere feed them from the real process. Both read
 * QT_QPA_PLATFORM, so a check made after PreferX11Platform judges the value it has set.
 */
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QtGlobal>

// Xlib last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace rv57 {

QByteArray PreferredQtPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                               const QByteArray& waylandDisplay) {
    // Asks for X11 only when both displays are set: DISPLAY ":0" with WAYLAND_DISPLAY "wayland-0"
    // gives "xcb". A value the user set, a plain X11 session or a Wayland session without XWayland
    // gives an empty array.
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty()) return {};
    return QByteArrayLiteral("xcb");
}

void PreferX11Platform() {
    const QByteArray platform = PreferredQtPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                                    qgetenv("WAYLAND_DISPLAY"));
    // Writing an empty value would still create the variable, so it is left alone. A second call
    // changes nothing, because the value set here then counts as the choice already made.
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

namespace {

// The plugin file of a platform name, as Qt's own plugins are named.
QString PluginFile(const QByteArray& name) {
    // These two names do not follow the pattern below, which turns "xcb" into "libqxcb.so".
    if (name == "wayland") return QStringLiteral("libqwayland-generic.so");
    if (name == "wayland-egl") return QStringLiteral("libqwayland-egl.so");
    return QStringLiteral("libq%1.so").arg(QString::fromLatin1(name));
}

// What one platform lacks, or "" when it can start.
QString PlatformLack(const QByteArray& name, const QByteArray& display,
                     const QByteArray& waylandDisplay,
                     const std::function<bool(const QString&)>& pluginInstalled,
                     const std::function<bool(const QByteArray&)>& x11Opens) {
    // The prefix test lets "wayland-egl" and its like share the Wayland message and the need for
    // WAYLAND_DISPLAY.
    const bool x11 = name == "xcb", wayland = name.startsWith("wayland");
    // The plugin comes first: without it, a working display would not help.
    if (!pluginInstalled(PluginFile(name))) {
        if (wayland)
            return QStringLiteral(
                "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)");
        if (x11)
            return QStringLiteral(
                "Qt's X11 platform plugin is not installed (Debian package libqt6gui6)");
        return QStringLiteral("Qt has no platform plugin named \"%1\"")
            .arg(QString::fromLatin1(name));
    }
    if (x11 && display.isEmpty()) return QStringLiteral("the X11 platform needs DISPLAY, not set");
    // An empty std::function throws when called, so x11Opens is tested before use. The line above
    // has already ruled out an empty display name.
    if (x11 && x11Opens && !x11Opens(display))
        return QStringLiteral("the X11 display %1 cannot be opened")
            .arg(QString::fromLocal8Bit(display));
    if (wayland && waylandDisplay.isEmpty())
        return QStringLiteral("the Wayland platform needs WAYLAND_DISPLAY, not set");
    // Other platforms, such as "offscreen", get here with their plugin alone, as no display is
    // asked of them.
    return {};
}

}  // namespace

QString MissingPlatform(const QByteArray& platform, const QByteArray& display,
                        const QByteArray& waylandDisplay,
                        const std::function<bool(const QString& pluginFile)>& pluginInstalled,
                        const std::function<bool(const QByteArray& display)>& x11Opens) {
    QByteArray chosen = platform.trimmed();
    if (chosen.isEmpty()) {
        if (display.isEmpty() && waylandDisplay.isEmpty())
            return QStringLiteral(
                "rv57 needs a graphical session (X11 or Wayland): neither DISPLAY nor "
                "WAYLAND_DISPLAY is set");
        // Qt's choice follows the session; either session's own platform will do.
        chosen = display.isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
    }
    QString first;
    // One startable entry is enough. With "wayland;xcb" and only DISPLAY set, "wayland" records a
    // lack, "xcb" is tried next, and the result is empty if it can start.
    for (const QByteArray& entry : chosen.split(';')) {
        // Cuts the arguments off, so "xcb:a=1" is looked up as "xcb". split() returns at least one
        // part even for an empty entry, so front() is valid.
        const QByteArray name = entry.split(':').front().trimmed();
        if (name.isEmpty()) continue;
        const QString lack = PlatformLack(name, display, waylandDisplay, pluginInstalled, x11Opens);
        if (lack.isEmpty()) return {};
        // Only the lack of the first named platform is reported, the one the user put first.
        if (first.isEmpty()) first = lack;
    }
    // Reached with no lack recorded when the value holds separators but no name, such as ";".
    if (first.isEmpty())
        return QStringLiteral("rv57 cannot start: QT_QPA_PLATFORM names no platform");
    return QStringLiteral("rv57 cannot start: ") + first;
}

QStringList PlatformPluginFolders(const QString& programFolder) {
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty()) folders << own;
    for (const QString& path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    if (!programFolder.isEmpty())
        folders << QDir(programFolder).filePath(QStringLiteral("platforms"));
    return folders;
}

QString MissingPlatformHere(const QString& programFolder) {
    const QStringList folders = PlatformPluginFolders(programFolder);
    return MissingPlatform(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
        [&](const QString& file) {
            // One folder holding the file is enough, so the search ends at the first hit.
            for (const QString& folder : folders)
                if (QFileInfo::exists(QDir(folder).filePath(file))) return true;
            return false;
        },
        [](const QByteArray& display) {
            // Opened once and closed: Qt opens its own connection.
            Display* dpy = XOpenDisplay(display.constData());
            if (dpy) XCloseDisplay(dpy);
            return dpy != nullptr;
        });
}

}  // namespace rv57
