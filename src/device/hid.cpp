#include "device/hid.h"

#include <QTimer>
#include <algorithm>

namespace rv57 {

TJvHidDevice::TJvHidDevice(TJvHidDeviceController* owner, std::shared_ptr<HidBackendDevice> dev,
                           HidDescriptorInfo info)
    : owner_(owner), dev_(std::move(dev)), info_(std::move(info)) {
    attributes_ = dev_->Attributes();
    productName_ = dev_->ProductName();
    busNumber_ = dev_->BusNumber();
    path_ = dev_->Path();
    if (!info_.collections.empty()) {
        const auto& c = info_.collections.front();
        caps_.UsagePage = c.usagePage;
        caps_.Usage = c.usage;
        caps_.InputReportByteLength = c.inputReportLength;
        caps_.OutputReportByteLength = c.outputReportLength;
        caps_.FeatureReportByteLength = c.featureReportLength;
    }
}

TJvHidDevice::~TJvHidDevice() {
    if (open_) dev_->Close();
}

bool TJvHidDevice::GetValueCaps(std::vector<HidValueCap>& out, std::size_t room) const {
    out.clear();
    if (info_.collections.empty() || reportType_ < 0 || reportType_ > 2) return false;
    const auto& values = info_.collections.front().values[reportType_];
    if (values.size() > room) return false;
    out = values;
    return true;
}

bool TJvHidDevice::HasValueCapWithReportId(HidReportType type, std::uint8_t reportId) const {
    if (info_.collections.empty()) return false;
    const auto& caps = info_.collections.front().Values(type);
    return std::any_of(caps.begin(), caps.end(), [&](const HidValueCap& c) { return c.reportId == reportId; });
}

bool TJvHidDevice::WriteFile(const std::uint8_t* data, std::size_t length, std::size_t& written) {
    written = 0;
    if (!open_ || !pluggedIn_ || data == nullptr) return false;
    const int n = dev_->Write(std::span<const std::uint8_t>(data, length));
    if (n < 0) return false;
    written = static_cast<std::size_t>(n);
    return true;
}

bool TJvHidDevice::SetFeature(std::uint8_t* data, std::size_t size) {
    if (!open_ || !pluggedIn_ || data == nullptr || size == 0) return false;
    return dev_->SetFeature(std::span<const std::uint8_t>(data, size));
}

bool TJvHidDevice::GetFeature(std::uint8_t* data, std::size_t size) {
    if (!open_ || !pluggedIn_ || data == nullptr || size == 0) return false;
    return dev_->GetFeature(std::span<std::uint8_t>(data, size));
}

void TJvHidDevice::Unplugged() {
    if (!pluggedIn_) return;
    pluggedIn_ = false;
    if (open_) {
        dev_->Close();
        open_ = false;
    }
}

TJvHidDeviceController::TJvHidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

TJvHidDeviceController::~TJvHidDeviceController() = default;

void TJvHidDeviceController::DeviceChange() {
    auto present = backend_->Enumerate();
    // Devices that are gone.
    for (auto& d : devices_) {
        const bool still = std::any_of(present.begin(), present.end(), [&](const auto& p) {
            return p->Path() == d->path_ && p->BusNumber() == d->busNumber_;
        });
        if (!still) d->Unplugged();
    }
    // New devices. A descriptor that does not parse leaves the device out: it is never offered.
    rejected_ = 0;
    for (auto& p : present) {
        const bool known = std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) {
            return d->pluggedIn_ && d->path_ == p->Path() && d->busNumber_ == p->BusNumber();
        });
        if (known) continue;
        auto parsed = ParseReportDescriptor(p->ReportDescriptor());
        if (!parsed.info) {
            ++rejected_;
            continue;
        }
        devices_.push_back(std::make_unique<TJvHidDevice>(this, p, std::move(*parsed.info)));
    }
    Prune();
}

void TJvHidDeviceController::Prune() {
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [](const auto& d) { return !d->pluggedIn_ && !d->checkedOut_; }),
                   devices_.end());
}

TJvHidDevice* TJvHidDeviceController::CheckOutByCallback(const std::function<bool(TJvHidDevice*)>& accept) {
    for (auto& d : devices_) {
        if (!d->pluggedIn_ || d->checkedOut_) continue;
        if (!accept(d.get())) continue;
        TJvHidDevice* dev = d.get();
        // A device that vanished between enumeration and opening is skipped.
        const bool opened = d->dev_->Open(
            [this, dev](std::vector<std::uint8_t> report) { Input(dev, report); },
            [this, dev] {
                dev->Unplugged();
                Changed();
            });
        if (!opened) continue;
        d->open_ = true;
        d->checkedOut_ = true;
        return dev;
    }
    return nullptr;
}

void TJvHidDeviceController::CheckIn(TJvHidDevice*& device) {
    if (device == nullptr) return;
    auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.get() == device; });
    if (it != devices_.end()) {
        if ((*it)->open_) {
            (*it)->dev_->Close();
            (*it)->open_ = false;
        }
        (*it)->checkedOut_ = false;
    }
    device = nullptr;
    Prune();
}

void TJvHidDeviceController::StartMonitor() {
    if (monitoring_) return;
    monitoring_ = true;
    backend_->StartMonitor([this] { Changed(); });
}

void TJvHidDeviceController::Changed() {
    // Plug events are handled from the event loop, never inside a backend callback.
    if (changePending_) return;  // one handler run covers every change up to it
    changePending_ = true;
    QTimer::singleShot(0, this, [this] {
        changePending_ = false;
        DeviceChange();
        if (OnDeviceChange) OnDeviceChange();
    });
}

void TJvHidDeviceController::Input(TJvHidDevice* dev, const std::vector<std::uint8_t>& report) {
    if (report.empty() || !dev->pluggedIn_ || !dev->checkedOut_) return;
    if (OnDeviceData)
        OnDeviceData(dev, report[0], report.data() + 1, static_cast<std::uint16_t>(std::min<std::size_t>(report.size() - 1, 0xFFFF)));
}

bool IsUsable(const TJvHidDevice* device) {
    return device != nullptr && device->IsPluggedIn() && device->IsCheckedOut();
}

}  // namespace rv57
