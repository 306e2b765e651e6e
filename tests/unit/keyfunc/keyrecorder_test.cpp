// The recorder's decisions without a window: which key events become rows, the pauses between
// them, and the rows a key adds under each delay setting.
#include "keyfunc/keyrecorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "keyfunc/keyrecord.h"

namespace rv57 {
namespace {

constexpr std::uint8_t kRelease = 0x80;
constexpr std::uint16_t kA = 0x04, kB = 0x05, kHangul = 0x90, kHanja = 0x91, kMute = 0x80E2;

struct Event {
    std::uint16_t code;
    std::uint8_t flags;
    std::uint32_t time;
    std::optional<RecordedKey> expected;  // nothing: not recorded
};

RecordedKey Key(std::uint16_t word, std::uint32_t gap, bool down, bool pair = false) {
    return {word, gap, down, pair};
}

struct Sequence {
    const char* name;
    std::vector<Event> events;
};

class RecorderSequence : public testing::TestWithParam<Sequence> {};

TEST_P(RecorderSequence, RecordsWhatTheTableSays) {
    KeyRecorder recorder;
    int i = 0;
    for (const Event& e : GetParam().events) {
        SCOPED_TRACE(testing::Message() << "event " << i++);
        const std::optional<RecordedKey> got = recorder.Take(e.code, e.flags, e.time);
        ASSERT_EQ(got.has_value(), e.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->word, e.expected->word);
        EXPECT_EQ(got->gap, e.expected->gap);
        EXPECT_EQ(got->down, e.expected->down);
        EXPECT_EQ(got->pair, e.expected->pair);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, RecorderSequence,
    testing::Values(
        // A held key repeats its press: one press, then the release; pressed again, it counts.
        Sequence{"HeldKeyOnce",
                 {{kA, 0, 1000, Key(0x0004, 0, true)},
                  {kA, 0, 1500, std::nullopt},
                  {kA, 0, 1530, std::nullopt},
                  {kA, kRelease, 1600, Key(0x4004, 600, false)},
                  {kA, 0, 1700, Key(0x0004, 100, true)}}},
        // The first event has no pause before it, however late it comes; long pauses are cut.
        Sequence{"Gaps",
                 {{kA, 0, 123456, Key(0x0004, 0, true)},
                  {kB, 0, 131456, Key(0x0005, 5000, true)},
                  {kB, kRelease, 131456, Key(0x4005, 0, false)}}},
        // The event clock wraps.
        Sequence{"ClockWraps",
                 {{kA, 0, 0xFFFFFFF0u, Key(0x0004, 0, true)},
                  {kA, kRelease, 0x10, Key(0x4004, 0x20, false)}}},
        // The same key with the extended flag is another event.
        Sequence{"FlagsTellEventsApart",
                 {{kA, 0, 0, Key(0x0004, 0, true)}, {kA, 0x01, 5, Key(0x0004, 5, true)}}},
        // Keys without a code are ignored and do not break the repeat detection.
        Sequence{"NoCode",
                 {{kA, 0, 0, Key(0x0004, 0, true)},
                  {0, 0, 10, std::nullopt},
                  {kA, 0, 20, std::nullopt}}},
        // Hangul and Hanja: each press is a press with its release; the release the desktop
        // reports after it records nothing and leaves the timing alone.
        Sequence{"PressOnlyKeys",
                 {{kHangul, 0, 0, Key(0x0090, 0, true, true)},
                  {kHangul, kRelease, 20, std::nullopt},
                  {kHangul, 0, 40, Key(0x0090, 40, true, true)},
                  {kHanja, kRelease, 45, std::nullopt},
                  {kHanja, 0, 50, Key(0x0091, 10, true, true)}}},
        // Consumer keys carry their usage with the consumer mark.
        Sequence{
            "ConsumerKey",
            {{kMute, 0x11, 0, Key(0x10E2, 0, true)}, {kMute, 0x91, 30, Key(0x50E2, 30, false)}}}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(Recorder, ResetForgetsTheLastKeyAndRestartsTheTiming) {
    KeyRecorder recorder;
    ASSERT_TRUE(recorder.Take(kA, 0, 100));
    recorder.Reset();
    const std::optional<RecordedKey> again = recorder.Take(kA, 0, 9000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->gap, 0u);
}

struct RowCase {
    const char* name;
    RecordedKey key;
    std::uint8_t flags;
    std::int32_t fixedDelay;
    std::vector<std::pair<RecordedRow::Kind, std::uint16_t>> rows;
};

class RecorderRows : public testing::TestWithParam<RowCase> {};

TEST_P(RecorderRows, FollowTheDelaySettings) {
    const RowCase& c = GetParam();
    const std::vector<RecordedRow> rows = RowsForKey(c.key, c.flags, c.fixedDelay);
    std::vector<std::pair<RecordedRow::Kind, std::uint16_t>> got;
    for (const RecordedRow& r : rows) got.emplace_back(r.kind, r.word);
    EXPECT_EQ(got, c.rows);
}

constexpr std::uint8_t kDelays = kFlagRecordDelays, kFixed = kFlagRecordDelays | kFlagFixedDelay;
constexpr auto P = RecordedRow::Press, R = RecordedRow::Release, D = RecordedRow::Delay;

INSTANTIATE_TEST_SUITE_P(
    Settings, RecorderRows,
    testing::Values(
        RowCase{"WithoutDelays", Key(0x0004, 250, true), 0, 20, {{P, 0x0004}}},
        RowCase{"Delays", Key(0x4004, 250, false), kDelays, 20, {{D, 0xC0FA}, {R, 0x4004}}},
        RowCase{"NoPauseNoDelay", Key(0x0004, 0, true), kFixed, 35, {{P, 0x0004}}},
        RowCase{"FixedDelay", Key(0x0004, 4000, true), kFixed, 35, {{D, 0xC023}, {P, 0x0004}}},
        RowCase{
            "FixedDelayNotPositive", Key(0x0004, 7, true), kFixed, -5, {{D, 0xC001}, {P, 0x0004}}},
        RowCase{
            "FixedDelayTooLong", Key(0x0004, 7, true), kFixed, 100000, {{D, 0xFFFF}, {P, 0x0004}}},
        RowCase{"PressOnlyKey",
                Key(0x0090, 30, true, true),
                kDelays,
                20,
                {{D, 0xC01E}, {P, 0x0090}, {D, 0xC00A}, {R, 0x4090}}},
        RowCase{"PressOnlyKeyWithoutDelays",
                Key(0x0090, 30, true, true),
                0,
                20,
                {{P, 0x0090}, {R, 0x4090}}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rv57
