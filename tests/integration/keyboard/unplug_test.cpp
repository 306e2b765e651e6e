// The keyboard leaves the bus at every transfer of a sequence: the sequence ends without a
// crash, every profile file stays whole, and the next plug brings keyboard and profile back
// in step.

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "keyboard/pendingmark.h"
#include "keyfunc/keyfunctions.h"
#include "rig.h"

using namespace rv57;
using rv57::test::Rig;

namespace {

// `unsynced`: whether the mark that the keyboard has not taken the active profile may be left.
void ExpectFilesWhole(const Rig& rig, bool unsynced) {
    for (int i = 0; i < kProfileCount; ++i) {
        const auto p = ReadProfileFile(rig.model->ProfilePath(i));
        EXPECT_TRUE(p.IsOk()) << "profile file " << i;
    }
    // No temporary files of interrupted writes are left behind.
    const QStringList names =
        QDir(rig.ConfigFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names)
        EXPECT_TRUE(n.endsWith(QStringLiteral(".RV57")) || n == QStringLiteral("config_RV57.ini") ||
                    (unsynced && n == QLatin1String(PendingWriteMark::kFileName)))
            << n.toStdString();
}

// Runs `sequence` on a connected keyboard once to count its transfers, then again for every
// transfer index with the keyboard leaving at that transfer.
void UnplugAtEveryTransfer(const std::function<void(Rig&)>& prepare,
                           const std::function<void(Rig&)>& sequence, bool sequenceIsPlug) {
    int transfers = 0;
    {
        Rig rig;
        prepare(rig);
        if (!sequenceIsPlug) {
            ASSERT_TRUE(rig.Plug());
        }
        const int before = rig.bus->HostTransferCount();
        sequence(rig);
        transfers = rig.bus->HostTransferCount() - before;
        ASSERT_GT(transfers, 0);
    }
    for (int n = 1; n <= transfers; ++n) {
        SCOPED_TRACE(n);
        Rig rig;
        prepare(rig);
        if (!sequenceIsPlug) {
            ASSERT_TRUE(rig.Plug());
        }
        rig.bus->UnplugAtTransfer(n);
        sequence(rig);
        ASSERT_TRUE(rig.WaitReleased());
        EXPECT_FALSE(rig.model->Busy);
        EXPECT_EQ(rig.model->WriteNesting(), 0);
        EXPECT_EQ(rig.services->depth, 0);
        ExpectFilesWhole(rig, true);

        rig.bus->ClearFaults();
        ASSERT_TRUE(rig.Plug());
        EXPECT_TRUE(rig.InStep());
        ExpectFilesWhole(rig, false);
    }
}

// A keyboard whose settings fail their check: the connection also writes the profile back.
void DamagedKeyboard(Rig& rig) {
    rig.kbd->CorruptChecksum(emu::MemoryBlock::Settings);
}
void FreshKeyboard(Rig&) {}

void PlugSequence(Rig& rig) {
    rig.slot = rig.bus->Plug(rig.kbd);
    WaitUntil(
        [&] {
            return rig.model->Initialised ||
                   (rig.model->Scanned && rig.model->HidDevice == nullptr);
        },
        20000);
}

}  // namespace

TEST(KeyboardUnplug, DuringConnection) {
    UnplugAtEveryTransfer(FreshKeyboard, PlugSequence, true);
}

TEST(KeyboardUnplug, DuringConnectionWithWriteBack) {
    UnplugAtEveryTransfer(DamagedKeyboard, PlugSequence, true);
}

TEST(KeyboardUnplug, DuringProfileWrite) {
    UnplugAtEveryTransfer(
        FreshKeyboard,
        [](Rig& rig) {
            // Every block differs from the keyboard.
            ProfileRecord& p = *rig.model->Profile(1);
            p.Span<ProfileRecord::Settings>()[8] = 7;
            p.Span<ProfileRecord::Lighting>()[0] = 4;
            for (std::size_t k = 0; k < kDeviceKeyCount; ++k)
                std::ranges::copy(MenuTemplate(MenuItemId::Mute), p.KeyActionPart(k).begin());
            rig.model->ShowProfile(1);
            rig.model->ApplyChanges(true);
        },
        false);
}

TEST(KeyboardUnplug, DuringLiveUpdate) {
    UnplugAtEveryTransfer(
        FreshKeyboard,
        [](Rig& rig) {
            ProfileRecord& p = *rig.model->Profile(0);
            p.Span<ProfileRecord::Settings>()[9] = 1;
            p.Span<ProfileRecord::Lighting>()[5] = 2;
            rig.model->LiveUpdate(1, false, false);
        },
        false);
}

TEST(KeyboardUnplug, DuringFactoryReset) {
    UnplugAtEveryTransfer(
        FreshKeyboard, [](Rig& rig) { rig.model->ResetProfile(); }, false);
}
