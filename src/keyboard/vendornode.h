#pragma once
// Whether a hidraw node is the keyboard's vendor node: the one whose report descriptor holds the
// top-level collection the program talks through. The access rule asks this of every hidraw node
// with the keyboard's ids (through rv57-vendor-node, as root), so that only that node is opened
// to the user at the seat and the node that types stays closed, on whichever USB interface the
// keyboard puts them.

#include <string>

#include "common/result.h"

namespace rv57 {

// Reads the report descriptor of the hidraw node at `nodePath` (its folder in sysfs, as udev's
// "%S%p" gives it) from `nodePath`/device/report_descriptor and tells whether one of its
// top-level collections is on the keyboard's vendor usage page. The descriptor, with every link
// on the way resolved, must lie below `sysfsRoot` (resolved the same way); anything
// else, a relative path, or a descriptor that cannot be read whole is an error. A descriptor the
// parser refuses is not the vendor node (false).
Result<bool> IsRv57VendorNode(const std::string& sysfsRoot, const std::string& nodePath);

}  // namespace rv57
