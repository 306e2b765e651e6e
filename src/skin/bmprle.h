#pragma once
// 8-bit run-length BMP pixels: the compact form the default skins' window pictures are shipped
// in. Decoding is a copy of runs, so a picture reads about as fast as the uncompressed BMP it
// replaces while the files stay a tenth of the size.
//
// The pixel data is a list of pairs: a count of 1..255 followed by the palette index it repeats,
// or an escape (count 0) followed by 0 (end of row), 1 (end of picture), 2 (move right and down
// by the next two bytes) or 3..255 (that many indexes taken as they are, padded to an even
// length). Rows run from the bottom of the picture.

#include <QByteArray>
#include <cstdint>
#include <span>
#include <vector>

#include "skin/bmpmask.h"

namespace rv57 {

// Decodes the run-length pixels of `layout` (checked by ReadBmpLayout) into `sink`, which takes
// `Fill(y, x, n, index)` and `Copy(y, x, indexes, n)` with y counted from the top. Every pixel
// is given exactly once: those the data skips (end of row, end of picture, a move) are index 0.
// Answers None, or why the data is refused: BadRle for a run or move past the picture's edge,
// Truncated when the data ends before its end-of-picture mark. Never reads past `data`.
template <typename Sink>
MaskReadError DecodeRle8(std::span<const std::uint8_t> data, const BmpLayout& layout, Sink& sink) {
    const std::size_t end = layout.pixelOffset + layout.rleSize;
    if (end > data.size()) return MaskReadError::Truncated;
    const std::uint8_t* p = data.data() + layout.pixelOffset;
    const std::uint8_t* const last = data.data() + end;
    const int w = layout.width, h = layout.height;
    int x = 0, fileRow = 0;  // fileRow 0 is the bottom row
    const auto top = [h](int row) { return h - 1 - row; };
    // Gives index 0 to the pixels from the position up to (toX, toRow), not included.
    const auto skipTo = [&](int toX, int toRow) {
        for (; fileRow < toRow; ++fileRow, x = 0)
            if (x < w) sink.Fill(top(fileRow), x, w - x, std::uint8_t{0});
        if (fileRow < h && toX > x) sink.Fill(top(fileRow), x, toX - x, std::uint8_t{0});
        x = toX;
    };
    while (last - p >= 2) {
        const int count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (fileRow >= h || count > w - x) return MaskReadError::BadRle;
            sink.Fill(top(fileRow), x, count, static_cast<std::uint8_t>(value));
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of row
                if (fileRow >= h) return MaskReadError::BadRle;
                skipTo(0, fileRow + 1);
                break;
            case 1:  // end of picture
                skipTo(0, h);
                return MaskReadError::None;
            case 2: {  // move
                if (last - p < 2) return MaskReadError::Truncated;
                const int dx = p[0], dy = p[1];
                p += 2;
                if (dx > w - x || dy > h - fileRow) return MaskReadError::BadRle;
                skipTo(x + dx, fileRow + dy);
                break;
            }
            default: {  // indexes as they are
                const int n = value;
                const std::size_t padded = std::size_t(n) + std::size_t(n & 1);
                if (std::size_t(last - p) < padded) return MaskReadError::Truncated;
                if (fileRow >= h || n > w - x) return MaskReadError::BadRle;
                sink.Copy(top(fileRow), x, p, n);
                x += n;
                p += padded;
                break;
            }
        }
    }
    return MaskReadError::Truncated;
}

// A whole 8-bit run-length BMP file of `width` x `height` indexes (rows from the top) and the
// palette `colours` (0xRRGGBB, at most 256).
QByteArray EncodeRle8Bmp(int width, int height, std::span<const std::uint8_t> indexes,
                         std::span<const std::uint32_t> colours);

}  // namespace rv57
