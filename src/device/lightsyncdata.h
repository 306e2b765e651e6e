#pragma once
// The light-sync setting shared by every device of the family that takes part: effect, colour
// mode, brightness, speed, the device types that take part, the current colour and nine user
// colours. Colours are 0x00BBGGRR (red in the low byte).

#include <array>
#include <cstdint>
#include <span>

#include "common/bytes.h"

namespace rv57 {

struct LightSyncData : Record<48> {
    using Effect = Field<std::uint8_t, 0>;      // 0 all light, 1 breathe, 2 colour cycle, 3 trails
    using RgbMode = Field<std::uint8_t, 1>;     // 1: colours cycle by themselves
    using Brightness = Field<std::uint8_t, 2>;  // 0 to 3
    using Speed = Field<std::uint8_t, 3>;       // 0 to 3
    using DeviceTypes = Field<std::uint32_t, 4>;
    using CurrentColour = Field<std::uint32_t, 8>;
    using UserColours = Bytes<12, 36>;

    static constexpr int kUserColourCount = 9;
    std::uint32_t UserColour(int i) const { return LoadLE<std::uint32_t>(data() + 12 + 4 * i); }
    void SetUserColour(int i, std::uint32_t c) { StoreLE<std::uint32_t>(data() + 12 + 4 * i, c); }

    static LightSyncData Default();
};
static_assert(LightSyncData::kSize == 48);
static_assert(LightSyncData::UserColours::end == LightSyncData::kSize);
static_assert(LightSyncData::CurrentColour::end == LightSyncData::UserColours::offset);

// Device-type bits of DeviceTypes.
enum LightSyncType : int {
    kLightSyncTypeKeyboard = 0,
    kLightSyncTypeMouse,
    kLightSyncTypeMousePad,
    kLightSyncTypeHeadset,
    kLightSyncTypeSpeaker,
    kLightSyncTypeChassis,
    kLightSyncTypeFan,
    kLightSyncTypeHub,
    kLightSyncTypeCount
};

// The sum the file keeps after the data: 0x5678 plus every byte, 16 bits.
constexpr std::uint16_t LightSyncSum(std::span<const std::uint8_t, LightSyncData::kSize> bytes) {
    std::uint16_t sum = 0x5678;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

inline LightSyncData LightSyncData::Default() {
    LightSyncData d;
    d.Set<Effect>(1);
    d.Set<RgbMode>(0);
    d.Set<Brightness>(3);
    d.Set<Speed>(3);
    d.Set<DeviceTypes>(0);
    d.Set<CurrentColour>(0x00FF0000u);
    constexpr std::array<std::uint32_t, kUserColourCount> kUser{
        0x000000FFu, 0x00007FFFu, 0x0000FFFFu, 0x0000FF00u, 0x00FF0000u,
        0x00FFFF00u, 0x00FF00FFu, 0x00FFFFFFu, 0x00000000u};
    for (int i = 0; i < kUserColourCount; ++i)
        d.SetUserColour(i, kUser[static_cast<std::size_t>(i)]);
    return d;
}

}  // namespace rv57
