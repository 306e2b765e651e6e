#pragma once
// The RV57's LEDs: the geometry it reports, which LED sits under which key, and the colours
// its LEDs show for given settings, lighting matrices, lock states and time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/bytes.h"
#include "common/keyboardkeys.h"
#include "emulator/memorymap.h"

namespace rv57::emu {

// LED addresses: column in bits 3-7, row in bits 0-2.
inline constexpr std::size_t kLedRows = 8;
inline constexpr std::size_t kLedColumns = 32;
inline constexpr std::size_t kLedCount = kLedRows * kLedColumns;
inline constexpr std::size_t kSideLedCount = 16;
inline constexpr std::size_t kStateLedCount = 5;

constexpr std::size_t LedRow(std::uint8_t led) {
    return led & 7u;
}
constexpr std::size_t LedColumn(std::uint8_t led) {
    return led >> 3;
}

// Geometry report (feature 0x10).
namespace geometry {
inline constexpr std::size_t kSize = 7;
using LayoutRevision = Field<std::uint8_t, 0>;
using KeyLedCount = Field<std::uint8_t, 1>;
using Rows = Field<std::uint8_t, 2>;
using Columns = Field<std::uint8_t, 3>;
using AuxRows = Field<std::uint8_t, 4>;
using AuxColumns = Field<std::uint8_t, 5>;
using SideLedCount = Field<std::uint8_t, 6>;
static_assert(SideLedCount::end == kSize);
}  // namespace geometry
using GeometryReport = Record<geometry::kSize>;

// LED frame (feature 0x13): three colour planes indexed row × columns + column, the five
// state LEDs (Num, Caps, Scroll, Windows lock, BTL), then the side LEDs' three planes.
namespace frame {
inline constexpr std::size_t kSize = kLedCount * 3 + kStateLedCount + kSideLedCount * 3;
using Red = Bytes<0, kLedCount>;
using Green = Bytes<Red::end, kLedCount>;
using Blue = Bytes<Green::end, kLedCount>;
using StateLeds = Bytes<Blue::end, kStateLedCount>;
using SideRed = Bytes<StateLeds::end, kSideLedCount>;
using SideGreen = Bytes<SideRed::end, kSideLedCount>;
using SideBlue = Bytes<SideGreen::end, kSideLedCount>;
static_assert(SideBlue::end == kSize && kSize == 821);
}  // namespace frame
using LedFrame = Record<frame::kSize>;

// Index of the state LEDs in the frame and of their bits in the host's state-LED change mask.
enum StateLed : std::size_t {
    kNumLock = 0,
    kCapsLock = 1,
    kScrollLock = 2,
    kWinLock = 3,
    kBtl = 4
};

// The 126 keys of the keyboard, in the order of the key-to-LED map.
inline constexpr std::size_t kKeyCount = kKeyboardKeyCount;
extern const std::array<std::string_view, kKeyCount>& kKeyNames;
// Key index of a key name; -1 when unknown.
int KeyIndex(std::string_view name);

// Entry k of the key-to-LED map (feature 0x11): the LED address of key k plus one, 0 for a key
// without an LED. 256 entries, those beyond the key list 0.
using KeyLedMap = std::array<std::uint8_t, 256>;
const KeyLedMap& KeyboardKeyLedMap();
// Feature 0x12: for each LED (row × columns + column) the key index lit by it, 0xFF for none.
const std::array<std::uint8_t, kLedCount>& LedKeyTable();

// The basic colours 1 to 8 (index 0 to 7), 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 8> kBasicPalette = {
    0xFF0000, 0xFF5500, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF};
inline constexpr std::uint8_t kMulticolour = 8;

// What lights the LEDs besides the settings.
struct LedInputs {
    bool numLock = false;
    bool capsLock = false;
    bool scrollLock = false;
    bool btl = false;
    // Host-painted user-mode colours on the lock keys: bit 0 Num, 1 Caps, 2 Scroll, 3 Windows
    // lock; a set bit lets the key show its matrix colour instead of its lock state.
    std::uint8_t stateOverrides = 0;
    std::int64_t timeMs = 0;  // drives the moving effects
};

// The frame the LEDs show for the displayed settings and lighting.
LedFrame RenderFrame(const SettingsBlock& settings, const LightingBlock& lighting,
                     const LedInputs& inputs);

// Full-saturation colour of hue 0 to 359, 0xRRGGBB.
std::uint32_t HueColour(int hue);

}  // namespace rv57::emu
