// The device layer against the emulated bus: claiming, report I/O with its waits, spacing and
// fault handling, and release on unplug. A small scripted device stands in for a keyboard.
// Time is a manual clock: time-outs are reached at once and nothing races the machine's load.

#include "device/classdevice.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "device/emulatedbus.h"
#include "sample_descriptors.h"

using namespace rv57;

namespace {

// Vendor page 0xFF19: command report 8 (63 bytes in and out), feature report 0x13 of 2048.
const std::vector<std::uint8_t> kDescriptor = {
    0x06, 0x19, 0xFF, 0x0A, 0x19, 0xFF, 0xA1, 0x01,                    // page, usage, application
    0x85, 0x08, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // id 8, 8-bit values
    0x95, 0x3F, 0x81, 0x02,                                            // 63 in
    0x09, 0x01, 0x95, 0x3F, 0x91, 0x02,                                // 63 out
    0x85, 0x13, 0x09, 0x02, 0x96, 0x00, 0x08, 0xB1, 0x02,              // id 0x13, 2048 feature
    0xC0};

// Keeps a copy of each report the host sends and answers an output report at once, from inside the
// call, with a 64-byte input report that repeats the command byte. Tests change its public
// members, even between two commands, to make it silent, add a notification, spoil the feature id,
// or show another version or descriptor.
class ScriptedDevice : public EmulatedHidDevice {
public:
    HidAttributes Attributes() const override { return {0x062A, 0x8530, version}; }
    QString ProductName() const override { return QStringLiteral("Scripted keyboard"); }
    std::vector<std::uint8_t> ReportDescriptor() const override { return descriptor; }
    void SetHost(EmulatedHidHost* h) override { host = h; }
    bool OnOutputReport(std::span<const std::uint8_t> report) override {
        // Stored before the check for silence, so a test can count what was sent even when no
        // reply comes.
        outputs.emplace_back(report.begin(), report.end());
        // True says that the write itself worked. The host then waits for a reply that never
        // comes, which is how the tests reach the time-out, unplug and ending paths.
        if (silent || host == nullptr) return true;
        std::vector<std::uint8_t> reply(64, 0);
        reply[0] = 0x08;
        // Byte 0 is the report id and byte 1 the command, so a report must be at least two bytes
        // long.
        reply[1] = report[1];
        host->SendInputReport(reply);
        if (trailer != 0) {
            reply[1] = trailer;  // a notification right behind the reply
            host->SendInputReport(reply);
        }
        return true;
    }
    bool OnSetFeature(std::span<const std::uint8_t> report) override {
        features.emplace_back(report.begin(), report.end());
        return true;
    }
    bool OnGetFeature(std::span<std::uint8_t> report) override {
        // Byte 0 keeps the report id, so the pattern starts at byte 1 with 7 and wraps at 256:
        // byte 37 holds 259 - 256 = 3.
        for (std::size_t i = 1; i < report.size(); ++i)
            report[i] = static_cast<std::uint8_t>(i * 7);
        // Flips the lowest bit of the id, so 0x13 comes back as 0x12.
        if (echoWrongId) report[0] ^= 1;
        return true;
    }

    std::uint16_t version = 0x0006;
    std::vector<std::uint8_t> descriptor = kDescriptor;
    EmulatedHidHost* host = nullptr;
    bool silent = false;
    bool echoWrongId = false;
    // 0 sends no notification; another value is the command byte of a second report.
    std::uint8_t trailer = 0;
    std::vector<std::vector<std::uint8_t>> outputs, features;
};

// A minimal concrete model that counts the calls it gets. Its vendor and product ids, command
// report and lengths have to agree with ScriptedDevice and kDescriptor, or a rescan claims
// nothing.
class TestModel : public TClassDevice {
public:
    TestModel() : TClassDevice(0x062A, 0x8530) {}
    std::uint8_t CommandReportId() const override { return 8; }
    std::uint8_t TickReportId() const override { return tickId; }
    // The keyboard's own test: vendor page and usage, 64-byte reports both ways, values in
    // command report 8 both ways.
    bool MatchesHidDevice(TJvHidDevice* d) const override {
        // The lengths in the caps include the report id, so the descriptor's 63 data bytes appear
        // as 64 here.
        const HidCaps c = d->Caps();
        return d->IsPluggedIn() && d->Attributes().VendorID == VendorId &&
               d->Attributes().ProductID == ProductId && c.UsagePage == 0xFF19 &&
               c.Usage == 0xFF19 && c.InputReportByteLength == 64 &&
               c.OutputReportByteLength == 64 &&
               d->HasValueCapWithReportId(HidReportType::Input, 8) &&
               d->HasValueCapWithReportId(HidReportType::Output, 8);
    }
    // The size leaves out the report id, hence 63. The answer is what DispatchInputReport returns,
    // and refused reports are counted too.
    bool HandleInputReport(std::uint8_t id, const std::uint8_t*, std::uint16_t size) override {
        ++inputs;
        return id == 8 && size == 63;
    }
    void DeviceAttached() override { ++attached; }
    void DeviceDetached() override { ++detached; }
    void DeleteSettingsFiles() override {}
    QString DeviceImagePath() const override { return {}; }
    void GetModelName(QString& n) const override { n = QStringLiteral("Test"); }
    int LightSyncMask() const override { return 1; }
    std::uint16_t MinFirmwareVersion() const override { return 0x0006; }
    // Together with the minimum this supports 0.06 to 0.99 as versions are written; the firmware
    // test takes 0.05 and 1.00 as the neighbours outside.
    std::uint16_t MaxFirmwareVersion() const override { return 0x0099; }
    QString ProfileFileExtension() const override { return {}; }
    QString ProfileFileDescription() const override { return {}; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int FirmwareUpdateMethod() const override { return 3; }
    QString FirmwareFileMask() const override { return {}; }
    QString FirmwareNamePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const QString&, int&, int&) const override { return false; }

    // 0 sends no tick; with an id set, a feature report goes out after a claim.
    std::uint8_t tickId = 0;
    int inputs = 0, attached = 0, detached = 0;
};

// Joins an emulated bus, the controller and the model: input reports go from the controller to the
// model, and a device change makes the model rescan. A test either calls PlugAndScan or plugs on
// the bus and lets the event loop run the change handler.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        // The flag lives outside the fixture, so it is cleared here in case an earlier test
        // stopped while it was set.
        SetApplicationEnding(false);
        auto owned = std::make_unique<EmulatedBus>();
        // The controller takes ownership of the bus below, so the plain pointer is taken first and
        // is valid as long as that controller lives.
        bus = owned.get();
        ctrl = std::make_unique<TJvHidDeviceController>(std::move(owned));
        ctrl->OnDeviceData = [this](TJvHidDevice* d, std::uint8_t id, const std::uint8_t* data,
                                    std::uint16_t size) {
            model.DispatchInputReport(d, id, data, size);
        };
        ctrl->OnDeviceChange = [this] { lastRescan = model.Rescan(); };
        ctrl->StartMonitor();
        model.SetController(ctrl.get());
    }
    // Returns what the rescan reports: 1 for a new claim, 0 for no change, -1 for a release.
    // Calling DeviceChange directly avoids waiting for the event loop.
    int PlugAndScan() {
        slot = bus->Plug(device);
        ctrl->DeviceChange();
        return model.Rescan();
    }
    // Leaves out input reports, which the device starts. An empty list therefore shows that a
    // refused call never reached the bus.
    std::vector<EmulatedBus::Transfer> HostTransfers() const {
        std::vector<EmulatedBus::Transfer> out;
        for (const auto& t : bus->Log())
            if (t.kind != EmulatedBus::TransferKind::Input) out.push_back(t);
        return out;
    }

    std::int64_t ElapsedMs(std::int64_t sinceNs) const {
        return (clock.NowNs() - sinceNs) / 1'000'000;
    }

    ManualClock clock;  // first: everything below is timed on it
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    EmulatedBus* bus = nullptr;
    std::unique_ptr<TJvHidDeviceController> ctrl;
    TestModel model;
    int slot = 0;
    // A rescan in these tests gives -1, 0 or 1, so 99 marks that the change handler has not run
    // yet.
    int lastRescan = 99;
};

TEST_F(DeviceTest, ClaimsAMatchingDeviceAndSendsACommand) {
    ASSERT_EQ(PlugAndScan(), 1);
    EXPECT_TRUE(model.IsConnected());
    EXPECT_EQ(model.FirmwareVersion, 0x0006);
    EXPECT_EQ(model.ProductName, QStringLiteral("Scripted keyboard"));
    EXPECT_TRUE(model.FirmwareSupported);
    EXPECT_EQ(model.ConnectCount, 1);
    EXPECT_EQ(model.attached, 1);
    EXPECT_EQ(model.Rescan(), 0);  // nothing changed

    const std::uint8_t data[] = {0xAA, 0xBB};
    EXPECT_TRUE(model.SendCommand(0x21, 0x0302, data, 2));
    EXPECT_FALSE(model.Busy);
    ASSERT_EQ(device->outputs.size(), 1u);
    const auto& out = device->outputs[0];
    ASSERT_EQ(out.size(), 64u);  // the output report length
    // Report id 8, command 0x21, the argument 0x0302 low byte first as 02 03, the data length 2,
    // then the data.
    EXPECT_EQ((std::vector<std::uint8_t>(out.begin(), out.begin() + 7)),
              (std::vector<std::uint8_t>{0x08, 0x21, 0x02, 0x03, 0x02, 0xAA, 0xBB}));
    EXPECT_EQ(model.LastReplyCommand, 0x21);
}

// One interface may carry the vendor collection behind keyboard and consumer collections:
// the model claims it wherever it sits, commands go out at its output length, and the other
// collections' reports never reach the model.
TEST_F(DeviceTest, TheVendorCollectionIsClaimedWhereverItSits) {
    using test::Concat;
    const test::Bytes& keyboard = test::kKeyboardWithId1;
    const test::Bytes& consumer = test::kConsumerWithId2;
    const struct {
        test::Bytes descriptor;
        std::size_t index;
    } cases[] = {
        {kDescriptor, 0},
        {Concat({&keyboard, &kDescriptor}), 1},
        {Concat({&keyboard, &consumer, &kDescriptor}), 2},
        {Concat({&consumer, &kDescriptor, &keyboard}), 1},
    };
    // A report with id 1 belongs to the keyboard collection, not to the vendor collection's report
    // 8.
    test::Bytes keys(9, 0);
    keys[0] = 0x01;
    keys[3] = 0x04;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        device->descriptor = c.descriptor;
        // The device object is shared by the rounds, so its record is emptied before the count of
        // one below.
        device->outputs.clear();
        ASSERT_EQ(PlugAndScan(), 1);
        EXPECT_EQ(model.HidDevice->CollectionIndex(), c.index);
        ASSERT_TRUE(model.SendCommand(0x21, 0, nullptr, 0));
        ASSERT_EQ(device->outputs.size(), 1u);
        EXPECT_EQ(device->outputs[0].size(), 64u);  // not the keyboard's 2-byte LED report
        EXPECT_EQ(device->outputs[0][0], 0x08);
        const int before = model.inputs;
        ASSERT_TRUE(bus->SendInput(slot, keys));
        // Gives the event loop time to deliver the report; without it the count would be unchanged
        // simply because nothing had arrived yet.
        SleepInEventLoop(1);
        EXPECT_EQ(model.inputs, before);
        bus->UnplugAll();
        // The release must happen before the next round, where PlugAndScan has to find an
        // unclaimed model to return 1.
        EXPECT_EQ(model.Rescan(), -1);
    }
    // No collection matches: nothing is claimed, and each collection is still listed.
    device->descriptor = Concat({&keyboard, &consumer});
    EXPECT_EQ(PlugAndScan(), 0);
    EXPECT_EQ(ctrl->Devices().size(), 2u);
}

TEST_F(DeviceTest, AReplyFollowedAtOnceByANotificationStillCounts) {
    ASSERT_EQ(PlugAndScan(), 1);
    device->trailer = 0x72;
    // The wait has to remember that a matching reply came by, since LastReplyCommand has moved on
    // to 0x72 by the time it can look.
    EXPECT_TRUE(model.SendCommand(0x05, 0, nullptr, 0));
    EXPECT_EQ(model.LastReplyCommand, 0x72);  // the last report seen is the notification
    device->trailer = 0;
    device->silent = true;
    // Leaves 0x05 as the last command seen, the same number as the command sent next. A wait that
    // trusted the old value would succeed although the device is silent.
    const std::uint8_t stray[63] = {0x05};
    model.DispatchInputReport(model.HidDevice, 8, stray, 63);  // an old reply before the command
    EXPECT_FALSE(model.SendCommand(0x05, 0, nullptr, 0));      // is not taken for its reply
}

TEST_F(DeviceTest, CommandDataLimitIsCheckedBeforeTouchingTheDevice) {
    ASSERT_EQ(PlugAndScan(), 1);
    // One byte too many: the header of id, command, two argument bytes and length takes 5, and 5 +
    // 251 makes 256. A 64-byte report has room for 59 of the data bytes.
    std::vector<std::uint8_t> data(252, 1);
    EXPECT_EQ(model.TrySendCommand(0x03, 0, data.data(), 252).Err().Kind(), ErrorKind::Refused);
    EXPECT_TRUE(HostTransfers().empty());
    // A refusal must not leave the model busy.
    EXPECT_FALSE(model.Busy);
    // 251 fits the buffer; the 64-byte output report carries what fits of it.
    EXPECT_TRUE(model.SendCommand(0x03, 0, data.data(), 251));
    EXPECT_EQ(HostTransfers().size(), 1u);
}

TEST_F(DeviceTest, UnplugDuringACommandEndsTheWaitAndTheNextRescanReleases) {
    ASSERT_EQ(PlugAndScan(), 1);
    device->silent = true;
    // Runs while the command waits, because the wait moves the manual clock forward. The silent
    // device makes sure that no reply ends it sooner.
    clock.Schedule(20, nullptr, [this] { bus->Unplug(slot); });
    const std::int64_t start = clock.NowNs();
    const Result<void> sent = model.TrySendCommand(0x01, 0, nullptr, 0);
    EXPECT_EQ(sent.Err().Kind(), ErrorKind::Unplugged) << sent.Err().Reason();
    EXPECT_EQ(ElapsedMs(start), 20);  // ended by the unplug, not by the reply time-out
    EXPECT_FALSE(model.Busy);
    // The unplug only ends the command; the model lets go of the device in this rescan, which also
    // resets the version, the name and the pointer.
    EXPECT_EQ(model.Rescan(), -1);
    EXPECT_EQ(model.FirmwareVersion, -1);
    EXPECT_TRUE(model.ProductName.isEmpty());
    EXPECT_EQ(model.detached, 1);
    EXPECT_EQ(model.HidDevice, nullptr);
    // It comes back: claimed again, with a new connect count.
    EXPECT_EQ(PlugAndScan(), 1);
    // The count goes on from 1 to 2: a release does not reset it.
    EXPECT_EQ(model.ConnectCount, 2);
}

TEST_F(DeviceTest, PlugEventsRunTheChangeHandlerThroughTheEventLoop) {
    slot = bus->Plug(device);
    // Neither DeviceChange nor Rescan is called here, so the value can change only through the
    // handler set in SetUp.
    WaitUntil([&] { return lastRescan != 99; }, 2000);
    EXPECT_EQ(lastRescan, 1);
    // Without going back to 99, the next wait would end at once on the 1 from the plug.
    lastRescan = 99;
    bus->Unplug(slot);
    WaitUntil([&] { return lastRescan != 99; }, 2000);
    EXPECT_EQ(lastRescan, -1);
}

TEST_F(DeviceTest, ALateReplyIsIgnoredByTheFinishedCommand) {
    ASSERT_EQ(PlugAndScan(), 1);
    // Puts the reply 300 ms behind the time-out, so the command gives up first.
    bus->SetReplyDelay(TClassDevice::kReplyTimeoutMs + 300);
    const std::int64_t start = clock.NowNs();
    const Result<void> late = model.TrySendCommand(0x02, 0, nullptr, 0);
    EXPECT_EQ(late.Err().Kind(), ErrorKind::Timeout);
    EXPECT_NE(late.Err().Reason().find("0x02"), std::string::npos) << late.Err().Reason();
    EXPECT_GE(ElapsedMs(start), TClassDevice::kReplyTimeoutMs);
    EXPECT_LT(ElapsedMs(start),
              TClassDevice::kReplyTimeoutMs + 300);  // the reply is still on its way
    EXPECT_EQ(model.LastReplyCommand, -1);
    bus->SetReplyDelay(0);
    // The reply has at most 300 ms left, so 400 is enough. It still goes through the normal input
    // path and updates LastReplyCommand.
    clock.AdvanceBy(400);  // the late reply arrives now, after the command gave up
    EXPECT_EQ(model.LastReplyCommand, 0x02);
    EXPECT_TRUE(model.SendCommand(0x04, 0, nullptr, 0));  // and does not confuse the next one
}

// Every way a transfer fails answers with its own reason.
TEST_F(DeviceTest, FailedTransfersSayWhy) {
    std::uint8_t buf[4] = {};
    // No device has been plugged yet, so both calls fail before any transfer.
    EXPECT_EQ(model.TrySendCommand(0x05, 0, nullptr, 0).Err().Kind(), ErrorKind::NotOpen);
    EXPECT_EQ(model.TryReadFeature(0x13, buf, 4).Err().Kind(), ErrorKind::NotOpen);
    ASSERT_EQ(PlugAndScan(), 1);

    // Makes the next transfer fail, and that one only: after three such faults the plain read
    // below succeeds.
    bus->FailTransfer(1);
    EXPECT_EQ(model.TrySendCommand(0x05, 0, nullptr, 0).Err().Kind(), ErrorKind::WriteFailed);
    EXPECT_TRUE(device->outputs.empty());
    bus->FailTransfer(1);
    EXPECT_EQ(model.TryReadFeature(0x13, buf, 4).Err().Kind(), ErrorKind::ReadFailed);
    bus->FailTransfer(1);
    EXPECT_EQ(model.TryWriteFeature(0x13, buf, 4).Err().Kind(), ErrorKind::WriteFailed);
    EXPECT_TRUE(model.ReadFeature(0x13, buf, 4));
    device->echoWrongId = true;
    const Result<void> echoed = model.TryReadFeature(0x13, buf, 4);  // the echoed id must match
    EXPECT_EQ(echoed.Err().Kind(), ErrorKind::ReadFailed);
    EXPECT_EQ(echoed.Err().Reason(), "feature report 0x13 came back with id 0x12");
    device->echoWrongId = false;

    device->silent = true;
    // Ending takes the place of the time-out as the reason. The flag is cleared right after, since
    // later calls in this test need to work.
    SetApplicationEnding(true);  // closing while a command waits for its reply
    EXPECT_EQ(model.TrySendCommand(0x05, 0, nullptr, 0).Err().Kind(), ErrorKind::Ending);
    SetApplicationEnding(false);
    device->silent = false;

    // The device goes away at the next transfer. No rescan follows, so the model still holds it,
    // and the second call says Unplugged too rather than NotOpen.
    bus->UnplugAtTransfer(1);
    EXPECT_EQ(model.TryReadFeature(0x13, buf, 4).Err().Kind(), ErrorKind::Unplugged);
    EXPECT_EQ(model.TrySendCommand(0x05, 0, nullptr, 0).Err().Kind(), ErrorKind::Unplugged);
}

TEST_F(DeviceTest, LargeFeatureReadsAndFeatureWrites) {
    ASSERT_EQ(PlugAndScan(), 1);
    std::vector<std::uint8_t> buf(1500, 0);
    ASSERT_TRUE(model.ReadFeature(0x13, buf.data(), 1500));
    // The caller's buffer does not contain the report id, so its element 0 is the device's byte 1;
    // that is where i + 1 comes from.
    for (std::size_t i = 0; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], static_cast<std::uint8_t>((i + 1) * 7)) << i;
    // A length of 0 is refused here, although a command may carry no data.
    EXPECT_FALSE(model.ReadFeature(0x13, buf.data(), 0));
    const std::uint8_t data[] = {1, 2, 3};
    ASSERT_TRUE(model.WriteFeature(0x14, data, 3));
    // The model puts the report id in front of the caller's bytes.
    EXPECT_EQ(device->features.back(), (std::vector<std::uint8_t>{0x14, 1, 2, 3}));
    // A null pointer with a length is refused before it is read.
    EXPECT_FALSE(model.WriteFeature(0x14, nullptr, 3));
}

TEST_F(DeviceTest, TransfersAreAtLeastTwoMillisecondsApart) {
    ASSERT_EQ(PlugAndScan(), 1);
    std::uint8_t buf[8];
    // Commands and feature reads take turns, so the spacing is shown to hold between the two kinds
    // and not just within one.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(model.SendCommand(0x01, 0, nullptr, 0));
        ASSERT_TRUE(model.ReadFeature(0x13, buf, 8));
    }
    const auto t = HostTransfers();
    ASSERT_EQ(t.size(), 8u);
    // The replies take no time on this clock: each gap is the spacing and not a tick more.
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_EQ(t[i].timeNs - t[i - 1].timeNs, 2'000'000) << i;
}

TEST_F(DeviceTest, UnsupportedFirmwareIsClaimedButNotSpokenTo) {
    for (std::uint16_t version : {std::uint16_t(0x0005), std::uint16_t(0x0100)}) {
        // A new bus with an empty log for each version; the model is the same object in both
        // rounds.
        SetUp();
        device->version = version;
        ASSERT_EQ(PlugAndScan(), 1) << version;
        EXPECT_TRUE(model.IsConnected());
        EXPECT_FALSE(model.FirmwareSupported);
        EXPECT_TRUE(model.IsAvailable(false));  // still counts as present
        std::uint8_t buf[4];
        EXPECT_EQ(model.TrySendCommand(0x01, 0, nullptr, 0).Err().Kind(), ErrorKind::Refused);
        EXPECT_FALSE(model.ReadFeature(0x13, buf, 4));
        EXPECT_FALSE(model.WriteFeature(0x13, buf, 4));
        EXPECT_TRUE(HostTransfers().empty());
        const std::uint8_t report[63] = {0x01};
        // The report is from the claimed device and well formed, yet it is dropped before
        // HandleInputReport, so the count stays 0.
        EXPECT_FALSE(model.DispatchInputReport(model.HidDevice, 8, report, 63));
        EXPECT_EQ(model.inputs, 0);
        model.Rescan();
        // Releases the device before the next SetUp replaces the controller it belongs to, and
        // leaves the model free to claim again.
        bus->UnplugAll();
        model.Rescan();
        model.FirmwareSupported = true;
    }
}

TEST_F(DeviceTest, MalformedDescriptorLeavesTheDeviceUnclaimed) {
    device->descriptor = {0x06, 0x19, 0xFF, 0xA1, 0x01, 0x85};  // truncated, no end of collection
    EXPECT_EQ(PlugAndScan(), 0);
    EXPECT_FALSE(model.IsConnected());
    // The last item, 0x85, announces a data byte that is not there, so the parser rejects the
    // whole descriptor.
    EXPECT_EQ(ctrl->RejectedCount(), 1);
}

TEST_F(DeviceTest, InputOfOtherDevicesAndAfterEndingIsNotDispatched) {
    ASSERT_EQ(PlugAndScan(), 1);
    const std::uint8_t report[63] = {0x07};
    // Null is not the device the model holds, and reports from elsewhere are dropped.
    EXPECT_FALSE(model.DispatchInputReport(nullptr, 8, report, 63));
    // This one does reach the model, whose own false for id 9 is passed back.
    EXPECT_FALSE(model.DispatchInputReport(model.HidDevice, 9, report, 62));  // model refuses
    EXPECT_TRUE(model.DispatchInputReport(model.HidDevice, 8, report, 63));
    EXPECT_EQ(model.LastReplyCommand, 0x07);
    SetApplicationEnding(true);
    EXPECT_FALSE(model.DispatchInputReport(model.HidDevice, 8, report, 63));
    // While the application is ending, a rescan reports no change even though a device is held.
    EXPECT_EQ(model.Rescan(), 0);
    SetApplicationEnding(false);
}

TEST_F(DeviceTest, VirtualObjectsAndTicks) {
    model.SetVirtualMode(true);
    // No device is plugged: the first scan in virtual mode counts as a connection, and the second
    // has nothing new to report.
    EXPECT_EQ(model.Rescan(), 1);  // first scan of a virtual object
    EXPECT_TRUE(model.FirmwareSupported);
    EXPECT_TRUE(model.IsAvailable(false));
    EXPECT_EQ(model.Rescan(), 0);
    EXPECT_FALSE(model.SendCommand(0x01, 0, nullptr, 0));  // no hardware
    // Back in normal mode the model must count as unconnected, or the scan below would not return
    // 1.
    model.SetVirtualMode(false);
    model.tickId = 0x30;
    ASSERT_EQ(PlugAndScan(), 1);  // a tick follows the claim
    ASSERT_FALSE(device->features.empty());
    // The tick is the report id followed by four bytes.
    EXPECT_EQ(device->features.back().size(), 5u);
    EXPECT_EQ(device->features.back()[0], 0x30);
}

TEST(DeviceBasics, FormatVersion) {
    // The high byte, a dot and the low byte, both in hex. The low byte always has two digits,
    // while the high one loses its leading zero: 0x0A0F gives "A.0F".
    const std::pair<std::uint16_t, const char*> cases[] = {{0x0100, "1.00"},  {0x1234, "12.34"},
                                                           {0x0000, "0.00"},  {0x0006, "0.06"},
                                                           {0xABCD, "AB.CD"}, {0x0A0F, "A.0F"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatVersion(v), QString::fromLatin1(text)) << v;
}

TEST(DeviceBasics, PagesAndLinks) {
    TestModel m;
    // Pages run from 0 to 2; an index on either side of that gives -1 instead of a text id.
    EXPECT_EQ(m.PageTabCaptionId(0), 87);
    EXPECT_EQ(m.PageTitleId(2), 89);
    EXPECT_EQ(m.PageTabCaptionId(3), -1);
    EXPECT_EQ(m.PageTitleId(-1), -1);
    m.BaseProfile = 2;
    EXPECT_EQ(m.MatchLinkedProfile(1, QString()), -1);  // an unlinked profile matches nothing
    m.SetProfileLink(1, QStringLiteral("/opt/Game/Game.EXE"));
    // The paths differ only in case, which the match ignores.
    EXPECT_EQ(m.MatchLinkedProfile(1, QStringLiteral("/opt/game/game.exe")), 2);
    EXPECT_EQ(m.MatchLinkedProfile(0, QStringLiteral("/opt/game/game.exe")), -1);
    // There is no profile 5, and asking for it gives -1 like a profile without a link.
    EXPECT_EQ(m.MatchLinkedProfile(5, QStringLiteral("/opt/game/game.exe")), -1);
    m.SetProfileLink(0, QString(600, QLatin1Char('x')));  // cut to 520 characters
    EXPECT_EQ(m.ProfileLink(0).size(), 520);
    m.ClearProfileLinks();
    EXPECT_TRUE(m.ProfileLink(1).isEmpty());
    m.ShowProfile(7);
    // 7 is out of range and is ignored, so the profile shown before stays.
    EXPECT_EQ(m.ShownProfile, 0);
    m.ShowProfile(3);
    EXPECT_EQ(m.ShownProfile, 3);
    m.SwitchPage(2);  // no page skin: only the request is remembered
    EXPECT_EQ(m.RequestedPage, 2);
    EXPECT_EQ(m.CurrentPage, 0);
}

}  // namespace
