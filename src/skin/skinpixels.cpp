/*
 * Clips a rectangle against two pictures with different origins and copies what is left row by
 * row, three bytes to a pixel.
 */
#include "skin/skinpixels.h"

#include <algorithm>
#include <cstring>

namespace rv57 {

QRect CopyPixels(QImage& dst, const QImage& src, const SkinRect& r, long long srcDx,
                 long long srcDy) {
    if (src.isNull() || dst.isNull()) return {};
    // Wide integers keep the offset sums from overflowing. With srcDx = -5 the source begins at
    // destination column 5, so l is at least 5.
    const long long l = std::max<long long>({r.Left, 0, -srcDx});
    const long long t = std::max<long long>({r.Top, 0, -srcDy});
    const long long rr = std::min<long long>({r.Right, dst.width(), src.width() - srcDx});
    const long long bb = std::min<long long>({r.Bottom, dst.height(), src.height() - srcDy});
    if (rr <= l || bb <= t) return {};
    const std::size_t bytes = static_cast<std::size_t>(rr - l) * 3;
    for (long long y = t; y < bb; ++y)
        std::memcpy(dst.scanLine(int(y)) + l * 3,
                    src.constScanLine(int(y + srcDy)) + (l + srcDx) * 3, bytes);
    return QRect(int(l), int(t), int(rr - l), int(bb - t));
}

}  // namespace rv57
