// rv57-uhid: puts the emulated keyboard behind the kernel's uhid device, so that hidraw, the
// kernel's hot-plug events and everything above them see it as a keyboard on the machine. Runs
// until it is told to end (SIGTERM, SIGINT), the uhid device goes away, or, with
// --leave-at-transfer N, the host's N-th transfer arrives: then the keyboard leaves without
// answering it, as one pulled out in the middle of a transfer.
//
//   rv57-uhid [--state FILE] [--uhid PATH] [--restart-delay MS] [--leave-at-transfer N]

#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/bytes.h"
#include "emulator/emulatedrv57.h"
#include "emulator/uhidbridge.h"

using namespace rv57;

namespace {

void Say(const QString& text) {
    std::fputs((QStringLiteral("rv57-uhid: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
               stderr);
}

QString Version(std::uint16_t v) {
    return QStringLiteral("%1.%2").arg(v >> 8).arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

int Usage() {
    std::fputs(
        "usage: rv57-uhid [--state FILE] [--uhid PATH] [--restart-delay MS] "
        "[--leave-at-transfer N]\n",
        stderr);
    return 2;
}

std::optional<uhid::EventType> TypeOf(std::span<const std::uint8_t> event) {
    if (event.size() < uhid::Type::end) return std::nullopt;
    return static_cast<uhid::EventType>(LoadLE<std::uint32_t>(event.data()));
}

bool IsHostTransfer(std::optional<uhid::EventType> type) {
    return type == uhid::EventType::Output || type == uhid::EventType::GetReport ||
           type == uhid::EventType::SetReport;
}

// The host's transfers while the bridge ran: how many, and the time from the first to the
// last, which for a bridge that served one connection is that connection's length as the
// keyboard sees it. (The kernel's open and close events cannot bound a connection: its own
// keyboard handler holds the typing collection's input device open.)
struct TransferSpan {
    long long count = 0;
    qint64 firstNs = 0, lastNs = 0;
    void Take(qint64 nowNs) {
        if (count++ == 0) firstNs = nowNs;
        lastNs = nowNs;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The ending signals are taken through a descriptor in the event loop, so that the device
    // is destroyed and the state saved on the way out. Blocked before Qt starts any thread.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGINT);
    sigprocmask(SIG_BLOCK, &endings, nullptr);

    QCoreApplication app(argc, argv);
    QString statePath, uhidPath = QStringLiteral("/dev/uhid");
    int restartDelayMs = -1;
    long long leaveAt = 0;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (args.isEmpty()) return Usage();
        const QString value = args.takeFirst();
        bool ok = true;
        if (opt == QLatin1String("--state")) {
            statePath = QFileInfo(value).absoluteFilePath();
        } else if (opt == QLatin1String("--uhid")) {
            uhidPath = value;
        } else if (opt == QLatin1String("--restart-delay")) {
            restartDelayMs = value.toInt(&ok);
            ok = ok && restartDelayMs >= 0;
        } else if (opt == QLatin1String("--leave-at-transfer")) {
            leaveAt = value.toLongLong(&ok);
            ok = ok && leaveAt > 0;
        } else {
            ok = false;
        }
        if (!ok) return Usage();
    }

    auto keyboard = std::make_shared<EmulatedRv57>();
    if (!statePath.isEmpty() && QFileInfo::exists(statePath)) {
        const Result<void> loaded = keyboard->LoadState(statePath);
        if (loaded.IsError()) {
            Say(QStringLiteral("cannot load %1: %2")
                    .arg(statePath, QString::fromStdString(loaded.Err().Reason())));
            return 1;
        }
    }
    if (restartDelayMs >= 0) keyboard->SetRestartDelay(restartDelayMs);

    const int fd = ::open(QFile::encodeName(uhidPath).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Say(QStringLiteral("cannot open %1: %2")
                .arg(uhidPath, QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    const int sigFd = ::signalfd(-1, &endings, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sigFd < 0) {
        Say(QStringLiteral("cannot take signals: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        return 1;
    }

    int rc = 0;
    auto write = [fd](const uhid::Event& e) {
        ssize_t n;
        do {
            n = ::write(fd, e.data(), e.size());
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(e.size());
    };
    UhidBridge bridge(keyboard, write);
    bridge.OnLeft = [&] { Say(QStringLiteral("the keyboard restarts and leaves the bus")); };
    bridge.OnBack = [&](bool back) {
        if (back) {
            Say(QStringLiteral("the keyboard is back with firmware %1")
                    .arg(Version(keyboard->FirmwareVersion())));
        } else {
            Say(QStringLiteral("the kernel refused the keyboard after its restart"));
            rc = 1;
            QCoreApplication::exit(rc);
        }
    };
    if (!bridge.Plug()) {
        Say(QStringLiteral("the kernel refused the device"));
        ::close(sigFd);
        ::close(fd);
        return 1;
    }
    Say(QStringLiteral("keyboard created with firmware %1")
            .arg(Version(keyboard->FirmwareVersion())));

    TransferSpan span;
    QElapsedTimer clock;
    clock.start();
    uhid::Event buffer;
    QSocketNotifier kernel(fd, QSocketNotifier::Read);
    QObject::connect(&kernel, &QSocketNotifier::activated, &app, [&] {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                Say(QStringLiteral("the uhid device is gone"));
                kernel.setEnabled(false);
                rc = 1;
                QCoreApplication::exit(rc);
                return;
            }
            const std::span<const std::uint8_t> event(buffer.data(), static_cast<std::size_t>(n));
            const auto type = TypeOf(event);
            if (IsHostTransfer(type)) span.Take(clock.nsecsElapsed());
            if (leaveAt > 0 && IsHostTransfer(type) && span.count == leaveAt) {
                Say(QStringLiteral("leaving at the host's transfer %1").arg(span.count));
                kernel.setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            const Result<void> handled = bridge.HandleKernelEvent(event);
            if (handled.IsError())
                Say(QStringLiteral("event passed over: %1")
                        .arg(QString::fromStdString(handled.Err().Reason())));
        }
    });
    QSocketNotifier signalNotifier(sigFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        while (::read(sigFd, &info, sizeof info) > 0) {
        }
        signalNotifier.setEnabled(false);
        QCoreApplication::exit(0);
    });

    app.exec();
    bridge.Unplug();
    if (span.count > 0)
        Say(QStringLiteral("%1 host transfers, %2 ms from the first to the last")
                .arg(span.count)
                .arg(static_cast<double>(span.lastNs - span.firstNs) / 1e6, 0, 'f', 1));
    ::close(fd);
    ::close(sigFd);
    if (!statePath.isEmpty() && !keyboard->SaveState(statePath)) {
        Say(QStringLiteral("cannot save %1").arg(statePath));
        rc = 1;
    }
    return rc;
}
