/*
 * Checks the emulated keyboard from both sides: as the host sees it, through 64-byte command
 * reports and feature reports, and from within, through its memory blocks and refusal list.
 * Commands go through `Run`, which gives the reply or nothing when the keyboard stays silent.
 * Writes to stored memory need a session opened by 0x02 and closed by 0x07, while 0x21 opens a
 * live session whose settings are shown but not stored. Expected blocks are built here with their
 * own checksum code, so an error in the emulator's sums cannot hide itself.
 */
#include "emulator/emulatedrv57.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <numeric>

#include "device/hiddescriptor.h"
#include "emulator/reportdescriptor.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

using test::CommandBytes;
using test::Exchange;
using test::RecordingHost;
using Bytes = std::vector<std::uint8_t>;

// The factory blocks, written out from the keyboard's tables rather than from the emulator.
const Bytes kFactorySettingsBody = {0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0, 7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
constexpr std::uint16_t kFactorySettingsSum = 0x805F;  // 0x8032 + 45
constexpr std::uint16_t kFactoryLightingSum = 0x80B2;  // 0x8032 + 16 × 8
constexpr std::uint16_t kButtonOffSum = 0x8087;        // 0x8032 + 7 + 77 + 1
// LED numbers: the low three bits are the matrix row, the remaining bits the column.
const std::vector<int> kFactoryLit = {0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25, 0x26, 0x0C,
                                      0x0D, 0x13, 0x1A, 0x3C, 0x0A, 0x0B, 0x12, 0x18};

// Low byte first. The caller must make sure that `at + 1` is inside the block.
std::uint16_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Starts from 0x8032 and keeps the low 16 bits, so large blocks may wrap around.
std::uint16_t Sum16(const Bytes& b, std::size_t from, std::size_t count) {
    unsigned s = 0x8032;
    for (std::size_t i = from; i < from + count; ++i) s += b[i];
    return static_cast<std::uint16_t>(s);
}

// Appends the checksum low byte first, turning a body of 21, 520 or 254 bytes into a full block of
// 23, 522 or 256.
Bytes Sealed(Bytes body) {
    const auto s = Sum16(body, 0, body.size());
    body.push_back(static_cast<std::uint8_t>(s));
    body.push_back(static_cast<std::uint8_t>(s >> 8));
    return body;
}

Bytes FactorySettings() {
    return Sealed(kFactorySettingsBody);
}

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override { kb.SetHost(&host); }

    // `length` is separate from `data` because a read names a byte count without sending any
    // bytes, and the malformed cases need counts that disagree with the data.
    std::optional<Bytes> Run(std::uint8_t code, std::uint16_t param = 0, const Bytes& data = {},
                             int length = -1) {
        return Exchange(kb, host, CommandBytes(code, param, data, length));
    }
    // Writes `bytes` at `address` in chunks of at most 59 bytes, as the host does.
    void WriteChunks(std::uint8_t code, std::uint16_t address, const Bytes& bytes) {
        // A report has 64 bytes, five of them header, which leaves 59. The 522-byte lighting block
        // goes out as eight full chunks and one of 50. The checksum travels in the last chunk, so
        // the stored block is inconsistent until then. A session must be open, or the first chunk
        // fails and the rest are not sent.
        for (std::size_t off = 0; off < bytes.size(); off += 59) {
            const std::size_t n = std::min<std::size_t>(59, bytes.size() - off);
            Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(off),
                        bytes.begin() + static_cast<std::ptrdiff_t>(off + n));
            ASSERT_TRUE(Run(code, static_cast<std::uint16_t>(address + off), chunk))
                << "chunk at " << off;
        }
    }
    // Joins the payloads, which start at byte 5 with their count in byte 4. A refused chunk gives
    // an empty result rather than a partial one.
    Bytes ReadViaCommands(std::uint16_t address, std::size_t count) {
        Bytes out;
        for (std::size_t off = 0; off < count; off += 59) {
            const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(59, count - off));
            auto r = Run(0x03, static_cast<std::uint16_t>(address + off), {}, n);
            if (!r) return {};
            out.insert(out.end(), r->begin() + 5, r->begin() + 5 + (*r)[4]);
        }
        return out;
    }
    // The buffer has one more byte than the report, for the id, which is checked and then
    // stripped. An empty result means the keyboard refused the report.
    Bytes Feature(std::uint8_t id, std::size_t length) {
        Bytes r(length + 1, 0);
        r[0] = id;
        if (!kb.OnGetFeature(r)) return {};
        EXPECT_EQ(r[0], id);
        return Bytes(r.begin() + 1, r.end());
    }

    EmulatedRv57 kb;
    RecordingHost host;
};

TEST_F(EmulatorTest, IdentityAndReleaseNumber) {
    EXPECT_EQ(kb.Attributes().VendorID, 0x062A);
    EXPECT_EQ(kb.Attributes().ProductID, 0x8530);
    EXPECT_EQ(kb.Attributes().VersionNumber, 0x0006);
    EXPECT_FALSE(kb.ProductName().isEmpty());
    // The firmware version is also the release number in the device attributes.
    kb.SetFirmwareVersion(0x0102);
    EXPECT_EQ(kb.Attributes().VersionNumber, 0x0102);
}

TEST_F(EmulatorTest, DescriptorDeclaresEveryReportOnTheVendorPage) {
    const auto parsed = ParseReportDescriptor(kb.ReportDescriptor());
    ASSERT_TRUE(parsed.IsOk()) << parsed.Err().Reason();
    ASSERT_EQ(parsed.Value().collections.size(), 1u);
    const auto& c = parsed.Value().collections[0];
    EXPECT_EQ(c.usagePage, 0xFF19);
    EXPECT_EQ(c.usage, 0xFF19);
    EXPECT_EQ(c.inputReportLength, 64);
    EXPECT_EQ(c.outputReportLength, 64);
    EXPECT_EQ(c.featureReportLength, 822);  // the LED frame, 821 bytes and the id

    // The pointer leads into `parsed`, so it may be used only while that result lives.
    auto find = [&](HidReportType t, std::uint8_t id) -> const HidValueCap* {
        for (const auto& v : c.Values(t))
            if (v.reportId == id) return &v;
        return nullptr;
    };
    for (HidReportType t : {HidReportType::Input, HidReportType::Output}) {
        const auto* v = find(t, 0x08);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->bitSize, 8);
        EXPECT_EQ(v->reportCount, 63);
    }
    // Lengths leave out the id byte. The boot loader frame 0x05 therefore counts 134 for its 135
    // bytes, and 0x14 and 0x15 match the settings and lighting blocks with their checksums.
    const std::vector<std::pair<int, int>> features = {
        {0x10, 7},   {0x11, 256}, {0x12, 256}, {0x13, 821}, {0x14, 23},
        {0x15, 522}, {0x16, 1},   {0x20, 104}, {0x05, 134}, {0x06, 7}};
    for (auto [id, length] : features) {
        const auto* v = find(HidReportType::Feature, static_cast<std::uint8_t>(id));
        ASSERT_NE(v, nullptr) << "feature " << id;
        EXPECT_EQ(v->bitSize, 8) << "feature " << id;
        EXPECT_EQ(v->reportCount, length) << "feature " << id;
    }
}

TEST_F(EmulatorTest, FactoryBlocksHoldTheDefaultsWithTheirChecksums) {
    const Bytes settings = kb.ReadBlock(emu::MemoryBlock::Settings);
    ASSERT_EQ(settings.size(), 23u);
    EXPECT_EQ(Bytes(settings.begin(), settings.begin() + 21), kFactorySettingsBody);
    EXPECT_EQ(Le16(settings, 21), kFactorySettingsSum);

    const Bytes lighting = kb.ReadBlock(emu::MemoryBlock::Lighting);
    ASSERT_EQ(lighting.size(), 522u);
    Bytes expectLighting(520, 0);
    // A matrix row takes 13 bytes: LED 0x1D is row 5, column 3, so its byte is 5 × 13 + 3 = 68.
    // The sixteen factory LEDs all fall in the first 104 bytes.
    for (int led : kFactoryLit)
        expectLighting[static_cast<std::size_t>((led & 7) * 13 + (led >> 3))] = 8;
    EXPECT_EQ(Bytes(lighting.begin(), lighting.begin() + 520), expectLighting);
    EXPECT_EQ(Le16(lighting, 520), kFactoryLightingSum);

    for (auto block : {emu::MemoryBlock::Key0, emu::MemoryBlock::Key1, emu::MemoryBlock::Key2}) {
        const Bytes key = kb.ReadBlock(block);
        Bytes expect(256, 0);
        expect[0] = 7;
        expect[1] = 77;
        expect[2] = 1;
        expect[254] = static_cast<std::uint8_t>(kButtonOffSum);
        expect[255] = static_cast<std::uint8_t>(kButtonOffSum >> 8);
        EXPECT_EQ(key, expect);
    }
}

TEST_F(EmulatorTest, EveryCommandIsAnsweredWithItsCode) {
    // The order matters: 0x07 ends the session begun by 0x02, and 0x22 and 0x23 follow the 0x21
    // they belong to.
    for (std::uint8_t code : {0x01, 0x02, 0x07, 0x21, 0x22, 0x23, 0x71}) {
        const auto r = Run(code, 0, code == 0x22 ? Bytes{0, 0} : Bytes{});
        ASSERT_TRUE(r) << int(code);
        ASSERT_EQ(r->size(), 64u);
        EXPECT_EQ((*r)[0], 0x08);
        EXPECT_EQ((*r)[1], code);
    }
    const auto read = Run(0x03, 0x0000, {}, 4);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[1], 0x03);
    // Opens a session again, since the loop closed its own; without it the two writes below would
    // be refused.
    EXPECT_TRUE(Run(0x02));
    EXPECT_TRUE(Run(0x04, 0x0380, {7}));
    EXPECT_TRUE(Run(0x05, 0x0002, {5}));
    EXPECT_TRUE(kb.Refusals().empty());
}

TEST_F(EmulatorTest, StatusCarriesTheSettingsBytes) {
    kb.ChangeSettingOnKeyboard(8, 11);
    const auto r = Run(0x01);
    ASSERT_TRUE(r);
    Bytes expect = kFactorySettingsBody;
    expect[8] = 11;
    // The status carries the 21 settings bytes from index 2 without their checksum, and zeros
    // after them.
    EXPECT_EQ(Bytes(r->begin() + 2, r->begin() + 23), expect);
    EXPECT_TRUE(std::all_of(r->begin() + 23, r->end(), [](auto b) { return b == 0; }));
}

TEST_F(EmulatorTest, ReadMemoryAnswersAddressCountAndBytes) {
    // 472 is 8 × 59, and 522 - 472 leaves 50 bytes, the two checksum bytes among them.
    const auto r = Run(0x03, 0x0100 + 472, {}, 50);  // the last chunk of the lighting block
    ASSERT_TRUE(r);
    EXPECT_EQ(Le16(*r, 2), 0x0100 + 472);
    EXPECT_EQ((*r)[4], 50);
    const Bytes lighting = kb.ReadBlock(emu::MemoryBlock::Lighting);
    EXPECT_EQ(Bytes(r->begin() + 5, r->begin() + 55),
              Bytes(lighting.begin() + 472, lighting.end()));

    EXPECT_EQ(ReadViaCommands(0x0000, 23), kb.ReadBlock(emu::MemoryBlock::Settings));
    EXPECT_EQ(ReadViaCommands(0x0100, 522), lighting);
    Bytes keys;
    for (auto b : {emu::MemoryBlock::Key0, emu::MemoryBlock::Key1, emu::MemoryBlock::Key2}) {
        auto k = kb.ReadBlock(b);
        keys.insert(keys.end(), k.begin(), k.end());
    }
    // The three key records lie end to end from 0x0380, so chunks cross their borders: the fifth
    // covers offsets 236 to 294, across the border at 256.
    EXPECT_EQ(ReadViaCommands(0x0380, 768), keys);
}

TEST_F(EmulatorTest, MalformedCommandsGetNoReply) {
    struct Case {
        std::uint8_t code;
        std::uint16_t param;
        int length;
        EmulatedRv57::Refusal reason;
    };
    ASSERT_TRUE(Run(0x02));  // writes would be taken from here on
    // Several cases miss by a single byte: settings end before 0x0017, and 0x0010 + 8 reaches
    // 0x0018; lighting ends before 0x030A, and 0x0300 + 11 reaches 0x030B. A read of 2 at 0xFFFF
    // would wrap to 0x0001 in 16-bit arithmetic and seem to lie inside the settings.
    const std::vector<Case> cases = {
        {0x03, 0x0000, 0, EmulatedRv57::Refusal::BadLength},
        {0x03, 0x0000, 60, EmulatedRv57::Refusal::BadLength},
        {0x03, 0x0010, 8, EmulatedRv57::Refusal::OutsideBlock},   // past the settings block
        {0x03, 0x0017, 1, EmulatedRv57::Refusal::OutsideBlock},   // the gap after it
        {0x03, 0x0300, 11, EmulatedRv57::Refusal::OutsideBlock},  // past the lighting block
        {0x03, 0x0650, 59, EmulatedRv57::Refusal::OutsideBlock},  // past the key records
        {0x03, 0xFFFF, 2, EmulatedRv57::Refusal::OutsideBlock},
        {0x05, 0x0000, 0, EmulatedRv57::Refusal::BadLength},
        {0x05, 0x0015, 3, EmulatedRv57::Refusal::OutsideBlock},
        {0x05, 0x0380, 4, EmulatedRv57::Refusal::WrongWriteCommand},  // key records take 0x04
        {0x04, 0x0000, 4, EmulatedRv57::Refusal::WrongWriteCommand},  // settings take 0x05
        {0x04, 0x0100, 4, EmulatedRv57::Refusal::WrongWriteCommand},
        {0x01, 0x0000, 200, EmulatedRv57::Refusal::BadLength},
        {0x06, 0x0000, 0, EmulatedRv57::Refusal::UnknownCommand},
        {0x72, 0x0000, 0, EmulatedRv57::Refusal::UnknownCommand},
    };
    const auto memory = kb.Memory();
    for (const auto& c : cases) {
        // Cleared for each case, so that exactly one refusal with the right reason can be
        // demanded.
        kb.ClearRefusals();
        // No more than 59 bytes fit in the report, so counts of 60 and 200 are claimed in the
        // length byte without the data to match.
        EXPECT_FALSE(Run(c.code, c.param,
                         Bytes(static_cast<std::size_t>(std::min(c.length, 59)), 0x33), c.length))
            << int(c.code) << " at " << c.param;
        ASSERT_EQ(kb.Refusals().size(), 1u);
        EXPECT_EQ(kb.Refusals()[0].reason, c.reason) << int(c.code) << " at " << c.param;
    }
    // A refused write must leave nothing behind, not even the part that lay inside a block.
    EXPECT_TRUE(kb.Memory() == memory);

    // A report of another id or size fails as a transfer.
    auto wrongId = CommandBytes(0x01);
    wrongId[0] = 0x09;
    // Unlike a malformed command, which is taken and then left unanswered, these make the transfer
    // itself return false.
    EXPECT_FALSE(kb.OnOutputReport(wrongId));
    EXPECT_FALSE(kb.OnOutputReport(Bytes(63, 0x08)));
}

TEST_F(EmulatorTest, WritesLandInMemoryOnlyBetweenBeginAndEnd) {
    Bytes settings = kFactorySettingsBody;
    settings[2] = 2;
    settings[20] = 0;
    settings = Sealed(settings);

    // A valid block sent before 0x02 is refused, so the session is what decides here, not the
    // contents.
    EXPECT_FALSE(Run(0x05, 0x0000, settings));
    EXPECT_EQ(kb.Refusals().back().reason, EmulatedRv57::Refusal::NoSession);
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Settings), FactorySettings());

    ASSERT_TRUE(Run(0x02));
    EXPECT_TRUE(kb.WriteSessionOpen());
    WriteChunks(0x05, 0x0000, settings);
    Bytes lighting(520);
    // The pattern repeats after 9 bytes, which does not divide 59, so a chunk stored one place off
    // would show.
    for (std::size_t i = 0; i < lighting.size(); ++i)
        lighting[i] = static_cast<std::uint8_t>(i % 9);
    lighting = Sealed(lighting);
    WriteChunks(0x05, 0x0100, lighting);
    Bytes key(254, 0);
    key[0] = 9;
    key[1] = 76;
    key[2] = 1;
    key[3] = 1;
    key[4] = 0x81;
    key[5] = 0x30;
    key = Sealed(key);
    // 256 past the first record is the second one, so just `Key1` may change.
    WriteChunks(0x04, 0x0380 + 256, key);
    ASSERT_TRUE(Run(0x07));
    EXPECT_FALSE(kb.WriteSessionOpen());

    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Settings), settings);
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Lighting), lighting);
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Key1), key);
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Key0), kb.ReadBlock(emu::MemoryBlock::Key2));
    // The status and the block features show the new profile.
    const auto status = Run(0x01);
    ASSERT_TRUE(status);
    EXPECT_EQ(Bytes(status->begin() + 2, status->begin() + 23),
              Bytes(settings.begin(), settings.begin() + 21));
    EXPECT_EQ(Feature(0x14, 23), settings);
    EXPECT_EQ(Feature(0x15, 522), lighting);

    // After the end, writes are refused again.
    EXPECT_FALSE(Run(0x04, 0x0380, {0}));
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Key0)[0], 7);
}

TEST_F(EmulatorTest, NestedWriteKeepsTheOuterWriteOpen) {
    ASSERT_TRUE(Run(0x02));
    ASSERT_TRUE(Run(0x02));  // a second write started inside the first one's wait
    // Sessions are counted: after two begins, one end leaves the outer session open.
    ASSERT_TRUE(Run(0x07));
    EXPECT_TRUE(Run(0x05, 0x0002, {3})) << "the outer write goes on";
    ASSERT_TRUE(Run(0x07));
    EXPECT_FALSE(Run(0x05, 0x0002, {4}));
    // An end without a begin must not take the count below zero or open a session. Whether it is
    // answered is left open.
    EXPECT_FALSE(Run(0x07) && kb.WriteSessionOpen()) << "an extra end does not open anything";
    EXPECT_FALSE(Run(0x05, 0x0002, {4}));
    // Both attempts to store 4 came after the session closed, so the 3 stays.
    EXPECT_EQ(kb.Memory().settings[2], 3);
}

TEST_F(EmulatorTest, LiveUpdatesShowWithoutTouchingMemoryUntilSynchronisation) {
    ASSERT_TRUE(Run(0x21));
    Bytes preview = kFactorySettingsBody;
    preview[2] = 1;  // brightness
    preview = Sealed(preview);
    ASSERT_TRUE(Run(0x05, 0x0000, preview));
    EXPECT_FALSE(Run(0x04, 0x0380, {0}));  // key records are not previewed
    // This ends the live session but keeps the preview on show. The first data byte, 0x02, comes
    // back as the state LED overrides.
    ASSERT_TRUE(Run(0x22, 0, {0x02, 1}));
    EXPECT_FALSE(kb.LiveSessionOpen());
    EXPECT_TRUE(kb.ShowsOtherProfile());
    EXPECT_EQ(kb.StateLedOverrides(), 0x02);

    // The block, the feature report and the memory command read what is stored, while the status
    // follows what is shown.
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Settings), FactorySettings());
    EXPECT_EQ(Feature(0x14, 23), FactorySettings());
    EXPECT_EQ(ReadViaCommands(0x0000, 23), FactorySettings());
    auto status = Run(0x01);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)[2 + 2], 1) << "the status shows the previewed brightness";

    // Drops the preview and the LED overrides, so the status returns to the stored brightness of
    // 5.
    ASSERT_TRUE(Run(0x23));
    EXPECT_FALSE(kb.PreviewShown());
    EXPECT_EQ(kb.StateLedOverrides(), 0);
    status = Run(0x01);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)[2 + 2], 5);
}

TEST_F(EmulatorTest, FactoryResetRestoresTheFactoryBlocks) {
    const auto factory = kb.Memory();
    ASSERT_TRUE(Run(0x02));
    // Both written blocks have correct checksums, so the reset must replace valid contents as well
    // as the damaged lighting block.
    WriteChunks(0x05, 0x0000, Sealed(Bytes(21, 3)));
    WriteChunks(0x04, 0x0380, Sealed(Bytes(254, 1)));
    ASSERT_TRUE(Run(0x07));
    kb.CorruptChecksum(emu::MemoryBlock::Lighting);
    ASSERT_FALSE(kb.Memory() == factory);
    // The reset is sent after the write session has ended and needs none of its own.
    ASSERT_TRUE(Run(0x71));
    EXPECT_TRUE(kb.Memory() == factory);
}

TEST_F(EmulatorTest, CorruptChecksumBreaksOnlyTheChecksum) {
    for (auto block :
         {emu::MemoryBlock::Settings, emu::MemoryBlock::Lighting, emu::MemoryBlock::Key2}) {
        const Bytes before = kb.ReadBlock(block);
        kb.CorruptChecksum(block);
        const Bytes after = kb.ReadBlock(block);
        // Compares all but the last two bytes, which hold the checksum.
        EXPECT_TRUE(std::equal(before.begin(), before.end() - 2, after.begin()));
        EXPECT_NE(Le16(after, after.size() - 2), Sum16(after, 0, after.size() - 2));
    }
}

TEST_F(EmulatorTest, GeometryMapAndBlockFeatures) {
    const Bytes g = Feature(0x10, 7);
    ASSERT_EQ(g.size(), 7u);
    EXPECT_EQ(g[2], 8);   // rows
    EXPECT_EQ(g[3], 32);  // columns: the frame is 8 × 32 × 3 + 53 = 821 bytes
    EXPECT_EQ(g[4] * g[5], 256);

    const Bytes map = Feature(0x11, 256);
    ASSERT_EQ(map.size(), 256u);
    // Map entries are LED numbers plus one, so that 0 can mean a key without a light: 89 stands
    // for LED 88, which is column 11, row 0.
    EXPECT_EQ(map[static_cast<std::size_t>(emu::KeyIndex("KEY_NUMLOCK"))], 89);
    EXPECT_EQ(map[static_cast<std::size_t>(emu::KeyIndex("KEY_CAPSLOCK"))], 5);
    EXPECT_EQ(map[static_cast<std::size_t>(emu::KeyIndex("KEY_SCROLLLOCK"))], 87);
    EXPECT_EQ(map[static_cast<std::size_t>(emu::KeyIndex("KEY_LWIN"))], 2);
    for (const char* unlit : {"KEY_FN", "KEY_G1", "KEY_G10", "KEY_MUTE", "KEY_NEXT_TRACK"})
        EXPECT_EQ(map[static_cast<std::size_t>(emu::KeyIndex(unlit))], 0) << unlit;
    std::vector<int> seen(256, 0);
    int lit = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        if (map[k] == 0) continue;
        ASSERT_LT(k, 126u);
        const int led = map[k] - 1;
        // The column must be below 13, or the LED has no byte in a matrix row.
        EXPECT_LT(led >> 3, 13) << "key " << k << " cannot be painted";
        // The post-increment compares the count from before this key, so the second key on an LED
        // fails.
        EXPECT_EQ(seen[static_cast<std::size_t>(led)]++, 0) << "LED " << led << " shared";
        ++lit;
    }
    // Together with the two checks above, 104 distinct LEDs in 8 × 13 places mean that each matrix
    // byte belongs to exactly one key.
    EXPECT_EQ(lit, 104);
    EXPECT_EQ(Feature(0x12, 256).size(), 256u);
    EXPECT_EQ(Feature(0x13, 821).size(), 821u);
    EXPECT_EQ(Feature(0x14, 23), FactorySettings());
    EXPECT_EQ(Feature(0x15, 522), kb.ReadBlock(emu::MemoryBlock::Lighting));

    // No such reports, or reports the host only writes.
    EXPECT_TRUE(Feature(0x17, 4).empty());
    EXPECT_TRUE(Feature(0x20, 104).empty());
    Bytes set(24, 0);
    set[0] = 0x14;
    // The settings block can be read as a feature but not written that way; changes go through a
    // session.
    EXPECT_FALSE(kb.OnSetFeature(set));
}

TEST_F(EmulatorTest, LiveMatrixIsShownAndAcknowledged) {
    // Reading report 0x16 counts down, so the order of the reads below is part of the test: two
    // give 0, the third gives 1, and the next gives 0 again.
    kb.SetMatrixAckDelay(2);
    Bytes report(105, 0);
    report[0] = 0x20;
    const std::uint8_t led = 0x21;  // unlit in the factory matrices
    // LED 0x21 is row 1, column 4, so matrix byte 1 × 13 + 4 = 17, which is report byte 18 behind
    // the id.
    report[1 + static_cast<std::size_t>((led & 7) * 13 + (led >> 3))] = 4;
    EXPECT_EQ(Feature(0x16, 1), Bytes{0}) << "nothing to acknowledge yet";
    ASSERT_TRUE(kb.OnSetFeature(report));
    EXPECT_EQ(Feature(0x16, 1), Bytes{0});
    EXPECT_EQ(Feature(0x16, 1), Bytes{0});
    EXPECT_EQ(Feature(0x16, 1), Bytes{1});
    EXPECT_EQ(Feature(0x16, 1), Bytes{0}) << "acknowledged once";
    // The live matrix changes what is shown, while the stored block, and feature 0x15 that reads
    // it, keep their 0 at this byte.
    EXPECT_EQ(kb.ShownLighting().Span<emu::lighting::Matrices>()[(led & 7) * 13 + (led >> 3)], 4);
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Lighting), Feature(0x15, 522));
    EXPECT_EQ(kb.Memory().lighting.Span<emu::lighting::Matrices>()[(led & 7) * 13 + (led >> 3)], 0);
    // The id is right, as all 50 bytes are 0x20, so the refusal comes from the size.
    EXPECT_FALSE(kb.OnSetFeature(Bytes(50, 0x20))) << "a short matrix is not taken";
}

// Builds a sealed 256-byte key record whose first event holds `word` low byte first at bytes 4 and
// 5.
Bytes WithFirstEvent(std::uint8_t type, std::uint8_t code, std::uint16_t word) {
    Bytes key(254, 0);
    key[0] = type;
    key[1] = code;
    key[2] = 1;
    key[3] = 1;
    key[4] = static_cast<std::uint8_t>(word);
    key[5] = static_cast<std::uint8_t>(word >> 8);
    return Sealed(key);
}

TEST_F(EmulatorTest, PressingALaunchOrStringKeyNotifiesTheHost) {
    ASSERT_TRUE(Run(0x02));
    WriteChunks(0x04, 0x0380, WithFirstEvent(9, 76, 0x3080));
    WriteChunks(0x04, 0x0480, WithFirstEvent(9, 101, 0x30C1));
    WriteChunks(0x04, 0x0580, WithFirstEvent(9, 73, 0x30F1));  // profile cycle: the keyboard's own
    ASSERT_TRUE(Run(0x07));
    // Clears earlier reports, so the count below covers key notifications alone.
    host.reports.clear();

    EXPECT_TRUE(kb.PressKey(0));
    EXPECT_TRUE(kb.PressKey(1));
    // Returns false because nothing is sent to the host. Index 3 fails as well, as there are just
    // three key records, 0 to 2.
    EXPECT_FALSE(kb.PressKey(2));
    EXPECT_FALSE(kb.PressKey(3));
    ASSERT_EQ(host.reports.size(), 2u);
    // A notification is id 0x08, code 0x11 and then the event word low byte first: 0x3080 arrives
    // as 0x80, 0x30.
    EXPECT_EQ(Bytes(host.reports[0].begin(), host.reports[0].begin() + 4),
              (Bytes{0x08, 0x11, 0x80, 0x30}));
    EXPECT_EQ(Bytes(host.reports[1].begin(), host.reports[1].begin() + 4),
              (Bytes{0x08, 0x11, 0xC1, 0x30}));
    EXPECT_EQ(host.reports[0].size(), 64u);

    kb.CorruptChecksum(emu::MemoryBlock::Key0);
    EXPECT_FALSE(kb.PressKey(0)) << "a damaged record acts as switched off";
    // Replaces the records for all three keys, so key 1 loses the string event that worked above.
    kb.RestoreFactoryBlocks();
    EXPECT_FALSE(kb.PressKey(1)) << "Button off";
    EXPECT_EQ(host.reports.size(), 2u);
}

TEST_F(EmulatorTest, SettingChangedOnTheKeyboardIsStoredAndNotified) {
    ASSERT_TRUE(kb.StepBrightnessOnKeyboard(-2));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0][0], 0x08);
    EXPECT_EQ(host.reports[0][1], 0x72);
    Bytes expect = kFactorySettingsBody;
    expect[2] = 3;
    // The block is stored with a new checksum, although no write session is open.
    EXPECT_EQ(kb.ReadBlock(emu::MemoryBlock::Settings), Sealed(expect));
    // From 3, a step of +9 would give 12; the brightness stops at 5.
    ASSERT_TRUE(kb.StepBrightnessOnKeyboard(+9));
    EXPECT_EQ(kb.Memory().settings.Get<emu::settings::Brightness>(), 5);
    // The settings are bytes 0 to 20, so 21 is the first checksum byte. The refused change sends
    // no notification either.
    EXPECT_FALSE(kb.ChangeSettingOnKeyboard(21, 0)) << "the checksum is not a setting";
    EXPECT_EQ(host.reports.size(), 2u);
}

TEST_F(EmulatorTest, UnpluggedKeyboardSendsNothingAndForgetsSessions) {
    ASSERT_TRUE(Run(0x02));
    ASSERT_TRUE(Run(0x21));
    // Removing the host closes both kinds of session at once, without the commands that normally
    // end them.
    kb.SetHost(nullptr);
    EXPECT_FALSE(kb.WriteSessionOpen());
    EXPECT_FALSE(kb.LiveSessionOpen());
    const auto before = host.reports.size();
    // The report is still accepted and the brightness can still be stepped, but neither sends
    // anything to the host.
    EXPECT_TRUE(kb.OnOutputReport(CommandBytes(0x01)));
    EXPECT_TRUE(kb.StepBrightnessOnKeyboard(-1));
    EXPECT_EQ(host.reports.size(), before);
}

}  // namespace
}  // namespace rv57
