#pragma once
// The block the profile manager edits: the current profile, then each profile's name and the
// program linked to it, as the keyboard model keeps them (zero-terminated UTF-16).

#include <cstdint>
#include <span>

#include "common/bytes.h"

namespace rv57 {

struct ProfileBlock : Record<5424> {
    static constexpr int kProfiles = 5;
    static constexpr std::size_t kNameBytes = 42;    // 21 units: at most 20 characters
    static constexpr std::size_t kPathBytes = 1042;  // 521 units: at most 520 characters
    static constexpr int kNameChars = 20;
    static constexpr int kPathChars = 520;

    using Current = Field<std::int32_t, 0>;
    using Names = Bytes<4, kProfiles * kNameBytes>;
    using Paths = Bytes<Names::end, kProfiles * kPathBytes>;

    std::span<std::uint8_t, kNameBytes> Name(int i) {
        return std::span<std::uint8_t, kNameBytes>(data() + Names::offset + i * kNameBytes,
                                                   kNameBytes);
    }
    std::span<const std::uint8_t, kNameBytes> Name(int i) const {
        return std::span<const std::uint8_t, kNameBytes>(data() + Names::offset + i * kNameBytes,
                                                         kNameBytes);
    }
    std::span<std::uint8_t, kPathBytes> Path(int i) {
        return std::span<std::uint8_t, kPathBytes>(data() + Paths::offset + i * kPathBytes,
                                                   kPathBytes);
    }
    std::span<const std::uint8_t, kPathBytes> Path(int i) const {
        return std::span<const std::uint8_t, kPathBytes>(data() + Paths::offset + i * kPathBytes,
                                                         kPathBytes);
    }
};
static_assert(ProfileBlock::Names::offset == 4 && ProfileBlock::Names::size == 210);
static_assert(ProfileBlock::Paths::offset == 214 && ProfileBlock::Paths::size == 5210);
static_assert(ProfileBlock::Paths::end == ProfileBlock::kSize);

}  // namespace rv57
