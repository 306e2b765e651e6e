#pragma once
#include <cstdint>
#include <span>

namespace rv57 {

// Additive checksum: `start` plus every byte, modulo 2^16.
constexpr std::uint16_t AddSum16(std::span<const std::uint8_t> data, std::uint16_t start) {
    std::uint16_t sum = start;
    for (std::uint8_t b : data) sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

// Additive checksum: `start` plus every byte, modulo 2^8.
constexpr std::uint8_t AddSum8(std::span<const std::uint8_t> data, std::uint8_t start) {
    std::uint8_t sum = start;
    for (std::uint8_t b : data) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

}  // namespace rv57
