#pragma once
// An XInput2 raw key event as the X server sends it (a GenericEvent of the XInput extension),
// read from its bytes. The server writes events in the byte order the client announced, which
// is the host's; these hosts are little-endian.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"

namespace rv57 {

static_assert(std::endian::native == std::endian::little, "X events are read as little-endian");

namespace RawKeyEventLayout {
inline constexpr std::size_t kSize = 32;  // the fixed part; valuators follow
using ResponseType = Field<std::uint8_t, 0>;
using Extension = Field<std::uint8_t, 1>;
using EventType = Field<std::uint16_t, 8>;
using DeviceId = Field<std::uint16_t, 10>;
using Time = Field<std::uint32_t, 12>;
using Detail = Field<std::uint32_t, 16>;
using SourceId = Field<std::uint16_t, 20>;
using ValuatorsLen = Field<std::uint16_t, 22>;
using Flags = Field<std::uint32_t, 24>;
static_assert(Flags::end + 4 == kSize);

inline constexpr std::uint8_t kGenericEvent = 35;
inline constexpr std::uint16_t kRawKeyPress = 13;
inline constexpr std::uint16_t kRawKeyRelease = 14;
}  // namespace RawKeyEventLayout

struct RawKeyEvent {
    bool press = false;
    std::uint32_t keycode = 0;  // X key code, 8..255
    std::uint16_t sourceId = 0;
    std::uint32_t time = 0;
};

// The raw key press or release in `bytes`, given the XInput extension's opcode; nothing for
// any other event or a key code outside the X range.
std::optional<RawKeyEvent> ParseRawKeyEvent(std::span<const std::uint8_t> bytes, int xiOpcode);

}  // namespace rv57
