/*
 * Converts between QString and fixed byte buffers one 16-bit unit at a time through LoadLE and
 * StoreLE, so the stored byte order does not depend on the host.
 */
#include "common/utf16.h"

#include <algorithm>

#include "common/bytes.h"

namespace rv57 {

QString ReadUtf16Buffer(std::span<const std::uint8_t> buffer) {
    QString out;
    const std::size_t units = buffer.size() / 2;
    out.reserve(static_cast<qsizetype>(units));
    for (std::size_t i = 0; i < units; ++i) {
        const auto u = LoadLE<std::uint16_t>(buffer.data() + 2 * i);
        if (u == 0) break;
        out.append(QChar(u));
    }
    return out;
}

bool WriteUtf16Buffer(std::span<std::uint8_t> buffer, const QString& text) {
    std::fill(buffer.begin(), buffer.end(), 0);
    const std::size_t units = buffer.size() / 2;
    if (units == 0) return text.isEmpty();
    // One unit is kept for the terminator, already zeroed above: an 8-byte buffer takes "abc" of
    // "abcdef" and the call returns false.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), units - 1);
    for (std::size_t i = 0; i < n; ++i)
        StoreLE<std::uint16_t>(buffer.data() + 2 * i, text.at(static_cast<qsizetype>(i)).unicode());
    return n == static_cast<std::size_t>(text.size());
}

}  // namespace rv57
