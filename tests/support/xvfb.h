#pragma once
// An X server of a test's own (Xvfb on a free display it picks itself), for the parts that need
// a real X server: XKB, shapes, input extensions.

#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <string>

namespace rv57::test {

// The screen the X11 test programs' server has (tests/support/x11main.cpp).
inline constexpr int kTestScreenWidth = 1280, kTestScreenHeight = 1024;

class XvfbServer {
public:
    ~XvfbServer() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        server_.waitForFinished(5000);
    }

    // Starts the server with one screen of `width` x `height`; the display name, empty when it
    // could not start (the reason goes to stderr).
    QByteArray Start(int width, int height) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            std::fprintf(stderr, "Xvfb is not installed\n");
            return {};
        }
        int fds[2];
        if (pipe(fds) != 0) return {};
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd: the server picks a free display and writes its number to the pipe.
        server_.setChildProcessModifier([fds] { close(fds[0]); });
        server_.start(xvfb, QStringList{QStringLiteral("-displayfd"), QString::number(fds[1]),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("%1x%2x24").arg(width).arg(height),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                        // No reset when the last client leaves: the next test
                                        // would find the server regenerating.
                                        QStringLiteral("-noreset")});
        close(fds[1]);
        std::string number;
        if (server_.waitForStarted(10000)) {
            char c = 0;
            while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return {};
        }
        return QByteArray(":") + QByteArray::fromStdString(number);
    }

private:
    QProcess server_;
};

}  // namespace rv57::test
