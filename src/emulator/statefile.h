#pragma once
// The emulated keyboard's saved state: its memory, its firmware version and its application
// flash, so that an emulated keyboard keeps its settings, and a firmware update cut short
// leaves it where a real one would be, from one run to the next.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "common/result.h"
#include "emulator/bootloader.h"
#include "emulator/memorymap.h"

namespace rv57::emu {

struct EmulatorState {
    // The version of the factory application, which runs until the application area is erased.
    std::uint16_t firmwareVersion = 0;
    KeyboardMemory memory;
    // The application area has been erased since the factory, so `application` is what runs
    // (or, when it does not check out, why the keyboard stays in its boot loader).
    bool applicationWritten = false;
    std::array<std::uint8_t, kApplicationAreaSize> application = ErasedArea();
    bool operator==(const EmulatorState&) const = default;

    static std::array<std::uint8_t, kApplicationAreaSize> ErasedArea() {
        std::array<std::uint8_t, kApplicationAreaSize> a;
        a.fill(0xFF);
        return a;
    }
};

// The state file: magic, format version, firmware version, the three block sizes, the blocks,
// the application flags, size and area, and a checksum over everything before it. Format 1
// (the same without the application part) is still read: its keyboard runs its factory
// application.
namespace statefile {
inline constexpr std::array<std::uint8_t, 8> kMagic = {'R', 'V', '5', '7', 'E', 'M', 'U', 0};
inline constexpr std::uint16_t kFormatVersion = 2;
inline constexpr std::uint16_t kFormatWithoutFlash = 1;
inline constexpr std::uint16_t kSumStart = 0x57E1;
inline constexpr std::uint8_t kFlagApplicationWritten = 0x01;
using Magic = Bytes<0, kMagic.size()>;
using FormatVersion = Field<std::uint16_t, Magic::end>;
using FirmwareVersion = Field<std::uint16_t, FormatVersion::end>;
using SettingsSize = Field<std::uint16_t, FirmwareVersion::end>;
using LightingSize = Field<std::uint16_t, SettingsSize::end>;
using KeysSize = Field<std::uint16_t, LightingSize::end>;
using Settings = Bytes<KeysSize::end, settings::kSize>;
using Lighting = Bytes<Settings::end, lighting::kSize>;
using Keys = Bytes<Lighting::end, keys::kSize>;
using Flags = Field<std::uint8_t, Keys::end>;
using ApplicationSize = Field<std::uint16_t, Flags::end>;
using Application = Bytes<ApplicationSize::end, kApplicationAreaSize>;
using Sum = Field<std::uint16_t, Application::end>;
using Summed = Bytes<0, Sum::offset>;
inline constexpr std::size_t kSize = Sum::end;
static_assert(Settings::offset == 18 && Flags::offset == 1331);

// Format 1 ends after the key records.
namespace v1 {
using Sum = Field<std::uint16_t, Keys::end>;
using Summed = Bytes<0, Sum::offset>;
inline constexpr std::size_t kSize = Sum::end;
static_assert(kSize == 1333);
}  // namespace v1
}  // namespace statefile
using StateFileRecord = Record<statefile::kSize>;
using StateFileRecordV1 = Record<statefile::v1::kSize>;

std::vector<std::uint8_t> EncodeEmulatorState(const EmulatorState& state);

// Fails, saying why, unless `bytes` is exactly one intact state record of either format.
Result<EmulatorState> DecodeEmulatorState(std::span<const std::uint8_t> bytes);

bool SaveEmulatorState(const QString& path, const EmulatorState& state);
Result<EmulatorState> LoadEmulatorState(const QString& path);

}  // namespace rv57::emu
