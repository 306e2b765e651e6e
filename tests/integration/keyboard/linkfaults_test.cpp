// The keyboard link when a transfer goes wrong: a read that fails part-way, a reply for another
// chunk than the one asked for, and a profile write that fails part-way.

#include <gtest/gtest.h>

#include <QTimer>

#include "keyfunc/keyfunctions.h"
#include "rig.h"

using namespace rv57;
using rv57::test::Rig;

namespace {
using Block = emu::MemoryBlock;
}  // namespace

TEST(KeyboardLinkFaults, AReadThatFailsPartWayKeepsThePictureItHad) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    const KeyboardImage before = rig.model->Keyboard();
    // The keyboard's settings and lighting change behind the host's back.
    const std::uint8_t one = 1, seven = 7;
    ASSERT_TRUE(rig.kbd->PokeMemory(kSettingsAddress + 2, std::span(&one, 1)));
    ASSERT_TRUE(rig.kbd->PokeMemory(kLightingAddress, std::span(&seven, 1)));
    // Status, the settings and lighting features, then the key chunks: the second one fails.
    rig.bus->FailTransfer(5);
    EXPECT_FALSE(rig.model->ReadKeyboardData());
    EXPECT_EQ(rig.model->Keyboard(), before);
}

TEST(KeyboardLinkFaults, AReplyForAnotherChunkFailsTheRead) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    const KeyboardImage before = rig.model->Keyboard();
    rig.bus->SetReplyDelay(300);
    QTimer::singleShot(20, [&] {
        // A reply that came late, for a chunk asked for earlier.
        std::vector<std::uint8_t> stray(kReplySize, 0x5A);
        stray[0] = kCmdReadMemory;
        stray[1] = 0x00;
        stray[2] = 0x01;  // the lighting block, not the keys asked for
        stray[3] = 10;
        rig.model->DispatchInputReport(rig.model->HidDevice, kCommandReportId, stray.data(),
                                       static_cast<std::uint16_t>(stray.size()));
    });
    EXPECT_FALSE(rig.model->ReadMemory(kKeysAddress, 10));
    EXPECT_EQ(rig.model->Keyboard(), before);
    rig.bus->SetReplyDelay(0);
}

TEST(KeyboardLinkFaults, AfterAFailedWriteTheNextWriteSendsEveryBlock) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    TClassDeviceRV57& m = *rig.model;
    ProfileRecord& p = *m.Profile(m.ActiveProfile);
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k)
        std::ranges::copy(MenuTemplate(MenuItemId::Mute), p.KeyActionPart(k).begin());
    // Status, begin write, then the first key record's chunks: its second chunk fails.
    rig.bus->FailTransfer(4);
    const auto first = m.WriteProfileToKeyboard(true, false);
    ASSERT_TRUE(first.IsError());
    EXPECT_TRUE(first.Err().Reason().find("did not take") != std::string::npos)
        << first.Err().Reason();
    EXPECT_FALSE(rig.InStep());

    // The same profile again, unchanged: the half-written record is repaired.
    EXPECT_TRUE(m.WriteProfileToKeyboard(true, false).IsOk());
    EXPECT_TRUE(rig.InStep());
    for (auto b : {Block::Key0, Block::Key1, Block::Key2})
        EXPECT_EQ(rig.KeyboardBlock(b), rig.ProfileBlock(b));
}
