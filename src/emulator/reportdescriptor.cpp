/*
 * Serialises the keyboard's HID report descriptor as a flat run of short items.
 * BuildReportDescriptor writes the global items shared by the reports first, then ByteValues adds
 * one main item per report, and Take hands over the finished bytes. The feature reports come from
 * kFeatureReports, the same table FeatureReportLength searches, so declared and looked-up lengths
 * agree.
 */
#include "emulator/reportdescriptor.h"

#include <utility>

namespace rv57::emu {

namespace {

// Short-item prefixes: tag and type, the size bits added by the writer.
enum class Item : std::uint8_t {
    UsagePage = 0x04,
    LogicalMinimum = 0x14,
    LogicalMaximum = 0x24,
    ReportSize = 0x74,
    ReportId = 0x84,
    ReportCount = 0x94,
    Usage = 0x08,
    Input = 0x80,
    Output = 0x90,
    Collection = 0xA0,
    Feature = 0xB0,
    EndCollection = 0xC0,
};

constexpr std::uint32_t kCollectionApplication = 0x01;
// Main item flags: data, variable, absolute.
constexpr std::uint32_t kDataVariableAbsolute = 0x02;
constexpr std::uint32_t kByteBits = 8;
constexpr std::uint32_t kByteMaximum = 0xFF;

class DescriptorWriter {
public:
    // Writes an item with the smallest data size that holds `value` (unsigned).
    void Put(Item item, std::uint32_t value) {
        const auto prefix = static_cast<std::uint8_t>(item);
        if (value <= 0xFF) {
            bytes_.push_back(prefix | 1);
            bytes_.push_back(static_cast<std::uint8_t>(value));
        } else if (value <= 0xFFFF) {
            bytes_.push_back(prefix | 2);
            bytes_.push_back(static_cast<std::uint8_t>(value));
            bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
        } else {
            // Size code 3 stands for four data bytes, not three, so a value such as 0x10000 takes
            // all four, low byte first.
            bytes_.push_back(prefix | 3);
            for (int i = 0; i < 4; ++i)
                bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    // Logical maximum 255 needs two bytes: one byte would read as -1.
    void PutSigned16(Item item, std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(item) | 2);
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void PutEmpty(Item item) { bytes_.push_back(static_cast<std::uint8_t>(item)); }

    // One report of `count` 8-bit values.
    void ByteValues(std::uint8_t id, std::uint8_t usage, std::uint16_t count, Item main) {
        // Report id and count are global items and stay in force until replaced, but a usage is
        // local and is used up by the next main item, so each report needs its own. A count of 821
        // is 0x0335 and goes out as 0x96 0x35 0x03.
        Put(Item::ReportId, id);
        Put(Item::Usage, usage);
        Put(Item::ReportCount, count);
        Put(main, kDataVariableAbsolute);
    }

    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Vendor usages of the reports inside the collection.
constexpr std::uint8_t kCommandInUsage = 0x01;
constexpr std::uint8_t kCommandOutUsage = 0x02;

}  // namespace

// The command report is not a feature report, so its id gives 0 too. UhidBridge sizes its get
// buffer from this result and answers a 0 with an error.
std::uint16_t FeatureReportLength(std::uint8_t id) {
    for (const auto& r : kFeatureReports)
        if (r.id == id) return r.length;
    return 0;
}

std::vector<std::uint8_t> BuildReportDescriptor() {
    DescriptorWriter w;
    w.Put(Item::UsagePage, kVendorUsagePage);
    w.Put(Item::Usage, kVendorUsage);
    w.Put(Item::Collection, kCollectionApplication);
    // Logical range and report size are global items: set once here, they hold for every report
    // below and must come before the first main item.
    w.Put(Item::LogicalMinimum, 0);
    w.PutSigned16(Item::LogicalMaximum, kByteMaximum);
    w.Put(Item::ReportSize, kByteBits);
    w.ByteValues(kCommandReport, kCommandInUsage, kCommandDataSize, Item::Input);
    w.ByteValues(kCommandReport, kCommandOutUsage, kCommandDataSize, Item::Output);
    // The report id doubles as the usage.
    for (const auto& r : kFeatureReports) w.ByteValues(r.id, r.id, r.length, Item::Feature);
    w.PutEmpty(Item::EndCollection);
    return w.Take();
}

}  // namespace rv57::emu
