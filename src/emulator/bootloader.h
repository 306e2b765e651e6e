#pragma once
// The RV57's boot loader: unlocked by a fixed sequence of nine records, then it enters
// download mode and takes firmware frames that erase, write and verify the application area,
// and restarts the keyboard. On restart the application header decides the firmware version
// the keyboard comes back with.
//
// Power-up: the factory application runs until the application area is first erased. From
// then on the area holds what was written, and at every power-up (plug, restart) the boot
// loader checks it as the host's image check does (end address, image sum, signature, name and
// version mark). An application that passes runs; one that does not leaves the keyboard in its
// boot loader, already in download mode (there is nothing to protect, so no unlock is needed):
// it reports firmware version 0 with the same vendor, product and interface, and answers only
// the unlock and firmware-frame reports.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/bytes.h"

namespace rv57::emu {

// Firmware frame (feature 0x05), both ways.
namespace fwframe {
inline constexpr std::size_t kSize = 135;
inline constexpr std::size_t kMaxData = 128;
using ReportId = Field<std::uint8_t, 0>;
using Command = Field<std::uint8_t, 1>;
using Status = Field<std::uint8_t, 2>;  // request: 0 (0x32 for restart); reply: status
using Address = Field<std::uint16_t, 3>;
using Length = Field<std::uint8_t, 5>;
using Data = Bytes<6, kMaxData>;
using Sum = Field<std::uint8_t, Data::end>;
using Summed = Bytes<0, Sum::offset>;
static_assert(Sum::end == kSize);
}  // namespace fwframe
using FirmwareFrame = Record<fwframe::kSize>;

enum class FirmwareCommand : std::uint8_t {
    Enter = 0x80,
    Erase = 0x81,
    Write = 0x82,
    Verify = 0x83,
    Restart = 0x84
};
inline constexpr std::uint8_t kRestartRequest = 0x32;

// Reply statuses.
enum class BootStatus : std::uint8_t {
    Ok = 0,
    Locked = 1,     // entered without the unlock sequence, or a frame before entering
    BadRange = 2,   // address or length outside the application area
    NotErased = 3,  // a write before the erase
    BadFrame = 4,   // frame sum wrong
    UnknownCommand = 5,
};

// Unlock record (feature 0x06): the id and seven fixed bytes.
inline constexpr std::size_t kUnlockRecordCount = 9;
inline constexpr std::size_t kUnlockDataSize = 7;
using UnlockRecord = std::array<std::uint8_t, kUnlockDataSize>;
using UnlockSequence = std::array<UnlockRecord, kUnlockRecordCount>;
// The sequence this boot loader waits for: two binary records, then seven 7-letter texts, read
// from the model data compiled into the emulator.
const UnlockSequence& DefaultUnlockSequence();
// The text form: one record a line as eight hexadecimal bytes (the first is the report id's
// place), text after them ignored; blank lines and "#" lines skipped; exactly nine records.
std::optional<UnlockSequence> ParseUnlockSequence(const QByteArray& text);

// Application area and its header.
inline constexpr std::uint32_t kApplicationStart = 0x8000;
inline constexpr std::uint32_t kApplicationLimit = 0xF400;  // the end address lies below it
inline constexpr std::size_t kFlashSize = 0x10000;
inline constexpr std::size_t kApplicationAreaSize = kApplicationLimit - kApplicationStart;
inline constexpr std::size_t kBlockSize = 128;
namespace header {
inline constexpr std::uint32_t kSumAddress = 0x8000;
inline constexpr std::uint32_t kEndAddress = 0x8004;
inline constexpr std::uint32_t kSignatureAddress = 0x8026;
inline constexpr std::array<std::uint8_t, 5> kSignature = {0x80, 0x08, 0x08, 0x80, 0x01};
inline constexpr std::uint32_t kNameAddress = 0x802B;
inline constexpr char kName[] = "Vamu-KB-QP4412C";
inline constexpr std::uint8_t kVersionMark = 0x02;
}  // namespace header

// The firmware version an application image announces in its header, when the header, the end
// address and the image sum are all right.
std::optional<std::uint16_t> ApplicationVersion(std::span<const std::uint8_t, kFlashSize> flash);

class BootLoader {
public:
    BootLoader();

    void SetUnlockSequence(const UnlockSequence& sequence) { sequence_ = sequence; }
    // Power loss: locked again, nothing entered; flash keeps what was written.
    void Reset();
    // Power-up after Reset: with a written application that does not check out the boot loader
    // stays in charge, in download mode. Answers the version of the application that runs, or
    // nothing when the boot loader stays.
    std::optional<std::uint16_t> PowerUp(std::uint16_t factoryVersion);
    // The application area has been erased since the factory: its bytes are the application.
    bool ApplicationWritten() const { return applicationWritten_; }
    // Puts back an application area as saved.
    void RestoreApplication(std::span<const std::uint8_t, kApplicationAreaSize> area, bool written);
    std::span<const std::uint8_t, kApplicationAreaSize> ApplicationArea() const {
        return std::span<const std::uint8_t, kApplicationAreaSize>(
            flash_.data() + kApplicationStart, kApplicationAreaSize);
    }

    // Feature 0x06; false for a report of the wrong size.
    bool TakeUnlockRecord(std::span<const std::uint8_t> report);
    // Feature 0x05 from the host. False for a report of the wrong size. Sets RestartRequested
    // for a restart frame in download mode.
    bool TakeFrame(std::span<const std::uint8_t> report);
    // Feature 0x05 to the host: the reply to the last frame, or the buffer left as the host
    // prepared it while no reply is ready.
    bool GiveReply(std::span<std::uint8_t> report);

    bool Unlocked() const { return unlockProgress_ == kUnlockRecordCount; }
    bool Entered() const { return entered_; }
    bool Erased() const { return erased_; }
    bool TakeRestartRequest();

    // Faults: the next `count` frames of `command` answer `status` and change nothing.
    void FailFrames(FirmwareCommand command, std::uint8_t status, int count = 1);
    // A weak flash cell: the next `count` writes that cover `address` store its byte with the
    // low bit flipped, and still answer success (a verify finds it).
    void CorruptWrites(std::uint32_t address, int count = 1);
    // Reads of the reply that find it not ready yet, after each frame.
    void SetReplyDelay(int reads) { replyDelay_ = reads < 0 ? 0 : reads; }
    int FramesTaken() const { return framesTaken_; }

    std::span<const std::uint8_t, kFlashSize> Flash() const { return flash_; }
    // Puts an application image into flash as if it had been downloaded.
    void LoadFlash(std::span<const std::uint8_t> image, std::uint32_t address);

private:
    BootStatus Carry(const FirmwareFrame& request, FirmwareFrame& reply);

    UnlockSequence sequence_;
    std::size_t unlockProgress_ = 0;
    bool entered_ = false;
    bool erased_ = false;
    bool restartRequested_ = false;
    bool applicationWritten_ = false;
    std::optional<FirmwareFrame> reply_;
    int replyDelay_ = 0;
    int replyCountdown_ = 0;
    std::uint8_t failCommand_ = 0;
    std::uint8_t failStatus_ = 0;
    int failCount_ = 0;
    int framesTaken_ = 0;
    std::uint32_t corruptAddress_ = 0;
    int corruptCount_ = 0;
    std::array<std::uint8_t, kFlashSize> flash_;
};

}  // namespace rv57::emu
