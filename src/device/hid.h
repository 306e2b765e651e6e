#pragma once
// HID access: the controller hands out devices, the devices do the transfers. Behind them a
// backend finds and talks to the devices: hidraw for real keyboards, the emulated bus for
// the emulated one and for tests.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"
#include "device/hiddescriptor.h"

namespace rv57 {

struct HidAttributes {
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::uint16_t VersionNumber = 0;  // the keyboard's firmware version
};

struct HidCaps {
    std::uint16_t Usage = 0;
    std::uint16_t UsagePage = 0;
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
};

// One device as a backend sees it: on Linux one hidraw node, which carries every top-level
// collection of its USB interface.
class HidBackendDevice {
public:
    virtual ~HidBackendDevice() = default;
    // Stable identity while plugged (device node path, or emulated address).
    virtual QString Path() const = 0;
    virtual HidAttributes Attributes() const = 0;
    virtual QString ProductName() const = 0;
    // Changes at every re-enumeration of the device (a firmware restart).
    virtual QString BusNumber() const = 0;
    // Stays the same when the same device enumerates again where it was (a firmware restart),
    // and differs between two devices plugged in at once: a keyboard is known by it across its
    // restart.
    virtual QString PortIdentity() const { return Path(); }
    virtual std::vector<std::uint8_t> ReportDescriptor() const = 0;

    // Opens the device; input reports (byte 0 = report id) then go to `input`, and `gone`
    // is called once when the device disappears. False when it cannot be opened.
    virtual bool Open(std::function<void(std::vector<std::uint8_t>)> input,
                      std::function<void()> gone) = 0;
    virtual void Close() = 0;
    // Output report, byte 0 the report id; `written` is the number of bytes taken.
    virtual Result<void> Write(std::span<const std::uint8_t> report, std::size_t& written) = 0;
    // The same answering only the number of bytes taken, or -1.
    int Write(std::span<const std::uint8_t> report) {
        std::size_t written = 0;
        return Write(report, written).IsOk() ? static_cast<int>(written) : -1;
    }
    // Feature reports, byte 0 the report id both ways.
    virtual Result<void> SetFeature(std::span<const std::uint8_t> report) = 0;
    virtual Result<void> GetFeature(std::span<std::uint8_t> report) = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // The devices present now.
    virtual std::vector<std::shared_ptr<HidBackendDevice>> Enumerate() = 0;
    // `changed` runs (through the event loop) whenever a device arrives or leaves.
    virtual void StartMonitor(std::function<void()> changed) = 0;
};

class TJvHidDeviceController;
struct HidNode;

// One top-level collection of a backend device, which is what a HID device is where each
// collection is a device of its own: the controller hands out one per collection, each with
// that collection's capabilities, so a model's match sees the collection it is looking for
// wherever it sits in the descriptor. The collections of one backend device share its
// opening; each gets the input reports whose ids its collection declares.
class TJvHidDevice {
public:
    TJvHidDevice(TJvHidDeviceController* owner, std::shared_ptr<HidNode> node,
                 std::size_t collection);
    ~TJvHidDevice();
    TJvHidDevice(const TJvHidDevice&) = delete;
    TJvHidDevice& operator=(const TJvHidDevice&) = delete;

    bool IsPluggedIn() const { return pluggedIn_; }
    bool IsCheckedOut() const { return checkedOut_; }
    HidAttributes Attributes() const { return attributes_; }
    QString GetProductName() const { return productName_; }
    QString BusNumber() const { return busNumber_; }
    QString PortIdentity() const { return portIdentity_; }
    QString DevicePath() const { return path_; }
    // Capabilities of this device's collection.
    HidCaps Caps() const { return caps_; }
    // The whole descriptor of the backend device, and which of its top-level collections
    // this device is.
    const HidDescriptorInfo& Descriptor() const;
    std::size_t CollectionIndex() const { return collection_; }
    const HidCollectionInfo& Collection() const;

    bool HasValueCapWithReportId(HidReportType type, std::uint8_t reportId) const;

    // Output report: byte 0 is the report id. True on success.
    bool WriteFile(const std::uint8_t* data, std::size_t length, std::size_t& written) {
        return TryWriteFile(data, length, written).IsOk();
    }
    bool SetFeature(std::uint8_t* data, std::size_t size) {
        return TrySetFeature(data, size).IsOk();
    }
    bool GetFeature(std::uint8_t* data, std::size_t size) {
        return TryGetFeature(data, size).IsOk();
    }
    // The same transfers, saying why they failed.
    Result<void> TryWriteFile(const std::uint8_t* data, std::size_t length, std::size_t& written);
    Result<void> TrySetFeature(std::uint8_t* data, std::size_t size);
    Result<void> TryGetFeature(std::uint8_t* data, std::size_t size);

private:
    friend class TJvHidDeviceController;
    // Opens the backend device for this collection (once for all its collections).
    bool Acquire();
    void Release();
    void Unplugged();
    Result<void> CanTransfer(const std::uint8_t* data, std::size_t size) const;

    TJvHidDeviceController* owner_;
    std::shared_ptr<HidNode> node_;
    std::size_t collection_;
    HidAttributes attributes_;
    HidCaps caps_;
    QString productName_, busNumber_, path_, portIdentity_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    bool open_ = false;
};

class TJvHidDeviceController : public QObject {
    Q_OBJECT
public:
    explicit TJvHidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~TJvHidDeviceController() override;

    // Polling sleep time of the original component; kept for the settings' sake (no thread).
    int DevThreadSleepTime = 0;

    std::function<void()> OnDeviceChange;
    // Input report of a checked-out device; data excludes the report-id byte.
    std::function<void(TJvHidDevice*, std::uint8_t reportId, const std::uint8_t* data,
                       std::uint16_t size)>
        OnDeviceData;

    // Enumerates now: marks vanished devices unplugged and adds new ones. Runs no handler.
    void DeviceChange();
    // Offers each plugged-in, unclaimed device to `accept`; opens and returns the first one
    // accepted, else null.
    TJvHidDevice* CheckOutByCallback(const std::function<bool(TJvHidDevice*)>& accept);
    // Returns a claimed device and nulls the pointer.
    void CheckIn(TJvHidDevice*& device);
    // Starts watching for plug events (OnDeviceChange runs after each).
    void StartMonitor();

    // One entry per top-level collection of every device present, in descriptor order.
    const std::vector<std::unique_ptr<TJvHidDevice>>& Devices() const { return devices_; }
    // Backend devices whose descriptors could not be parsed (they are never offered).
    int RejectedCount() const { return rejected_; }

private:
    friend class TJvHidDevice;
    // An input report of an open backend device, for the open collections it belongs to.
    void NodeInput(const std::shared_ptr<HidNode>& node, const std::vector<std::uint8_t>& report);
    void NodeGone(const std::shared_ptr<HidNode>& node);
    void Changed();
    void Prune();

    std::unique_ptr<HidBackend> backend_;
    std::vector<std::unique_ptr<TJvHidDevice>> devices_;
    int rejected_ = 0;
    bool monitoring_ = false;
    bool changePending_ = false;
};

// A device that could not be claimed or opened is skipped, never fatal.
bool IsUsable(const TJvHidDevice* device);

}  // namespace rv57
