// The keyboard model against the emulated keyboard: connecting, merging, writing profiles,
// live updates, re-reads, factory reset, key notifications and the LED preview.

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>

#include "common/savefile.h"
#include "keyfunc/keyfunctions.h"
#include "rig.h"

using namespace rv57;
using rv57::test::Rig;

namespace {

using Block = emu::MemoryBlock;

// A valid device key record for `action`.
std::vector<std::uint8_t> DeviceForm(ConstActionSpan action) {
    // The record is built around the action as it is given. Tests that clear the function code
    // first therefore get a record whose only defect is the missing code, not a bad checksum.
    const auto r = MakeDeviceKeyRecord(action);
    return {r.bytes.begin(), r.bytes.end()};
}

// Puts bytes into the emulated keyboard's memory, as if it had been programmed earlier.
void StoreOnKeyboard(EmulatedRv57& kbd, Block block, const std::vector<std::uint8_t>& bytes) {
    // State is taken as a whole, changed and set again, so the other blocks keep their contents.
    // Writing to `target` alone would change just this local copy.
    emu::EmulatorState state = kbd.State();
    auto target = state.memory.Block(block);
    // Guards the copy below from running past the block. In a helper, ASSERT leaves only the
    // helper: the test is marked as failed but goes on.
    ASSERT_EQ(target.size(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), target.begin());
    kbd.SetState(state);
}

// Takes pairs of offset and value and puts them over the default settings. The result passes the
// checksum test, so the model treats it as settings made on purpose and not as damage.
std::vector<std::uint8_t> SealedSettings(
    std::initializer_list<std::pair<int, std::uint8_t>> changes) {
    SettingsBlock s = SettingsBlock::Defaults();
    for (auto [offset, value] : changes) s[static_cast<std::size_t>(offset)] = value;
    // Has to follow the last change, because the checksum covers the bytes changed above.
    s.UpdateChecksum();
    return {s.bytes.begin(), s.bytes.end()};
}

// Covers the commands that open a write or carry stored data. Live updates, the end of a write and
// the factory reset are not counted.
bool IsWrite(std::uint8_t code) {
    return code == kCmdBeginWrite || code == kCmdWriteKeys || code == kCmdWriteMemory;
}

ConstActionSpan Template(MenuItemId id) {
    return MenuTemplate(id);
}

}  // namespace

// With good checksums the keyboard wins: its blocks are merged into the active profile and its
// file, and no write command may go out.
TEST(KeyboardSync, ConnectionTakesOverGoodBlocksAndWritesNothing) {
    // The rig starts with the keyboard off the bus, so its memory can be prepared before the model
    // first sees it.
    Rig rig;
    // The keyboard was set up elsewhere: other settings, a lit matrix, a "Mute" key.
    StoreOnKeyboard(*rig.kbd, Block::Settings, SealedSettings({{2, 3}, {8, 2}, {20, 0}}));
    StoreOnKeyboard(*rig.kbd, Block::Key2, DeviceForm(Template(MenuItemId::Mute)));

    ASSERT_TRUE(rig.Plug());

    // The connection sequence, transfer by transfer: two status commands, the LED geometry,
    // the full synchronisation, a status command, both blocks by feature, the keys by reads.
    std::vector<int> expected = {0x01, 0x01, 0x110, 0x111, 0x113, 0x112, 0x23, 0x01, 0x114, 0x115};
    // The three key records are 768 bytes in a row. Fourteen reads are what chunks of 59 bytes
    // need, since thirteen cover only 767.
    for (int i = 0; i < 14; ++i) expected.push_back(0x03);
    EXPECT_EQ(rig.TransferCodes(), expected);
    for (const auto& c : rig.Commands()) EXPECT_FALSE(IsWrite(c.code)) << int(c.code);

    EXPECT_TRUE(rig.model->GeometryValid());
    EXPECT_TRUE(rig.InStep());
    const ProfileRecord& active = *rig.model->Profile(0);
    EXPECT_EQ(active.Span<ProfileRecord::Settings>()[2], 3);
    // 27 is the function code of "Mute", so the key's action arrived in the profile and not just
    // its raw bytes.
    EXPECT_EQ(FunctionCodeOf(active.KeyActionPart(2)), 27);

    // The merge saved the active profile's file.
    const auto file = ReadProfileFile(rig.model->ProfilePath(0));
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(file.Value(), active);
}

// A bad checksum turns the direction round: the profile is trusted over the keyboard, and every
// block is written, not only the damaged one.
TEST(KeyboardSync, BadSettingsChecksumWritesTheWholeProfileBack) {
    Rig rig;
    rig.kbd->CorruptChecksum(Block::Settings);
    ASSERT_TRUE(rig.Plug());

    const auto commands = rig.Commands();
    // The connection sequence comes first in the log, so counting starts at the command that opens
    // the write.
    auto begin = std::find_if(commands.begin(), commands.end(),
                              [](auto& c) { return c.code == kCmdBeginWrite; });
    ASSERT_NE(begin, commands.end());
    int settingsChunks = 0, lightingChunks = 0, keyChunks = 0;
    for (auto it = begin; it != commands.end() && it->code != kCmdEndWrite; ++it) {
        // The parameter is the memory address. Settings lie below 0x100 and the lighting starts
        // there, which is enough to tell the two apart.
        if (it->code == kCmdWriteMemory && it->param < 0x100) ++settingsChunks;
        if (it->code == kCmdWriteMemory && it->param >= 0x100) ++lightingChunks;
        if (it->code == kCmdWriteKeys) ++keyChunks;
    }
    EXPECT_EQ(settingsChunks, 1);
    EXPECT_EQ(lightingChunks, 9);  // 522 bytes in chunks of 59
    // Each record is sent on its own, and 256 bytes in chunks of 59 take 5 (four full ones and 20
    // bytes). That makes 15, one more than when the records are read as one run.
    EXPECT_EQ(keyChunks, 3 * 5);   // three records of 256 bytes
    EXPECT_EQ(rig.CountCommands(kCmdEndWrite), 1);
    EXPECT_TRUE(rig.InStep());
    SettingsBlock s;
    s.Assign(rig.KeyboardBlock(Block::Settings));
    EXPECT_TRUE(s.ChecksumOk());
    // The profile file still holds the defaults, so nothing from the rejected block was merged
    // into it.
    EXPECT_EQ(ReadProfileFile(rig.model->ProfilePath(0)).Value(), ProfileRecord::Default(0));
}

TEST(KeyboardSync, KeyWithoutFunctionCodeIsCompletedAndWrittenBack) {
    Rig rig;
    std::array<std::uint8_t, kKeyActionSize> copy{};
    std::ranges::copy(Template(MenuItemId::Copy), copy.begin());
    // Byte 1 of an action is its function code. It is cleared before DeviceForm builds the record.
    copy[1] = 0;  // the keyboard lost the function code
    StoreOnKeyboard(*rig.kbd, Block::Key1, DeviceForm(copy));
    ASSERT_TRUE(rig.Plug());

    // The model works out the code, 36 for "Copy", from the rest of the action, and puts it into
    // both the profile and the keyboard.
    EXPECT_EQ(FunctionCodeOf(rig.model->Profile(0)->KeyActionPart(1)), 36);
    EXPECT_EQ(rig.KeyboardBlock(Block::Key1)[1], 36);
    EXPECT_TRUE(rig.InStep());
    // Only the completed record went back.
    for (const auto& c : rig.Commands()) {
        EXPECT_NE(c.code, kCmdWriteMemory);
        if (c.code == kCmdWriteKeys) {
            // 0x480 up to 0x57F is the second key record. A write outside it would mean that
            // untouched records were sent as well.
            EXPECT_TRUE(c.param >= 0x480 && c.param < 0x580) << c.param;
        }
    }
    EXPECT_EQ(rig.CountCommands(kCmdWriteKeys), 5);
}

// A change made on the keyboard itself is announced by an input report. The model answers with a
// delayed re-read, takes over the value and saves it, without writing to the keyboard.
TEST(KeyboardSync, NotificationOfSelfChangeRereadsAfterTheDelay) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    rig.bus->ClearLog();

    ASSERT_TRUE(rig.kbd->ChangeSettingOnKeyboard(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return rig.model->RereadPending(); }, 1000) == WaitResult::Done);
    EXPECT_TRUE(rig.Commands().empty());  // nothing read before the timer fires

    // All three conditions are needed: the new value may be in the profile before the key records
    // have been read, and the checks below look at the finished sequence.
    ASSERT_TRUE(WaitUntil(
                    [&] {
                        return rig.model->Profile(0)->Span<ProfileRecord::Settings>()[2] == 1 &&
                               !rig.model->RereadPending() &&
                               rig.CountCommands(kCmdReadMemory) == 14;
                    },
                    5000) == WaitResult::Done);
    // The log was cleared before the change and no command had gone out by then, so its first
    // entry is the notification.
    const qint64 notified = rig.bus->Log().front().timeNs;
    // Stays at -1 if the host sent nothing, and then the comparison below fails instead of passing
    // by chance.
    qint64 firstRead = -1;
    for (const auto& t : rig.bus->Log())
        if (t.kind != EmulatedBus::TransferKind::Input) {
            firstRead = t.timeNs;
            break;
        }
    // Times are in nanoseconds, so this asks for at least 190 ms between the notification and the
    // first read.
    EXPECT_GE(firstRead - notified, 190'000'000);
    EXPECT_EQ(rig.CountCommands(kCmdBeginWrite), 0);
    EXPECT_TRUE(rig.InStep());
    EXPECT_EQ(ReadProfileFile(rig.model->ProfilePath(0)).Value().Span<ProfileRecord::Settings>()[2],
              1);
}

TEST(KeyboardSync, ApplyWritesOnlyChangedBlocksAndMakesTheShownProfileActive) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    rig.bus->ClearLog();

    rig.model->ShowProfile(3);
    ProfileRecord& p = *rig.model->Profile(3);
    p.Span<ProfileRecord::Settings>()[8] = 2;  // another effect
    std::ranges::copy(Template(MenuItemId::Calculator), p.KeyActionPart(0).begin());
    // Showing a profile already sends a live update; clearing the log again leaves only what Apply
    // does.
    rig.bus->ClearLog();
    rig.model->ApplyChanges(true);

    EXPECT_EQ(rig.model->ActiveProfile, 3);
    EXPECT_EQ(rig.model->BaseProfile, 3);
    const auto commands = rig.Commands();
    // Must hold before the first, second and last commands are looked at.
    ASSERT_GE(commands.size(), 4u);
    // The blocks go out inside a bracket: a status command, the begin of the write, the changed
    // blocks, and a status command at the end.
    EXPECT_EQ(commands.front().code, kCmdStatus);
    EXPECT_EQ(commands[1].code, kCmdBeginWrite);
    EXPECT_EQ(commands.back().code, kCmdStatus);
    int settings = 0, lighting = 0, keys = 0;
    for (const auto& c : commands) {
        settings += c.code == kCmdWriteMemory && c.param == 0;
        lighting += c.code == kCmdWriteMemory && c.param >= 0x100;
        keys += c.code == kCmdWriteKeys;
    }
    // Only the settings and one key record were edited. The settings fit one chunk, the record
    // takes five, and the lighting is equal to what the keyboard already has, so none of it is
    // sent.
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(lighting, 0);
    EXPECT_EQ(keys, 5);
    EXPECT_TRUE(rig.InStep());
    // Every begin of the busy state was matched by an end; a count left above 0 would mean that it
    // never ended.
    EXPECT_EQ(rig.services->depth, 0);

    // The choice and the files survive a restart of the program.
    const ProfileRecord applied = p;
    rig.Unplug();
    rig.NewModel();
    EXPECT_EQ(rig.model->ActiveProfile, 3);
    EXPECT_EQ(*rig.model->Profile(3), applied);
}

TEST(KeyboardSync, ImportedProfileAppliedAsTheActiveOneReachesTheKeyboard) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    ProfileRecord imported = ProfileRecord::Default(0);
    imported.Span<ProfileRecord::Settings>()[2] = 2;
    imported.Span<ProfileRecord::Settings>()[12] = 4;
    // The settings were edited in place, so the checksums have to be renewed before the file is
    // written, or the import would be of a damaged profile.
    imported.UpdateChecksums();
    const QString file = rig.dir.path() + QStringLiteral("/imported.RV57");
    ASSERT_TRUE(WriteFileAtomic(file, imported.span()).IsOk());

    // The index -1 names no profile; the record ends up in profile 0, which is both shown and
    // active here.
    ASSERT_TRUE(rig.model->TransferProfileFile(true, -1, file));
    rig.model->ApplyChanges(true);

    // The keyboard's status reply at the start of the write does not undo the import.
    EXPECT_EQ(*rig.model->Profile(0), imported);
    EXPECT_TRUE(rig.InStep());
    EXPECT_EQ(ReadProfileFile(rig.model->ProfilePath(0)).Value(), imported);
}

TEST(KeyboardSync, StatusReplyDuringWriteCausesExactlyOneExtraSettingsWrite) {
    // The run without the injected report is the control: it shows that one settings write is
    // normal, so the second one comes from the report.
    for (const bool inject : {false, true}) {
        SCOPED_TRACE(inject);
        Rig rig;
        ASSERT_TRUE(rig.Plug());
        // An edit on the page, pushed live as the page does.
        rig.model->Profile(0)->Span<ProfileRecord::Settings>()[6] = 4;
        rig.model->LiveUpdate(0, false, false);
        rig.model->Profile(0)->Span<ProfileRecord::Lighting>()[200] = 6;
        bool injected = false;
        if (inject) {
            // The keyboard reports other settings while the blocks are being written: right
            // after the first block write goes out on the bus.
            rig.bus->OnTransfer = [&rig, &injected](const EmulatedBus::Transfer& t) {
                // Byte 0 of an output report is its id and byte 1 the command code. The flag makes
                // the hook act once; otherwise each further block write would inject another
                // report.
                if (injected || t.kind != EmulatedBus::TransferKind::Output || t.bytes.size() < 2 ||
                    t.bytes[1] != kCmdWriteMemory)
                    return;
                injected = true;
                // Laid out as report id, command code, then the first 21 settings bytes, that is,
                // all of them without the checksum. The setting at offset 2 therefore sits at
                // index 2 + 2.
                std::vector<std::uint8_t> status(1 + kReplySize, 0);
                status[0] = kCommandReportId;
                status[1] = kCmdStatus;
                const SettingsBlock other = SettingsBlock::Defaults();
                std::copy(other.bytes.begin(), other.bytes.begin() + 21, status.begin() + 2);
                status[2 + 2] = 1;
                rig.bus->SendInput(rig.slot, status);
            };
        }
        rig.bus->ClearLog();
        rig.model->ApplyChanges(false);

        const auto commands = rig.Commands();
        int settingsWrites = 0;
        bool afterEnd = false;
        for (const auto& c : commands) {
            if (c.code == kCmdEndWrite) afterEnd = true;
            if (c.code == kCmdWriteMemory && c.param == 0) {
                // The repeated settings write must fall within the same write session, before its
                // end command.
                EXPECT_FALSE(afterEnd);
                ++settingsWrites;
            }
        }
        EXPECT_EQ(injected, inject);
        EXPECT_EQ(settingsWrites, inject ? 2 : 1);
        EXPECT_TRUE(rig.InStep());
        // The edit survives although the injected report carried another value at this offset: the
        // profile being written wins over the report.
        EXPECT_EQ(rig.model->Profile(0)->Span<ProfileRecord::Settings>()[6], 4);
    }
}

TEST(KeyboardSync, LiveChangesDuringACommandAreSentAfterOneRetry) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    ProfileRecord& p = *rig.model->Profile(0);
    // Gives the timer below time to fire while the command is still waiting for its reply with the
    // event loop running.
    rig.bus->SetReplyDelay(20);
    rig.bus->ClearLog();

    bool deferred = false;
    QTimer::singleShot(5, [&] {
        // A settings change and a user matrix change while a read command waits.
        ASSERT_TRUE(rig.model->Busy);
        p.Span<ProfileRecord::Settings>()[9] = 1;
        p.Span<ProfileRecord::Lighting>()[MatrixCell(0x21)] = 3;
        rig.model->LiveUpdate(0, false, false);
        rig.model->LiveUpdate(1, false, false);
        // Both requests are held back as pending bits and share one retry, so neither is lost and
        // neither interrupts the command.
        deferred = rig.model->LiveRetryPending() &&
                   rig.model->PendingBlocks() == (kPendingSettings | kPendingMatrix);
    });
    ASSERT_TRUE(rig.model->KeyboardCommand(kCmdReadMemory, kKeysAddress, nullptr, 10));
    EXPECT_TRUE(deferred);
    EXPECT_EQ(rig.CountCommands(kCmdBeginLive), 0);

    rig.bus->SetReplyDelay(0);
    ASSERT_TRUE(WaitUntil([&] { return rig.model->LiveUpdated(); }, 5000) == WaitResult::Done);
    EXPECT_FALSE(rig.model->LiveRetryPending());
    EXPECT_EQ(rig.model->PendingBlocks(), 0u);
    EXPECT_EQ(rig.kbd->LiveMatrixCount(), 1);

    // One live session: settings block, the matrix, then the end with its two bytes.
    std::vector<int> codes = rig.TransferCodes();
    codes.erase(codes.begin());  // the read command
    // In order: begin live, the settings, the matrix as a set feature (0x200 + id), one get
    // feature (0x100 + id) for the acknowledgement, and end live. Two separate updates would show
    // a second begin.
    const std::vector<int> expected = {0x21, 0x05, 0x220, 0x116, 0x22};
    ASSERT_GE(codes.size(), expected.size());
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 5), expected);
    const auto commands = rig.Commands();
    EXPECT_EQ(commands.back().code, kCmdEndLive);
    // The second byte is 0 because the shown profile is the active one. The next test shows the
    // other case.
    EXPECT_EQ(commands.back().data, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(rig.kbd->ShownSettings()[9], 1);
    // A live update is only a preview: the stored settings are unchanged.
    EXPECT_EQ(rig.KeyboardBlock(Block::Settings)[9], 0);
}

TEST(KeyboardSync, EndOfLiveUpdateSaysWhetherAnotherProfileIsShown) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    // Connecting has filled the log; what remains after this is the live update caused by the
    // selection.
    rig.bus->ClearLog();
    rig.model->ShowProfile(2);  // selecting a profile shows its settings live
    const auto commands = rig.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().code, kCmdEndLive);
    // Profile 2 is shown while 0 is still active, so the second byte is 1 and the keyboard knows
    // that it shows a profile other than its own.
    EXPECT_EQ(commands.back().data, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_TRUE(rig.kbd->ShowsOtherProfile());
}

TEST(KeyboardSync, DeactivateWritesBackOnlyWhenTheKeyboardNeedsIt) {
    struct Case {
        const char* name;
        bool liveEdit;
        bool exiting;
        bool damageKeyboard;
        bool expectSync, expectRead, expectWrite;
    };
    // A synchronisation is due only after a live edit. When the program is exiting it ends there,
    // without reading back, so the damaged key in the last row is neither noticed nor repaired.
    const Case cases[] = {
        {"no live edit", false, false, false, false, false, false},
        {"live edit, keyboard fine", true, false, false, true, true, false},
        {"live edit, key lost its code", true, false, true, true, true, true},
        {"live edit, exiting", true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.Plug());
        if (c.liveEdit) {
            rig.model->Profile(0)->Span<ProfileRecord::Settings>()[2] = 1;
            rig.model->LiveUpdate(0, false, false);
            ASSERT_TRUE(rig.model->LiveUpdated());
        }
        // Done after connecting and after the edit, so the first read that can find the damage is
        // the one in Deactivate.
        if (c.damageKeyboard) {
            std::array<std::uint8_t, kKeyActionSize> cut{};
            std::ranges::copy(Template(MenuItemId::Paste), cut.begin());
            // Cleared before the record is built, as in the test of the key without a function
            // code.
            cut[1] = 0;
            StoreOnKeyboard(*rig.kbd, Block::Key0, DeviceForm(cut));
        }
        rig.bus->ClearLog();
        rig.model->Deactivate(c.exiting);

        EXPECT_EQ(rig.CountCommands(kCmdBeginSync), c.expectSync ? 1 : 0);
        EXPECT_EQ(rig.CountCommands(kCmdReadMemory) > 0, c.expectRead);
        EXPECT_EQ(rig.CountCommands(kCmdBeginWrite), c.expectWrite ? 1 : 0);
        EXPECT_EQ(rig.services->depth, 0);
        if (c.liveEdit && !c.exiting) {
            // The unapplied edit is gone from the profile and from the keyboard.
            EXPECT_EQ(rig.model->Profile(0)->Span<ProfileRecord::Settings>()[2], 5);
            EXPECT_EQ(rig.kbd->ShownSettings()[2], 5);
            EXPECT_TRUE(rig.InStep());
        }
        if (c.expectWrite) {
            // 40 is the code of "Paste", worked out again from the rest of the action and written
            // back.
            EXPECT_EQ(rig.KeyboardBlock(Block::Key0)[1], 40);
        }
    }
}

TEST(KeyboardSync, FactoryResetRestoresKeyboardAndShownProfile) {
    Rig rig;
    StoreOnKeyboard(*rig.kbd, Block::Settings, SealedSettings({{0, 1}, {12, 3}}));
    StoreOnKeyboard(*rig.kbd, Block::Key0, DeviceForm(Template(MenuItemId::Calculator)));
    ASSERT_TRUE(rig.Plug());
    // Shows that the merge brought the custom settings into the profile; without it the reset
    // would have nothing to undo there.
    ASSERT_EQ(rig.model->Profile(0)->Span<ProfileRecord::Settings>()[0], 1);
    rig.bus->ClearLog();

    rig.model->ResetProfile();

    EXPECT_EQ(rig.CountCommands(kCmdFactoryReset), 1);
    // The keyboard restores its own memory on one command; the host only has to bring the profile
    // and its file into line.
    EXPECT_EQ(rig.CountCommands(kCmdBeginWrite), 0);
    EXPECT_EQ(rig.kbd->Memory(), emu::KeyboardMemory::Factory());
    EXPECT_TRUE(rig.InStep());
    EXPECT_EQ(*rig.model->Profile(0), ProfileRecord::Default(0));
    EXPECT_EQ(ReadProfileFile(rig.model->ProfilePath(0)).Value(), ProfileRecord::Default(0));
    EXPECT_EQ(rig.services->depth, 0);
}

TEST(KeyboardSync, LaunchKeyPressPostsTheKeyMessage) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    rig.model->SetDeviceListIndex(2);
    ProfileRecord& p = *rig.model->Profile(0);
    std::ranges::copy(Template(MenuItemId::AssignString), p.KeyActionPart(1).begin());
    // The event word has to be in the action before Apply, because the key press below reports
    // what the keyboard has stored.
    SetEventWordAt(p.KeyActionPart(1), 0, 0x30C1);
    rig.model->ApplyChanges(false);

    ASSERT_TRUE(rig.kbd->PressKey(1));
    ASSERT_TRUE(WaitUntil([&] { return !rig.services->posted.empty(); }, 2000) == WaitResult::Done);
    EXPECT_EQ(rig.services->posted[0].message, UM_RUN_KEY_ACTION);
    // 0x2C1 is 2 * 0x100 + 0xC1: the device list index set above, over the low byte of the event
    // word 0x30C1.
    EXPECT_EQ(rig.services->posted[0].wParam, 0x2C1u);
    // The handle that the rig's RecordingServices returns, which shows that the message was made
    // with the application's handle.
    EXPECT_EQ(rig.services->posted[0].lParam, 0x5157);
    EXPECT_FALSE(rig.kbd->PressKey(0));  // "Button off" tells the computer nothing
}

namespace {
// Records the paint calls in the order they arrive, so a test can check names, colours and
// positions without a window. Nothing is cleared between refreshes, so a test that refreshes twice
// would see both frames.
class FakePicture : public KeyboardPicture {
public:
    void PaintKey(int key, std::uint32_t rgb, int alpha) override {
        keys.push_back({key, rgb, alpha});
    }
    void PaintControl(const QString& name, std::uint32_t rgb, int alpha) override {
        controls.push_back({name, rgb, alpha});
    }
    void Redraw() override { ++redraws; }
    void DeselectAllKeys() override { ++deselects; }
    void SetShown(bool) override {}
    struct Key {
        int key;
        std::uint32_t rgb;
        int alpha;
    };
    struct Control {
        QString name;
        std::uint32_t rgb;
        int alpha;
    };
    std::vector<Key> keys;
    std::vector<Control> controls;
    int redraws = 0, deselects = 0;
};
}  // namespace

TEST(KeyboardSync, LedPreviewPaintsTheKeyboardsFrame) {
    Rig rig;
    // Constantly bright red at full brightness, side lights off.
    StoreOnKeyboard(*rig.kbd, Block::Settings, SealedSettings({{8, 2}, {5, 0}, {2, 5}, {12, 0}}));
    // Pins the animation clock, so the frame does not depend on how long connecting took.
    rig.kbd->SetAnimationTime(0);
    rig.kbd->SetLockLeds(false, true, false);
    ASSERT_TRUE(rig.Plug());
    ASSERT_TRUE(rig.model->GeometryValid());

    FakePicture picture;
    rig.model->SetPicture(&picture);
    rig.bus->ClearLog();
    rig.model->RefreshLedPreview(true);

    // Once the geometry is known, a refresh costs a single get feature, the frame itself.
    EXPECT_EQ(rig.TransferCodes(), std::vector<int>{0x113});
    EXPECT_EQ(picture.redraws, 1);
    // Every key shows the effect's red, except the Caps Lock key, which also carries the
    // lit Caps Lock lamp.
    ASSERT_GT(picture.keys.size(), 90u);
    int red = 0;
    for (const auto& k : picture.keys) {
        EXPECT_EQ(k.alpha, 120);
        // Colours are 0xRRGGBB here: pure red has the lower 16 bits clear and something in the top
        // byte. The test allows any strength of red, so it does not depend on the exact brightness
        // scale.
        red += (k.rgb & 0xFFFF) == 0 && (k.rgb >> 16) > 0;
    }
    EXPECT_EQ(red, static_cast<int>(picture.keys.size()) - 1);
    // The five lamps and controls come first, at 0 to 4, and the 64 side light entries follow from
    // 5. The indexes used below rely on this order.
    ASSERT_EQ(picture.controls.size(), 5u + 64u);
    EXPECT_EQ(picture.controls[1].name, QStringLiteral("STATE_LED_CAPS_LOCK"));
    EXPECT_EQ(picture.controls[1].rgb, 0xA6CAF0u);
    // Index 0 is a lamp that is off, painted black, next to the lit Caps Lock lamp at index 1.
    EXPECT_EQ(picture.controls[0].rgb, 0u);
    EXPECT_EQ(picture.controls[5].name, QStringLiteral("SIDE_LED1"));
    EXPECT_EQ(picture.controls[8].name, QStringLiteral("SIDE_LED1-3"));
    EXPECT_EQ(picture.controls[5].alpha, 120);  // side brightness 4 is shown as 3
    // `picture` was declared after the rig and is destroyed before it, so the model must let go of
    // the pointer first.
    rig.model->SetPicture(nullptr);
}

// The model still claims the device and finishes connecting, but no transfer is logged, neither on
// arrival nor for a later Apply or live update.
TEST(KeyboardSync, UnsupportedFirmwareIsClaimedButLeftAlone) {
    auto kbd = std::make_shared<EmulatedRv57>();
    // Set before the rig is built around this keyboard, so the model meets the version at its
    // first contact.
    kbd->SetFirmwareVersion(0x0100);
    Rig rig(kbd);
    ASSERT_TRUE(rig.Plug());
    EXPECT_FALSE(rig.model->FirmwareSupported);
    EXPECT_TRUE(rig.model->IsConnected());
    EXPECT_TRUE(rig.bus->Log().empty());
    rig.model->ApplyChanges(false);
    rig.model->LiveUpdate(0, false, false);
    EXPECT_TRUE(rig.bus->Log().empty());
}

namespace {
// The emulated keyboard with a broken LED geometry report: no rows.
class NoRowsKeyboard : public EmulatedHidDevice {
public:
    HidAttributes Attributes() const override { return inner->Attributes(); }
    QString ProductName() const override { return inner->ProductName(); }
    std::vector<std::uint8_t> ReportDescriptor() const override {
        return inner->ReportDescriptor();
    }
    // Hands the host to the inner keyboard, whose replies and notifications then reach the bus
    // without passing through this class.
    void SetHost(EmulatedHidHost* host) override { inner->SetHost(host); }
    bool OnOutputReport(std::span<const std::uint8_t> report) override {
        return inner->OnOutputReport(report);
    }
    bool OnSetFeature(std::span<const std::uint8_t> report) override {
        return inner->OnSetFeature(report);
    }
    bool OnGetFeature(std::span<std::uint8_t> report) override {
        const bool ok = inner->OnGetFeature(report);
        // Done after the inner keyboard has filled the report, or its own value would overwrite
        // the zero. The size check keeps the write inside a short buffer.
        if (report[0] == kFeatureGeometry && report.size() > 3) report[3] = 0;
        return ok;
    }
    // Open to the test, which needs the real keyboard behind this one to compare memory.
    std::shared_ptr<EmulatedRv57> inner = std::make_shared<EmulatedRv57>();
};
}  // namespace

TEST(KeyboardSync, GeometryWithoutRowsLeavesTheLedBuffersClearedAndTheSyncRuns) {
    Rig rig;
    auto device = std::make_shared<NoRowsKeyboard>();
    // The rig's block comparisons read `kbd`, so it must be the inner keyboard. Rig::Plug would
    // then plug that one in without the broken report, which is why the wrapper is plugged in and
    // awaited by hand here.
    rig.kbd = device->inner;
    rig.slot = rig.bus->Plug(device);
    ASSERT_TRUE(WaitUntil([&] { return rig.model->Initialised; }, 20000) == WaitResult::Done);

    EXPECT_FALSE(rig.model->GeometryValid());
    EXPECT_EQ(rig.model->LedGeometry(), LedGeometryReport{});
    EXPECT_TRUE(std::ranges::all_of(rig.model->KeyLedMap(), [](std::uint8_t b) { return b == 0; }));
    // The cleared state differs by buffer: the key map is all zero, while this one is filled with
    // 0xFF.
    EXPECT_TRUE(std::ranges::all_of(rig.model->LedAux(), [](std::uint8_t b) { return b == 0xFF; }));
    // Only the geometry report itself was read; the synchronisation went on.
    const auto codes = rig.TransferCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x110), 1);
    // The report that follows the geometry in a normal connection is not asked for, as there is
    // nothing to place its data on.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x111), 0);
    EXPECT_EQ(rig.CountCommands(kCmdBeginSync), 1);
    EXPECT_TRUE(rig.InStep());

    FakePicture picture;
    rig.model->SetPicture(&picture);
    rig.bus->ClearLog();
    rig.model->RefreshLedPreview(true);
    // Without a valid geometry a refresh neither asks for a frame nor paints.
    EXPECT_TRUE(rig.bus->Log().empty());
    EXPECT_TRUE(picture.keys.empty());
    rig.model->SetPicture(nullptr);
}

TEST(KeyboardSync, WriteBackOfTheActiveProfileLeavesTheShownProfileAlone) {
    Rig rig;
    // The keyboard holds other settings than the defaults of the other profiles.
    StoreOnKeyboard(*rig.kbd, Block::Settings, SealedSettings({{2, 3}, {8, 2}}));
    ASSERT_TRUE(rig.Plug());
    // A key record on the keyboard loses its function code: the next read writes the active
    // profile back.
    std::array<std::uint8_t, kKeyActionSize> cut{};
    std::ranges::copy(Template(MenuItemId::Paste), cut.begin());
    cut[1] = 0;
    // Stored after connecting, so that the repair happens in the re-read below and not during the
    // connection.
    StoreOnKeyboard(*rig.kbd, Block::Key0, DeviceForm(cut));

    // Another profile is shown in the visible window (and previewed on the keyboard).
    rig.model->Shell.MainWindowVisible = [] { return true; };
    rig.model->ShowProfile(2);
    // Copies of the record and of its file, taken after the profile is shown, so that only effects
    // of the re-read can make a difference.
    const ProfileRecord shown = *rig.model->Profile(2);
    const auto shownFile =
        ReadWholeFile(rig.model->ProfilePath(2), static_cast<qint64>(kProfileSize) + 1);
    ASSERT_TRUE(shownFile.has_value());

    rig.bus->ClearLog();
    rig.model->RereadKeyboard();
    // The rest of the test means something only if a write-back really took place.
    ASSERT_EQ(rig.CountCommands(kCmdBeginWrite), 1);
    EXPECT_EQ(rig.KeyboardBlock(Block::Key0)[1], 40);
    EXPECT_EQ(rig.Commands().back().code, kCmdStatus);

    // The closing status reply describes the written profile, not the shown one.
    EXPECT_EQ(rig.model->Profile(2)->Span<ProfileRecord::Settings>()[2], 5);
    EXPECT_EQ(*rig.model->Profile(2), shown);
    EXPECT_EQ(ReadWholeFile(rig.model->ProfilePath(2), static_cast<qint64>(kProfileSize) + 1),
              shownFile);
    EXPECT_EQ(rig.model->Profile(0)->Span<ProfileRecord::Settings>()[2], 3);
}

TEST(KeyboardSync, MatrixChangeDuringAnotherMatrixTransferIsSentAfterIt) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    ProfileRecord& p = *rig.model->Profile(0);
    p.Span<ProfileRecord::Settings>()[9] = 1;
    // The keyboard takes a while to acknowledge a matrix: the sender polls with the event
    // loop running, and the user paints another key meanwhile.
    rig.kbd->SetMatrixAckDelay(5);
    bool painted = false;
    rig.bus->OnTransfer = [&](const EmulatedBus::Transfer& t) {
        // Reacts to the first matrix only; the second one, caused by this very edit, would
        // otherwise start a third.
        if (painted || t.kind != EmulatedBus::TransferKind::SetFeature ||
            t.reportId != kFeatureLiveMatrix)
            return;
        painted = true;
        // Puts the edit off until the event loop runs again, so that it arrives like user input
        // while the sender polls, and not from inside the transfer.
        QTimer::singleShot(0, [&] {
            p.Span<ProfileRecord::Lighting>()[MatrixCell(0x22)] = 5;
            rig.model->LiveUpdate(1, false, false);
        });
    };
    // A wait that cannot end would hold the test until the program ends: end it instead.
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.callOnTimeout([&] {
        hung = true;
        // Makes waits in the program give up, so a sender stuck in its poll returns and the test
        // can report the failure.
        SetApplicationEnding(true);
    });
    watchdog.start(10000);

    p.Span<ProfileRecord::Lighting>()[MatrixCell(0x21)] = 3;
    rig.model->LiveUpdate(1, false, false);
    const bool sent = WaitUntil(
                          [&] {
                              // Two matrices alone are not enough: the retry, the pending bits and
                              // the live session must all be finished before the state below is
                              // final.
                              return rig.kbd->LiveMatrixCount() == 2 &&
                                     !rig.model->LiveRetryPending() &&
                                     rig.model->PendingBlocks() == 0 && !rig.kbd->LiveSessionOpen();
                          },
                          5000) == WaitResult::Done;
    watchdog.stop();
    // The flag is shared by the whole program, so it is reset before the first ASSERT that could
    // leave the test; left set, it would cut short the waits of later tests.
    SetApplicationEnding(false);
    // The hook refers to local variables of this test and must not outlive them.
    rig.bus->OnTransfer = nullptr;
    EXPECT_FALSE(hung);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(painted);
    EXPECT_FALSE(rig.model->FeatureLock());
    const auto shownMatrix = rig.kbd->ShownLighting().Span<emu::lighting::Matrices>();
    // Both cells are there, so the second matrix was built from the current profile and kept the
    // first change.
    EXPECT_EQ(shownMatrix[MatrixCell(0x21)], 3);
    EXPECT_EQ(shownMatrix[MatrixCell(0x22)], 5);
}

TEST(KeyboardSync, ChangeOnTheKeyboardJustBeforeApplyIsReadAfterTheWrite) {
    Rig rig;
    ASSERT_TRUE(rig.Plug());
    // A key edit on the page; then the brightness is changed on the keyboard and Apply is
    // pressed before the re-read ran.
    std::ranges::copy(Template(MenuItemId::Mute), rig.model->Profile(0)->KeyActionPart(1).begin());
    ASSERT_TRUE(rig.kbd->ChangeSettingOnKeyboard(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return rig.model->RereadPending(); }, 1000) == WaitResult::Done);
    rig.model->ApplyChanges(true);
    // Apply must not cancel the re-read: the keyboard's change has been announced but not yet
    // fetched.
    EXPECT_TRUE(rig.model->RereadPending());

    ASSERT_TRUE(WaitUntil([&] { return !rig.model->RereadPending() && rig.InStep(); }, 5000) ==
                WaitResult::Done);
    // Brightness 1 has to win on both sides. Had Apply sent the page's old value 5, the change
    // made on the keyboard would be lost.
    EXPECT_EQ(rig.KeyboardBlock(Block::Settings)[2], 1);
    // The re-read must not undo the key edit either, as the keyboard received it with Apply.
    EXPECT_EQ(FunctionCodeOf(rig.model->Profile(0)->KeyActionPart(1)), 27);
    const auto file = ReadProfileFile(rig.model->ProfilePath(0));
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(file.Value().Span<ProfileRecord::Settings>()[2], 1);
    // The merge changed a settings byte, so the block saved in the file must carry a renewed
    // checksum.
    EXPECT_TRUE(file.Value().SettingsCopy().ChecksumOk());
}
