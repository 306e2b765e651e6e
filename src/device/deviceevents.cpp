/*
 * Installs two controller callbacks, each holding its own copy of `devices`: plug events rescan
 * the whole set, while an input report stops at its first taker.
 */
#include "device/deviceevents.h"

namespace rv57 {

void RouteDeviceEvents(TJvHidDeviceController& controller,
                       std::function<std::vector<TClassDevice*>()> devices) {
    controller.OnDeviceChange = [devices] {
        for (TClassDevice* d : devices())
            if (d) d->Rescan();
    };
    controller.OnDeviceData = [devices](TJvHidDevice* device, std::uint8_t reportId,
                                        const std::uint8_t* data, std::uint16_t size) {
        for (TClassDevice* d : devices())
            if (d && d->DispatchInputReport(device, reportId, data, size)) break;
    };
}

void RouteDeviceEvents(TJvHidDeviceController& controller, TClassDevice& device) {
    // Rescan claims hardware through this pointer, so it is set before a plug event can be routed.
    device.SetController(&controller);
    RouteDeviceEvents(controller, [&device] { return std::vector<TClassDevice*>{&device}; });
}

void StopDeviceEvents(TJvHidDeviceController& controller) {
    controller.OnDeviceChange = nullptr;
    controller.OnDeviceData = nullptr;
}

}  // namespace rv57
