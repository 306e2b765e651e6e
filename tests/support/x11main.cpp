// The main of every test program that needs a real X server: it starts an Xvfb of its own, points
// Qt's X11 platform at it and makes the widget application as the program's main makes it, then
// runs the tests. Nothing of the desktop of whoever runs the tests takes part: no session bus (the
// tray uses the XEmbed notification area of the test, not a StatusNotifier service) and no
// desktop name (the window sets the keyboard repeat of this X server, never the desktop's own).

#include "x11main.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <string>

#include "qtapp.h"
#include "xvfb.h"

namespace rv57::test {
namespace {

std::map<std::string, X11TestMode>& Modes() {
    static std::map<std::string, X11TestMode> modes;
    return modes;
}

}  // namespace

bool RegisterX11TestMode(const char* option, X11TestMode run) {
    Modes()[option] = run;
    return true;
}

}  // namespace rv57::test

int main(int argc, char** argv) {
    if (argc >= 2) {
        const auto mode = rv57::test::Modes().find(argv[1]);
        if (mode != rv57::test::Modes().end()) return mode->second(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    rv57::test::XvfbServer server;
    const QByteArray display =
        server.Start(rv57::test::kTestScreenWidth, rv57::test::kTestScreenHeight);
    if (display.isEmpty()) return 1;
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qunsetenv("XDG_CURRENT_DESKTOP");
    rv57::test::EnsureGuiApp();
    return RUN_ALL_TESTS();
}
