#pragma once
// The colours the windows paint their captions, buttons and menus in, as 0xRRGGBB values the
// skin calls take. Each is declared here once; a window names the role it gives one (a
// button's hover or disabled text) where it uses it.

#include <cstdint>

namespace rv57 {

inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kYellow = 0xFFFF00;
inline constexpr std::uint32_t kFuchsia = 0xFF00FF;   // a macro name another macro bears
inline constexpr std::uint32_t kSilver = 0xC0C0C0;    // hover text, menu text
inline constexpr std::uint32_t kGrey = 0x808080;      // captions, a button's resting text
inline constexpr std::uint32_t kDimGrey = 0x646464;   // a menu's selection
inline constexpr std::uint32_t kDarkGrey = 0x4B4B4B;  // disabled text
inline constexpr std::uint32_t kCharcoal = 0x323232;  // menu background, an unlit key
// The keyboard focus mark: the skins' accent, the red of a pressed caption.
inline constexpr std::uint32_t kFocusMark = kRed;

}  // namespace rv57
