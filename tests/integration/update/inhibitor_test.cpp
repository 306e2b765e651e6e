// The inhibitor lock against a private message bus with a stand-in for logind: taken with the
// arguments logind expects, held while its descriptor is open, released on every way out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "update/sleepinhibitor.h"

namespace rv57::fw {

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

namespace {

class Inhibitor : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(10000)) << "dbus-daemon is needed for this test";
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        address = QString::fromLatin1(daemon.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon.kill();
        daemon.waitForFinished(10000);
    }
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(address, name);
    }

    QProcess daemon;
    QString address;
};

TEST_F(Inhibitor, IsHeldUntilReleasedAndOnlyWhereLogindAnswers) {
    // A bus without logind, and no bus at all: nothing is held and nothing fails.
    QDBusConnection client = Connect(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    SleepInhibitor none;
    EXPECT_FALSE(none.Acquire(client, QStringLiteral("test")));
    EXPECT_FALSE(none.Held());
    EXPECT_FALSE(
        none.Acquire(QDBusConnection(QStringLiteral("no such bus")), QStringLiteral("test")));

    FakeLogind logind;
    QDBusConnection service = Connect(QStringLiteral("logind"));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    {
        SleepInhibitor lock;
        ASSERT_TRUE(lock.Acquire(client, QStringLiteral("Updating the firmware")));
        EXPECT_TRUE(lock.Held());
        EXPECT_EQ(logind.arguments,
                  (QStringList{"sleep:shutdown", "RV57", "Updating the firmware", "block"}));
        SleepInEventLoop(200);  // long enough for every other copy to be gone
        EXPECT_EQ(logind.LockState(), 1);
        lock.Release();
        EXPECT_FALSE(lock.Held());
        EXPECT_TRUE(logind.Released());
        ASSERT_TRUE(lock.Acquire(client, QStringLiteral("again")));
        EXPECT_EQ(logind.LockState(), 1);
    }
    EXPECT_TRUE(logind.Released()) << "leaving the scope releases the lock";
}

}  // namespace
}  // namespace rv57::fw

#include "inhibitor_test.moc"
