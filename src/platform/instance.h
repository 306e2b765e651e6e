#pragma once
// Single instance per user and the channel between instances.
//
// The lock is an flock() on a file in the per-user runtime folder: the kernel drops it when
// the holder dies, so a killed instance never blocks the next start. The channel is a local
// socket beside it; the peer's user id is checked on both sides, and the sender learns the
// running instance's process id from the socket's credentials.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/result.h"

class QLocalServer;

namespace rv57 {

// The program's instance name: the name of its single-instance lock and its main window's
// caption.
inline constexpr char kInstanceName[] = "Vamu Orvo KB RV57 Gaming Device Semaphore";

// The per-user runtime folder: $XDG_RUNTIME_DIR when it is a private folder of this user, else
// rv57-<uid> in $TMPDIR (an absolute path) or /tmp, created 0700. That folder must be a real
// folder (not a link), this user's, and private (mode 0700): anyone else who made it first
// could take the lock or the channel. Ends with "/". The error names the folder.
Result<QString> UserRuntimeFolder();

// A file-system-safe name for the instance name.
QString InstanceFileStem(const QString& instanceName);

// The program's lock file and instance socket in the per-user runtime folder; empty when
// there is no such folder (UserRuntimeFolder says why). The program and rv57ctl both take this lock
// before they talk to a keyboard.
QString InstanceLockPath();
QString InstanceSocketPath();

class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, AlreadyHeld, Failed };
    Result Acquire();
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    QString path_;
    int fd_ = -1;
};

struct InstanceMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// Listening side, in the running instance.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QString socketPath, QObject* parent = nullptr);
    ~InstanceServer() override;
    // Removes a stale socket and listens. False when it cannot.
    bool Listen();
    void Close();

    // Called for each well-formed message from a process of this user.
    std::function<void(const InstanceMessage&)> OnMessage;

    // A sender has this long to send its whole message, and this many may be heard at once:
    // a peer that connects and sends nothing only costs a moment and a slot.
    static constexpr int kMessageTimeoutMs = 1000;
    static constexpr int kMaxPending = 4;
    // Connections accepted and not yet done.
    int PendingConnections() const { return pending_; }

private:
    void Accept();
    QString path_;
    std::unique_ptr<QLocalServer> server_;
    int pending_ = 0;
};

// Sends one message to the running instance without waiting for it to be handled.
// Returns the receiver's process id, or nothing when no instance listens (or it is another
// user's).
std::optional<std::int64_t> SendInstanceMessage(const QString& socketPath,
                                                const InstanceMessage& msg,
                                                int connectTimeoutMs = 1000);

// Waits up to `timeoutMs` for process `pid` to end; then ends it (SIGTERM, and SIGKILL when
// it does not go). Returns true when it ended by itself.
bool WaitForProcessEnd(std::int64_t pid, int timeoutMs);

}  // namespace rv57
