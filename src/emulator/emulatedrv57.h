#pragma once
// A software RV57: the keyboard's side of the protocol, plugged into the emulated bus. It
// keeps the keyboard's memory, answers commands and feature reports as the keyboard does,
// shows its LEDs as a frame, sends notifications when "used", and saves its state to a file.
//
// What the keyboard does with the commands:
// - Memory writes (0x04 key records, 0x05 settings and lighting) land in memory between 0x02
//   and 0x07 and are shown at once. Begin and end pairs nest, as the host's writes do when
//   one starts inside another's wait.
// - Between 0x21 and 0x22, 0x05 writes only change what the LEDs show (a live preview); memory
//   keeps the stored profile. 0x23 (and 0x02, 0x71, a change made on the keyboard) drop the
//   preview, so a full synchronisation reads and shows the stored profile.
// - 0x01 answers with the settings shown, preview included.
// - A command the keyboard cannot carry out (unknown code, data length above 59 or zero where
//   bytes are needed, a range outside one block, a key write with 0x05 or a settings write
//   with 0x04, a write outside a write or live session) gets no reply: the only refusal the
//   host can see is a command that is never answered. Each refusal is recorded.
// - Once its boot loader has entered download mode the keyboard answers firmware frames only;
//   a restart frame makes it leave the bus and come back with the version of the application
//   now in flash (0 when that application is not valid, as a keyboard stuck in its boot
//   loader reports). Power-up follows the boot loader's rule (bootloader.h): a written
//   application that does not check out keeps the keyboard in its boot loader, across
//   unplugging and across saved states.

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device/emulatedbus.h"
#include "emulator/bootloader.h"
#include "emulator/commandreport.h"
#include "emulator/ledmodel.h"
#include "emulator/memorymap.h"
#include "emulator/statefile.h"

namespace rv57 {

class EmulatedRv57 final : public EmulatedHidDevice {
public:
    enum class Refusal {
        UnknownCommand,
        BadLength,
        OutsideBlock,
        WrongWriteCommand,
        NoSession,
        InBootLoader,
    };
    struct RefusedCommand {
        std::uint8_t command;
        Refusal reason;
    };

    EmulatedRv57();
    explicit EmulatedRv57(const emu::EmulatorState& state);

    // The device as the bus sees it.
    HidAttributes Attributes() const override;
    QString ProductName() const override;
    std::vector<std::uint8_t> ReportDescriptor() const override;
    void SetHost(EmulatedHidHost* host) override;
    // Presents `descriptor` instead of the keyboard's own report descriptor, so that other
    // interface layouts can be tried; empty gives the keyboard's own back. The host reads it
    // when it enumerates the keyboard. The keyboard still answers with its own reports.
    void SetReportDescriptor(std::vector<std::uint8_t> descriptor) {
        descriptor_ = std::move(descriptor);
    }
    bool OnOutputReport(std::span<const std::uint8_t> report) override;
    bool OnSetFeature(std::span<const std::uint8_t> report) override;
    bool OnGetFeature(std::span<std::uint8_t> report) override;

    // Firmware version, reported as the HID release number; read again at each enumeration.
    // 0 while the keyboard stays in its boot loader.
    std::uint16_t FirmwareVersion() const { return firmwareVersion_; }
    // The version of the factory application (which runs until flash is first erased).
    void SetFirmwareVersion(std::uint16_t version) { firmwareVersion_ = version; }
    // The boot loader is in download mode: only unlock and firmware frames are answered.
    bool InBootLoader() const;

    // Memory as stored.
    const emu::KeyboardMemory& Memory() const { return memory_; }
    std::vector<std::uint8_t> ReadBlock(emu::MemoryBlock block) const;
    // Fault injection: breaks the stored checksum of a block (the body stays as it was).
    void CorruptChecksum(emu::MemoryBlock block);
    // Fault injection: stores `bytes` at `address` (as the memory map numbers it) as they are,
    // repairing no checksum. False, with memory untouched, unless the range is non-empty and
    // lies inside one block (the three key records count as one).
    bool PokeMemory(std::uint16_t address, std::span<const std::uint8_t> bytes);
    // What 0x71 does, without a command.
    void RestoreFactoryBlocks();

    // The user presses programmable key 0 to 2. When the key's first event word is a launch
    // program or send string function, the keyboard tells the host with notification 0x11
    // (true). A key whose record fails its checksum acts as switched off.
    bool PressKey(int key);
    // The user changes a setting on the keyboard itself (Fn keys): settings byte `offset`
    // (0 to 20) becomes `value`, the block is resealed and the host is told with 0x72.
    bool ChangeSettingOnKeyboard(std::size_t offset, std::uint8_t value);
    // Brightness one step up or down on the keyboard, kept within 0 to 5.
    bool StepBrightnessOnKeyboard(int delta);

    // Lock lamps as the computer sets them, and the BTL lamp.
    void SetLockLeds(bool numLock, bool capsLock, bool scrollLock);
    void SetBtlLed(bool on);
    // Pins the animation time of the moving effects; UseRealTime lets it run again.
    void SetAnimationTime(std::int64_t ms);
    void UseRealTime();
    // What the LEDs show now (the bytes of feature 0x13).
    emu::LedFrame CurrentFrame() const;
    const emu::SettingsBlock& ShownSettings() const;
    const emu::LightingBlock& ShownLighting() const;

    bool WriteSessionOpen() const { return writeDepth_ > 0; }
    bool LiveSessionOpen() const { return liveDepth_ > 0; }
    bool PreviewShown() const { return preview_.has_value(); }
    // What the host said at its last 0x22.
    bool ShowsOtherProfile() const { return otherProfile_; }
    std::uint8_t StateLedOverrides() const { return stateOverrides_; }

    // Reads of feature 0x16 that answer 0 before a live matrix is acknowledged (default 0).
    void SetMatrixAckDelay(int reads) { ackDelay_ = reads < 0 ? 0 : reads; }
    // Live matrices taken through feature 0x20.
    int LiveMatrixCount() const { return liveMatrixCount_; }

    // Reports sent, by their first data byte (replies and notifications), and the latest
    // commands refused.
    int AnsweredCount(std::uint8_t command) const { return answered_[command]; }
    const std::vector<RefusedCommand>& Refusals() const { return refusals_; }
    void ClearRefusals() { refusals_.clear(); }

    // The boot loader, for its fault knobs and flash.
    emu::BootLoader& Loader() { return boot_; }
    const emu::BootLoader& Loader() const { return boot_; }
    // Time from a restart frame until the keyboard is back on the bus; negative: stays away.
    void SetRestartDelay(int ms) { restartDelayMs_ = ms; }
    // The keyboard resets before it acknowledges the restart frame, so that the host's
    // transfer of it fails although the restart goes ahead.
    void SetRestartFailsTransfer(bool on) { restartFailsTransfer_ = on; }
    int RestartCount() const { return restartCount_; }

    emu::EmulatorState State() const;
    void SetState(const emu::EmulatorState& state);
    bool SaveState(const QString& path) const;
    // Leaves the keyboard unchanged and says why when the file is missing or not a state.
    Result<void> LoadState(const QString& path);

private:
    struct Preview {
        emu::SettingsBlock settings;
        emu::LightingBlock lighting;
    };

    void HandleCommand(std::uint8_t code, std::uint16_t param, std::span<const std::uint8_t> data);
    void Refuse(std::uint8_t command, Refusal reason);
    void Send(const emu::ReplyReport& report);
    void Answer(std::uint8_t code);
    void WriteMemory(std::uint8_t code, std::uint16_t address, std::span<const std::uint8_t> data);
    Preview& EnsurePreview();
    void DropPreview();
    std::int64_t AnimationTime() const;
    bool FillFeature(std::uint8_t id, std::span<std::uint8_t> out);
    void Restart();

    EmulatedHidHost* host_ = nullptr;
    std::uint16_t firmwareVersion_ = 0;
    std::vector<std::uint8_t> descriptor_;  // empty: the keyboard's own
    emu::KeyboardMemory memory_;
    std::optional<Preview> preview_;
    int writeDepth_ = 0;  // 0x02 not yet ended by 0x07
    int liveDepth_ = 0;   // 0x21 not yet ended by 0x22
    bool otherProfile_ = false;
    std::uint8_t stateOverrides_ = 0;
    emu::LedInputs lamps_;
    std::optional<std::int64_t> pinnedTime_;
    QElapsedTimer clock_;
    int ackDelay_ = 0;
    int ackCountdown_ = 0;
    bool ackPending_ = false;
    int liveMatrixCount_ = 0;
    int answered_[256] = {};
    std::vector<RefusedCommand> refusals_;
    emu::BootLoader boot_;
    int restartDelayMs_ = 300;
    bool restartFailsTransfer_ = false;
    int restartCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rv57
