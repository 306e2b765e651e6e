#pragma once
// The RV57's own memory: the settings block, the lighting block and the three key records, at
// the addresses the command protocol uses, with the factory-new contents a keyboard leaves
// the factory with. Each block carries a 16-bit additive checksum the host checks before it
// trusts the block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"

namespace rv57::emu {

// Start value of the block checksums.
inline constexpr std::uint16_t kBlockSumStart = 0x8032;

// Settings block: 21 bytes and their checksum, at address 0x0000.
namespace settings {
inline constexpr std::uint16_t kAddress = 0x0000;
inline constexpr std::size_t kSize = 23;
using GameMode = Field<std::uint8_t, 0>;
using GameOptions = Field<std::uint8_t, 1>;
using Brightness = Field<std::uint8_t, 2>;  // 0 (off) to 5
using SpeedTouched = Field<std::uint8_t, 4>;
using EffectColour = Field<std::uint8_t, 5>;  // 0 to 7 palette, 8 multicolour
using EffectSpeed = Field<std::uint8_t, 6>;   // 0 to 5
using Effect = Field<std::uint8_t, 8>;        // 0 to 17
using UserMode = Field<std::uint8_t, 9>;      // 1: user matrices instead of an effect
using UserModeIndex = Field<std::uint8_t, 10>;
using SideEffect = Field<std::uint8_t, 12>;      // 0 off, 1 streamer, 2 cycle, 3 static, 4 breathe
using SideColour = Field<std::uint8_t, 13>;      // 0 to 7 palette, 8 multicolour
using SideSpeed = Field<std::uint8_t, 14>;       // 0 to 4
using SideBrightness = Field<std::uint8_t, 15>;  // 0 to 4
using KeyMode = Field<std::uint8_t, 20>;         // 0 16-key rollover, 1 full rollover
using Body = Bytes<0, 21>;
using Sum = Field<std::uint16_t, 21>;
static_assert(Body::end == Sum::offset && Sum::end == kSize);

// Factory values of bytes 0 to 20.
inline constexpr std::array<std::uint8_t, Body::size> kFactoryBody = {
    0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0, 7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
}  // namespace settings
using SettingsBlock = Record<settings::kSize>;

// Lighting block: five user LED matrices of 8 rows by 13 cells and their checksum, at 0x0100.
namespace lighting {
inline constexpr std::uint16_t kAddress = 0x0100;
inline constexpr std::size_t kSize = 522;
inline constexpr std::size_t kMatrixCount = 5;
inline constexpr std::size_t kMatrixRows = 8;
inline constexpr std::size_t kMatrixColumns = 13;
inline constexpr std::size_t kMatrixSize = kMatrixRows * kMatrixColumns;
using Matrices = Bytes<0, kMatrixCount * kMatrixSize>;
using Sum = Field<std::uint16_t, Matrices::end>;
static_assert(Sum::end == kSize && kMatrixSize == 104);

// Cell of LED address `led` (column in the high five bits, row in the low three) in a matrix;
// nothing for an LED outside the matrix.
constexpr std::optional<std::size_t> CellOfLed(std::uint8_t led) {
    const std::size_t row = led & 7u, column = led >> 3;
    if (column >= kMatrixColumns) return std::nullopt;
    return row * kMatrixColumns + column;
}

// LEDs lit in colour 8 (white) in matrix 0 of a new keyboard.
inline constexpr std::array<std::uint8_t, 16> kFactoryLitLeds = {
    0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25, 0x26, 0x0C, 0x0D, 0x13, 0x1A, 0x3C, 0x0A, 0x0B, 0x12, 0x18};
inline constexpr std::uint8_t kFactoryLitColour = 8;
}  // namespace lighting
using LightingBlock = Record<lighting::kSize>;

// Key records: three 254-byte key actions, each followed by its checksum, at 0x0380.
namespace keys {
inline constexpr std::uint16_t kAddress = 0x0380;
inline constexpr std::size_t kCount = 3;
inline constexpr std::size_t kRecordSize = 256;
inline constexpr std::size_t kSize = kCount * kRecordSize;
inline constexpr std::size_t kActionSize = 254;
// Within one record.
using ActionType = Field<std::uint8_t, 0>;  // bits 0-6 type, bit 7 repeat-until-pressed
using FunctionCode = Field<std::uint8_t, 1>;
using PlayCount = Field<std::uint8_t, 2>;
using EventCount = Field<std::uint8_t, 3>;
using FirstEvent = Field<std::uint16_t, 4>;
using Action = Bytes<0, kActionSize>;
using Sum = Field<std::uint16_t, kActionSize>;
static_assert(Sum::end == kRecordSize);

// The "Button off" action every key holds when new: type 7, function 77, played once, no events.
inline constexpr std::uint8_t kButtonOffType = 7;
inline constexpr std::uint8_t kButtonOffCode = 77;
inline constexpr std::uint8_t kButtonOffPlayCount = 1;
}  // namespace keys
using KeyRecord = Record<keys::kRecordSize>;
using KeysBlock = Record<keys::kSize>;

enum class MemoryBlock { Settings, Lighting, Key0, Key1, Key2 };

// The keyboard's memory: the three blocks at their addresses.
struct KeyboardMemory {
    SettingsBlock settings;
    LightingBlock lighting;
    KeysBlock keys;  // the three key records, contiguous as in the keyboard

    std::span<std::uint8_t, keys::kRecordSize> Key(std::size_t k);
    std::span<const std::uint8_t, keys::kRecordSize> Key(std::size_t k) const;

    // What a keyboard holds when it leaves the factory.
    static KeyboardMemory Factory();

    // The bytes of [address, address + count) when they lie inside one block (the three key
    // records count as one area); nothing otherwise.
    std::optional<std::span<std::uint8_t>> Locate(std::uint16_t address, std::size_t count);
    std::optional<std::span<const std::uint8_t>> Locate(std::uint16_t address,
                                                        std::size_t count) const;

    std::span<std::uint8_t> Block(MemoryBlock block);
    std::span<const std::uint8_t> Block(MemoryBlock block) const;

    bool operator==(const KeyboardMemory&) const = default;
};

// Checksum of a block body: 0x8032 plus every byte, modulo 2^16.
std::uint16_t BlockSum(std::span<const std::uint8_t> body);
// Whether a whole block (body and its trailing little-endian checksum) is intact.
bool BlockSumValid(std::span<const std::uint8_t> block);
// Stores the checksum of a whole block's body in its last two bytes.
void SealBlock(std::span<std::uint8_t> block);

}  // namespace rv57::emu
