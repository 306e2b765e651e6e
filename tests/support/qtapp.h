#pragma once
// One Qt application object for a test program. A test program makes exactly one kind: the core
// one (event loop, timers, local sockets) or, for windows, skins and fonts, the widget one set up
// as the program's main sets it up. Asking for the widget one after the core one exists is a
// mistake in the test program and stops it at once.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#if __has_include(<QApplication>)
#include <QApplication>
#endif

namespace rv57::test {

namespace detail {
inline int argc = 1;
inline char name[] = "rv57-test";
inline char* argv[] = {name, nullptr};
}  // namespace detail

inline QCoreApplication* EnsureCoreApp() {
    if (auto* app = QCoreApplication::instance()) return app;
    return new QCoreApplication(detail::argc, detail::argv);
}

#if __has_include(<QApplication>)
// Only where the test links Qt Widgets.
inline QApplication* EnsureGuiApp() {
    if (auto* existing = QCoreApplication::instance()) {
        auto* app = qobject_cast<QApplication*>(existing);
        if (app == nullptr) {
            std::fputs("EnsureGuiApp: a non-widget application object already exists\n", stderr);
            std::abort();
        }
        return app;
    }
    auto* app = new QApplication(detail::argc, detail::argv);
    // As main does: closing the last window does not end the program.
    app->setQuitOnLastWindowClosed(false);
    return app;
}
#endif

}  // namespace rv57::test
