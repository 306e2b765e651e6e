#pragma once
// A stand-in for logind on a private message bus: answers Inhibit as logind does, with the
// arguments kept and the write end of a pipe as the lock, so that a test sees when every copy
// of the lock has been closed. The test runs it on a private bus (`sessionbus.h`).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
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

}  // namespace rv57::test
