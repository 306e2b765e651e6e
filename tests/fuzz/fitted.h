#pragma once
// Fuzz inputs fitted to a fixed-size record: cut or padded with zeros, so that the record's own
// checks (fixed fields, sums) are what the fuzzer meets instead of the size check.

#include <algorithm>
#include <cstdint>
#include <span>

namespace rv57::fuzz {

template <typename R>
R Fitted(std::span<const std::uint8_t> in) {
    R record{};
    std::copy_n(in.begin(), std::min(in.size(), R::size()), record.data());
    return record;
}

}  // namespace rv57::fuzz
