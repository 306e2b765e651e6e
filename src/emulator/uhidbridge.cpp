#include "emulator/uhidbridge.h"

#include <QTimer>
#include <cerrno>

#include "emulator/emulatedrv57.h"
#include "emulator/reportdescriptor.h"

namespace rv57 {

namespace {

// A boot keyboard's input report under its own id: modifier bits, a reserved byte and six key
// codes. It declares no output report, so the kernel never writes lamp states to the keyboard.
constexpr std::uint8_t kTypingReportId = 0x01;
constexpr std::uint8_t kTypingCollection[] = {
    0x05, 0x01,             // usage page: generic desktop
    0x09, 0x06,             // usage: keyboard
    0xA1, 0x01,             // collection: application
    0x85, kTypingReportId,  //   report id
    0x05, 0x07,             //   usage page: keys
    0x19, 0xE0,
    0x29, 0xE7,  //   usages: the eight modifiers
    0x15, 0x00,
    0x25, 0x01,  //   logical 0 to 1
    0x75, 0x01,
    0x95, 0x08,  //   8 × 1 bit
    0x81, 0x02,  //   input: data, variable
    0x75, 0x08,
    0x95, 0x01,  //   1 × 8 bits
    0x81, 0x01,  //   input: constant (reserved)
    0x19, 0x00,
    0x29, 0x65,  //   usages: key codes 0 to 0x65
    0x15, 0x00,
    0x25, 0x65,  //   logical 0 to 0x65
    0x75, 0x08,
    0x95, 0x06,  //   6 × 8 bits
    0x81, 0x00,  //   input: data, array
    0xC0,        // end collection
};

}  // namespace

std::vector<std::uint8_t> UhidReportDescriptor(const EmulatedRv57& keyboard) {
    // The typing collection goes after the keyboard's own, which so parses exactly as it does
    // on the emulated bus; it sets every global item it uses itself.
    std::vector<std::uint8_t> d = keyboard.ReportDescriptor();
    d.insert(d.end(), std::begin(kTypingCollection), std::end(kTypingCollection));
    return d;
}

UhidBridge::UhidBridge(std::shared_ptr<EmulatedRv57> keyboard, Writer write)
    : keyboard_(std::move(keyboard)),
      write_(std::move(write)),
      context_(std::make_unique<QObject>()) {}

UhidBridge::~UhidBridge() {
    context_.reset();
    Unplug();
}

bool UhidBridge::Plug() {
    if (plugged_) return true;
    // Plugged in again while leaving: the old device goes first, and its pending leave with it.
    if (created_) Unplug();
    // Powered up first: the boot loader decides which firmware version the kernel is told.
    keyboard_->SetHost(this);
    const HidAttributes a = keyboard_->Attributes();
    const QByteArray name = keyboard_->ProductName().toUtf8();
    uhid::DeviceIdentity id;
    id.name = std::string_view(name.constData(), static_cast<std::size_t>(name.size()));
    id.bus = uhid::kBusUsb;
    id.vendor = a.VendorID;
    id.product = a.ProductID;
    id.version = a.VersionNumber;
    const auto event = uhid::MakeCreate2(id, UhidReportDescriptor(*keyboard_));
    if (!event || !write_(*event)) {
        keyboard_->SetHost(nullptr);
        return false;
    }
    created_ = plugged_ = true;
    ++creations_;
    return true;
}

void UhidBridge::Unplug() {
    context_ = std::make_unique<QObject>();  // no pending leave or return
    if (plugged_) keyboard_->SetHost(nullptr);
    plugged_ = false;
    Destroy();
}

void UhidBridge::Destroy() {
    if (!created_) return;
    created_ = false;
    write_(uhid::MakeDestroy());
}

bool UhidBridge::Reply(const uhid::Event& event) {
    return write_(event);
}

Result<void> UhidBridge::HandleKernelEvent(std::span<const std::uint8_t> bytes) {
    const Result<uhid::KernelEvent> parsed = uhid::ParseKernelEvent(bytes);
    if (parsed.IsError()) return parsed.Err();
    const uhid::KernelEvent* e = &parsed.Value();
    auto failed = [](const char* text) { return Error(ErrorKind::WriteFailed, text); };
    using uhid::EventType;
    using uhid::ReportType;
    switch (e->type) {
        case EventType::Output:
            // A report the keyboard does not take gets no answer, as on the bus.
            if (plugged_ && e->reportType == ReportType::Output && !e->data.empty())
                keyboard_->OnOutputReport(e->data);
            return Success();
        case EventType::GetReport: {
            const std::uint16_t length = emu::FeatureReportLength(e->reportNumber);
            std::vector<std::uint8_t> report(std::size_t{1} + length, 0);
            report[0] = e->reportNumber;
            const bool ok = plugged_ && e->reportType == ReportType::Feature && length > 0 &&
                            keyboard_->OnGetFeature(report);
            const auto reply = uhid::MakeGetReportReply(
                e->requestId, ok ? 0 : static_cast<std::uint16_t>(EIO), report);
            if (!reply || !Reply(*reply)) return failed("the get report reply was refused");
            return Success();
        }
        case EventType::SetReport: {
            // The data starts with the report id, as the host wrote it.
            const bool ok = plugged_ && e->reportType == ReportType::Feature && !e->data.empty() &&
                            keyboard_->OnSetFeature(e->data);
            if (!Reply(uhid::MakeSetReportReply(e->requestId,
                                                ok ? 0 : static_cast<std::uint16_t>(EIO))))
                return failed("the set report reply was refused");
            return Success();
        }
        default:  // start, stop, open, close: nothing to do
            return Success();
    }
}

void UhidBridge::SendInputReport(std::vector<std::uint8_t> report) {
    if (!plugged_) return;
    if (const auto event = uhid::MakeInput2(report)) write_(*event);
}

void UhidBridge::Reenumerate(int afterMs) {
    if (!plugged_) return;
    // The keyboard answers nothing from now on; its device goes a moment later.
    plugged_ = false;
    keyboard_->SetHost(nullptr);
    QTimer::singleShot(kLeaveDelayMs, context_.get(), [this, afterMs] {
        Destroy();
        if (OnLeft) OnLeft();
        if (afterMs < 0) return;
        QTimer::singleShot(afterMs, context_.get(), [this] {
            const bool back = Plug();
            if (OnBack) OnBack(back);
        });
    });
}

}  // namespace rv57
