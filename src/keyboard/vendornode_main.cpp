// rv57-vendor-node SYSFS-PATH: run by the keyboard's access rule as root for each hidraw node
// with the keyboard's ids. Exits 0 when the node is the one of the vendor collection, 1 when it
// is another, 2 when the path is refused or its descriptor cannot be read. It takes nothing but
// that one path (no options, no environment, no files of the user's) and reads nothing outside
// sysfs.

#include <cstdio>

#include "keyboard/vendornode.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: rv57-vendor-node /sys/...(the hidraw node's folder in sysfs)\n", stderr);
        return 2;
    }
    // The build names the sysfs root: /sys for the program the rule runs.
    const rv57::Result<bool> vendor = rv57::IsRv57VendorNode(RV57_SYSFS_ROOT, argv[1]);
    if (vendor.IsError()) {
        std::fprintf(stderr, "rv57-vendor-node: %s\n", vendor.Err().Reason().c_str());
        return 2;
    }
    return vendor.Value() ? 0 : 1;
}
