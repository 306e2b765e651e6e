/*
 * Lets HID devices that live in the process stand behind the same backend interface as hardware. A
 * host transfer passes the port's own checks, then the bus's fault counters, then the device's
 * handler, and is logged last. Input runs the other way: Deliver schedules it on the wait clock,
 * and it reaches the callback given to Open only if the port is still plugged and open by then.
 * Remove is the common way off the bus, and runs the port's gone callback before the change
 * notice.
 */
#include "device/emulatedbus.h"

#include <QObject>
#include <algorithm>

#include "common/wait.h"

namespace rv57 {

// One stay of a device on the bus, seen by the host as a backend device and by the device as its
// host. Plugging the same device again makes a new Port, so plugged_ goes from true to false once
// and never back.
class EmulatedBus::Port : public HidBackendDevice,
                          public EmulatedHidHost,
                          public std::enable_shared_from_this<EmulatedBus::Port> {
public:
    Port(EmulatedBus* bus, std::shared_ptr<EmulatedHidDevice> device, int slot, int serial)
        : bus_(bus), device_(std::move(device)), slot_(slot), serial_(serial) {}

    // Slot and serial are both new at each Plug: a device first seen as emulated:1 on emu-1 comes
    // back as emulated:2 on emu-2 if nothing else was plugged between.
    QString Path() const override { return QStringLiteral("emulated:%1").arg(slot_); }
    HidAttributes Attributes() const override { return device_->Attributes(); }
    QString ProductName() const override { return device_->ProductName(); }
    QString BusNumber() const override { return QStringLiteral("emu-%1").arg(serial_); }
    // The device object itself: it comes back as the same one after a restart.
    QString PortIdentity() const override {
        return QStringLiteral("emulated-device:%1")
            .arg(reinterpret_cast<quintptr>(device_.get()), 0, 16);
    }
    std::vector<std::uint8_t> ReportDescriptor() const override {
        return device_->ReportDescriptor();
    }

    bool Open(std::function<void(std::vector<std::uint8_t>)> input,
              std::function<void()> gone) override {
        // A caller can still hold a port from an earlier Enumerate after the device has left.
        if (!plugged_) return false;
        input_ = std::move(input);
        gone_ = std::move(gone);
        open_ = true;
        return true;
    }
    // A delivery already scheduled finds open_ false when it runs and does nothing.
    void Close() override {
        open_ = false;
        input_ = nullptr;
        gone_ = nullptr;
    }
    using HidBackendDevice::Write;
    Result<void> Write(std::span<const std::uint8_t> report, std::size_t& written) override {
        written = 0;
        Result<void> s = HostTransfer(TransferKind::Output, report,
                                      [&] { return device_->OnOutputReport(report); });
        // There are no partial writes: the count is the whole report or zero.
        if (s.IsOk()) written = report.size();
        return s;
    }
    Result<void> SetFeature(std::span<const std::uint8_t> report) override {
        return HostTransfer(TransferKind::SetFeature, report,
                            [&] { return device_->OnSetFeature(report); });
    }
    Result<void> GetFeature(std::span<std::uint8_t> report) override {
        return HostTransfer(TransferKind::GetFeature, report,
                            [&] { return device_->OnGetFeature(report); });
    }

    // One host transfer: refused while unplugged or closed, subject to the bus's faults, logged.
    template <typename Reach>
    Result<void> HostTransfer(TransferKind kind, std::span<const std::uint8_t> report,
                              Reach reach) {
        auto keep = shared_from_this();  // the device may leave the bus during the transfer
        // This test comes before any use of bus_, because the bus's destructor clears plugged_ on
        // its remaining ports and a port may outlive the bus.
        if (!plugged_) return Error(ErrorKind::Unplugged, "the emulated device has left the bus");
        if (!open_) return Error(ErrorKind::NotOpen, "the emulated device is not open");
        if (report.empty()) return Error(ErrorKind::Refused, "an empty report");
        // Transfers refused above are neither counted nor logged. When a fault is due, the short
        // circuit below keeps the report from the device.
        Result<void> s = bus_->BeginTransfer(this, kind);
        if (s.IsOk() && !reach()) s = Refusal(kind);
        // Logging after the handler puts the device's answer to a GetFeature in the log, and keeps
        // lateNow_ set while the handler sends its replies.
        bus_->Record(kind, report, s.IsOk());
        return s;
    }

    static Error Refusal(TransferKind kind) {
        if (kind == TransferKind::GetFeature)
            return Error(ErrorKind::ReadFailed,
                         "the emulated device did not give the feature report");
        return Error(ErrorKind::WriteFailed, "the emulated device refused the report");
    }

    void SendInputReport(std::vector<std::uint8_t> report) override {
        if (plugged_) bus_->Deliver(this, std::move(report));
    }
    void Reenumerate(int afterMs) override {
        // Everything needed later is copied first, since Remove may drop the last reference to
        // this port.
        auto device = device_;
        EmulatedBus* bus = bus_;
        std::weak_ptr<bool> alive = bus->alive_;
        bus->Remove(this);
        if (afterMs < 0) return;
        // The lambda holds the device, so it survives its time off the bus; the weak alive_ tells
        // whether the bus still exists.
        CurrentWaitClock().Schedule(afterMs, bus->context_.get(), [bus, device, alive] {
            if (!alive.expired()) bus->Plug(device);
        });
    }

    EmulatedBus* bus_;
    std::shared_ptr<EmulatedHidDevice> device_;
    int slot_;
    int serial_;
    bool plugged_ = true;
    bool open_ = false;
    std::function<void(std::vector<std::uint8_t>)> input_;
    std::function<void()> gone_;
};

EmulatedBus::EmulatedBus()
    : context_(std::make_unique<QObject>()), alive_(std::make_shared<bool>(true)) {}

// Devices are shared and may outlive the bus, so each is told that its host is gone. Neither the
// gone callbacks nor the change notice run here.
EmulatedBus::~EmulatedBus() {
    alive_.reset();
    for (auto& p : ports_) {
        p->plugged_ = false;
        p->device_->SetHost(nullptr);
    }
}

std::vector<std::shared_ptr<HidBackendDevice>> EmulatedBus::Enumerate() {
    std::vector<std::shared_ptr<HidBackendDevice>> out;
    for (auto& p : ports_)
        if (p->plugged_) out.push_back(p);
    return out;
}

void EmulatedBus::StartMonitor(std::function<void()> changed) {
    changed_ = std::move(changed);
}

// Slots only count up, so an old slot number never comes to mean another device. The port is
// listed and the device has its host before the change notice goes out.
int EmulatedBus::Plug(std::shared_ptr<EmulatedHidDevice> device) {
    const int slot = nextSlot_++;
    auto port = std::make_shared<Port>(this, device, slot, ++busCounter_);
    ports_.push_back(port);
    // The device gets a bare pointer, which it may use until SetHost(nullptr).
    device->SetHost(port.get());
    NotifyChanged();
    return slot;
}

void EmulatedBus::Unplug(int slot) {
    auto it =
        std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) { return p->slot_ == slot; });
    if (it != ports_.end()) Remove(it->get());
}

void EmulatedBus::UnplugAll() {
    while (!ports_.empty()) Remove(ports_.front().get());
}

bool EmulatedBus::IsPlugged(int slot) const {
    return std::any_of(ports_.begin(), ports_.end(),
                       [&](const auto& p) { return p->slot_ == slot && p->plugged_; });
}

// Remove erases a port as it unplugs it, so the list's size is the count.
int EmulatedBus::PluggedCount() const {
    return static_cast<int>(ports_.size());
}

void EmulatedBus::FailTransfer(int n) {
    // BeginTransfer increments before comparing: after 5 transfers, n = 1 stores 6, which the next
    // one matches. Zero or less stores -1, which the index never equals.
    failAt_ = n > 0 ? transferIndex_ + n : -1;
}
void EmulatedBus::UnplugAtTransfer(int n) {
    unplugAt_ = n > 0 ? transferIndex_ + n : -1;
}
void EmulatedBus::DropReplies(int count) {
    dropCount_ = std::max(0, count);
}
void EmulatedBus::SetReplyDelay(int ms) {
    replyDelayMs_ = std::max(0, ms);
}
void EmulatedBus::LateReplyAtTransfer(int n, int delayMs) {
    lateAt_ = n > 0 ? transferIndex_ + n : -1;
    lateDelayMs_ = std::max(0, delayMs);
}
void EmulatedBus::ClearFaults() {
    // The transfer index runs on, and deliveries already scheduled keep the delay they were given.
    failAt_ = unplugAt_ = lateAt_ = -1;
    lateNow_ = false;
    dropCount_ = 0;
    replyDelayMs_ = 0;
}

qint64 EmulatedBus::NowNs() const {
    return CurrentWaitClock().NowNs();
}

int EmulatedBus::HostTransferCount() const {
    // Failed transfers count too. ClearLog brings this back to zero but leaves the fault index
    // alone.
    return static_cast<int>(std::count_if(
        log_.begin(), log_.end(), [](const Transfer& t) { return t.kind != TransferKind::Input; }));
}

Result<void> EmulatedBus::BeginTransfer(Port* port, TransferKind kind) {
    ++transferIndex_;
    lateNow_ = transferIndex_ == lateAt_;
    if (transferIndex_ == unplugAt_) {
        // Disarmed before Remove, whose callbacks may arm a new fault that a later reset would
        // wipe out. If a failure is armed for the same transfer, the unplugging wins.
        unplugAt_ = -1;
        Remove(port);
        return Error(ErrorKind::Unplugged, "the emulated device left the bus during the transfer");
    }
    if (transferIndex_ == failAt_) {
        failAt_ = -1;
        return Error(
            kind == TransferKind::GetFeature ? ErrorKind::ReadFailed : ErrorKind::WriteFailed,
            "the bus failed the transfer");
    }
    return Success();
}

void EmulatedBus::Record(TransferKind kind, std::span<const std::uint8_t> bytes, bool ok) {
    // An input report logged while a host transfer is still running must not end that transfer's
    // late period.
    if (kind != TransferKind::Input) lateNow_ = false;
    log_.push_back(Transfer{kind, bytes.empty() ? std::uint8_t(0) : bytes[0], NowNs(),
                            std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ok});
    if (OnTransfer && kind != TransferKind::Input) {
        const Transfer copy = log_.back();  // the hook may log more
        OnTransfer(copy);
    }
}

// True means only that the port was found: the report may still be dropped, or discarded on
// arrival because the port is closed.
bool EmulatedBus::SendInput(int slot, std::vector<std::uint8_t> report) {
    for (auto& p : ports_)
        if (p->slot_ == slot && p->plugged_) {
            Deliver(p.get(), std::move(report));
            return true;
        }
    return false;
}

void EmulatedBus::Deliver(Port* port, std::vector<std::uint8_t> report) {
    // Drops are used up on sending, even if the port is not open.
    if (dropCount_ > 0) {
        --dropCount_;
        return;
    }
    std::weak_ptr<Port> weak = port->shared_from_this();
    // The delay is fixed at sending: a reply delay of 10 ms and a late delay of 50 ms give 60 ms,
    // whatever is changed afterwards.
    const int delay = replyDelayMs_ + (lateNow_ ? lateDelayMs_ : 0);
    CurrentWaitClock().Schedule(delay, context_.get(), [this, weak, report = std::move(report)] {
        auto p = weak.lock();
        // The port may have been closed, unplugged or destroyed during the delay; such a report is
        // not logged either.
        if (!p || !p->plugged_ || !p->open_ || !p->input_) return;
        Record(TransferKind::Input, report, true);
        // Called through a copy, as the handler may call Close, which clears input_ while it would
        // be running.
        auto input = p->input_;
        input(report);
    });
}

void EmulatedBus::NotifyChanged() {
    if (changed_) changed_();
}

void EmulatedBus::Remove(Port* port) {
    // Erasing the port below may drop the bus's last reference, yet its members are still needed.
    // A second call for the same port returns at the plugged_ test.
    auto keep = port->shared_from_this();
    if (!port->plugged_) return;
    port->plugged_ = false;
    port->device_->SetHost(nullptr);
    ports_.erase(std::remove_if(ports_.begin(), ports_.end(),
                                [&](const auto& p) { return p.get() == port; }),
                 ports_.end());
    if (port->open_ && port->gone_) {
        // The controller's gone handler ends in Close, which clears gone_, so a copy is what runs.
        auto gone = port->gone_;
        gone();
    }
    NotifyChanged();
}

}  // namespace rv57
