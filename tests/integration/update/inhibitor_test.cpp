// The inhibitor lock against a private message bus with a stand-in for logind: taken with the
// arguments logind expects, held while its descriptor is open, released on every way out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include "../../support/fakelogind.h"
#include "../../support/qtapp.h"
#include "../../support/sessionbus.h"
#include "common/wait.h"
#include "update/sleepinhibitor.h"

namespace rv57::fw {

namespace {

using test::FakeLogind;

class Inhibitor : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon is needed for this test";
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(bus.Address(), name);
    }

    test::SessionBus bus;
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
