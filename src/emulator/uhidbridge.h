#pragma once
// The emulated keyboard behind the kernel's uhid device: the kernel's output reports and get
// and set report requests go to the keyboard, and its replies and notifications come back as
// input reports, so that the host reaches it through hidraw as it reaches a real keyboard. On
// the keyboard's restart after a firmware download the device is destroyed and created again,
// as a real keyboard leaves the bus and enumerates anew.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "device/emulatedbus.h"
#include "emulator/uhidevent.h"

namespace rv57 {

class EmulatedRv57;

// What the uhid device presents: the keyboard's report descriptor followed by a boot keyboard's
// collection (report 0x01, input only). The kernel makes an input device only for a typing
// collection, and that input device is where the firmware version can be read for a device
// that has no USB device above it.
std::vector<std::uint8_t> UhidReportDescriptor(const EmulatedRv57& keyboard);

class UhidBridge final : public EmulatedHidHost {
public:
    // Writes one event to the kernel; false when it was refused.
    using Writer = std::function<bool(const uhid::Event&)>;

    UhidBridge(std::shared_ptr<EmulatedRv57> keyboard, Writer write);
    ~UhidBridge() override;
    UhidBridge(const UhidBridge&) = delete;
    UhidBridge& operator=(const UhidBridge&) = delete;

    // Creates the device with the keyboard's identity (bus USB, vendor, product, the firmware
    // version as the HID version) and plugs the keyboard in. False when the kernel refused it.
    bool Plug();
    // Unplugs the keyboard and destroys the device at once.
    void Unplug();
    // Whether the keyboard answers (plugged in and not restarting).
    bool Plugged() const { return plugged_; }
    // Whether the kernel holds the device.
    bool Created() const { return created_; }

    // From a restart until the device is destroyed. The kernel hands a reply to the host's
    // waiting transfer only when that thread runs again, and a device destroyed before then
    // fails the transfer although it was answered; a real keyboard's transfer has ended,
    // status stage and all, before it resets.
    static constexpr int kLeaveDelayMs = 20;
    // Devices created so far (one more at every restart).
    int Creations() const { return creations_; }

    // Acts on one event read from the kernel. Fails, saying why, when the bytes were not an
    // event the kernel sends, or a reply could not be written.
    Result<void> HandleKernelEvent(std::span<const std::uint8_t> bytes);

    // Told when the keyboard restarts and its device is gone; told again when it is back
    // (true) or when it could not be created again (false).
    std::function<void()> OnLeft;
    std::function<void(bool)> OnBack;

    // EmulatedHidHost
    void SendInputReport(std::vector<std::uint8_t> report) override;
    void Reenumerate(int afterMs) override;

private:
    bool Reply(const uhid::Event& event);

    std::shared_ptr<EmulatedRv57> keyboard_;
    Writer write_;
    void Destroy();

    bool plugged_ = false;
    bool created_ = false;
    int creations_ = 0;
    // Parent of the pending leave and re-creation, which end with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace rv57
