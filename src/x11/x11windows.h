#pragma once
// Top-level windows that appear and go on the X server, with the process that owns each and
// the program it runs: from the window manager's client list (_NET_CLIENT_LIST) when one runs,
// else from the root window's own notifications. A window's process comes from the server
// (X-Resource client ids), else from the window's _NET_WM_PID. Runs on a connection of its
// own, read as it becomes readable; without an X server it is simply unavailable.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace rv57 {

class X11WindowWatcher : public QObject {
    Q_OBJECT
public:
    // code 1: a top-level window appeared, 2: it went; pid 0 when unknown, program empty then.
    using Handler = std::function<void(int code, int pid, const QString& program)>;

    explicit X11WindowWatcher(QString procRoot = QStringLiteral("/proc"));
    ~X11WindowWatcher() override;

    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    // Connects and starts listening; false without an X server.
    bool Start();
    void Stop();
    bool Running() const;
    // Whether the window manager's client list is followed (else the root's notifications).
    bool UsesClientList() const;
    // Reads what arrived (also done when the connection becomes readable).
    void Process();

private:
    struct Impl;
    void Report(int code, unsigned long window);
    QString procRoot_;
    Handler handler_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rv57
