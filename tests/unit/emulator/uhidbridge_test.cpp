// The emulated keyboard behind uhid, driven with events laid out as the kernel lays them out.

#include "emulator/uhidbridge.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "device/hiddescriptor.h"
#include "emulator/emulatedrv57.h"
#include "emulator/reportdescriptor.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

using uhid::Event;
using uhid::EventType;

// What the kernel would read from /dev/uhid.
Event KernelOutput(const std::vector<std::uint8_t>& report, std::uint8_t rtype = 1) {
    Event e;
    e.Set<uhid::Type>(static_cast<std::uint32_t>(EventType::Output));
    std::copy(report.begin(), report.end(), e.Span<uhid::output::Data>().begin());
    e.Set<uhid::output::Size>(static_cast<std::uint16_t>(report.size()));
    e.Set<uhid::output::ReportType>(rtype);
    return e;
}
Event KernelGetReport(std::uint32_t id, std::uint8_t number, std::uint8_t rtype = 0) {
    Event e;
    e.Set<uhid::Type>(static_cast<std::uint32_t>(EventType::GetReport));
    e.Set<uhid::getreport::Id>(id);
    e.Set<uhid::getreport::ReportNumber>(number);
    e.Set<uhid::getreport::ReportType>(rtype);
    return e;
}
Event KernelSetReport(std::uint32_t id, const std::vector<std::uint8_t>& report,
                      std::uint8_t rtype = 0) {
    Event e;
    e.Set<uhid::Type>(static_cast<std::uint32_t>(EventType::SetReport));
    e.Set<uhid::setreport::Id>(id);
    e.Set<uhid::setreport::ReportNumber>(report.empty() ? 0 : report[0]);
    e.Set<uhid::setreport::ReportType>(rtype);
    e.Set<uhid::setreport::Size>(static_cast<std::uint16_t>(report.size()));
    std::copy(report.begin(), report.end(), e.Span<uhid::setreport::Data>().begin());
    return e;
}

EventType TypeOf(const Event& e) {
    return static_cast<EventType>(e.Get<uhid::Type>());
}

class UhidBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureCoreApp(); }

    std::shared_ptr<EmulatedRv57> kb = std::make_shared<EmulatedRv57>();
    std::vector<Event> written;
    bool refuse = false;
    UhidBridge bridge{kb, [this](const Event& e) {
                          if (refuse) return false;
                          written.push_back(e);
                          return true;
                      }};

    Result<void> Handle(const Event& e) { return bridge.HandleKernelEvent(e.span()); }
};

TEST_F(UhidBridgeTest, CreatesTheKeyboardsIdentityWithADescriptorThatParsesAsItsOwn) {
    kb->SetFirmwareVersion(0x0107);
    ASSERT_TRUE(bridge.Plug());
    ASSERT_EQ(written.size(), 1u);
    const Event& e = written[0];
    EXPECT_EQ(TypeOf(e), EventType::Create2);
    EXPECT_EQ(e.Get<uhid::create2::Bus>(), uhid::kBusUsb);
    EXPECT_EQ(e.Get<uhid::create2::Vendor>(), 0x062Au);
    EXPECT_EQ(e.Get<uhid::create2::Product>(), 0x8530u);
    EXPECT_EQ(e.Get<uhid::create2::Version>(), 0x0107u);
    const auto name = e.Span<uhid::create2::Name>();
    EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "RV57 Gaming Keyboard");

    const std::size_t size = e.Get<uhid::create2::DescriptorSize>();
    const auto d = e.Span<uhid::create2::Descriptor>().first(size);
    const std::vector<std::uint8_t> descriptor(d.begin(), d.end());
    EXPECT_EQ(descriptor, UhidReportDescriptor(*kb));
    // The keyboard's collection parses as it does on the emulated bus; the typing collection
    // comes beside it, so the kernel makes an input device that carries the version.
    const auto own = ParseReportDescriptor(kb->ReportDescriptor());
    const auto presented = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(own.IsOk() && presented.IsOk());
    ASSERT_EQ(presented.Value().collections.size(), 2u);
    const auto& vendor = presented.Value().collections[0];
    const auto& mine = own.Value().collections[0];
    EXPECT_EQ(vendor.usagePage, mine.usagePage);
    EXPECT_EQ(vendor.inputReportLength, mine.inputReportLength);
    EXPECT_EQ(vendor.outputReportLength, mine.outputReportLength);
    EXPECT_EQ(vendor.featureReportLength, mine.featureReportLength);
    const auto& typing = presented.Value().collections[1];
    EXPECT_EQ(typing.usagePage, 0x01);
    EXPECT_EQ(typing.usage, 0x06);
    EXPECT_EQ(typing.inputReportLength, 9);
    EXPECT_EQ(typing.outputReportLength, 0);
}

// A keyboard started from a state whose flash was cut while writing is in its boot loader
// from the start: the kernel is told firmware version 0.
TEST_F(UhidBridgeTest, AKeyboardLeftInItsBootLoaderIsCreatedWithVersionZero) {
    emu::EmulatorState state = kb->State();
    state.firmwareVersion = 0x0006;
    state.applicationWritten = true;  // erased, nothing written back
    kb->SetState(state);
    ASSERT_TRUE(bridge.Plug());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Get<uhid::create2::Version>(), 0u);
    EXPECT_TRUE(kb->InBootLoader());
}

TEST_F(UhidBridgeTest, CarriesReportsBothWaysAndAnswersEveryRequestById) {
    ASSERT_TRUE(bridge.Plug());
    written.clear();

    // A command goes to the keyboard; its reply comes back as an input report.
    ASSERT_TRUE(Handle(KernelOutput(test::CommandBytes(0x01))).IsOk());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(TypeOf(written[0]), EventType::Input2);
    ASSERT_EQ(written[0].Get<uhid::input2::Size>(), 64);
    EXPECT_EQ(written[0].Span<uhid::input2::Data>()[0], emu::kCommandReport);
    EXPECT_EQ(written[0].Span<uhid::input2::Data>()[1], 0x01);

    // Feature reads answer with the id byte first and the declared length.
    struct Get {
        std::uint8_t number, rtype;
        std::uint16_t error;
        std::uint16_t size;
    };
    const Get gets[] = {
        {emu::kSettingsReport, 0, 0, 24},
        {emu::kLedFrameReport, 0, 0, 822},
        {0x7F, 0, EIO, 0},                  // no such report
        {emu::kSettingsReport, 2, EIO, 0},  // an input report read is not a feature
        {emu::kCommandReport, 0, EIO, 0},   // not a feature report
    };
    std::uint32_t id = 100;
    for (const Get& g : gets) {
        written.clear();
        ASSERT_TRUE(Handle(KernelGetReport(++id, g.number, g.rtype)).IsOk());
        ASSERT_EQ(written.size(), 1u);
        const Event& r = written[0];
        SCOPED_TRACE(g.number);
        EXPECT_EQ(TypeOf(r), EventType::GetReportReply);
        EXPECT_EQ(r.Get<uhid::getreply::Id>(), id);
        EXPECT_EQ(r.Get<uhid::getreply::Error>(), g.error);
        EXPECT_EQ(r.Get<uhid::getreply::Size>(), g.size);
        if (g.size) {
            EXPECT_EQ(r.Span<uhid::getreply::Data>()[0], g.number);
        }
    }
    const auto settings = kb->ReadBlock(emu::MemoryBlock::Settings);
    (void)Handle(KernelGetReport(7, emu::kSettingsReport));
    EXPECT_TRUE(std::equal(settings.begin(), settings.end(),
                           written.back().Span<uhid::getreply::Data>().begin() + 1));

    // Feature writes: a live matrix is taken, a report the keyboard refuses fails.
    std::vector<std::uint8_t> matrix(1 + 104, 0x11);
    matrix[0] = emu::kLiveMatrixReport;
    written.clear();
    ASSERT_TRUE(Handle(KernelSetReport(55, matrix)).IsOk());
    ASSERT_TRUE(Handle(KernelSetReport(56, {0x7F, 1, 2})).IsOk());
    ASSERT_TRUE(Handle(KernelSetReport(57, matrix, 1)).IsOk());  // output type: not a feature
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(TypeOf(written[0]), EventType::SetReportReply);
    EXPECT_EQ(written[0].Get<uhid::setreply::Id>(), 55u);
    EXPECT_EQ(written[0].Get<uhid::setreply::Error>(), 0);
    EXPECT_EQ(written[1].Get<uhid::setreply::Id>(), 56u);
    EXPECT_EQ(written[1].Get<uhid::setreply::Error>(), EIO);
    EXPECT_EQ(written[2].Get<uhid::setreply::Error>(), EIO);
    EXPECT_EQ(kb->LiveMatrixCount(), 1);

    // Once unplugged the keyboard answers nothing, but every request still gets its reply.
    bridge.Unplug();
    written.clear();
    ASSERT_TRUE(Handle(KernelOutput(test::CommandBytes(0x01))).IsOk());
    ASSERT_TRUE(Handle(KernelGetReport(9, emu::kSettingsReport)).IsOk());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Get<uhid::getreply::Error>(), EIO);
}

TEST_F(UhidBridgeTest, RefusesWhatTheKernelNeverSends) {
    ASSERT_TRUE(bridge.Plug());
    written.clear();
    Event longOutput = KernelOutput(test::CommandBytes(0x01));
    longOutput.Set<uhid::output::Size>(4097);
    Event longSet = KernelSetReport(1, {emu::kLiveMatrixReport});
    longSet.Set<uhid::setreport::Size>(0xFFFF);
    Event badType = KernelGetReport(1, emu::kSettingsReport, 3);
    Event create = KernelGetReport(1, 0);
    create.Set<uhid::Type>(static_cast<std::uint32_t>(EventType::Create2));
    Event unknown = KernelGetReport(1, 0);
    unknown.Set<uhid::Type>(0x12345678);
    for (const Event& e : {longOutput, longSet, badType, create, unknown}) {
        const Result<void> handled = Handle(e);
        ASSERT_TRUE(handled.IsError());
        EXPECT_FALSE(handled.Err().Reason().empty());
    }
    const Event ok = KernelGetReport(1, emu::kSettingsReport);
    EXPECT_TRUE(bridge.HandleKernelEvent(std::span(ok.data(), 100)).IsError()) << "a short read";
    EXPECT_TRUE(written.empty()) << "a refused event is never acted on";
    EXPECT_EQ(kb->AnsweredCount(0x01), 0);

    // A reply the kernel does not take is reported.
    refuse = true;
    EXPECT_TRUE(Handle(ok).IsError());
}

TEST_F(UhidBridgeTest, RestartDestroysTheDeviceAndCreatesItAgainWithTheNewVersion) {
    ASSERT_TRUE(bridge.Plug());
    int left = 0;
    std::optional<bool> back;
    bridge.OnLeft = [&] { ++left; };
    bridge.OnBack = [&](bool b) { back = b; };
    written.clear();
    bridge.Reenumerate(20);
    // The keyboard answers nothing at once, but its device stays until the host's transfer
    // has had its reply.
    EXPECT_FALSE(bridge.Plugged());
    EXPECT_TRUE(bridge.Created());
    EXPECT_TRUE(written.empty());
    ASSERT_TRUE(Handle(KernelGetReport(3, emu::kSettingsReport)).IsOk());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Get<uhid::getreply::Error>(), EIO);
    written.clear();
    ASSERT_EQ(WaitUntil([&] { return left == 1; }, 5000), WaitResult::Done);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(TypeOf(written[0]), EventType::Destroy);
    EXPECT_FALSE(bridge.Created());
    // A notification while away goes nowhere.
    kb->StepBrightnessOnKeyboard(-1);
    EXPECT_EQ(written.size(), 1u);
    kb->SetFirmwareVersion(0x0108);  // what the new image says
    ASSERT_EQ(WaitUntil([&] { return back.has_value(); }, 5000), WaitResult::Done);
    EXPECT_TRUE(*back);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(TypeOf(written[1]), EventType::Create2);
    EXPECT_EQ(written[1].Get<uhid::create2::Version>(), 0x0108u);
    EXPECT_EQ(bridge.Creations(), 2);

    // The keyboard answers through the new device.
    ASSERT_TRUE(Handle(KernelOutput(test::CommandBytes(0x01))).IsOk());
    EXPECT_EQ(TypeOf(written.back()), EventType::Input2);

    // Ending during the restart destroys the device at once and cancels the return.
    written.clear();
    bridge.Reenumerate(0);
    bridge.Unplug();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(TypeOf(written[0]), EventType::Destroy);
    SleepInEventLoop(3 * UhidBridge::kLeaveDelayMs);
    EXPECT_EQ(written.size(), 1u);
    EXPECT_FALSE(bridge.Created());

    // Plugged in again while leaving: one device, the old one destroyed first.
    written.clear();
    ASSERT_TRUE(bridge.Plug());
    bridge.Reenumerate(0);
    ASSERT_TRUE(bridge.Plug());
    SleepInEventLoop(3 * UhidBridge::kLeaveDelayMs);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(TypeOf(written[1]), EventType::Destroy);
    EXPECT_EQ(TypeOf(written[2]), EventType::Create2);
    EXPECT_TRUE(bridge.Plugged() && bridge.Created());

    // A kernel that refuses the new device leaves the keyboard away, and says so.
    back.reset();
    bridge.Reenumerate(0);
    refuse = true;
    ASSERT_EQ(WaitUntil([&] { return back.has_value(); }, 5000), WaitResult::Done);
    EXPECT_FALSE(*back);
    EXPECT_FALSE(bridge.Plugged());
}

}  // namespace
}  // namespace rv57
