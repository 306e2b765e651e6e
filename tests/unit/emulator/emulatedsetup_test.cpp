// Damaging the emulated keyboard on purpose (raw memory writes, another report descriptor)
// and the one set-up of the emulated bus that the program and rv57ctl share.

#include "emulator/emulatedsetup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/savefile.h"
#include "emulator/reportdescriptor.h"

namespace rv57 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmulatorPokeTest, StoresBytesAsTheyAreInsideOneBlockOnly) {
    struct Case {
        std::uint16_t address;
        std::size_t count;
        bool stored;
    };
    // The edges come in pairs. Two bytes at 0x0015 end at 0x0016, still inside the settings block,
    // while two at 0x0016 reach 0x0017, which no block covers. 768 is 0x300, so the range from
    // 0x0380 ends at 0x067F and 0x0680 is the first address past it.
    const Case cases[] = {
        {0x0002, 1, true},    // settings, brightness
        {0x0015, 2, true},    // the settings checksum itself
        {0x0016, 2, false},   // runs past the settings block
        {0x0017, 1, false},   // between blocks
        {0x0309, 1, true},    // last byte of the lighting block
        {0x0380, 768, true},  // every key record at once
        {0x067F, 1, true},    // last byte of the key records
        {0x0680, 1, false},   // after them
        {0x0000, 0, false},   // nothing to store
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " +" << std::dec << c.count);
        // A new keyboard for each case keeps bytes stored by one case out of the snapshot taken
        // for the next.
        EmulatedRv57 kb;
        const auto before = kb.Memory();
        const Bytes bytes(c.count, 0xA5);
        EXPECT_EQ(kb.PokeMemory(c.address, bytes), c.stored);
        if (!c.stored) {
            // A refused poke must not store even the part that would fit: with two bytes at
            // 0x0016, the first lies inside the settings block and still has to stay as it was.
            EXPECT_EQ(kb.Memory(), before);
            continue;
        }
        const auto at = kb.Memory().Locate(c.address, c.count);
        ASSERT_TRUE(at);
        EXPECT_TRUE(std::ranges::equal(*at, bytes));
    }
}

TEST(EmulatorPokeTest, LeavesTheChecksumBroken) {
    EmulatedRv57 kb;
    const Bytes brightness{3};
    ASSERT_TRUE(kb.PokeMemory(0x0002, brightness));
    // The poke stores only the byte it is given and leaves the block's sum alone. This relies on 3
    // differing from a new keyboard's brightness, since storing the same value would keep the sum
    // valid. The lighting check shows that the damage stays in one block.
    EXPECT_FALSE(emu::BlockSumValid(kb.Memory().Block(emu::MemoryBlock::Settings)));
    EXPECT_TRUE(emu::BlockSumValid(kb.Memory().Block(emu::MemoryBlock::Lighting)));
    // What the host reads is the damaged block.
    Bytes report(24, 0);
    // Byte 0 selects the report, and the keyboard fills the same buffer. The 24 bytes are the id
    // plus the 23 settings bytes at 0x0000 to 0x0016, so memory offset 2 lands at index 3, and the
    // id is dropped before the sum is checked.
    report[0] = emu::kSettingsReport;
    ASSERT_TRUE(kb.OnGetFeature(report));
    EXPECT_EQ(report[1 + 2], 3);
    EXPECT_FALSE(emu::BlockSumValid(std::span<const std::uint8_t>(report).subspan(1)));
}

TEST(EmulatorDescriptorTest, AnotherDescriptorReplacesTheKeyboardsOwnUntilCleared) {
    EmulatedRv57 kb;
    const Bytes own = emu::BuildReportDescriptor();
    const Bytes other{0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0};
    kb.SetReportDescriptor(other);
    EXPECT_EQ(kb.ReportDescriptor(), other);
    // An empty descriptor means "no replacement"; it is not presented to the host as a descriptor
    // of length zero.
    kb.SetReportDescriptor({});
    EXPECT_EQ(kb.ReportDescriptor(), own);
}

class EmulatedSetupTest : public ::testing::Test {
protected:
    // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
    // failed write the test therefore goes on with a path that may not exist.
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteFileAtomic(path, bytes).IsOk());
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(EmulatedSetupTest, PlugsAKeyboardLoadedFromItsStateWithTheGivenDescriptor) {
    EmulatedRv57 saved;
    // The version differs from a new keyboard's, so the state comparison below cannot pass if the
    // file is ignored.
    saved.SetFirmwareVersion(0x0042);
    ASSERT_TRUE(saved.PokeMemory(0x0002, Bytes{1}));
    const QString state = dir.filePath("kbd.state");
    ASSERT_TRUE(saved.SaveState(state));
    const QByteArray descriptor("\x05\x0C\x09\x01\xA1\x01\xC0", 7);
    const QString descriptorFile = Write("d.bin", descriptor);

    auto result = MakeEmulatedKeyboardBus({state, descriptorFile});
    ASSERT_TRUE(result.IsOk()) << result.Err().Reason();
    EmulatedKeyboardBus* made = &result.Value();
    EXPECT_EQ(made->keyboard->State(), saved.State());
    EXPECT_EQ(made->keyboard->ReportDescriptor(), Bytes(descriptor.begin(), descriptor.end()));
    EXPECT_EQ(made->bus->PluggedCount(), 1);
    ASSERT_EQ(made->bus->Enumerate().size(), 1u);
    // Compares what the host side sees with the keyboard's own answer, so a replacement applied to
    // the keyboard but not visible through the bus would fail here.
    EXPECT_EQ(made->bus->Enumerate().front()->ReportDescriptor(),
              made->keyboard->ReportDescriptor());

    // A state file that does not exist yet is a new keyboard.
    auto fresh = MakeEmulatedKeyboardBus({dir.filePath("none.state"), {}});
    ASSERT_TRUE(fresh.IsOk()) << fresh.Err().Reason();
    EXPECT_EQ(fresh.Value().keyboard->Memory(), emu::KeyboardMemory::Factory());
}

TEST_F(EmulatedSetupTest, UnusableFilesAreRefusedWithAReason) {
    const QString badState = Write("bad.state", QByteArray(100, 'x'));
    const QString empty = Write("empty.bin", QByteArray());
    const QString huge = Write("huge.bin", QByteArray(kMaxDescriptorFileSize + 1, '\x05'));
    const QString missing = dir.filePath("missing.bin");
    // Each case names one file and leaves the other path empty, so the refusal can only come from
    // that file. An empty path asks for the default, but a path to an empty or missing descriptor
    // file is an error. A missing state file, by contrast, is accepted, as the test above shows.
    const EmulatedKeyboardOptions cases[] = {
        {badState, {}},
        {{}, empty},
        {{}, huge},
        {{}, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.stateFile + c.descriptorFile).toStdString());
        const auto made = MakeEmulatedKeyboardBus(c);
        ASSERT_TRUE(made.IsError());
        EXPECT_FALSE(made.Err().Reason().empty());
    }
}

}  // namespace
}  // namespace rv57
