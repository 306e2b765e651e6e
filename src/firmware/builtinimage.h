#pragma once
// The firmware image the program carries for the RV57: 0xEC00 bytes loaded at address 0. Its
// bytes are generated at build time (rv57-fwgen) so that its header, version and image sum are
// those its file name gives.

#include <cstdint>
#include <span>

namespace rv57::fw {

inline constexpr char kBuiltInFirmwareName[] = "Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex";
inline constexpr std::uint32_t kBuiltInImageSize = 0xEC00;

std::span<const std::uint8_t, kBuiltInImageSize> BuiltInFirmwareImage();

}  // namespace rv57::fw
