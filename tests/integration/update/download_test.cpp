// The boot-loader download against the emulated keyboard: a whole update checked byte for byte
// in the keyboard's flash, the frames it takes, and the faults a real keyboard can show. Every
// fault ends in its state text and leaves the keyboard ready for a second attempt that succeeds.

#include "update/download.h"

#include <gtest/gtest.h>

#include "../keyboard/rig.h"
#include "common/wait.h"
#include "update/unlockrecords.h"

namespace rv57::fw {
namespace {

using emu::FirmwareCommand;

// The main window's side: progress and state texts as they arrive, and the device being updated
// (the device class refuses its own transfers to it until the restart frame is out).
class Window : public test::RecordingServices, public DownloadObserver {
public:
    using RecordingServices::RecordingServices;
    const TClassDevice* DeviceBeingUpdated() const override { return updating; }
    void SetProgressRange(int minimum, int maximum, int value) override {
        ranges.push_back({minimum, maximum, value});
    }
    void SetProgressPosition(int value) override { positions.push_back(value); }
    void RefreshProgress() override { ++refreshes; }
    void SetStateTextId(int id) override { texts.push_back(id); }
    void DownloadEnded() override {
        updating = nullptr;
        ++ended;
    }
    void Clear() {
        texts.clear();
        positions.clear();
        ranges.clear();
        refreshes = ended = 0;
    }

    const TClassDevice* updating = nullptr;
    std::vector<int> texts;
    std::vector<int> positions;
    std::vector<std::array<int, 3>> ranges;
    int refreshes = 0;
    int ended = 0;
};

FirmwareImage UpdateImage(std::uint16_t end = 0xEBFF) {
    FirmwareImage image;
    std::uint32_t x = 0x1234567;
    for (std::uint32_t a = 0; a <= end; ++a) {
        x = x * 1664525u + 1013904223u;
        image.Data()[a] = static_cast<std::uint8_t>(x >> 24);
    }
    EXPECT_TRUE(WriteImageHeader(image.Data(), "Vamu-KB-QP4412C", 0x0007, end));
    image.Seal();
    return image;
}

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<Window>(rig.dir.path() + QStringLiteral("/skins/"),
                                          rig.dir.path() + QStringLiteral("/config/"));
        SetServices(window.get());
        ASSERT_TRUE(rig.Plug());
        ASSERT_TRUE(Rv57UnlockRecords().has_value());
    }
    void TearDown() override { SetServices(rig.services.get()); }

    // One download run as the update driver runs it.
    int Run(const FirmwareImage& image, int returnTimeoutMs = FirmwareDownload::kRestartTimeoutMs) {
        window->Clear();
        window->updating = rig.model.get();
        FirmwareDownload download(*rig.model, image, *Rv57UnlockRecords(), *window);
        download.SetRestartTimeouts(FirmwareDownload::kRestartTimeoutMs, returnTimeoutMs);
        download.DownloadFirmware();
        window->updating = nullptr;
        EXPECT_FALSE(window->texts.empty());
        EXPECT_EQ(download.LastStateText(), window->texts.empty() ? 0 : window->texts.back());
        return download.LastStateText();
    }
    // Waits until the model has connected to the keyboard again, as after a restart.
    bool Connected() {
        return WaitUntil([this] { return rig.model->Initialised && rig.model->IsConnected(); },
                         20000) == WaitResult::Done;
    }
    bool FlashHolds(const FirmwareImage& image) const {
        const auto flash = rig.kbd->Loader().Flash();
        const std::uint32_t end = image.EndAddress();
        return std::equal(flash.begin() + kApplicationStart, flash.begin() + end + 1,
                          image.Data().begin() + kApplicationStart);
    }
    // Firmware frames as the keyboard took them: (command, address, length, first data byte).
    struct Sent {
        std::uint8_t command;
        std::uint16_t address;
        std::uint8_t length;
        std::uint8_t data0;
    };
    std::vector<Sent> Frames() const {
        std::vector<Sent> out;
        for (const auto& t : rig.bus->Log())
            if (t.kind == EmulatedBus::TransferKind::SetFeature && t.reportId == 0x05 && t.ok)
                out.push_back({t.bytes[1], static_cast<std::uint16_t>(t.bytes[3] | t.bytes[4] << 8),
                               t.bytes[5], t.bytes[6]});
        return out;
    }
    // Back to the firmware before the update, for the next case. The restart moved the keyboard
    // to another slot of the bus.
    void Replug() {
        emu::EmulatorState factory = rig.kbd->State();
        factory.firmwareVersion = 0x0006;
        factory.applicationWritten = false;
        rig.kbd->SetState(factory);
        rig.bus->UnplugAll();
        ASSERT_TRUE(rig.WaitReleased());
        ASSERT_TRUE(rig.Plug());
    }
    int Count(std::uint8_t command) const {
        int n = 0;
        for (const Sent& s : Frames()) n += s.command == command;
        return n;
    }

    test::Rig rig;
    std::unique_ptr<Window> window;
};

TEST_F(Download, WholeUpdateLandsInFlashAndTheKeyboardComesBackWithTheNewVersion) {
    const FirmwareImage image = UpdateImage();
    const QString busBefore = rig.model->HidDevice->BusNumber();
    rig.bus->ClearLog();
    EXPECT_EQ(Run(image), text::kUpdated);
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 226, 228, 230}));
    EXPECT_TRUE(FlashHolds(image));
    EXPECT_EQ(rig.kbd->FirmwareVersion(), 0x0007);
    EXPECT_EQ(rig.kbd->RestartCount(), 1);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
    EXPECT_NE(rig.model->HidDevice->BusNumber(), busBefore);
    EXPECT_EQ(window->ended, 1);

    // Nine unlock reports with the model's records, then enter, erase of 0xD8 whole blocks,
    // 216 writes and 216 verifies of 128 bytes, and the restart.
    std::vector<std::vector<std::uint8_t>> unlock;
    for (const auto& t : rig.bus->Log())
        if (t.kind == EmulatedBus::TransferKind::SetFeature && t.reportId == 0x06)
            unlock.push_back(t.bytes);
    ASSERT_EQ(unlock.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        std::vector<std::uint8_t> expected((*Rv57UnlockRecords())[i].begin(),
                                           (*Rv57UnlockRecords())[i].end());
        expected[0] = 0x06;
        EXPECT_EQ(unlock[i], expected) << "record " << i;
    }
    const std::vector<Sent> frames = Frames();
    ASSERT_EQ(frames.size(), 1u + 1 + 216 + 216 + 1);
    EXPECT_EQ(frames[0].command, 0x80);
    EXPECT_EQ(frames[1].command, 0x81);
    EXPECT_EQ(frames[1].address, 0x8000);
    EXPECT_EQ(frames[1].length, 1);
    EXPECT_EQ(frames[1].data0, 0xD8);
    for (std::size_t i = 0; i < 216; ++i) {
        for (std::size_t at : {2 + i, 2 + 216 + i}) {
            EXPECT_EQ(frames[at].command, at < 218 ? 0x82 : 0x83);
            EXPECT_EQ(frames[at].address, 0x8000 + 128 * i);
            EXPECT_EQ(frames[at].length, 128);
        }
    }
    EXPECT_EQ(frames.back().command, 0x84);
    // Progress: the range once per stage, a position every 1024 bytes.
    EXPECT_EQ(window->ranges, (std::vector<std::array<int, 3>>{{0, 0x6C00, 0}, {0, 0x6C00, 0}}));
    ASSERT_EQ(window->positions.size(), 2u * 27);
    EXPECT_EQ(window->positions[0], 1024);
    EXPECT_EQ(window->positions[26], 0x6C00);
}

TEST_F(Download, APartialLastBlockIsWrittenButNotCountedInTheErase) {
    const FirmwareImage image = UpdateImage(0x9050);  // 0x1051 bytes: 32 blocks and 0x51 more
    rig.bus->ClearLog();
    EXPECT_EQ(Run(image), text::kUpdated);
    EXPECT_TRUE(FlashHolds(image));
    const std::vector<Sent> frames = Frames();
    EXPECT_EQ(frames[1].data0, 0x20);
    const Sent lastWrite = frames[2 + 32];
    EXPECT_EQ(lastWrite.command, 0x82);
    EXPECT_EQ(lastWrite.address, 0x9000);
    EXPECT_EQ(lastWrite.length, 0x51);
    EXPECT_EQ(window->positions.back(), 0x1000) << "no position after the last whole kilobyte";
    EXPECT_EQ(window->ranges.front()[1], 0x1051);
}

TEST_F(Download, RepliesNotReadyYetAreAskedForAgain) {
    rig.kbd->Loader().SetReplyDelay(3);
    rig.bus->ClearLog();
    const FirmwareImage image = UpdateImage(0x8FFF);
    EXPECT_EQ(Run(image), text::kUpdated);
    EXPECT_TRUE(FlashHolds(image));
    int gets = 0;
    for (const auto& t : rig.bus->Log())
        gets += t.kind == EmulatedBus::TransferKind::GetFeature && t.reportId == 0x05;
    const int answered = static_cast<int>(Frames().size()) - 1;  // the restart frame reads no reply
    EXPECT_EQ(gets, 4 * answered);
}

TEST_F(Download, ABadStatusFailsThePassAndTheNextPassStartsAgainWithErase) {
    const FirmwareImage image = UpdateImage();
    rig.kbd->Loader().FailFrames(FirmwareCommand::Write, 1, 1);
    rig.bus->ClearLog();
    EXPECT_EQ(Run(image), text::kUpdated);
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 225, 224, 226, 228, 230}));
    EXPECT_EQ(Count(0x80), 1) << "the boot loader stays unlocked";
    EXPECT_EQ(Count(0x81), 2);
    EXPECT_TRUE(FlashHolds(image));
    EXPECT_EQ(rig.kbd->FirmwareVersion(), 0x0007);
}

TEST_F(Download, AVerifyMismatchFailsThePass) {
    const FirmwareImage image = UpdateImage();
    rig.kbd->Loader().CorruptWrites(0xA123, 1);
    EXPECT_EQ(Run(image), text::kUpdated);
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 226, 227, 224, 226, 228, 230}));
    EXPECT_TRUE(FlashHolds(image));
}

// Faults that outlast every pass: each ends in its text with the keyboard still in its boot
// loader and unrestarted, and the next attempt succeeds once the fault is gone.
TEST_F(Download, LastingFaultsEndInTheirTextAndASecondAttemptSucceeds) {
    struct Case {
        const char* name;
        std::function<void(EmulatedRv57&)> fault;
        int text;
        int passes;  // erase frames sent
    };
    const Case cases[] = {
        {"write status",
         [](EmulatedRv57& k) { k.Loader().FailFrames(FirmwareCommand::Write, 1, 100); }, 225, 5},
        {"erase status",
         [](EmulatedRv57& k) { k.Loader().FailFrames(FirmwareCommand::Erase, 4, 100); }, 225, 5},
        {"verify status",
         [](EmulatedRv57& k) { k.Loader().FailFrames(FirmwareCommand::Verify, 2, 100); }, 227, 5},
        {"verify mismatch", [](EmulatedRv57& k) { k.Loader().CorruptWrites(0x87FF, 100); }, 227, 5},
        {"enter refused",
         [](EmulatedRv57& k) { k.Loader().FailFrames(FirmwareCommand::Enter, 1, 100); }, 223, 0},
    };
    const FirmwareImage image = UpdateImage(0x87FF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(*rig.kbd);
        rig.bus->ClearLog();
        const int restarts = rig.kbd->RestartCount();
        EXPECT_EQ(Run(image), c.text);
        EXPECT_EQ(Count(0x81), c.passes);
        EXPECT_EQ(Count(0x84), 0);
        EXPECT_EQ(rig.kbd->RestartCount(), restarts);
        rig.kbd->Loader().FailFrames(FirmwareCommand::Write, 0, 0);
        rig.kbd->Loader().CorruptWrites(0, 0);
        EXPECT_EQ(Run(image), text::kUpdated);
        EXPECT_TRUE(FlashHolds(image));
        ASSERT_TRUE(Connected());
        EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
        Replug();
    }
}

// The keyboard leaves the bus during one transfer of the download. Host transfers from the
// first unlock report: 9 unlock reports, then each frame as a set and a get (the restart frame
// only a set).
TEST_F(Download, AnUnplugAtAnyFrameEndsInItsTextAndTheReplugAllowsASecondAttempt) {
    const FirmwareImage image = UpdateImage(0x85FF);  // 12 blocks
    const int blocks = 12;
    const int enter = 10, erase = 12, firstWrite = 14, firstVerify = firstWrite + 2 * blocks;
    const int restart = firstVerify + 2 * blocks;
    struct Case {
        const char* name;
        int transfer;
        int text;
        int versionBack;  // what the keyboard reports when plugged in again: 0 in its boot loader
    };
    const Case cases[] = {
        {"first unlock report", 1, 223, 6},
        {"fifth unlock report", 5, 223, 6},
        {"enter frame", enter, 223, 6},
        {"enter reply", enter + 1, 223, 6},
        {"erase frame", erase, 225, 6},
        {"erase reply", erase + 1, 225, 0},
        {"first write", firstWrite, 225, 0},
        {"last write", firstVerify - 2, 225, 0},
        {"last write reply", firstVerify - 1, 225, 7},
        {"a verify", firstVerify + 6, 227, 7},
        {"restart frame", restart, 229, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.bus->ClearFaults();
        rig.bus->UnplugAtTransfer(c.transfer);
        const int restarts = rig.kbd->RestartCount();
        // A keyboard pulled out at the restart frame is waited for; it does not come back.
        EXPECT_EQ(Run(image, 1000), c.text);
        EXPECT_EQ(rig.kbd->RestartCount(), restarts);
        ASSERT_TRUE(rig.WaitReleased());
        rig.bus->ClearFaults();
        ASSERT_TRUE(rig.Plug());
        EXPECT_EQ(rig.model->FirmwareVersion, c.versionBack);
        EXPECT_EQ(rig.kbd->InBootLoader(), c.versionBack == 0);
        EXPECT_EQ(Run(image), text::kUpdated);
        EXPECT_TRUE(FlashHolds(image));
        ASSERT_TRUE(Connected());
        EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
        Replug();
    }
}

TEST_F(Download, AKeyboardThatNeverComesBackEndsInTheRestartText) {
    const FirmwareImage image = UpdateImage(0x87FF);
    rig.kbd->SetRestartDelay(-1);
    // The wait for its return is shortened from 30 s; what is tested is that it ends.
    EXPECT_EQ(Run(image, 300), text::kRestartFailed);
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 226, 228, 229}));
    EXPECT_EQ(rig.kbd->RestartCount(), 1);
    EXPECT_FALSE(rig.model->IsConnected());
    // The user plugs it in again: it runs the new firmware, and a second update succeeds.
    rig.kbd->SetRestartDelay(50);
    ASSERT_TRUE(rig.Plug());
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
    EXPECT_EQ(Run(UpdateImage(0x8FFF)), text::kUpdated);
    ASSERT_TRUE(Connected());
}

// Another RV57 is plugged in while the updated one restarts and never comes back: that one is
// not taken for it, and no success is reported.
TEST_F(Download, AnotherKeyboardIsNotTakenForTheOneThatNeverCameBack) {
    auto other = std::make_shared<EmulatedRv57>();
    const FirmwareImage image = UpdateImage(0x87FF);
    rig.kbd->SetRestartDelay(-1);
    const int otherSlot = rig.bus->Plug(other);
    window->Clear();
    window->updating = rig.model.get();
    FirmwareDownload download(*rig.model, image, *Rv57UnlockRecords(), *window);
    download.SetRestartTimeouts(FirmwareDownload::kRestartTimeoutMs, 500);
    download.ExpectVersion(0x0007);
    download.DownloadFirmware();
    EXPECT_EQ(download.LastStateText(), text::kRestartFailed);
    EXPECT_EQ(other->Loader().FramesTaken(), 0);
    rig.bus->Unplug(otherSlot);
}

// A keyboard that comes back with other firmware than the image's has not been updated.
TEST_F(Download, SuccessNeedsTheImagesVersionBack) {
    const FirmwareImage image = UpdateImage(0x87FF);
    window->Clear();
    window->updating = rig.model.get();
    FirmwareDownload download(*rig.model, image, *Rv57UnlockRecords(), *window);
    download.ExpectVersion(0x0008);
    download.DownloadFirmware();
    EXPECT_EQ(download.LastStateText(), text::kRestartFailed);
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
}

// The keyboard is pulled out in the middle of the writes while a second RV57 is plugged in: the
// rescan hands the device object the second one, which must not get a single frame.
TEST_F(Download, AfterAnUnplugNoFrameGoesToAnotherKeyboard) {
    auto other = std::make_shared<EmulatedRv57>();
    const int otherSlot = rig.bus->Plug(other);
    ASSERT_EQ(WaitUntil([&] { return rig.controller->Devices().size() >= 2; }, 2000),
              WaitResult::Done);
    rig.bus->UnplugAtTransfer(30);  // a write frame
    EXPECT_EQ(Run(UpdateImage(0x87FF)), text::kWriteFailed);
    EXPECT_EQ(other->Loader().FramesTaken(), 0);
    EXPECT_EQ(other->FirmwareVersion(), 0x0006);
    rig.bus->Unplug(otherSlot);
}

// The keyboard is pulled out and plugged straight back in during the writes: the pass is lost
// with its connection, and the next pass enters the boot loader again before it writes.
TEST_F(Download, AfterAReconnectionTheNextPassEntersTheBootLoaderAgain) {
    int seen = 0;
    rig.bus->OnTransfer = [&](const EmulatedBus::Transfer&) {
        if (++seen != 30) return;
        rig.bus->Unplug(rig.slot);
        rig.slot = rig.bus->Plug(rig.kbd);
    };
    EXPECT_EQ(Run(UpdateImage(0x87FF)), text::kUpdated);
    rig.bus->OnTransfer = nullptr;
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 225, 222, 224, 226, 228, 230}));
    EXPECT_EQ(Count(0x80), 2);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
}

// The keyboard resets as soon as it takes the restart frame, before the transfer is
// acknowledged: the frame counts as sent and the keyboard that comes back decides.
TEST_F(Download, ARestartWhoseTransferFailsAsTheKeyboardResetsEndsInSuccess) {
    rig.kbd->SetRestartFailsTransfer(true);
    rig.kbd->SetRestartDelay(50);
    EXPECT_EQ(Run(UpdateImage(0x87FF)), text::kUpdated);
    EXPECT_EQ(window->texts, (std::vector<int>{222, 224, 226, 228, 230}));
    EXPECT_EQ(window->ended, 1);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
    rig.kbd->SetRestartFailsTransfer(false);
}

// A keyboard left in its boot loader is flashed without the unlock reports: its boot loader
// already takes frames.
TEST_F(Download, AKeyboardInItsBootLoaderIsFlashedWithoutUnlocking) {
    const FirmwareImage image = UpdateImage(0x87FF);
    rig.bus->UnplugAtTransfer(20);  // after the erase
    EXPECT_EQ(Run(image), text::kWriteFailed);
    ASSERT_TRUE(rig.WaitReleased());
    rig.bus->ClearFaults();
    ASSERT_TRUE(rig.Plug());
    ASSERT_EQ(rig.model->FirmwareVersion, 0);
    rig.bus->ClearLog();
    EXPECT_EQ(Run(image), text::kUpdated);
    int unlockReports = 0;
    for (const auto& t : rig.bus->Log())
        unlockReports += t.kind == EmulatedBus::TransferKind::SetFeature && t.reportId == 0x06;
    EXPECT_EQ(unlockReports, 0);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(rig.model->FirmwareVersion, 0x0007);
}

TEST_F(Download, AKeyboardThatIsGoneIsNotStarted) {
    rig.Unplug();
    EXPECT_EQ(Run(UpdateImage()), text::kDeviceInitialFailed);
    EXPECT_EQ(window->texts, std::vector<int>{223});
}

}  // namespace
}  // namespace rv57::fw
