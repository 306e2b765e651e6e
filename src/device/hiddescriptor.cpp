/*
 * Turns a HID report descriptor's bytes into per-collection report lengths, report ids and value
 * capabilities. Parser::Run walks the items in order: global items change g_, local items gather
 * usages in l_, and a main item uses both before l_ is cleared. Data items add bits to the newest
 * top-level collection and, where they qualify, value capabilities. Only after the last byte are
 * the bits turned into byte lengths. The first violated rule stops the parse, so a caller gets
 * either a complete result or one error, never a partial one.
 */
#include "device/hiddescriptor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace rv57 {
namespace {

// The kernel refuses longer descriptors, so no real device sends one.
constexpr std::size_t kMaxDescriptorBytes = 4096;
// Deeper nesting than this is a broken or hostile descriptor, not a device.
constexpr std::size_t kMaxPushDepth = 16;
// Counts the top-level collection too: 64 may be open at once, the 65th fails.
constexpr int kMaxCollectionDepth = 64;
// Widest field the kernel accepts, and the widest value we can hold.
constexpr std::uint32_t kMaxReportSize = 256;
// Applies to every non-constant field, arrays included; constant padding may be as wide as
// kMaxReportSize.
constexpr std::uint32_t kMaxValueBits = 32;
// Keeps the casts to the 16-bit HidValueCap::reportCount lossless.
constexpr std::uint32_t kMaxReportCount = 0xFFFF;
// A report's bytes plus its id byte must fit the 16-bit lengths the caller is given.
constexpr std::uint64_t kMaxReportBytes = 0xFFFF - 1;

// The values are those of bits 2 and 3 of an item's prefix byte, so Run can switch on them
// directly.
enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

enum MainTag {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC
};

enum GlobalTag {
    kUsagePage = 0x0,
    kLogicalMin = 0x1,
    kLogicalMax = 0x2,
    kPhysicalMin = 0x3,
    kPhysicalMax = 0x4,
    kUnitExponent = 0x5,
    kUnit = 0x6,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag { kUsage = 0x0, kUsageMin = 0x1, kUsageMax = 0x2, kDelimiter = 0xA };

// Has to be tested before the prefix is split: read as a short item, 0xFE would be a reserved item
// with two data bytes, and the long item's remaining data would be parsed as items.
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Main item flag bits of Input, Output and Feature.
constexpr std::uint32_t kFlagConstant = 1u << 0;
constexpr std::uint32_t kFlagVariable = 1u << 1;

// An item's data as read: the unsigned value and how many bytes carried it, which decides
// sign extension and whether a usage carries its own page.
struct ItemData {
    std::uint32_t value = 0;
    int bytes = 0;

    // Extends the sign from the width the item was written in: 0xFF in one byte is -1, but 0x00FF
    // in two bytes is 255. An item without data is 0.
    std::int32_t Signed() const {
        switch (bytes) {
            case 1:
                return static_cast<std::int8_t>(value);
            case 2:
                return static_cast<std::int16_t>(value);
            case 4:
                return static_cast<std::int32_t>(value);
            default:
                return 0;
        }
    }
};

// Settings that stay in force from one main item to the next and that Push and Pop save and
// restore as a whole. The range limits are kept as raw ItemData because a maximum can only be read
// correctly once its minimum is known, and the two may come in either order.
struct GlobalState {
    std::uint16_t usagePage = 0;
    ItemData logicalMin, logicalMax, physicalMin, physicalMax;
    std::uint32_t unitExponent = 0, unit = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// A usage or usage range as declared; a page of 0 with `pageGiven` false takes the usage page
// in effect when the main item is reached.
struct UsageEntry {
    std::uint16_t page = 0;
    bool pageGiven = false;
    std::uint16_t min = 0, max = 0;
};

// Gathers what is declared for the next main item only. A range's two ends wait in the optionals
// until both have arrived, so that an end with value 0 still counts as present.
struct LocalState {
    std::vector<UsageEntry> usages;
    std::optional<ItemData> pendingMin, pendingMax;
    bool inDelimiter = false;
    bool delimiterHasUsage = false;

    void Clear() { *this = LocalState{}; }
};

// A top-level collection under construction. Lengths stay in bits until the end because fields
// need not fill whole bytes, and rounding each item up would make reports too long.
struct CollectionBuild {
    HidCollectionInfo info;
    // Bits per (report type, report id) within this collection.
    std::map<std::pair<int, int>, std::uint64_t> bits;
};

// Logical and physical ranges are declared with signed items, but devices routinely write an
// unsigned maximum (0..255 as 00 / FF): read the maximum unsigned when the minimum is not
// negative and the signed reading would fall below it.
std::int32_t RangeMax(std::int32_t min, const ItemData& max) {
    const std::int32_t s = max.Signed();
    if (min < 0 || s >= min) return s;
    // The clamp matters for four-byte maxima: with a minimum of 0, FF FF FF FF gives 2147483647
    // instead of wrapping to -1.
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(max.value, std::numeric_limits<std::int32_t>::max()));
}

QString Hex(std::uint32_t v) {
    return QStringLiteral("0x%1").arg(v, 2, 16, QLatin1Char('0'));
}

// Good for a single Run: the state is not reset between calls, and Run moves the collected infos
// out.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> d) : d_(d) {}

    Result<HidDescriptorInfo> Run() {
        if (d_.empty()) return Fail(QStringLiteral("the report descriptor is empty"));
        if (d_.size() > kMaxDescriptorBytes)
            return Fail(QStringLiteral("the report descriptor has %1 bytes, more than %2")
                            .arg(d_.size())
                            .arg(kMaxDescriptorBytes));
        std::size_t pos = 0;
        while (pos < d_.size()) {
            // Stays at the item's prefix while pos moves on, so an error raised in a handler names
            // the start of the offending item.
            offset_ = pos;
            const std::uint8_t prefix = d_[pos];
            if (prefix == kLongItemPrefix) {
                // Long items carry no meaning for capabilities; only their length matters.
                if (pos + 3 > d_.size()) return Fail(At(QStringLiteral("truncated long item")));
                const std::size_t size = d_[pos + 1];
                if (pos + 3 + size > d_.size())
                    return Fail(At(QStringLiteral("truncated long item")));
                pos += 3 + size;
                continue;
            }
            // The size code is not a byte count throughout: code 3 means four bytes.
            static constexpr int kSizes[4] = {0, 1, 2, 4};
            const int bytes = kSizes[prefix & 3];
            if (pos + 1 + static_cast<std::size_t>(bytes) > d_.size())
                return Fail(At(QStringLiteral("truncated item")));
            ItemData data;
            data.bytes = bytes;
            // Data is little-endian: 34 12 becomes 0x1234. The cast comes before the shift because
            // a byte promoted to int could overflow when shifted by 24.
            for (int i = 0; i < bytes; ++i)
                data.value |= static_cast<std::uint32_t>(d_[pos + 1 + static_cast<std::size_t>(i)])
                              << (8 * i);
            pos += 1 + static_cast<std::size_t>(bytes);

            // Example: prefix 0x75 has size code 1, type 1 and tag 7, so it is a global Report
            // Size with one data byte.
            const int type = (prefix >> 2) & 3;
            const int tag = prefix >> 4;
            bool ok = true;
            switch (type) {
                case kMain:
                    ok = MainItem(tag, data);
                    break;
                case kGlobal:
                    ok = GlobalItem(tag, data);
                    break;
                case kLocal:
                    ok = LocalItem(tag, data);
                    break;
                default:
                    break;  // reserved: ignored, as the HID rules ask
            }
            if (!ok) return Fail(error_);
        }
        offset_ = d_.size();
        if (depth_ != 0)
            return Fail(QStringLiteral("%1 collection(s) not closed at the end").arg(depth_));
        if (collections_.empty()) return Fail(QStringLiteral("no top-level collection"));
        // Can only be judged at the end, since a data item may come before the first Report ID.
        if (usesReportIds_ && dataWithoutId_)
            return Fail(QStringLiteral(
                "data items without a report id in a descriptor that uses report ids"));

        HidDescriptorInfo info;
        info.usesReportIds = usesReportIds_;
        for (auto& c : collections_) {
            // The order must match the values of HidReportType, which are the first half of each
            // key in bits.
            std::uint16_t* lengths[3] = {&c.info.inputReportLength, &c.info.outputReportLength,
                                         &c.info.featureReportLength};
            for (const auto& [key, bits] : c.bits) {
                // Rounds up to whole bytes and adds the id byte: 12 bits give 2 + 1 = 3. The cast
                // cannot wrap, because DataItem caps each report at 65534 bytes, which makes 65535
                // here at most.
                const auto length = static_cast<std::uint16_t>((bits + 7) / 8 + 1);
                *lengths[key.first] = std::max(*lengths[key.first], length);
                c.info.reportIds.push_back(static_cast<std::uint8_t>(key.second));
            }
            // One id can occur under several report types: input 2, output 1 and feature 1 arrive
            // as 2, 1, 1 and end as 1, 2. unique drops only neighbouring duplicates, so the sort
            // has to come first.
            std::sort(c.info.reportIds.begin(), c.info.reportIds.end());
            c.info.reportIds.erase(std::unique(c.info.reportIds.begin(), c.info.reportIds.end()),
                                   c.info.reportIds.end());
            info.collections.push_back(std::move(c.info));
        }
        return info;
    }

private:
    // The return type needs its namespace because the member function Error hides the class of
    // that name here.
    static rv57::Error Fail(const QString& why) {
        return rv57::Error(ErrorKind::Invalid, why.toStdString());
    }
    QString At(const QString& what) const {
        return QStringLiteral("%1 at byte %2").arg(what).arg(offset_);
    }
    // Returns false so that a handler can record the reason and fail in one statement; Run then
    // hands error_ to the caller.
    bool Error(const QString& what) {
        error_ = At(what);
        return false;
    }

    bool GlobalItem(int tag, const ItemData& data) {
        switch (tag) {
            case kUsagePage:
                if (data.value > 0xFFFF)
                    return Error(QStringLiteral("usage page wider than 16 bits"));
                g_.usagePage = static_cast<std::uint16_t>(data.value);
                break;
            case kLogicalMin:
                g_.logicalMin = data;
                break;
            case kLogicalMax:
                g_.logicalMax = data;
                break;
            case kPhysicalMin:
                g_.physicalMin = data;
                break;
            case kPhysicalMax:
                g_.physicalMax = data;
                break;
            case kUnitExponent:
                g_.unitExponent = data.value;
                break;
            case kUnit:
                g_.unit = data.value;
                break;
            case kReportSize:
                if (data.value > kMaxReportSize)
                    return Error(QStringLiteral("report size of %1 bits").arg(data.value));
                g_.reportSize = data.value;
                break;
            case kReportCount:
                if (data.value > kMaxReportCount)
                    return Error(QStringLiteral("report count of %1").arg(data.value));
                g_.reportCount = data.value;
                break;
            case kReportId:
                if (data.value == 0) return Error(QStringLiteral("report id 0 declared"));
                if (data.value > 0xFF)
                    return Error(QStringLiteral("report id %1 above 255").arg(data.value));
                g_.reportId = static_cast<std::uint8_t>(data.value);
                usesReportIds_ = true;
                break;
            case kPush:
                if (stack_.size() >= kMaxPushDepth)
                    return Error(QStringLiteral("Push nested too deeply"));
                // The copy includes the report id, so a Pop can bring back id 0 after an id was
                // declared; data that follows then counts as data without an id.
                stack_.push_back(g_);
                break;
            case kPop:
                if (stack_.empty()) return Error(QStringLiteral("Pop without Push"));
                g_ = stack_.back();
                stack_.pop_back();
                break;
            default:
                break;  // reserved tags carry nothing we use
        }
        return true;
    }

    bool LocalItem(int tag, const ItemData& data) {
        switch (tag) {
            case kUsage: {
                UsageEntry u;
                SetUsage(u, data);
                u.max = u.min;
                AddUsage(u);
                break;
            }
            case kUsageMin:
                l_.pendingMin = data;
                return CompleteRange();
            case kUsageMax:
                l_.pendingMax = data;
                return CompleteRange();
            case kDelimiter:
                if (data.value == 1) {
                    if (l_.inDelimiter) return Error(QStringLiteral("nested delimiter set"));
                    l_.inDelimiter = true;
                    l_.delimiterHasUsage = false;
                } else if (data.value == 0) {
                    if (!l_.inDelimiter)
                        return Error(QStringLiteral("delimiter closed without opening"));
                    l_.inDelimiter = false;
                } else {
                    return Error(QStringLiteral("delimiter value %1").arg(data.value));
                }
                break;
            default:
                break;  // designators and strings do not affect capabilities
        }
        return true;
    }

    // Fills only min; the callers set max. Example: the four bytes of 0x000C00E9 give page 0x0C
    // and usage 0xE9, while a shorter item leaves pageGiven false.
    static void SetUsage(UsageEntry& u, const ItemData& data) {
        if (data.bytes == 4) {
            // An extended usage names its own page in the high half.
            u.page = static_cast<std::uint16_t>(data.value >> 16);
            u.pageGiven = true;
        }
        u.min = static_cast<std::uint16_t>(data.value);
    }

    // Within a delimiter set the usages are alternatives for one control: the first stands.
    void AddUsage(const UsageEntry& u) {
        if (l_.inDelimiter) {
            if (l_.delimiterHasUsage) return;
            l_.delimiterHasUsage = true;
        }
        l_.usages.push_back(u);
    }

    // Runs after either end of a range, so their order does not matter, and does nothing until
    // both are there. Repeating one end before the other arrives replaces it.
    bool CompleteRange() {
        if (!l_.pendingMin || !l_.pendingMax) return true;
        UsageEntry lo, hi;
        SetUsage(lo, *l_.pendingMin);
        SetUsage(hi, *l_.pendingMax);
        l_.pendingMin.reset();
        l_.pendingMax.reset();
        if (lo.pageGiven && hi.pageGiven && lo.page != hi.page)
            return Error(QStringLiteral("usage range spans two usage pages"));
        // AddValueCaps relies on this order when it computes max - min + 1; equal ends are a range
        // of one usage.
        if (lo.min > hi.min) return Error(QStringLiteral("usage minimum above usage maximum"));
        UsageEntry r;
        r.pageGiven = lo.pageGiven || hi.pageGiven;
        // If only one end names a page, it holds for the whole range; if both do, they are known
        // to be equal by now.
        r.page = lo.pageGiven ? lo.page : hi.page;
        r.min = lo.min;
        r.max = hi.min;
        AddUsage(r);
        return true;
    }

    // Usages without their own page take the page in effect at the main item.
    UsageEntry Resolved(UsageEntry u) const {
        // Done this late because the page may follow the usage: Usage 0x30, Usage Page 0x01, Input
        // gives page 0x01.
        if (!u.pageGiven) u.page = g_.usagePage;
        return u;
    }

    bool MainItem(int tag, const ItemData& data) {
        // An unpaired minimum or maximum still names one usage.
        if (l_.pendingMin || l_.pendingMax) {
            UsageEntry u;
            SetUsage(u, l_.pendingMin ? *l_.pendingMin : *l_.pendingMax);
            u.max = u.min;
            l_.pendingMin.reset();
            l_.pendingMax.reset();
            AddUsage(u);
        }
        if (l_.inDelimiter) return Error(QStringLiteral("delimiter set still open at a main item"));
        bool ok = true;
        switch (tag) {
            case kCollection:
                ok = Collection();
                break;
            case kEndCollection:
                if (depth_ == 0) return Error(QStringLiteral("End Collection without Collection"));
                --depth_;
                break;
            case kInput:
                ok = DataItem(HidReportType::Input, data.value);
                break;
            case kOutput:
                ok = DataItem(HidReportType::Output, data.value);
                break;
            case kFeature:
                ok = DataItem(HidReportType::Feature, data.value);
                break;
            default:
                break;  // reserved main tags: nothing to count
        }
        // Every main item uses up the local state, reserved tags and End Collection included;
        // otherwise its usages would leak into the next one.
        l_.Clear();
        return ok;
    }

    bool Collection() {
        if (depth_ >= kMaxCollectionDepth)
            return Error(QStringLiteral("collections nested too deeply"));
        // Only a collection opened at depth 0 gets an entry. Nested ones just raise the depth, and
        // their data goes to the enclosing top-level entry. Without a usage, page and usage stay
        // 0.
        if (depth_ == 0) {
            CollectionBuild c;
            if (!l_.usages.empty()) {
                const UsageEntry u = Resolved(l_.usages.front());
                c.info.usagePage = u.page;
                c.info.usage = u.min;
            }
            collections_.push_back(std::move(c));
        }
        ++depth_;
        return true;
    }

    bool DataItem(HidReportType type, std::uint32_t flags) {
        const std::uint64_t bits = std::uint64_t{g_.reportSize} * g_.reportCount;
        // An item with zero size or count takes no space, so it is accepted even outside a
        // collection and does not count as data without an id.
        if (bits == 0) return true;
        if (depth_ == 0) return Error(QStringLiteral("data item outside any collection"));
        const bool constant = (flags & kFlagConstant) != 0;
        if (!constant && g_.reportSize > kMaxValueBits)
            return Error(QStringLiteral("data field of %1 bits").arg(g_.reportSize));
        const int t = static_cast<int>(type);
        // Summed over all collections, since the items of one report may be spread over several,
        // while the collection's own bits below hold only its share. 524272 bits, or 65534 bytes,
        // still pass; one more bit fails.
        std::uint64_t& total = totals_[{t, g_.reportId}];
        total += bits;
        if ((total + 7) / 8 > kMaxReportBytes)
            return Error(QStringLiteral("report %1 longer than 64 KiB").arg(Hex(g_.reportId)));
        // back() is valid here: a depth above 0 means that Collection has added an entry.
        collections_.back().bits[{t, g_.reportId}] += bits;
        if (g_.reportId == 0) dataWithoutId_ = true;

        // Padding, arrays and one-bit fields have already counted towards the length above; they
        // only get no value capability.
        if ((flags & kFlagVariable) && !constant && g_.reportSize > 1) AddValueCaps(type);
        return true;
    }

    // One capability per declared usage; the last usage covers the fields that remain, a range
    // covers as many fields as it has usages.
    void AddValueCaps(HidReportType type) {
        auto& caps = collections_.back().info.values[static_cast<int>(type)];
        HidValueCap base;
        base.reportId = g_.reportId;
        base.bitSize = static_cast<std::uint16_t>(g_.reportSize);
        base.logicalMin = g_.logicalMin.Signed();
        base.logicalMax = RangeMax(base.logicalMin, g_.logicalMax);
        base.physicalMin = g_.physicalMin.Signed();
        base.physicalMax = RangeMax(base.physicalMin, g_.physicalMax);
        base.unit = g_.unit;
        base.unitExponent = g_.unitExponent;
        base.usagePage = g_.usagePage;

        std::uint32_t remaining = g_.reportCount;
        // With no usage declared, one capability covers all the fields, with the current usage
        // page and usages 0 to 0.
        if (l_.usages.empty()) {
            base.reportCount = static_cast<std::uint16_t>(remaining);
            caps.push_back(base);
            return;
        }
        // Usages left over once every field is covered are ignored.
        for (std::size_t i = 0; i < l_.usages.size() && remaining > 0; ++i) {
            const UsageEntry u = Resolved(l_.usages[i]);
            // Computed in 32 bits because the full range 0 to 0xFFFF has 65536 usages, one more
            // than 16 bits hold.
            const std::uint32_t span = std::uint32_t{u.max} - u.min + 1;
            const bool last = i + 1 == l_.usages.size();
            // Example: six fields with the range 0x30 to 0x32 and then usage 0x38 give the range
            // three fields and 0x38 the other three.
            const std::uint32_t n = last ? remaining : std::min(span, remaining);
            HidValueCap cap = base;
            cap.usagePage = u.page;
            cap.usageMin = u.min;
            cap.usageMax = u.max;
            cap.reportCount = static_cast<std::uint16_t>(n);
            caps.push_back(cap);
            remaining -= n;
        }
    }

    // A view, not a copy: the bytes must outlive the parser.
    std::span<const std::uint8_t> d_;
    std::size_t offset_ = 0;
    QString error_;
    GlobalState g_;
    std::vector<GlobalState> stack_;
    LocalState l_;
    int depth_ = 0;
    bool usesReportIds_ = false;
    bool dataWithoutId_ = false;
    std::vector<CollectionBuild> collections_;
    std::map<std::pair<int, int>, std::uint64_t> totals_;
};

}  // namespace

// The result holds its own data, so the descriptor's bytes are needed only during the call.
Result<HidDescriptorInfo> ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    return Parser(descriptor).Run();
}

}  // namespace rv57
