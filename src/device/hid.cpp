/*
 * Splits each backend device into one object per top-level collection and lends these out one
 * claimant at a time. DeviceChange brings the list in line with the backend, CheckOutByCallback
 * opens and claims an entry, and CheckIn gives it back. Input comes from the backend callback
 * through NodeInput to OnDeviceData, while a loss goes through NodeGone, which marks the objects
 * at once and leaves the list to a queued DeviceChange. An object stays in the list while it is
 * plugged in or checked out, so a claimed pointer outlasts the unplugging.
 */
#include "device/hid.h"

#include <QTimer>
#include <algorithm>

namespace rv57 {

// A backend device as the controller holds it: shared by the devices of its collections.
struct HidNode {
    std::shared_ptr<HidBackendDevice> dev;
    HidDescriptorInfo info;
    // The collections that hold the backend device open, in the order they opened it.
    std::vector<TJvHidDevice*> openers;
};

TJvHidDevice::TJvHidDevice(TJvHidDeviceController* owner, std::shared_ptr<HidNode> node,
                           std::size_t collection)
    : owner_(owner), node_(std::move(node)), collection_(collection) {
    // These are copies taken once, so a holder can still read them after the device has left, and
    // DeviceChange can compare them with a fresh enumeration.
    attributes_ = node_->dev->Attributes();
    productName_ = node_->dev->ProductName();
    busNumber_ = node_->dev->BusNumber();
    portIdentity_ = node_->dev->PortIdentity();
    path_ = node_->dev->Path();
    const HidCollectionInfo& c = Collection();
    caps_.UsagePage = c.usagePage;
    caps_.Usage = c.usage;
    caps_.InputReportByteLength = c.inputReportLength;
    caps_.OutputReportByteLength = c.outputReportLength;
    caps_.FeatureReportByteLength = c.featureReportLength;
}

TJvHidDevice::~TJvHidDevice() {
    // The node holds bare pointers to its openers, so this object must take itself off that list
    // before it goes.
    Release();
}

const HidDescriptorInfo& TJvHidDevice::Descriptor() const {
    return node_->info;
}

const HidCollectionInfo& TJvHidDevice::Collection() const {
    return node_->info.collections.at(collection_);
}

bool TJvHidDevice::HasValueCapWithReportId(HidReportType type, std::uint8_t reportId) const {
    const auto& caps = Collection().Values(type);
    return std::any_of(caps.begin(), caps.end(),
                       [&](const HidValueCap& c) { return c.reportId == reportId; });
}

Result<void> TJvHidDevice::CanTransfer(const std::uint8_t* data, std::size_t size) const {
    // Unplugging also closes the device, so this test must come first for the caller to hear
    // Unplugged rather than NotOpen.
    if (!pluggedIn_) return Error(ErrorKind::Unplugged, "the device is no longer plugged in");
    if (!open_) return Error(ErrorKind::NotOpen, "the device is not open");
    if (data == nullptr || size == 0) return Error(ErrorKind::Refused, "an empty report");
    return Success();
}

Result<void> TJvHidDevice::TryWriteFile(const std::uint8_t* data, std::size_t length,
                                        std::size_t& written) {
    written = 0;
    if (Result<void> can = CanTransfer(data, length); can.IsError()) return can;
    return node_->dev->Write(std::span<const std::uint8_t>(data, length), written);
}

Result<void> TJvHidDevice::TrySetFeature(std::uint8_t* data, std::size_t size) {
    if (Result<void> can = CanTransfer(data, size); can.IsError()) return can;
    return node_->dev->SetFeature(std::span<const std::uint8_t>(data, size));
}

Result<void> TJvHidDevice::TryGetFeature(std::uint8_t* data, std::size_t size) {
    if (Result<void> can = CanTransfer(data, size); can.IsError()) return can;
    return node_->dev->GetFeature(std::span<std::uint8_t>(data, size));
}

bool TJvHidDevice::Acquire() {
    if (open_) return true;
    // Only the first collection opens the backend device; later ones just join the list. If
    // opening fails, nothing has changed and the call can be repeated.
    if (node_->openers.empty()) {
        TJvHidDeviceController* owner = owner_;
        // The node owns the backend device, which keeps these callbacks, so a shared pointer here
        // would be a cycle. They capture the controller and not this object, because the
        // collection that opened first may release while others still read.
        const std::weak_ptr<HidNode> weak = node_;
        const bool opened = node_->dev->Open(
            [owner, weak](std::vector<std::uint8_t> report) {
                if (auto node = weak.lock()) owner->NodeInput(node, report);
            },
            [owner, weak] {
                if (auto node = weak.lock()) owner->NodeGone(node);
            });
        if (!opened) return false;
    }
    node_->openers.push_back(this);
    open_ = true;
    return true;
}

void TJvHidDevice::Release() {
    if (!open_) return;
    open_ = false;
    auto& openers = node_->openers;
    openers.erase(std::remove(openers.begin(), openers.end(), this), openers.end());
    // With two collections open, the first release only shortens the list and the second closes
    // the backend device.
    if (openers.empty()) node_->dev->Close();
}

// One way only: a device that returns gets new objects. checkedOut_ is left set, so the holder
// still has to check the device in.
void TJvHidDevice::Unplugged() {
    if (!pluggedIn_) return;
    pluggedIn_ = false;
    Release();
}

TJvHidDeviceController::TJvHidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

// Members go in reverse order of declaration, so the devices close their backend devices while the
// backend still exists.
TJvHidDeviceController::~TJvHidDeviceController() = default;

void TJvHidDeviceController::DeviceChange() {
    auto present = backend_->Enumerate();
    // Devices that are gone.
    for (auto& d : devices_) {
        // Path and bus number must both match: a device that restarted under the same path with a
        // new bus number counts as gone here and as new below.
        const bool still = std::any_of(present.begin(), present.end(), [&](const auto& p) {
            return p->Path() == d->path_ && p->BusNumber() == d->busNumber_;
        });
        if (!still) d->Unplugged();
    }
    // New devices. A descriptor that does not parse leaves the device out: it is never offered.
    rejected_ = 0;
    for (auto& p : present) {
        // Unplugged entries still checked out are passed over, so an old claim cannot hide a
        // device that is present.
        const bool known = std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) {
            return d->pluggedIn_ && d->path_ == p->Path() && d->busNumber_ == p->BusNumber();
        });
        if (known) continue;
        auto parsed = ParseReportDescriptor(p->ReportDescriptor());
        if (parsed.IsError()) {
            // A rejected device leaves no entry behind, so it is parsed and counted afresh in each
            // run, from zero.
            ++rejected_;
            continue;
        }
        // The collections share this node: a descriptor with three of them gives three devices,
        // with indexes 0 to 2 and a single opening between them.
        auto node = std::make_shared<HidNode>(HidNode{p, std::move(parsed).Value(), {}});
        for (std::size_t i = 0; i < node->info.collections.size(); ++i)
            devices_.push_back(std::make_unique<TJvHidDevice>(this, node, i));
    }
    Prune();
}

// Destroys entries, so a bare pointer to a device that is not checked out may dangle after this.
void TJvHidDeviceController::Prune() {
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [](const auto& d) { return !d->pluggedIn_ && !d->checkedOut_; }),
                   devices_.end());
}

// The accept callback must not call DeviceChange or CheckIn, as both can change devices_ under
// this loop.
TJvHidDevice* TJvHidDeviceController::CheckOutByCallback(
    const std::function<bool(TJvHidDevice*)>& accept) {
    for (auto& d : devices_) {
        if (!d->pluggedIn_ || d->checkedOut_) continue;
        if (!accept(d.get())) continue;
        // A device that vanished between enumeration and opening is skipped.
        if (!d->Acquire()) continue;
        d->checkedOut_ = true;
        return d.get();
    }
    return nullptr;
}

void TJvHidDeviceController::CheckIn(TJvHidDevice*& device) {
    if (device == nullptr) return;
    // Looked up by address, so a pointer that is not in the list is nulled and otherwise ignored.
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const auto& d) { return d.get() == device; });
    if (it != devices_.end()) {
        (*it)->Release();
        (*it)->checkedOut_ = false;
    }
    device = nullptr;
    // If the device was unplugged while claimed, this is where its object is destroyed.
    Prune();
}

void TJvHidDeviceController::StartMonitor() {
    if (monitoring_) return;
    monitoring_ = true;
    // Nothing is enumerated here, so devices already present need a call to DeviceChange.
    backend_->StartMonitor([this] { Changed(); });
}

void TJvHidDeviceController::Changed() {
    // Plug events are handled from the event loop, never inside a backend callback.
    if (changePending_) return;  // one handler run covers every change up to it
    changePending_ = true;
    // Having this as the context object cancels the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change arriving during it queues another run. The
        // list is updated before the handler sees it.
        changePending_ = false;
        DeviceChange();
        if (OnDeviceChange) OnDeviceChange();
    });
}

void TJvHidDeviceController::NodeInput(const std::shared_ptr<HidNode>& node,
                                       const std::vector<std::uint8_t>& report) {
    if (report.empty()) return;
    const std::uint8_t id = report[0];
    // The id byte is not counted: a 65-byte report is passed on with size 64.
    const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(report.size() - 1, 0xFFFF));
    // A handler may check devices in or out, or end the controller's devices: go by a copy and
    // pass a report on only to a collection that still holds the device open.
    const std::vector<TJvHidDevice*> openers = node->openers;
    for (TJvHidDevice* dev : openers) {
        const auto& now = node->openers;
        // Found by address before it is dereferenced, since an earlier handler may have destroyed
        // it.
        if (std::find(now.begin(), now.end(), dev) == now.end()) continue;
        if (!dev->pluggedIn_ || !dev->checkedOut_) continue;
        // With report ids each report belongs to the collection that declares its id.
        if (node->info.usesReportIds) {
            // When the descriptor uses no report ids this test is skipped, and each claimed opener
            // gets the report.
            const auto& ids = dev->Collection().reportIds;
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
        }
        if (OnDeviceData) OnDeviceData(dev, id, report.data() + 1, size);
    }
}

// Marks every collection of the node, open or not, so transfers are refused from now on. Nothing
// is erased here, which keeps this loop valid and the holders' pointers alive.
void TJvHidDeviceController::NodeGone(const std::shared_ptr<HidNode>& node) {
    for (auto& d : devices_)
        if (d->node_ == node) d->Unplugged();
    Changed();
}

// Checked out and plugged in together mean open as well, since the claim is set only after Acquire
// succeeds, and both CheckIn and unplugging end that state.
bool IsUsable(const TJvHidDevice* device) {
    return device != nullptr && device->IsPluggedIn() && device->IsCheckedOut();
}

}  // namespace rv57
