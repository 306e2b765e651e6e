#pragma once
// The one pixel copy of the skin engine: whole rows of 24-bit pixels from one picture into
// another. It answers the rectangle it wrote, so that whatever a skin paints into its work
// picture is also what it shows.

#include <QImage>
#include <QPainter>
#include <QRect>

#include "skin/skinfile.h"

namespace rv57 {

// Copies the pixels of `r` from `src` into `dst` (both 24-bit); the source pixel of (x, y) is
// (x + srcDx, y + srcDy). Clipped to both pictures; returns the part of `dst` written (empty
// when nothing was). Rectangles and offsets are in skin pixels: for pictures of twice the size
// each is four pixels (a source of another scale is brought to the destination's first).
QRect CopyPixels(QImage& dst, const QImage& src, const SkinRect& r, long long srcDx = 0,
                 long long srcDy = 0);

// Draws the part `source` (in skin pixels) of `picture` at `target` of a painter's device, one
// pixel of the picture to one of the device where their scales agree.
void DrawSkinPart(QPainter& p, QPointF target, const QImage& picture, const QRect& source);

}  // namespace rv57
