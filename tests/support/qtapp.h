#pragma once
// One Qt application object for a test program (event loop, timers, local sockets).

#include <QCoreApplication>

namespace rv57::test {

inline QCoreApplication* EnsureCoreApp() {
    if (auto* app = QCoreApplication::instance()) return app;
    static int argc = 1;
    static char name[] = "rv57-test";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
}

}  // namespace rv57::test
