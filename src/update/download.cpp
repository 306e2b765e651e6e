#include "update/download.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/checksum.h"
#include "common/wait.h"
#include "device/classdevice.h"
#include "device/hid.h"

namespace rv57::fw {

namespace {
constexpr int kRetryWaitMs = 1;
constexpr std::uint32_t kProgressStep = 1024;

void LetQueueRun() {
    QCoreApplication::processEvents();
}
}  // namespace

// Data beyond 128 bytes is cut off, and Length holds the number really copied. Report id and sum
// stay 0 here; SendFirmwareFrame fills them in.
FirmwareFrame MakeFrame(std::uint8_t command, std::uint16_t address,
                        std::span<const std::uint8_t> data) {
    FirmwareFrame f;
    f.Set<frame::Command>(command);
    f.Set<frame::Address>(address);
    const std::size_t n = std::min(data.size(), frame::kMaxData);
    f.Set<frame::Length>(static_cast<std::uint8_t>(n));
    std::copy_n(data.begin(), n, f.Span<frame::Data>().begin());
    return f;
}

FirmwareDownload::FirmwareDownload(TClassDevice& device, const FirmwareImage& image,
                                   const UnlockRecords& unlock, DownloadObserver& observer)
    : device_(device), image_(image), unlock_(unlock), observer_(observer) {}

bool FirmwareDownload::Usable() const {
    return IsUsable(device_.HidDevice) && device_.ConnectCount == connectCount_;
}

void FirmwareDownload::TakeConnection() {
    connectCount_ = device_.ConnectCount;
    port_ = device_.HidDevice != nullptr ? device_.HidDevice->PortIdentity() : QString();
}

bool FirmwareDownload::UpdatedKeyboardBack(const QString& busBefore) const {
    const TJvHidDevice* d = device_.HidDevice;
    return IsUsable(d) && d->PortIdentity() == port_ && d->BusNumber() != busBefore;
}

void FirmwareDownload::State(int id) {
    lastText_ = id;
    observer_.SetStateTextId(id);
}

// Returns the keyboard's status (0 for success), kFrameNoAnswer when sending or the reply fails,
// or kFrameVerifyMismatch when verified bytes differ from the image. The request is changed:
// report id, sum and, for a restart, the status are written into it.
int FirmwareDownload::SendFirmwareFrame(FirmwareFrame& request) {
    if (!Usable()) return kFrameNoAnswer;
    const std::uint8_t command = request.Get<frame::Command>();
    if (command == kFrameRestart) request.Set<frame::Status>(kRestartRequest);
    const std::uint8_t reportId = device_.DownloadReportId();
    request.Set<frame::ReportId>(reportId);
    // Comes last, since the sum covers bytes 0 to 133 and so the report id and status set just
    // above.
    request.Set<frame::Sum>(AddSum8(request.Span<frame::Summed>(), 0));

    // Each try first checks that there is still someone to talk to.
    auto gone = [&] { return ApplicationEnding() || !Usable(); };
    bool sent = false;
    for (int t = 0; t < kFrameTries && !sent; ++t) {
        if (gone()) return kFrameNoAnswer;
        LetQueueRun();
        if (!Usable()) return kFrameNoAnswer;
        FirmwareFrame copy = request;  // the transfer may not change the request
        sent = device_.HidDevice->SetFeature(copy.data(), copy.size());
        if (!sent) SleepInEventLoop(kRetryWaitMs);
    }
    if (!sent) return kFrameNoAnswer;
    if (command == kFrameRestart) {
        // The keyboard restarts at once and sends no reply.
        observer_.DownloadEnded();
        return 0;
    }

    FirmwareFrame reply;
    bool answered = false;
    for (int t = 0; t < kFrameTries && !answered; ++t) {
        if (gone()) return kFrameNoAnswer;
        // An earlier try's bytes must not pass for a new reply. For a write, the command 0x82 is
        // preset to 0x7D and has to come back as 0x82.
        reply.Clear();
        reply.Set<frame::ReportId>(reportId);
        // A buffer the keyboard has not filled keeps this byte and is not taken for a reply.
        reply.Set<frame::Command>(static_cast<std::uint8_t>(command ^ 0xFF));
        answered = device_.HidDevice->GetFeature(reply.data(), reply.size()) &&
                   reply.Get<frame::ReportId>() == reportId &&
                   reply.Get<frame::Command>() == command;
        if (!answered) SleepInEventLoop(kRetryWaitMs);
    }
    if (!answered) return kFrameNoAnswer;
    // A reply with a bad sum, or another address or length, is not asked for again: the frame
    // fails at once.
    if (reply.Get<frame::Sum>() != AddSum8(reply.Span<frame::Summed>(), 0) ||
        reply.Get<frame::Address>() != request.Get<frame::Address>() ||
        reply.Get<frame::Length>() != request.Get<frame::Length>())
        return kFrameNoAnswer;
    // Verification compares the bytes the keyboard returned with the image itself; the range test
    // keeps that comparison inside both buffers. A mismatch outranks the status byte.
    if (command == kFrameVerify) {
        const std::uint32_t address = reply.Get<frame::Address>();
        const std::uint32_t length = reply.Get<frame::Length>();
        if (length <= frame::kMaxData && address + length <= kImageSize) {
            const auto data = reply.Span<frame::Data>();
            if (!std::equal(data.begin(), data.begin() + length, image_.Data().begin() + address))
                return kFrameVerifyMismatch;
        }
    }
    return reply.Get<frame::Status>();
}

int FirmwareDownload::UnlockBootLoader() {
    // A keyboard that reports no firmware is in its boot loader, which may already take frames.
    if (Usable() && device_.FirmwareVersion == 0) {
        FirmwareFrame enter = MakeFrame(kFrameEnter);
        if (SendFirmwareFrame(enter) == 0) return 0;
    }
    if (Usable()) {
        const std::uint8_t id = device_.UnlockReportId();
        auto send = [&](const UnlockRecord& record) {
            UnlockRecord report = record;
            report[0] = id;
            return Usable() && device_.HidDevice->SetFeature(report.data(), report.size());
        };
        if (send(unlock_[0])) {
            for (std::size_t i = 1; i < unlock_.size(); ++i)
                if (!send(unlock_[i])) return kUnlockReportFailed;
        }
    }
    FirmwareFrame enter = MakeFrame(kFrameEnter);
    return SendFirmwareFrame(enter);
}

// With an end address of 0xEBFF the count is 0x6C00 bytes, which gives 216 blocks. The highest
// valid end address, 0xF3FF, gives 232, so the number fits its byte.
bool FirmwareDownload::EraseFirmware() {
    // Whole 128-byte blocks; a partial last block is not counted.
    const std::uint8_t blocks[1] = {
        static_cast<std::uint8_t>((image_.ApplicationByteCount() >> 7) & 0xFF)};
    FirmwareFrame erase =
        MakeFrame(kFrameErase, static_cast<std::uint16_t>(kApplicationStart), blocks);
    return SendFirmwareFrame(erase) == 0;
}

// Write and verify walk the same blocks; the command alone decides whether SendFirmwareFrame
// compares the reply. The last block may be shorter than 128 bytes, and the first nonzero result
// stops the walk.
bool FirmwareDownload::Transfer(std::uint8_t command) {
    const std::uint32_t count = image_.ApplicationByteCount();
    observer_.SetProgressRange(0, static_cast<int>(count), 0);
    std::uint32_t offset = 0;
    std::uint32_t nextMark = kProgressStep;
    while (offset < count) {
        const std::uint32_t address = kApplicationStart + offset;
        const std::uint32_t length = std::min<std::uint32_t>(count - offset, frame::kMaxData);
        FirmwareFrame f = MakeFrame(command, static_cast<std::uint16_t>(address),
                                    image_.Data().subspan(address, length));
        if (SendFirmwareFrame(f) != 0) {
            observer_.RefreshProgress();
            return false;
        }
        offset += length;
        if (offset >= nextMark) {
            observer_.SetProgressPosition(static_cast<int>(offset));
            nextMark += kProgressStep;
        }
    }
    observer_.RefreshProgress();
    return true;
}

bool FirmwareDownload::RestartAfterUpdate() {
    const QString bus = device_.HidDevice != nullptr ? device_.HidDevice->BusNumber() : QString();
    // From the restart frame on, only the updated keyboard, on its own port, may be taken for
    // it by the rescan (another RV57 plugged in meanwhile is not).
    device_.ClaimOnlyPort = port_;
    struct Forget {
        TClassDevice& device;
        ~Forget() { device.ClaimOnlyPort.clear(); }
    } forget{device_};
    bool sent = false;
    for (int t = 0; t < kRestartTries && !sent; ++t) {
        if (ApplicationEnding() || !Usable()) break;
        FirmwareFrame restart = MakeFrame(kFrameRestart);
        LetQueueRun();
        SleepInEventLoop(kRestartSleepMs);
        sent = SendFirmwareFrame(restart) >= 0;
    }
    if (!sent) {
        // A keyboard that resets at once can fail the transfer that restarted it: it counts as
        // sent when the keyboard has left. What comes back decides.
        if (ApplicationEnding() || Usable()) return false;
        observer_.DownloadEnded();
    }

    // The keyboard leaves the bus (or is already back under a new bus number) ...
    auto left = [&] { return !Usable() || device_.HidDevice->BusNumber() != bus; };
    if (WaitUntil(left, leaveTimeoutMs_) == WaitResult::TimedOut) return false;
    // ... and the hot-plug rescan gives the device object the keyboard that came back.
    if (WaitUntil([&] { return UpdatedKeyboardBack(bus); }, returnTimeoutMs_) ==
        WaitResult::TimedOut)
        return false;
    // Success is the new firmware running, not merely a keyboard on the bus.
    return !expectedVersion_ || device_.FirmwareVersion == *expectedVersion_;
}

void FirmwareDownload::DownloadFirmware() {
    lastText_ = 0;
    TakeConnection();
    if (!Usable() || device_.HidDevice->Caps().FeatureReportByteLength < frame::kSize) {
        State(text::kDeviceInitialFailed);
        return;
    }
    bool entered = false;
    bool ok = false;
    for (int pass = 0; pass < kPasses; ++pass) {
        ok = false;
        if (!entered) State(text::kDeviceInitial);
        if (entered || UnlockBootLoader() == 0) {
            entered = true;
            State(text::kWriting);
            ok = EraseFirmware() && WriteFirmware();
            if (!ok) State(text::kWriteFailed);
        } else {
            State(text::kDeviceInitialFailed);
        }
        if (ok) {
            State(text::kVerifying);
            ok = VerifyFirmware();
            if (!ok) State(text::kVerifyFailed);
        }
        if (ok || ApplicationEnding()) break;
        if (!Usable()) {
            // Lost. The same keyboard back at once (it re-enumerated, or the rescan has yet to
            // run) starts over with the unlock; any other keyboard ends the download.
            if (pass + 1 == kPasses) break;
            auto sameKeyboard = [&] {
                return IsUsable(device_.HidDevice) && device_.ConnectCount != connectCount_ &&
                       device_.HidDevice->PortIdentity() == port_;
            };
            if (WaitUntil(sameKeyboard, kReconnectWaitMs) == WaitResult::TimedOut) break;
            TakeConnection();
            entered = false;
        }
    }
    if (!ok) return;
    State(text::kRebooting);
    State(RestartAfterUpdate() ? text::kUpdated : text::kRestartFailed);
}

}  // namespace rv57::fw
