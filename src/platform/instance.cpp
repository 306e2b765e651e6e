/*
 * Keeps one running instance per user and lets a second start talk to the first. Lock file and
 * socket share one private folder, so instances meet only when they arrive at the same folder. The
 * lock has to be acquired before Listen, because Listen removes whatever socket file is there. A
 * later start sends a fixed-size message instead, and both ends compare user ids before data is
 * exchanged. The sender gets the listener's process id, which can be handed to WaitForProcessEnd.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/bytes.h"

namespace rv57 {
namespace {

// Wire form of a message between instances: magic, message number, wParam, lParam.
struct WireMessage : Record<24> {
    using Magic = Field<std::uint32_t, 0>;
    using Message = Field<std::uint32_t, 4>;
    using WParam = Field<std::uint64_t, 8>;
    using LParam = Field<std::int64_t, 16>;
    static constexpr std::uint32_t kMagic = 0x4D353752;  // "R75M"
};
// The last field ends at 16 + 8 = 24, the record size, so no byte of the message is left without a
// field.
static_assert(WireMessage::LParam::end == WireMessage::kSize);

// Why `path` is not a private folder of this user; nothing when it is. Opened without
// following a link, so that what is checked is the folder itself.
std::optional<std::string> NotPrivateFolder(const QByteArray& path) {
    struct stat st {};
    // Looked at first only to give a link its own reason; the open below would refuse it too, but
    // less clearly.
    if (lstat(path.constData(), &st) != 0) return std::string("it cannot be examined");
    if (S_ISLNK(st.st_mode)) return std::string("it is a symbolic link");
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string("it is not a folder that can be opened");
    // Asks about the opened descriptor, so a folder swapped under the same name after the open
    // does not change the answer.
    const int rc = fstat(fd, &st);
    ::close(fd);
    if (rc != 0 || !S_ISDIR(st.st_mode)) return std::string("it is not a folder");
    if (st.st_uid != getuid())
        return "it belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
               std::to_string(getuid()) + ")";
    // Any group or other bit fails: mode 0750 gives "others may use it (mode 0750, not 0700)".
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("others may use it (mode ") + mode + ", not 0700)";
    }
    return std::nullopt;
}

// The kernel supplies these, not the peer's own message. On the connecting side they describe the
// process that called listen.
std::optional<ucred> PeerCredentials(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return cred;
}

}  // namespace

// The result ends with a slash, so callers append a file name directly. An XDG_RUNTIME_DIR that is
// unset or not private is passed over without an error; for user 1000 the fallback is then usually
// /tmp/rv57-1000/.
Result<QString> UserRuntimeFolder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && !NotPrivateFolder(xdg)) {
        QString f = QString::fromLocal8Bit(xdg);
        return f.endsWith('/') ? f : f + '/';
    }
    QByteArray base = qgetenv("TMPDIR");
    // Covers an unset TMPDIR as well as a relative one, which would depend on the current
    // directory.
    if (!base.startsWith('/')) base = "/tmp";
    while (base.size() > 1 && base.endsWith('/')) base.chop(1);
    const QByteArray tmp = base + "/rv57-" + QByteArray::number(getuid());
    const std::string name = QString::fromLocal8Bit(tmp).toStdString();
    // An existing entry is accepted here because the check below judges it, whoever made it.
    if (mkdir(tmp.constData(), 0700) != 0 && errno != EEXIST)
        return Error(ErrorKind::Failed,
                     "the runtime folder " + name + " cannot be made: " + std::strerror(errno));
    if (const auto why = NotPrivateFolder(tmp))
        return Error(ErrorKind::Permission,
                     "the runtime folder " + name + " is not this user's private folder: " + *why);
    return QString::fromLocal8Bit(tmp) + '/';
}

// One output character for each input QChar: "My App 2" becomes "my-app-2". Letters outside ASCII
// also become dashes, so different names can share a stem.
QString InstanceFileStem(const QString& instanceName) {
    QString out;
    for (QChar c : instanceName)
        out += (c.isLetterOrNumber() && c.unicode() < 128) ? c.toLower() : QChar('-');
    return out;
}

namespace {
// Without a runtime folder the path is empty; opening it fails, and Acquire then reports Failed.
QString InstanceFile(const char* suffix) {
    const Result<QString> dir = UserRuntimeFolder();
    return dir.IsError() ? QString()
                         : dir.Value() + InstanceFileStem(QLatin1String(kInstanceName)) +
                               QLatin1String(suffix);
}
}  // namespace

QString InstanceLockPath() {
    return InstanceFile(".lock");
}
QString InstanceSocketPath() {
    return InstanceFile(".sock");
}

InstanceLock::InstanceLock(QString path) : path_(std::move(path)) {}
InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::Result InstanceLock::Acquire() {
    // A repeated call keeps the lock already held and opens no second descriptor, which would
    // conflict with the first.
    if (fd_ >= 0) return Result::Acquired;
    const QByteArray p = QFile::encodeName(path_);
    // The lock belongs to the open file, so a child process inheriting the descriptor would keep
    // it held after this one ends; O_CLOEXEC prevents that.
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Failed;
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Read before close, which may overwrite errno. Only EWOULDBLOCK means that another holder
        // exists.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::AlreadyHeld : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // drops the lock; the file stays for the next start
    fd_ = -1;
}

InstanceServer::InstanceServer(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {}
InstanceServer::~InstanceServer() {
    Close();
}

bool InstanceServer::Listen() {
    if (server_ && server_->isListening()) return true;
    // Only the lock holder gets here, so a socket left behind is stale.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::Accept);
    if (!server_->listen(path_)) {
        // Dropping the server lets a later Listen start afresh.
        server_.reset();
        return false;
    }
    return true;
}

void InstanceServer::Close() {
    if (!server_) return;
    server_->close();
    server_.reset();
}

void InstanceServer::Accept() {
    // OnMessage runs inside this loop and may call Close, so server_ is tested again on each
    // round.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* sock = server_->nextPendingConnection();
        const auto cred = PeerCredentials(static_cast<int>(sock->socketDescriptor()));
        // Decided before a single byte is read; a peer whose credentials cannot be had is dropped
        // as well.
        if (!cred || cred->uid != getuid()) {
            sock->abort();
            sock->deleteLater();
            continue;
        }
        // A sender writes its message as it connects: what is there already is taken at once.
        if (sock->bytesAvailable() < static_cast<qint64>(WireMessage::kSize))
            sock->waitForReadyRead(0);
        // A complete message is taken even when the pending limit is reached; only incomplete ones
        // count against it.
        const bool whole = sock->bytesAvailable() >= static_cast<qint64>(WireMessage::kSize);
        // More unfinished senders at once than second starts make: dropped.
        if (!whole && pending_ >= kMaxPending) {
            sock->abort();
            sock->deleteLater();
            continue;
        }
        ++pending_;
        // Shared pointers, because the lambdas below are copied into several connections and must
        // see the same buffer and flag.
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        // Each connection ends once: with its message, when it goes, or at its time-out.
        auto finish = [this, sock, done] {
            // The flag is set before abort, which can emit disconnected and lead back here;
            // without it pending_ would be lowered twice. deleteLater is used because this may run
            // inside a signal of the socket or its timer.
            if (*done) return;
            *done = true;
            --pending_;
            sock->abort();
            sock->deleteLater();
        };
        auto consume = [this, sock, buffer, done, finish] {
            if (*done) return;
            // Reads no more than is still lacking: after 10 bytes, at most 14 are taken next. A
            // shorter message waits for the next call.
            buffer->append(sock->read(WireMessage::kSize - buffer->size()));
            if (buffer->size() < static_cast<qsizetype>(WireMessage::kSize)) return;
            WireMessage w;
            std::memcpy(w.data(), buffer->constData(), WireMessage::kSize);
            // The connection is finished before the callback, so a slow handler does not hold a
            // pending place and may close the server.
            finish();
            if (w.Get<WireMessage::Magic>() != WireMessage::kMagic) return;
            if (OnMessage)
                OnMessage(InstanceMessage{w.Get<WireMessage::Message>(),
                                          w.Get<WireMessage::WParam>(),
                                          w.Get<WireMessage::LParam>()});
        };
        if (whole) {
            consume();
            continue;
        }
        // A child of the socket, so it is deleted along with it.
        auto* timer = new QTimer(sock);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, finish);
        timer->start(kMessageTimeoutMs);
        // Bytes that arrived earlier stay in the socket's buffer and are read with the next
        // signal.
        connect(sock, &QLocalSocket::readyRead, this, consume);
        // What came just before the sender went is still read.
        connect(sock, &QLocalSocket::disconnected, this, [consume, finish] {
            consume();
            finish();
        });
    }
}

// Returns the process id of the listener, or nothing when no connection was made or it belongs to
// another user; in those cases nothing is sent. The id is no acknowledgement that the message was
// handled.
std::optional<std::int64_t> SendInstanceMessage(const QString& socketPath,
                                                const InstanceMessage& msg, int connectTimeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(socketPath, QIODevice::ReadWrite);
    if (!sock.waitForConnected(connectTimeoutMs)) return std::nullopt;
    const auto cred = PeerCredentials(static_cast<int>(sock.socketDescriptor()));
    if (!cred || cred->uid != getuid()) return std::nullopt;
    WireMessage w;
    w.Set<WireMessage::Magic>(WireMessage::kMagic);
    w.Set<WireMessage::Message>(msg.message);
    w.Set<WireMessage::WParam>(msg.wParam);
    w.Set<WireMessage::LParam>(msg.lParam);
    sock.write(reinterpret_cast<const char*>(w.data()), WireMessage::kSize);
    sock.flush();
    // The wait pushes the bytes out here, since the local socket is destroyed on return and no
    // event loop would do it.
    sock.waitForBytesWritten(connectTimeoutMs);
    sock.disconnectFromServer();
    return static_cast<std::int64_t>(cred->pid);
}

// Blocks the calling thread. True means the process was seen to end within the time limit; once
// signals were needed the result stays false, even if they ended it.
bool WaitForProcessEnd(std::int64_t pid, int timeoutMs) {
    // To kill, 0 means the caller's own process group and -1 nearly every process, so such values
    // must not get further.
    if (pid <= 0) return true;
    const pid_t p = static_cast<pid_t>(pid);
    // Signal 0 only probes. Just ESRCH counts as gone; a refusal such as EPERM means that the
    // process exists.
    auto gone = [p] { return kill(p, 0) != 0 && errno == ESRCH; };
#ifdef SYS_pidfd_open
    // A pidfd becomes readable when the process ends and is not confused by a reused number. If
    // the call fails, the value is -1 and the probe every 10 ms takes over.
    const int pfd = static_cast<int>(syscall(SYS_pidfd_open, p, 0));
#else
    const int pfd = -1;
#endif
    QElapsedTimer t;
    t.start();
    bool ended = false;
    if (pfd >= 0) {
        pollfd pf{pfd, POLLIN, 0};
        for (;;) {
            // Worked out anew on each round, so an interrupted poll does not restart the limit: of
            // 3000 ms, 1800 remain after 1200.
            const int left = timeoutMs - static_cast<int>(t.elapsed());
            if (left <= 0) break;
            const int rc = poll(&pf, 1, left);
            if (rc > 0) {
                ended = true;
                break;
            }
            if (rc < 0 && errno != EINTR) break;
        }
    } else {
        while (!(ended = gone()) && t.elapsed() < timeoutMs) QThread::msleep(10);
    }
    // Probed once more, as the process may have ended just after the wait. Otherwise it gets
    // SIGTERM, about 500 ms to leave, and then SIGKILL.
    if (!ended && !gone()) {
        kill(p, SIGTERM);
        QElapsedTimer grace;
        grace.start();
        while (!gone() && grace.elapsed() < 500) QThread::msleep(10);
        if (!gone()) kill(p, SIGKILL);
    }
    if (pfd >= 0) ::close(pfd);
    return ended;
}

}  // namespace rv57
