#pragma once
// Keeps the computer from suspending or shutting down while firmware is written: a logind
// inhibitor lock ("sleep:shutdown", mode "block"), which logind holds for as long as the file
// descriptor it hands out stays open. Without a system bus or logind the download goes on
// without one.

#include <QString>

class QDBusConnection;

namespace rv57::fw {

class SleepInhibitor {
public:
    SleepInhibitor() = default;
    ~SleepInhibitor() { Release(); }
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Takes the lock on the system bus; false when there is none to take.
    bool Acquire(const QString& why);
    // The same on a given bus (tests run their own).
    bool Acquire(const QDBusConnection& bus, const QString& why);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace rv57::fw
