/*
 * Copies and draws parts of pictures whose coordinates are given in skin pixels, multiplying them
 * by the picture's own scale to reach the stored ones.
 */
#include "skin/skinpixels.h"

#include <algorithm>
#include <cstring>

namespace rv57 {

QRect CopyPixels(QImage& dst, const QImage& src, const SkinRect& r, long long srcDx,
                 long long srcDy) {
    if (src.isNull() || dst.isNull()) return {};
    const int scale = PictureScale(dst);
    if (PictureScale(src) != scale) return CopyPixels(dst, AtScale(src, scale), r, srcDx, srcDy);
    // The offsets narrow the clip as well as the two pictures' sizes: with r.Left 5 and srcDx -8,
    // l becomes 8, so reading starts at source column 0 and not at -3.
    const long long l = std::max<long long>({r.Left, 0, -srcDx});
    const long long t = std::max<long long>({r.Top, 0, -srcDy});
    const long long rr = std::min<long long>({r.Right, SkinWidth(dst), SkinWidth(src) - srcDx});
    const long long bb = std::min<long long>({r.Bottom, SkinHeight(dst), SkinHeight(src) - srcDy});
    if (rr <= l || bb <= t) return {};
    const std::size_t bytes = static_cast<std::size_t>(rr - l) * 3 * std::size_t(scale);
    // At scale 2, skin row t covers the stored rows 2t and 2t + 1.
    for (long long y = t * scale; y < bb * scale; ++y)
        std::memcpy(dst.scanLine(int(y)) + l * 3 * scale,
                    src.constScanLine(int(y + srcDy * scale)) + (l + srcDx) * 3 * scale, bytes);
    return QRect(int(l), int(t), int(rr - l), int(bb - t));
}

void DrawSkinPart(QPainter& p, QPointF target, const QImage& picture, const QRect& source) {
    const int scale = PictureScale(picture);
    p.drawImage(QRectF(target, QSizeF(source.size())), picture,
                QRectF(source.x() * scale, source.y() * scale, source.width() * scale,
                       source.height() * scale));
}

}  // namespace rv57
