#include "keyfunc/keyrecord.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace rv57 {
namespace {

// N zero bytes but for the given (offset, value) pairs.
template <std::size_t N>
std::array<std::uint8_t, N> ZerosWith(
    std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    std::array<std::uint8_t, N> out{};
    for (const auto& [at, value] : bytes) out.at(at) = value;
    return out;
}

TEST(KeyRecord, DefaultIsButtonOffAndItsDeviceFormCarriesSum16) {
    const KeyRecord r = KeyRecord::Default();
    EXPECT_EQ(r.bytes, (ZerosWith<kKeyRecordSize>({{46, 7}, {47, 77}, {48, 1}})));

    // The 254 action bytes, then 0x8032 + 7 + 77 + 1 = 0x8087 little-endian.
    const auto dev = r.DeviceForm();
    EXPECT_EQ(
        dev.bytes,
        (ZerosWith<kDeviceKeyRecordSize>({{0, 7}, {1, 77}, {2, 1}, {254, 0x87}, {255, 0x80}})));
    EXPECT_TRUE(DeviceKeyRecordValid(dev.span()));

    auto bad = dev;
    bad[10] ^= 1;
    EXPECT_FALSE(DeviceKeyRecordValid(bad.span()));
}

TEST(KeyRecord, FieldsSitAtTheirBytes) {
    KeyRecord r;
    r.SetActionType(kActionMacro);
    r.SetRepeatUntilPressed(true);
    r.SetFunctionCode(7);
    r.SetPlayCount(3);
    r.SetEvents({0x0004, 0x4004});
    r.Set<KeyRecordLayout::FixedDelay>(1000);
    EXPECT_EQ(r.ActionType(), kActionMacro);
    EXPECT_TRUE(r.RepeatUntilPressed());
    // Nothing else in the record is touched.
    EXPECT_EQ(r.bytes, (ZerosWith<kKeyRecordSize>({{34, 0xE8},
                                                   {35, 0x03},
                                                   {46, 0x88},
                                                   {47, 7},
                                                   {48, 3},
                                                   {49, 2},
                                                   {50, 0x04},
                                                   {52, 0x04},
                                                   {53, 0x40}})));
    r.SetActionType(kActionSystem);  // keeps bit 7
    EXPECT_EQ(r[46], 0x87);
    r.SetRepeatUntilPressed(false);
    EXPECT_EQ(r[46], 0x07);
}

TEST(KeyRecord, HundredTwentyFiveEventsFillTheRecordAndMoreAreDropped) {
    KeyRecord r;
    std::vector<std::uint16_t> words(125, 0xC001);
    words.back() = 0xABCD;
    EXPECT_TRUE(r.SetEvents(words));
    EXPECT_EQ(r.EventCount(), 125);
    EXPECT_EQ(r[298], 0xCD);
    EXPECT_EQ(r[299], 0xAB);

    words.push_back(0x1234);
    EXPECT_FALSE(r.SetEvents(words));
    EXPECT_EQ(r.EventCount(), 125);
    EXPECT_EQ(r[299], 0xAB);

    // A shorter list clears the words it no longer uses.
    EXPECT_TRUE(r.SetEvents({0x2001}));
    EXPECT_EQ(r.EventCount(), 1);
    EXPECT_EQ(r[52], 0);
    EXPECT_EQ(r[299], 0);
}

TEST(KeyRecord, EventWordsEncodeAndDecode) {
    struct Case {
        std::uint16_t word;
        EventKind kind;
        EventSource source;
        unsigned value;  // usage, buttons, consumer usage, function or delay
        std::uint16_t modifiers;
        int wheel;
    };
    const Case cases[] = {
        {KeyPressWord(0x04), EventKind::Press, EventSource::Keyboard, 0x04, 0, 0},
        {KeyReleaseWord(0x04), EventKind::Release, EventSource::Keyboard, 0x04, 0, 0},
        {KeyPressWord(0x06, kModCtrl), EventKind::Press, EventSource::Keyboard, 0x06, kModCtrl, 0},
        {KeyPressWord(0x07, kModWin), EventKind::Press, EventSource::Keyboard, 0x07, kModWin, 0},
        {ConsumerPressWord(0x0E2), EventKind::Press, EventSource::Consumer, 0x0E2, 0, 0},
        {ConsumerReleaseWord(0x183), EventKind::Release, EventSource::Consumer, 0x183, 0, 0},
        {MousePressWord(kMouseLeft), EventKind::Press, EventSource::Mouse, 1, 0, 0},
        {MouseReleaseWord(kMouseLeft), EventKind::Release, EventSource::Mouse, 1, 0, 0},
        {MousePressWord(0, 1), EventKind::Press, EventSource::Mouse, 0, 0, 1},
        {MousePressWord(0, -1), EventKind::Press, EventSource::Mouse, 0, 0, -1},
        {DeviceFunctionWord(kDevLaunchBase + 2), EventKind::Press, EventSource::Device, 0x82, 0, 0},
        {DeviceFunctionWord(kDevProfileCycle), EventKind::Press, EventSource::Device, 0xF1, 0, 0},
        {DelayWord(20), EventKind::Delay, EventSource::Keyboard, 20, 0, 0},
    };
    const std::uint16_t expectedWords[] = {0x0004, 0x4004, 0x0106, 0x0807, 0x10E2, 0x5183, 0x2001,
                                           0x6001, 0x2100, 0x2F00, 0x3082, 0x30F1, 0xC014};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.word, expectedWords[i]);
        const DecodedEvent e = DecodeEventWord(c.word);
        EXPECT_EQ(e.kind, c.kind);
        if (c.kind == EventKind::Delay) {
            EXPECT_EQ(e.delayMs, c.value);
            continue;
        }
        EXPECT_EQ(e.source, c.source);
        EXPECT_EQ(c.source == EventSource::Consumer ? e.consumerUsage : e.usage, c.value);
        EXPECT_EQ(e.modifiers, c.modifiers);
        EXPECT_EQ(e.wheel, c.wheel);
    }
    EXPECT_EQ(DelayWord(0), 0xC001);
    EXPECT_EQ(DelayWord(20000), 0xFFFF);
    EXPECT_EQ(DecodeEventWord(0x8004).kind, EventKind::Invalid);
}

TEST(KeyRecord, KeyNotificationsName) {
    EXPECT_EQ(DecodeKeyNotification(0x81).kind, KeyNotification::Launch);
    EXPECT_EQ(DecodeKeyNotification(0x81).slot, 1);
    EXPECT_EQ(DecodeKeyNotification(0xC2).kind, KeyNotification::SendString);
    EXPECT_EQ(DecodeKeyNotification(0xC2).slot, 2);
    for (std::uint8_t b : {0x00, 0x05, 0x7F, 0xF0, 0xF1, 0xF2, 0xF3})
        EXPECT_EQ(DecodeKeyNotification(b).kind, KeyNotification::None) << int(b);
}

TEST(KeyRecord, FromBytesNeedsExactlyThreeHundred) {
    std::vector<std::uint8_t> b(300, 0x11);
    ASSERT_TRUE(KeyRecord::FromBytes(b));
    EXPECT_EQ((*KeyRecord::FromBytes(b))[299], 0x11);
    b.pop_back();
    EXPECT_FALSE(KeyRecord::FromBytes(b));
}

}  // namespace
}  // namespace rv57
