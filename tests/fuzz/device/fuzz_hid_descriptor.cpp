// Report descriptors come from whatever is plugged in: the parser must answer every input
// with a result or an error, and a result must hold together.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/hiddescriptor.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const rv57::Result<rv57::HidDescriptorInfo> r =
        rv57::ParseReportDescriptor(std::span<const std::uint8_t>(data, size));
    if (r.IsError()) {
        Check(!r.Err().Reason().empty());
        return 0;
    }
    Check(size > 0 && size <= 4096);
    Check(!r.Value().collections.empty());
    for (const auto& c : r.Value().collections) {
        // A report length counts its id byte, so a collection with reports has lengths of 2 or
        // more.
        for (std::uint16_t len : {c.inputReportLength, c.outputReportLength, c.featureReportLength})
            Check(len == 0 || len >= 2);
        for (int t = 0; t < 3; ++t) {
            for (const auto& v : c.values[t]) {
                Check(v.bitSize > 1 && v.bitSize <= 32);
                Check(v.reportCount > 0);
                Check(v.usageMin <= v.usageMax);
                bool listed = false;
                for (std::uint8_t id : c.reportIds) listed = listed || id == v.reportId;
                Check(listed);
                Check(r.Value().usesReportIds == (v.reportId != 0));
            }
        }
    }
    return 0;
}
