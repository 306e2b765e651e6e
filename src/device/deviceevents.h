#pragma once
// The one place where a controller's events reach the device objects, as the program wires
// them: a plug event runs Rescan on every device object, an input report is offered to the
// device objects in turn until one takes it.

#include <functional>
#include <vector>

#include "device/classdevice.h"
#include "device/hid.h"

namespace rv57 {

// `devices` is asked at every event, so the set may change between events (or be empty).
void RouteDeviceEvents(TJvHidDeviceController& controller,
                       std::function<std::vector<TClassDevice*>()> devices);

// One device object, which is also given the controller. Call StopDeviceEvents before the
// object goes.
void RouteDeviceEvents(TJvHidDeviceController& controller, TClassDevice& device);

// The controller's events reach no device object any more.
void StopDeviceEvents(TJvHidDeviceController& controller);

}  // namespace rv57
