#pragma once
// What a keyboard hook reports of a key event and what the desktop can say of its keys, shared by
// the hook (window system side) and the key name table (keyboard core) without either including
// the other.

#include <QString>
#include <cstdint>
#include <functional>

namespace rv57 {

// Flags of a key event as the keyboard hook delivers them.
inline constexpr std::uint8_t kKeyEventExtended = 0x01;
inline constexpr std::uint8_t kKeyEventInjected = 0x10;
inline constexpr std::uint8_t kKeyEventRelease = 0x80;

// The desktop's name of a key: (scan code, extended) -> name, empty when it has none. The
// provider also answers the scan code for a virtual key when asked with scan 0 (see
// KeyFromEvent); null removes it.
struct SystemKeyNames {
    std::function<QString(int scan, bool extended)> name;
    std::function<int(std::uint32_t vk)> scanForVirtualKey;
};

}  // namespace rv57
