#pragma once
// A stand-in for logind on a private message bus: answers Inhibit as logind does, with the
// arguments kept and the write end of a pipe as the lock, so that a test sees when every copy
// of the lock has been closed. A private dbus-daemon runs the bus.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <cerrno>

#include "common/wait.h"

namespace rv57::test {

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        if (readEnd >= 0) ::close(readEnd);
    }
    // 1: the lock is still held (nothing to read yet), 0: every copy of it is closed.
    int LockState() const {
        char c;
        const ssize_t n = ::read(readEnd, &c, 1);
        return n == 0 ? 0 : (n < 0 && errno == EAGAIN ? 1 : -1);
    }

    // The daemon and the service's side pass the descriptor on and drop their copies a moment
    // after the reply; once ours is closed the lock ends when theirs are gone too.
    bool Released() const {
        return WaitUntil([this] { return LockState() == 0; }, 10000) == WaitResult::Done;
    }

    int readEnd = -1;
    QStringList arguments;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        arguments = {what, who, why, mode};
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return {};
        if (readEnd >= 0) ::close(readEnd);
        readEnd = ends[0];
        QDBusUnixFileDescriptor lock(ends[1]);  // keeps its own copy until the reply is sent
        ::close(ends[1]);
        return lock;
    }
};

// A private bus: dbus-daemon started on a session configuration, its address read back.
class PrivateBus {
public:
    // Empty when dbus-daemon could not be started.
    QString Start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000) || !daemon_.waitForReadyRead(10000)) return {};
        address_ = QString::fromLatin1(daemon_.readLine().trimmed());
        return address_;
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    QString Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace rv57::test
