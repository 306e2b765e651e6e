#pragma once
// Real HID devices through the kernel's hidraw nodes. Enumeration reads sysfs directly under a
// given root (so a fake tree serves in tests); hot-plug comes from libudev's monitor; input
// reports arrive through a QSocketNotifier on the non-blocking node.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device/hid.h"

class QObject;
class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace rv57 {

// What enumeration learns about one hidraw node.
struct HidrawDeviceInfo {
    QString sysName;  // "hidrawN"
    QString node;     // the /dev root + "/hidrawN"
    // The release number is the USB device's bcdDevice; without a USB device above the HID
    // device, the version of the input devices the kernel made for it (0 when it made none).
    HidAttributes attributes;
    QString productName;
    // "busnum-devnum" of the USB device; the HID device's folder name when not on USB. Both
    // change when the device enumerates again.
    QString busNumber;
    // The USB port path of the USB device ("1-2.3", stable while it stays on that port) with
    // vendor and product; without a USB device, the HID device's id, phys and uniq.
    QString portIdentity;
    std::vector<std::uint8_t> reportDescriptor;
    // The node exists but this user may not open it (no access rule gives it to them).
    bool accessDenied = false;
};

class HidrawDevice : public HidBackendDevice {
public:
    explicit HidrawDevice(HidrawDeviceInfo info);
    ~HidrawDevice() override;
    HidrawDevice(const HidrawDevice&) = delete;
    HidrawDevice& operator=(const HidrawDevice&) = delete;

    QString Path() const override { return info_.node; }
    HidAttributes Attributes() const override { return info_.attributes; }
    QString ProductName() const override { return info_.productName; }
    QString BusNumber() const override { return info_.busNumber; }
    QString PortIdentity() const override { return info_.portIdentity; }
    std::vector<std::uint8_t> ReportDescriptor() const override { return info_.reportDescriptor; }

    bool Open(std::function<void(std::vector<std::uint8_t>)> input,
              std::function<void()> gone) override;
    void Close() override;
    using HidBackendDevice::Write;
    Result<void> Write(std::span<const std::uint8_t> report, std::size_t& written) override;
    Result<void> SetFeature(std::span<const std::uint8_t> report) override;
    Result<void> GetFeature(std::span<std::uint8_t> report) override;

    bool IsOpen() const { return fd_ >= 0; }
    // Whether input reports arrive with their report id in front (from the descriptor).
    bool UsesReportIds() const { return usesReportIds_; }

private:
    void ReadReady();
    void Lost();
    void LostLater();
    // What a failed transfer's error number means; a vanished device is reported as gone.
    Error Failure(int error, bool reading);

    HidrawDeviceInfo info_;
    bool usesReportIds_ = true;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(std::vector<std::uint8_t>)> input_;
    std::function<void()> gone_;
    // Replaced at every Open and dropped at Close: a handler that outlives the session it
    // was started for sees that and stops.
    std::shared_ptr<int> session_;
    bool goneSent_ = false;
    std::vector<std::uint8_t> buffer_;
};

class HidrawBackend : public HidBackend {
public:
    explicit HidrawBackend(QString sysRoot = QStringLiteral("/sys"),
                           QString devRoot = QStringLiteral("/dev"));
    ~HidrawBackend() override;
    HidrawBackend(const HidrawBackend&) = delete;
    HidrawBackend& operator=(const HidrawBackend&) = delete;

    std::vector<std::shared_ptr<HidBackendDevice>> Enumerate() override;
    void StartMonitor(std::function<void()> changed) override;

    // One node's entry in sysfs; nothing when its files are missing or unreadable.
    std::optional<HidrawDeviceInfo> ReadDevice(const QString& sysName) const;
    // What the monitor does with one event: a removal is reported at once; an arrival once
    // its node can be opened, or after a few tries over about a second.
    void HandleEvent(const QString& action, const QString& sysName);
    // Whether hot-plug events are being received.
    bool Monitoring() const { return monitor_ != nullptr; }
    // Without hot-plug events the nodes are looked at every kPollMs instead (said once).
    bool Polling() const { return polling_; }
    static constexpr int kPollMs = 1000;
    // As when the netlink socket cannot be opened (tests).
    bool NoNetlink = false;

    // The nodes with these ids that exist but that this user may not open.
    std::vector<HidrawDeviceInfo> NodesWithoutAccess(std::uint16_t vendor,
                                                     std::uint16_t product) const;
    // Checks that a node may be opened for reading and writing: 0, or the error number. The
    // kernel's answer by default; tests give the answer of a node they cannot really deny.
    std::function<int(const QString& node)> NodeAccess;

    static constexpr int kNodeRetries = 5;
    static constexpr int kNodeRetryMs = 200;

private:
    // The hidrawN entries in sysfs, in number order.
    QStringList NodeNames() const;
    void ReceiveEvents();
    void AwaitNode(const QString& sysName, int triesLeft);
    void StopMonitor();
    void StartPolling();
    void SchedulePoll();
    QStringList NodeSignature() const;

    QString sysRoot_, devRoot_;
    std::function<void()> changed_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    // Parent of the monitor's notifier and of pending node retries, which end with it.
    std::unique_ptr<QObject> context_;
    std::shared_ptr<bool> alive_;
    bool polling_ = false;
    QStringList polled_;
};

}  // namespace rv57
