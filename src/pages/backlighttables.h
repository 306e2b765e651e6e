#pragma once
// What the backlight page offers: the keyboard's backlight effects and side light effects with
// the settings each one uses, the basic colours, and the keys of the keyboard picture in the
// order of the keyboard's key-to-LED map.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/keyboardkeys.h"
#include "keyboard/protocol.h"
#include "lang/textids.h"
#include "skin/colours.h"

namespace rv57 {

struct LightEffect {
    std::uint8_t code;  // the value the settings block stores
    int textId;         // the effect's name in the language tables
    bool usesSpeed;
    bool usesColour;
};

// The backlight effects in menu order (settings byte 8).
inline constexpr std::array<LightEffect, 18> kEffectTable{{
    {0, text::kEffectNoTraceOfSnow, true, true},
    {1, text::kEffectDrip, true, true},
    {2, text::kEffectConstantlyBright, false, true},
    {3, text::kEffectBreathe, true, true},
    {4, text::kEffectTrialOfLight, true, false},
    {5, text::kEffectFlowByDirection, true, true},
    {6, text::kEffectColourfulClouds, true, true},
    {7, text::kEffectMeteor, true, true},
    {8, text::kEffectPeakCircuit, true, true},
    {9, text::kEffectStarry, true, true},
    {10, text::kEffectRunningAway, true, true},
    {11, text::kEffectSpeedPassion, true, false},
    {12, text::kEffectHundredsOfFlowers, true, false},
    {13, text::kEffectDapengWings, true, true},
    {14, text::kEffectRightAndLeft, true, true},
    {15, text::kEffectDigitalAge, true, true},
    {16, text::kEffectThickAndThinHair, true, true},
    {17, text::kEffectZhongzhichengcheng, true, true},
}};

// The side light effects (settings byte 12).
inline constexpr std::array<LightEffect, 5> kSideEffectTable{{
    {0, text::kOff, false, false},
    {1, text::kStreamer, true, true},
    {2, text::kColourfulCycle, true, false},
    {3, text::kAllLight, false, true},
    {4, text::kBreathe, true, true},
}};
// The side effect that lights every side LED in one colour: it has no multicolour choice.
inline constexpr std::uint8_t kSideAllLight = 3;

// The effect shown for a stored code: codes beyond the table are shown as the first effect.
constexpr const LightEffect& EffectOf(std::uint8_t code) {
    return code < kEffectTable.size() ? kEffectTable[code] : kEffectTable[0];
}
// The side effect of a stored value, when it names one.
constexpr const LightEffect* SideEffectOf(std::uint8_t value) {
    return value < kSideEffectTable.size() ? &kSideEffectTable[value] : nullptr;
}

// Colour indexes 0 to 7; index 8 is multicolour (in user mode: off).
inline constexpr std::array<std::uint32_t, 8> kBasicPalette{0xFF0000, 0xFF5500, 0xFFFF00, 0x00FF00,
                                                            0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF};
inline constexpr std::size_t kColourButtons = kBasicPalette.size() + 1;
inline constexpr std::uint8_t kMulticolour = 8;
// The ninth colour button in user mode: painting with it switches keys off.
inline constexpr std::uint32_t kKeyOffTint = kCharcoal;
// User modes (user LED matrices) in the user-mode menu.
inline constexpr int kUserModeCount = static_cast<int>(kMatrixCount);

// The keys of the keyboard picture, index 0 to 125.
inline constexpr const std::array<std::string_view, kPictureKeyCount>& kPictureKeys =
    kKeyboardKeyNames;

// Keys this board does not show: tinted like the others but hidden.
inline constexpr std::array<const char*, 9> kHiddenPictureKeys{
    "KEY_G6",          "KEY_G7",         "KEY_G8",         "KEY_G9",        "KEY_G10",
    "KEY_SCROLL_FUNC", "KEY_PREV_TRACK", "KEY_PLAY_PAUSE", "KEY_NEXT_TRACK"};

// The Enter key's lower part: one key with the upper part.
inline constexpr char kEnterKey[] = "KEY_ENTER";
inline constexpr char kEnterKeyLowerPart[] = "KEY_ENTER_EXT";

inline constexpr std::array<const char*, kStateLedCount> kStateLedControls{
    "STATE_LED_WIN_LOCK", "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK",
    "STATE_LED_BTL"};

// Keys whose LED doubles as a state light: setting their cell tells the keyboard through the
// state-LED change bits. Entries are key-to-LED map values.
struct StateLedKey {
    std::uint8_t mapEntry;
    std::uint8_t bit;
};
inline constexpr std::array<StateLedKey, 4> kStateLedKeys{{{2, 3}, {5, 1}, {87, 2}, {89, 0}}};

}  // namespace rv57
