#include "device/hiddescriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "sample_descriptors.h"

namespace rv57 {
namespace {

using test::Bytes;

HidDescriptorInfo Parse(const Bytes& d) {
    Result<HidDescriptorInfo> r = ParseReportDescriptor(d);
    EXPECT_TRUE(r.IsOk()) << (r.IsError() ? r.Err().Reason() : std::string());
    return std::move(r).ValueOr(HidDescriptorInfo{});
}

// Lengths in bytes, in the order input, output, feature, which the brace lists in the tests rely
// on. The defaulted comparison lets one EXPECT_EQ cover the three.
struct Lengths {
    int input, output, feature;
    bool operator==(const Lengths&) const = default;
};
Lengths LengthsOf(const HidCollectionInfo& c) {
    return {c.inputReportLength, c.outputReportLength, c.featureReportLength};
}
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Lengths. A
// failure then reads like 9/2/0 rather than a dump of the object's bytes.
void PrintTo(const Lengths& l, std::ostream* os) {
    *os << l.input << "/" << l.output << "/" << l.feature;
}

TEST(HidDescriptor, BootKeyboardCountsTheZeroIdByteAndHasNoValueCaps) {
    const auto info = Parse(test::kBootKeyboard);
    EXPECT_FALSE(info.usesReportIds);
    ASSERT_EQ(info.collections.size(), 1u);
    const auto& c = info.collections[0];
    EXPECT_EQ(c.usagePage, 0x01);
    EXPECT_EQ(c.usage, 0x06);
    // 8 bytes in, 1 byte out, each with the zero id byte in front.
    EXPECT_EQ(LengthsOf(c), (Lengths{9, 2, 0}));
    // Modifier bits are one bit wide, the reserved byte is constant, the keys an array.
    for (auto t : {HidReportType::Input, HidReportType::Output, HidReportType::Feature})
        EXPECT_TRUE(c.Values(t).empty());
    // A device without report ids still lists one id, the 0 that stands in front of its reports.
    EXPECT_EQ(c.reportIds, std::vector<std::uint8_t>{0});
}

TEST(HidDescriptor, WheelMouseGivesOneValueCapPerAxis) {
    const auto info = Parse(test::kWheelMouse);
    ASSERT_EQ(info.collections.size(), 1u);  // the nested physical collection is not top-level
    const auto& c = info.collections[0];
    EXPECT_EQ(c.usagePage, 0x01);
    EXPECT_EQ(c.usage, 0x02);
    // One id byte, three axis bytes and one further byte that yields no value cap.
    EXPECT_EQ(LengthsOf(c), (Lengths{5, 0, 0}));
    const auto& v = c.Values(HidReportType::Input);
    ASSERT_EQ(v.size(), 3u);
    const std::uint16_t axes[] = {0x30, 0x31, 0x38};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].usagePage, 0x01);
        EXPECT_EQ(v[i].usageMin, axes[i]);
        EXPECT_EQ(v[i].usageMax, axes[i]);
        // Each axis has a usage of its own, so the fields are split into caps of one field instead
        // of a single cap of three.
        EXPECT_EQ(v[i].reportCount, 1);
        EXPECT_EQ(v[i].bitSize, 8);
        EXPECT_EQ(v[i].logicalMin, -127);
        EXPECT_EQ(v[i].logicalMax, 127);
        EXPECT_EQ(v[i].reportId, 0);
    }
}

TEST(HidDescriptor, Vendor64ByteInterfaceAndLongItemsSkipped) {
    // Both descriptors must give identical results: a long item is stepped over by its length and
    // leaves no mark on the state around it.
    for (const Bytes* d : {&test::kVendor64, &test::kVendor64WithLongItems}) {
        const auto info = Parse(*d);
        ASSERT_EQ(info.collections.size(), 1u);
        const auto& c = info.collections[0];
        EXPECT_EQ(c.usagePage, 0xFF00);
        EXPECT_EQ(c.usage, 0x01);
        EXPECT_EQ(LengthsOf(c), (Lengths{65, 65, 0}));
        for (auto t : {HidReportType::Input, HidReportType::Output}) {
            ASSERT_EQ(c.Values(t).size(), 1u);
            const auto& cap = c.Values(t)[0];
            // One usage for 64 fields gives a single cap that counts them all. With 8 bits each
            // that is 64 bytes, plus the id byte makes the 65 above.
            EXPECT_EQ(cap.reportCount, 64);
            EXPECT_EQ(cap.bitSize, 8);
            EXPECT_EQ(cap.logicalMin, 0);
            EXPECT_EQ(cap.logicalMax, 255);
            EXPECT_EQ(cap.usagePage, 0xFF00);
        }
    }
}

TEST(HidDescriptor, CompositeDeviceHasOneEntryPerTopLevelCollection) {
    const auto info = Parse(test::kComposite);
    EXPECT_TRUE(info.usesReportIds);
    ASSERT_EQ(info.collections.size(), 4u);
    struct Expect {
        std::uint16_t page, usage;
        Lengths lengths;
        std::vector<std::uint8_t> ids;
    };
    // Listed in descriptor order, since the loop pairs entries by index. The last length is that
    // of the longest report, not a sum: report 5 has 32 bytes behind its id, which makes 33, and
    // the 7 fields of report 4 add nothing.
    const Expect expect[] = {
        {0x01, 0x06, {8, 2, 0}, {1}},
        {0x0C, 0x01, {3, 0, 0}, {2}},
        {0x01, 0x80, {2, 0, 0}, {3}},
        {0xFF00, 0x01, {0, 0, 33}, {4, 5}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& c = info.collections[i];
        EXPECT_EQ(c.usagePage, expect[i].page);
        EXPECT_EQ(c.usage, expect[i].usage);
        EXPECT_EQ(LengthsOf(c), expect[i].lengths);
        EXPECT_EQ(c.reportIds, expect[i].ids);
    }
    // These collections do have input reports, as their lengths show. A length alone does not mean
    // there is a value cap.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(info.collections[i].Values(HidReportType::Input).empty());
    const auto& f = info.collections[3].Values(HidReportType::Feature);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].reportId, 4);
    EXPECT_EQ(f[0].reportCount, 7);
    EXPECT_EQ(f[0].usageMin, 2);
    EXPECT_EQ(f[1].reportId, 5);
    EXPECT_EQ(f[1].reportCount, 32);
}

TEST(HidDescriptor, PopRestoresTheGlobalsPushed) {
    const auto info = Parse(test::kPushPopJoystick);
    ASSERT_EQ(info.collections.size(), 1u);
    const auto& c = info.collections[0];
    EXPECT_EQ(c.usage, 0x04);
    // 32 + 4 + 4 + 32 bits: the item after Pop is 2 x 16 bits again, not 4 x 1.
    EXPECT_EQ(LengthsOf(c), (Lengths{10, 0, 0}));
    // The last two caps come from the item after Pop. Their page, size, count and logical range
    // are all globals, so a Pop that missed one of them shows up in the checks below.
    const auto& v = c.Values(HidReportType::Input);
    ASSERT_EQ(v.size(), 4u);
    const std::uint16_t axes[] = {0x30, 0x31, 0x32, 0x35};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].usagePage, 0x01);  // not the button page
        EXPECT_EQ(v[i].usageMin, axes[i]);
        EXPECT_EQ(v[i].bitSize, 16);
        EXPECT_EQ(v[i].reportCount, 1);
        EXPECT_EQ(v[i].logicalMax, 1023);
    }
}

TEST(HidDescriptor, Rv57InterfaceLengthsAndCommandReportValues) {
    const auto info = Parse(test::kRv57);
    EXPECT_TRUE(info.usesReportIds);
    ASSERT_EQ(info.collections.size(), 1u);
    const auto& c = info.collections[0];
    EXPECT_EQ(c.usagePage, 0xFF19);
    EXPECT_EQ(c.usage, 0xFF19);
    // Each figure is the longest report of its type with the id byte: 63 one-byte fields and the
    // id make 64.
    EXPECT_EQ(LengthsOf(c), (Lengths{64, 64, 822}));
    for (auto t : {HidReportType::Input, HidReportType::Output}) {
        ASSERT_EQ(c.Values(t).size(), 1u);
        EXPECT_EQ(c.Values(t)[0].reportId, 8);
        EXPECT_EQ(c.Values(t)[0].reportCount, 63);
    }
    std::vector<std::uint8_t> featureIds;
    // Collects the ids in the order of the caps, with one cap expected for each feature report.
    for (const auto& cap : c.Values(HidReportType::Feature)) featureIds.push_back(cap.reportId);
    // The caps are not sorted by id: 0x05 and 0x06 come last here, while reportIds below is
    // ascending and also holds id 8 of the input and output reports.
    EXPECT_EQ(featureIds, (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x20,
                                                     0x05, 0x06}));
    EXPECT_EQ(c.reportIds, (std::vector<std::uint8_t>{0x05, 0x06, 0x08, 0x10, 0x11, 0x12, 0x13,
                                                      0x14, 0x15, 0x16, 0x20}));
}

TEST(HidDescriptor, VendorCollectionBehindOthersKeepsItsOwnLengthsAndValues) {
    // One interface: keyboard, consumer control, then the RV57's vendor collection. Each
    // collection counts only its own reports.
    const auto info =
        Parse(test::Concat({&test::kKeyboardWithId1, &test::kConsumerWithId2, &test::kRv57}));
    ASSERT_EQ(info.collections.size(), 3u);
    EXPECT_TRUE(info.usesReportIds);
    const auto& keyboard = info.collections[0];
    EXPECT_EQ(LengthsOf(keyboard), (Lengths{9, 2, 0}));
    EXPECT_EQ(keyboard.reportIds, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(LengthsOf(info.collections[1]), (Lengths{3, 0, 0}));
    const auto& vendor = info.collections[2];
    EXPECT_EQ(vendor.usagePage, 0xFF19);
    EXPECT_EQ(vendor.usage, 0xFF19);
    // The same figures as when this descriptor is parsed alone, so the collections in front must
    // not leak fields or lengths into it.
    EXPECT_EQ(LengthsOf(vendor), (Lengths{64, 64, 822}));
    for (auto t : {HidReportType::Input, HidReportType::Output}) {
        ASSERT_EQ(vendor.Values(t).size(), 1u);
        EXPECT_EQ(vendor.Values(t)[0].reportId, 8);
    }
    EXPECT_TRUE(keyboard.Values(HidReportType::Output).empty());  // LED bits are one bit wide
}

TEST(HidDescriptor, UsagesTakeTheirPagesDelimitersAndRanges) {
    // The rows do not quite follow the items: the 0x81 ending the fourth row is an Input item
    // whose data byte is the 0x06 that starts the fifth. Edit the bytes with that in mind.
    const Bytes d = {
        0x05, 0x01, 0x09, 0x05, 0xA1, 0x01,  // Generic Desktop / Game Pad
        0x0B, 0x38, 0x02, 0x0C, 0x00,        //   Usage (Consumer: AC Pan), extended
        0x09, 0x31,                          //   Usage (Y)
        0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81,
        0x06, 0xA9, 0x01, 0x09, 0x32, 0x09, 0x33, 0xA9, 0x00,  // Delimiter: Z or Rx
        0x19, 0x40, 0x29, 0x43,                                //   Usage Minimum/Maximum 0x40..0x43
        0x15, 0x00, 0x25, 0xFF,  //   Logical 0..255 written as one byte each
        0x95, 0x06, 0x81, 0x02,  //   6 fields: Z, then the range takes the rest
        0xC0,
    };
    const auto info = Parse(d);
    ASSERT_EQ(info.collections.size(), 1u);
    const auto& v = info.collections[0].Values(HidReportType::Input);
    // Two caps come from each Input item. Of the delimited pair only the first usage, Z, counts;
    // Rx gets no cap and uses up no field.
    ASSERT_EQ(v.size(), 4u);
    // An extended usage carries its page in the upper 16 bits: the little-endian bytes 38 02 0C 00
    // are 0x000C0238, so page 0x0C and usage 0x238. It holds for that usage alone, and the next
    // one is back on page 0x01.
    EXPECT_EQ(v[0].usagePage, 0x0C);
    EXPECT_EQ(v[0].usageMin, 0x238);
    EXPECT_EQ(v[0].reportCount, 1);
    EXPECT_EQ(v[1].usagePage, 0x01);
    EXPECT_EQ(v[1].usageMin, 0x31);
    EXPECT_EQ(v[2].usageMin, 0x32);
    EXPECT_EQ(v[2].reportCount, 1);
    // As a signed byte 0xFF would be -1, below the minimum of 0, so it has to be read as unsigned.
    EXPECT_EQ(v[2].logicalMax, 255);
    EXPECT_EQ(v[3].usageMin, 0x40);
    EXPECT_EQ(v[3].usageMax, 0x43);
    // Z takes one of the six fields and the range gets the other five, although it spans only four
    // usages.
    EXPECT_EQ(v[3].reportCount, 5);
    EXPECT_EQ(info.collections[0].inputReportLength, 1 + 2 + 6);
}

TEST(HidDescriptor, MalformedDescriptorsAreRejected) {
    const Bytes kOpen = {0x05, 0x01, 0x09,
                         0x06, 0xA1, 0x01};  // Generic Desktop / Keyboard, Application
    auto inCollection = [&](Bytes body) {
        Bytes d = kOpen;
        d.insert(d.end(), body.begin(), body.end());
        d.push_back(0xC0);
        return d;
    };
    Bytes pushes, nested;
    for (int i = 0; i < 17; ++i) pushes.push_back(0xA4);
    for (int i = 0; i < 64; ++i) nested.insert(nested.end(), {0xA1, 0x00});
    const Bytes deepPush = inCollection(pushes), deepCollections = inCollection(nested);
    Bytes tooLong = test::kVendor64;
    while (tooLong.size() <= 4096) tooLong.insert(tooLong.end() - 1, {0xFE, 0x00, 0x00});

    struct Case {
        const char* name;
        Bytes d;
        const char* why;  // part of the error text
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"over 4096 bytes", tooLong, "more than 4096"},
        {"truncated short item",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF},
         "truncated item"},
        {"truncated four-byte item",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x27, 0x01, 0x02},
         "truncated item"},
        {"truncated long item data", inCollection({0xFE, 0x05, 0x10, 0x01, 0x02}),
         "truncated long item"},
        {"truncated long item header",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xFE, 0x05},
         "truncated long item"},
        {"end collection without collection",
         {0x05, 0x01, 0x09, 0x06, 0xC0},
         "End Collection without"},
        {"collection never closed",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         "not closed"},
        {"extra end collection", inCollection({0xC0}), "End Collection without"},
        {"pop without push", inCollection({0xB4}), "Pop without Push"},
        {"push too deep", deepPush, "Push nested too deeply"},
        {"collections nested too deeply", deepCollections, "collections nested too deeply"},
        {"33-bit value", inCollection({0x75, 0x21, 0x95, 0x01, 0x81, 0x02}), "field of 33 bits"},
        {"report size over 256", inCollection({0x76, 0x01, 0x01}), "report size of 257"},
        {"report count over 65535", inCollection({0x97, 0x00, 0x00, 0x01, 0x00}),
         "report count of 65536"},
        {"report over 64 KiB in two items",
         inCollection({0x75, 0x08, 0x96, 0x40, 0x9C, 0x81, 0x02, 0x81, 0x02}),
         "longer than 64 KiB"},
        {"report id 0", inCollection({0x85, 0x00}), "report id 0"},
        {"report id over 255", inCollection({0x86, 0x00, 0x01}), "above 255"},
        {"data item outside a collection",
         {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xA1, 0x01, 0xC0},
         "outside any collection"},
        {"no top-level collection",
         {0x05, 0x01, 0x09, 0x06, 0x75, 0x08, 0x95, 0x01},
         "no top-level collection"},
        {"only a long item", {0xFE, 0x00, 0x00}, "no top-level collection"},
        {"data without id beside ids",
         inCollection({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02}),
         "without a report id"},
        {"nested delimiter", inCollection({0xA9, 0x01, 0xA9, 0x01}), "nested delimiter"},
        {"delimiter closed without opening", inCollection({0xA9, 0x00}), "closed without opening"},
        {"delimiter open at main item",
         inCollection({0xA9, 0x01, 0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}), "still open"},
        {"usage minimum above maximum", inCollection({0x19, 0x10, 0x29, 0x05}), "minimum above"},
        {"usage range across pages",
         inCollection({0x1B, 0x01, 0x00, 0x07, 0x00, 0x2B, 0x05, 0x00, 0x08, 0x00}),
         "two usage pages"},
        {"usage page over 16 bits", inCollection({0x07, 0x00, 0x00, 0x01, 0x00}),
         "wider than 16 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<HidDescriptorInfo> r = ParseReportDescriptor(c.d);
        ASSERT_TRUE(r.IsError());
        EXPECT_NE(r.Err().Reason().find(c.why), std::string::npos) << r.Err().Reason();
    }
}

TEST(HidDescriptor, LimitsThemselvesAreAccepted) {
    // The largest counts that are still sane must not trip the checks beside them.
    Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
               0x01, 0x75, 0x20, 0x95, 0x01, 0x81, 0x02,  // a 32-bit value
               0x75, 0x08, 0x96, 0xFE, 0xFF, 0xB1, 0x02,  // a feature report of 65534 bytes
               0xC0};
    // The first seven bytes are three whole items: Usage Page, Usage and Collection. Inserting at
    // offset 7 puts the Pushes between items, inside the collection, and begin() is taken afresh
    // because insert may reallocate.
    for (int i = 0; i < 16; ++i) d.insert(d.begin() + 7, 0xA4);  // 16 Pushes (never popped)
    const auto info = Parse(d);
    ASSERT_EQ(info.collections.size(), 1u);
    // A 32-bit field is four bytes, plus the id.
    EXPECT_EQ(info.collections[0].inputReportLength, 5);
    // 65534 bytes and the id byte make 65535, the largest value 16 bits can hold.
    EXPECT_EQ(info.collections[0].featureReportLength, 65535);
    EXPECT_EQ(info.collections[0].Values(HidReportType::Input).at(0).bitSize, 32);
}

}  // namespace
}  // namespace rv57
