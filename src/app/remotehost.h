#pragma once
// The main window as host of the D-Bus service: which keyboards there are, whether the window
// can take a change now, and what it shows after one. Made and registered by the program
// beside the window (`StartRemoteService`).

#include <QDBusConnection>
#include <memory>
#include <vector>

#include "dbus/service.h"

namespace rv57 {

class TForm1;

class WindowServiceHost : public remote::ServiceHost {
public:
    explicit WindowServiceHost(TForm1& form) : form_(form) {}
    std::vector<TClassDeviceRV57*> Keyboards() override;
    QString BusyReason() override;
    void ProfileShown(TClassDeviceRV57& model) override;
    void Applied(TClassDeviceRV57& model) override;
    Result<void> FlashFirmware(TClassDeviceRV57& model, const QString& file, bool force,
                               QString& line, QList<int>& states) override;

private:
    TForm1& form_;
};

// The host and the service it serves, following the shell's device table.
struct RemoteControl {
    std::unique_ptr<WindowServiceHost> host;
    std::unique_ptr<remote::RemoteService> service;
};

// Offers the service on `connection` (the session bus). An error says why it is not offered;
// the program runs on without it.
Result<std::unique_ptr<RemoteControl>> StartRemoteService(TForm1& form, QDBusConnection connection);

}  // namespace rv57
