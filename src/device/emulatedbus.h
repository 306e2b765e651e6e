#pragma once
// The emulated bus: HID devices that live in this process. A device is described by the same
// attributes and report descriptor as a real one. Replies to output reports are delivered
// later through the event loop, as a real device's would be; feature reports answer at once.
// The bus can plug and unplug devices, keeps a time-stamped log of every transfer, and can
// inject faults.

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "device/hid.h"

namespace rv57 {

// The bus side of a plugged-in emulated device.
class EmulatedHidHost {
public:
    virtual ~EmulatedHidHost() = default;
    // Queues an input report (byte 0 = report id) for delivery through the event loop.
    virtual void SendInputReport(std::vector<std::uint8_t> report) = 0;
    // Leaves the bus now and comes back after `afterMs` with a new bus number, reading the
    // attributes again (a firmware restart). Negative: stays away.
    virtual void Reenumerate(int afterMs) = 0;
};

// What an emulated device implements (the keyboard emulator does).
class EmulatedHidDevice {
public:
    virtual ~EmulatedHidDevice() = default;
    virtual HidAttributes Attributes() const = 0;
    virtual QString ProductName() const = 0;
    virtual std::vector<std::uint8_t> ReportDescriptor() const = 0;
    // Called when plugged (host set) and unplugged (host null).
    virtual void SetHost(EmulatedHidHost* host) = 0;
    // Output report, padded to the output report length; byte 0 is the report id.
    virtual bool OnOutputReport(std::span<const std::uint8_t> report) = 0;
    virtual bool OnSetFeature(std::span<const std::uint8_t> report) = 0;
    // Byte 0 holds the requested id; the device fills the rest (and may change byte 0).
    virtual bool OnGetFeature(std::span<std::uint8_t> report) = 0;
};

class EmulatedBus : public HidBackend {
public:
    enum class TransferKind { Output, SetFeature, GetFeature, Input };
    struct Transfer {
        TransferKind kind;
        std::uint8_t reportId;
        qint64 timeNs;  // bus time of the transfer
        std::vector<std::uint8_t> bytes;
        bool ok;
    };

    EmulatedBus();
    ~EmulatedBus() override;

    std::vector<std::shared_ptr<HidBackendDevice>> Enumerate() override;
    void StartMonitor(std::function<void()> changed) override;

    // Plugs a device in; returns its slot number.
    int Plug(std::shared_ptr<EmulatedHidDevice> device);
    void Unplug(int slot);
    void UnplugAll();
    bool IsPlugged(int slot) const;
    int PluggedCount() const;

    // Faults. Counting is over host transfers (output, set feature, get feature) from now on;
    // n = 1 is the next transfer.
    void FailTransfer(int n);      // the n-th transfer fails, nothing reaches the device
    void UnplugAtTransfer(int n);  // the device leaves during the n-th transfer (it fails)
    void DropReplies(int count);   // the next `count` input reports are lost
    void SetReplyDelay(int ms);    // input reports arrive after `ms` on the wait clock (default 0)
    // The replies the device sends during the n-th transfer arrive `delayMs` late.
    void LateReplyAtTransfer(int n, int delayMs);
    void ClearFaults();

    // Sends an input report from the device in `slot`, delivered like its own reports. False
    // when no device is plugged there.
    bool SendInput(int slot, std::vector<std::uint8_t> report);
    // Runs after each host transfer is logged, so that a test can act at a chosen transfer.
    std::function<void(const Transfer&)> OnTransfer;

    const std::vector<Transfer>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Host transfers (output, set feature, get feature) in the log.
    int HostTransferCount() const;
    // Time on the wait clock, which also times the bus's delays.
    qint64 NowNs() const;

    class Port;

private:
    friend class Port;
    // Fails the transfer when a fault is due; may unplug.
    Result<void> BeginTransfer(Port* port, TransferKind kind);
    void Record(TransferKind kind, std::span<const std::uint8_t> bytes, bool ok);
    void Deliver(Port* port, std::vector<std::uint8_t> report);
    void NotifyChanged();
    void Remove(Port* port);

    std::vector<std::shared_ptr<Port>> ports_;
    std::function<void()> changed_;
    std::vector<Transfer> log_;
    int transferIndex_ = 0;
    int failAt_ = -1;
    int unplugAt_ = -1;
    int dropCount_ = 0;
    int replyDelayMs_ = 0;
    int lateAt_ = -1;
    int lateDelayMs_ = 0;
    bool lateNow_ = false;  // inside the transfer whose replies come late
    int nextSlot_ = 1;
    int busCounter_ = 0;
    std::unique_ptr<QObject> context_;  // owns the bus's queued deliveries
    std::shared_ptr<bool> alive_;
};

}  // namespace rv57
