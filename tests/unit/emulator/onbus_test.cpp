// The emulated keyboard on the emulated bus: what the host's HID layer sees of it.

#include <gtest/gtest.h>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

class OnBusTest : public ::testing::Test {
protected:
    // The replies are delivered by the Qt event loop, which needs an application object, so it is
    // set up once before the suite's first test.
    static void SetUpTestSuite() { test::EnsureCoreApp(); }
};

TEST_F(OnBusTest, RepliesArriveThroughTheEventLoopAndRestartReenumerates) {
    EmulatedBus bus;
    auto kb = std::make_shared<EmulatedRv57>();
    bus.Plug(kb);
    auto devices = bus.Enumerate();
    ASSERT_EQ(devices.size(), 1u);
    auto dev = devices[0];
    EXPECT_EQ(dev->Attributes().VendorID, 0x062A);
    EXPECT_EQ(dev->ReportDescriptor(), kb->ReportDescriptor());
    std::vector<std::vector<std::uint8_t>> input;
    bool gone = false;
    ASSERT_TRUE(dev->Open([&](std::vector<std::uint8_t> r) { input.push_back(std::move(r)); },
                          [&] { gone = true; }));

    ASSERT_EQ(dev->Write(test::CommandBytes(0x01)), 64);
    EXPECT_TRUE(input.empty()) << "not before the event loop runs";
    ASSERT_EQ(WaitUntil([&] { return !input.empty(); }, 2000), WaitResult::Done);
    EXPECT_EQ(input[0][1], 0x01);

    // Notifications come the same way.
    kb->StepBrightnessOnKeyboard(-1);
    ASSERT_EQ(WaitUntil([&] { return input.size() == 2; }, 2000), WaitResult::Done);
    EXPECT_EQ(input[1][1], 0x72);

    // After a restart frame the keyboard leaves and comes back with a new bus number.
    const QString busNumber = dev->BusNumber();
    kb->SetRestartDelay(20);
    for (const auto& rec : emu::DefaultUnlockSequence()) {
        // The fill value also puts the report id 0x06 in byte 0; the unlock record is copied in
        // behind it.
        std::vector<std::uint8_t> r(8, 0x06);
        std::copy(rec.begin(), rec.end(), r.begin() + 1);
        ASSERT_TRUE(dev->SetFeature(r).IsOk());
    }
    for (std::uint8_t cmd : {0x80, 0x84}) {
        emu::FirmwareFrame f;
        f[0] = 0x05;
        f[1] = cmd;
        f[2] = cmd == 0x84 ? 0x32 : 0;
        std::uint8_t sum = 0;
        // Byte 134 holds the sum of the 134 bytes before it, modulo 256, so it must be computed
        // after the command bytes are set. With the remaining bytes zero, the first frame gives
        // 0x05 + 0x80 = 0x85 and the second 0x05 + 0x84 + 0x32 = 0xBB.
        for (std::size_t i = 0; i < 134; ++i) sum = static_cast<std::uint8_t>(sum + f[i]);
        f[134] = sum;
        ASSERT_TRUE(dev->SetFeature(f.span()).IsOk());
    }
    // Waiting for the removal first matters: the bus also lists one device before the keyboard
    // leaves, so the next wait alone could succeed on the old one.
    ASSERT_EQ(WaitUntil([&] { return gone; }, 2000), WaitResult::Done);
    ASSERT_EQ(WaitUntil([&] { return bus.Enumerate().size() == 1; }, 2000), WaitResult::Done);
    // The bus is enumerated again because `dev` still stands for the device that went away.
    EXPECT_NE(bus.Enumerate()[0]->BusNumber(), busNumber);
    EXPECT_EQ(bus.Enumerate()[0]->Attributes().VersionNumber, 0x0006) << "flash was not erased";
}

}  // namespace
}  // namespace rv57
