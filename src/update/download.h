#pragma once
// The boot-loader download: unlock the keyboard's boot loader, erase, write and verify the
// application area in 128-byte blocks over 135-byte feature reports, restart the keyboard and
// wait until it is back on the bus. It drives the device object's HID device directly, since
// the device class keeps its own report I/O closed while the download runs.

#include <QString>
#include <cstdint>
#include <optional>

#include "common/bytes.h"
#include "firmware/firmwareimage.h"
#include "lang/textids.h"
#include "update/unlockrecords.h"

namespace rv57 {
class TClassDevice;
}

namespace rv57::fw {

// Firmware frame, request and reply alike.
namespace frame {
inline constexpr std::size_t kSize = 135;
inline constexpr std::size_t kMaxData = 128;
using ReportId = Field<std::uint8_t, 0>;
using Command = Field<std::uint8_t, 1>;
using Status = Field<std::uint8_t, 2>;  // request 0 (0x32 for restart); reply status, 0 success
using Address = Field<std::uint16_t, 3>;
using Length = Field<std::uint8_t, 5>;
using Data = Bytes<Length::end, kMaxData>;
using Sum = Field<std::uint8_t, Data::end>;  // bytes 0 to 133 added modulo 256
using Summed = Bytes<0, Sum::offset>;
static_assert(Data::offset == 6 && Sum::offset == 134 && Sum::end == kSize);
}  // namespace frame
using FirmwareFrame = Record<frame::kSize>;

enum FrameCommand : std::uint8_t {
    kFrameEnter = 0x80,
    kFrameErase = 0x81,
    kFrameWrite = 0x82,
    kFrameVerify = 0x83,
    kFrameRestart = 0x84,
};
inline constexpr std::uint8_t kRestartRequest = 0x32;

// Results of one frame besides the keyboard's own status.
inline constexpr int kFrameNoAnswer = -1;
inline constexpr int kFrameVerifyMismatch = 3;
inline constexpr int kUnlockReportFailed = 2;

// What the download reports to the window that runs it.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    virtual void SetProgressRange(int minimum, int maximum, int value) = 0;
    virtual void SetProgressPosition(int value) = 0;
    virtual void RefreshProgress() = 0;
    virtual void SetStateTextId(int id) = 0;
    // The restart frame has gone out: the device class may serve the device again.
    virtual void DownloadEnded() = 0;
};

class FirmwareDownload {
public:
    static constexpr int kFrameTries = 101;
    static constexpr int kPasses = 5;
    static constexpr int kRestartTries = 5;
    static constexpr int kRestartSleepMs = 10;
    static constexpr int kRestartTimeoutMs = 30000;
    // How long a lost keyboard may take to be connected again for another pass.
    static constexpr int kReconnectWaitMs = 250;

    FirmwareDownload(TClassDevice& device, const FirmwareImage& image, const UnlockRecords& unlock,
                     DownloadObserver& observer);

    // How long the keyboard may take to leave the bus after the restart frame, and then to come
    // back; 30000 ms each unless a test shortens them.
    void SetRestartTimeouts(int leaveMs, int returnMs) {
        leaveTimeoutMs_ = leaveMs;
        returnTimeoutMs_ = returnMs;
    }

    // The version the image announces: the update has succeeded only when the keyboard that
    // was updated is back with it.
    void ExpectVersion(std::uint16_t version) { expectedVersion_ = version; }

    // The whole sequence; its outcome is the last state text.
    void DownloadFirmware();
    int LastStateText() const { return lastText_; }
    bool Succeeded() const { return lastText_ == text::kUpdated; }

    int SendFirmwareFrame(FirmwareFrame& request);
    int UnlockBootLoader();
    bool EraseFirmware();
    bool WriteFirmware() { return Transfer(kFrameWrite); }
    bool VerifyFirmware() { return Transfer(kFrameVerify); }
    bool RestartAfterUpdate();

private:
    // The keyboard the download started on is still there: no unplug or reconnection since
    // (a rescan may have handed the device object another keyboard).
    bool Usable() const;
    // The device object holds the updated keyboard on its own port (after its restart too).
    bool UpdatedKeyboardBack(const QString& busBefore) const;
    void TakeConnection();
    bool Transfer(std::uint8_t command);
    void State(int id);

    TClassDevice& device_;
    const FirmwareImage& image_;
    const UnlockRecords& unlock_;
    DownloadObserver& observer_;
    int leaveTimeoutMs_ = kRestartTimeoutMs;
    int returnTimeoutMs_ = kRestartTimeoutMs;
    int lastText_ = 0;
    std::int32_t connectCount_ = 0;
    QString port_;
    std::optional<std::uint16_t> expectedVersion_;
};

// A frame with every byte 0 but the command, address, length and data.
FirmwareFrame MakeFrame(std::uint8_t command, std::uint16_t address = 0,
                        std::span<const std::uint8_t> data = {});

}  // namespace rv57::fw
