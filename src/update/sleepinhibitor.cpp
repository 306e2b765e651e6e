#include "update/sleepinhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

namespace rv57::fw {

namespace {
// logind answers at once; a bus without it answers with an error at once too.
constexpr int kCallTimeoutMs = 3000;
}  // namespace

bool SleepInhibitor::Acquire(const QString& why) {
    return Acquire(QDBusConnection::systemBus(), why);
}

bool SleepInhibitor::Acquire(const QDBusConnection& bus, const QString& why) {
    Release();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("RV57") << why
         << QStringLiteral("block");
    // The wait lets the event queue run, as every wait of the program does.
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::BlockWithGui, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return false;
    const auto fd = reply.arguments().front().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid()) return false;
    // The reply's descriptor closes with it; the lock lives as long as our own copy.
    fd_ = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

void SleepInhibitor::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace rv57::fw
