/*
 * Answers the remote service's questions from the main window's state and passes its requests on
 * to the window. The service asks for the keyboards and for a reason to refuse, and reports back
 * after a change so that menu, header or devices follow. Starting it builds the host, then the
 * service on top of it, and connects device changes once registration has succeeded.
 */
#include "app/remotehost.h"

#include <QApplication>

#include "app/mainwindow.h"
#include "keyboard/rv57device.h"
#include "skin/skinruntime.h"
#include "update/flash.h"
#include "updatewindow/updatedriver.h"

namespace rv57 {

// The list has one entry per slot of the device table, so positions match its indices. Slots that
// are empty, disconnected or of another class hold null, which callers must check.
std::vector<TClassDeviceRV57*> WindowServiceHost::Keyboards() {
    const AppState& st = form_.Shell().State();
    std::vector<TClassDeviceRV57*> keyboards;
    for (int i = 0; i < st.deviceCount; ++i) {
        auto* model = dynamic_cast<TClassDeviceRV57*>(st.GetDevice(i));
        keyboards.push_back(model && model->IsConnected() ? model : nullptr);
    }
    return keyboards;
}

// An empty string means the window can take a change; otherwise the first matching reason is
// returned.
QString WindowServiceHost::BusyReason() {
    const AppState& st = form_.Shell().State();
    // A transfer waits for its replies in the event loop, where a call would otherwise run in
    // the middle of it.
    for (TClassDeviceRV57* model : Keyboards())
        if (model && (model->Busy || model->WriteNesting() > 0))
            return QStringLiteral("the keyboard is being written");
    if (form_.UpdateDriver().UpdateBusy()) return QStringLiteral("a firmware update runs");
    if (st.busyDepth > 0) return QStringLiteral("the keyboard is being written");
    if (st.menuOpen || QApplication::activeModalWidget() != nullptr || SkinDialogDepth() > 0)
        return QStringLiteral("a menu or dialog of the window is open");
    if (SkinEventDepth() > 0) return QStringLiteral("the window is carrying out a click");
    return {};
}

void WindowServiceHost::ProfileShown(TClassDeviceRV57&) {
    form_.RefreshProfileMenu();
}

void WindowServiceHost::Applied(TClassDeviceRV57&) {
    form_.Shell().SendTickToAll();
}

Result<void> WindowServiceHost::FlashFirmware(TClassDeviceRV57& model, const QString& file,
                                              bool force, QString& line, QList<int>& states) {
    std::vector<int> shown;
    const Result<void> flashed = form_.UpdateDriver().FlashForCaller(
        model, file, force, shown,
        [&](const fw::FlashPlan& plan) { line = fw::DescribeFlash(plan); });
    // The states are handed over even when flashing failed, and the header is refreshed in that
    // case too.
    states = QList<int>(shown.begin(), shown.end());
    // The header shows the firmware the keyboard came back with.
    form_.UpdateDeviceHeader();
    return flashed;
}

Result<std::unique_ptr<RemoteControl>> StartRemoteService(TForm1& form,
                                                          QDBusConnection connection) {
    auto control = std::make_unique<RemoteControl>();
    // The service keeps using the host, so the host is made first. Members are destroyed in
    // reverse order, which ends the service before its host.
    control->host = std::make_unique<WindowServiceHost>(form);
    control->service = std::make_unique<remote::RemoteService>(*control->host);
    const Result<void> registered = control->service->Register(connection);
    if (registered.IsError()) return registered.Err();
    remote::RemoteService* service = control->service.get();
    // With the service as context object, the connection ends when the service is destroyed, so
    // the captured pointer is not used afterwards.
    QObject::connect(&form.Shell(), &AppShell::DevicesChanged, service,
                     [service] { service->DevicesChanged(); });
    return control;
}

}  // namespace rv57
