#pragma once
// The emulated keyboard's saved state: its memory and firmware version, so that an emulated
// keyboard keeps its settings from one run to the next as a real one does.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "common/result.h"
#include "emulator/memorymap.h"

namespace rv57::emu {

struct EmulatorState {
    std::uint16_t firmwareVersion = 0;
    KeyboardMemory memory;
    bool operator==(const EmulatorState&) const = default;
};

// The state file: magic, format version, firmware version, the three block sizes, the blocks,
// and a checksum over everything before it.
namespace statefile {
inline constexpr std::array<std::uint8_t, 8> kMagic = {'R', 'V', '5', '7', 'E', 'M', 'U', 0};
inline constexpr std::uint16_t kFormatVersion = 1;
inline constexpr std::uint16_t kSumStart = 0x57E1;
using Magic = Bytes<0, kMagic.size()>;
using FormatVersion = Field<std::uint16_t, Magic::end>;
using FirmwareVersion = Field<std::uint16_t, FormatVersion::end>;
using SettingsSize = Field<std::uint16_t, FirmwareVersion::end>;
using LightingSize = Field<std::uint16_t, SettingsSize::end>;
using KeysSize = Field<std::uint16_t, LightingSize::end>;
using Settings = Bytes<KeysSize::end, settings::kSize>;
using Lighting = Bytes<Settings::end, lighting::kSize>;
using Keys = Bytes<Lighting::end, keys::kSize>;
using Sum = Field<std::uint16_t, Keys::end>;
using Summed = Bytes<0, Sum::offset>;
inline constexpr std::size_t kSize = Sum::end;
static_assert(Settings::offset == 18 && kSize == 1333);
}  // namespace statefile
using StateFileRecord = Record<statefile::kSize>;

std::vector<std::uint8_t> EncodeEmulatorState(const EmulatorState& state);

// Fails, saying why, unless `bytes` is exactly one intact state record.
Result<EmulatorState> DecodeEmulatorState(std::span<const std::uint8_t> bytes);

bool SaveEmulatorState(const QString& path, const EmulatorState& state);
Result<EmulatorState> LoadEmulatorState(const QString& path);

}  // namespace rv57::emu
