#pragma once
// Our own HID report-descriptor parser. It gives what the program asks of a device's
// capabilities: usage page and usage of each top-level collection, the longest input, output
// and feature report of that collection counting the report-id byte, and which report ids
// carry value items (variable, not an array, more than one bit).

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace rv57 {

enum class HidReportType { Input = 0, Output = 1, Feature = 2 };

struct HidValueCap {
    std::uint8_t reportId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usageMin = 0;
    std::uint16_t usageMax = 0;
    std::uint16_t bitSize = 0;
    std::uint16_t reportCount = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
    std::int32_t physicalMin = 0;
    std::int32_t physicalMax = 0;
    std::uint32_t unit = 0;
    std::uint32_t unitExponent = 0;
};

struct HidCollectionInfo {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Longest report of each type in bytes, counting the report-id byte (always counted, as
    // a zero byte, when the device uses no report ids); 0 when the collection has none.
    std::uint16_t inputReportLength = 0;
    std::uint16_t outputReportLength = 0;
    std::uint16_t featureReportLength = 0;
    std::vector<HidValueCap> values[3];  // indexed by HidReportType
    // Report ids used by this collection (0 when the device uses none).
    std::vector<std::uint8_t> reportIds;

    const std::vector<HidValueCap>& Values(HidReportType t) const {
        return values[static_cast<int>(t)];
    }
};

struct HidDescriptorInfo {
    std::vector<HidCollectionInfo> collections;
    bool usesReportIds = false;
};

// Rejects, saying why, truncated items, unbalanced collections, Push/Pop misuse, absurd sizes
// and descriptors without a top-level collection.
Result<HidDescriptorInfo> ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace rv57
