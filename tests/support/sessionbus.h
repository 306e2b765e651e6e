#pragma once
// A private D-Bus session bus for one test: a dbus-daemon of its own, ended with the object.
// With `config` the daemon takes that configuration file instead of the session one.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace rv57::test {

class SessionBus {
public:
    explicit SessionBus(const QString& config = {}) {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({config.isEmpty() ? QStringLiteral("--session")
                                               : QStringLiteral("--config-file=") + config,
                              QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        daemon_.start();
        if (!daemon_.waitForStarted(10000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~SessionBus() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The bus's address, empty when the daemon did not start.
    const QString& Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace rv57::test
