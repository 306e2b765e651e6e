#pragma once
// Zero-terminated UTF-16 texts in fixed buffers of records (little-endian code units).

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rv57 {

// Reads the text up to the first zero unit, or the whole buffer when none.
QString ReadUtf16Buffer(std::span<const std::uint8_t> buffer);

// Writes `text` zero-terminated, cut to fit (at most size/2 - 1 units), the rest zeroed.
// Returns false when it had to be cut.
bool WriteUtf16Buffer(std::span<std::uint8_t> buffer, const QString& text);

}  // namespace rv57
