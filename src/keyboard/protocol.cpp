#include "keyboard/protocol.h"

#include <algorithm>

namespace rv57 {

SettingsBlock SettingsBlock::Defaults() {
    // Factory values of bytes 0 to 20 (the bytes the host carries unedited included).
    static constexpr std::array<std::uint8_t, Body::size> kFactory{0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0,
                                                                   7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
    SettingsBlock s;
    std::ranges::copy(kFactory, s.Span<Body>().begin());
    s.UpdateChecksum();
    return s;
}

LightingBlock LightingBlock::Defaults() {
    // User matrix 0 lights a small group of keys in basic colour 8; everything else is off.
    constexpr std::uint8_t kLitColour = 8;
    static constexpr std::array<std::uint8_t, 16> kLit{0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25,
                                                       0x26, 0x0C, 0x0D, 0x13, 0x1A, 0x3C,
                                                       0x0A, 0x0B, 0x12, 0x18};
    LightingBlock l;
    auto m = l.Matrix(0);
    for (std::uint8_t a : kLit) m[MatrixCell(a)] = kLitColour;
    l.UpdateChecksum();
    return l;
}

}  // namespace rv57
