#pragma once
// The window outline of a skin: the Mask picture read by our own BMP reader, which keeps every
// pixel in the file's own form (palette colour for 8 bits, the raw 5-6-5 word for 16 bits, the
// low 24 bits for 24 bits, the whole word for 32 bits), so that the transparent colour is
// compared exactly as the outline rules say.

#include <QByteArray>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "common/result.h"
#include "skin/skinfile.h"

namespace rv57 {

// BITMAPFILEHEADER, 14 bytes.
struct BmpFileHeader : Record<14> {
    using Type = Field<std::uint16_t, 0>;  // "BM"
    using FileSize = Field<std::uint32_t, 2>;
    using Reserved = Field<std::uint32_t, 6>;
    using PixelOffset = Field<std::uint32_t, 10>;
};
static_assert(BmpFileHeader::PixelOffset::end == BmpFileHeader::kSize);

// BITMAPINFOHEADER, 40 bytes (the longer V4/V5 headers begin with the same fields).
struct BmpInfoHeader : Record<40> {
    using HeaderSize = Field<std::uint32_t, 0>;
    using Width = Field<std::int32_t, 4>;
    using Height = Field<std::int32_t, 8>;  // negative: rows stored top down
    using Planes = Field<std::uint16_t, 12>;
    using BitCount = Field<std::uint16_t, 14>;
    using Compression = Field<std::uint32_t, 16>;
    using ImageSize = Field<std::uint32_t, 20>;
    using XPelsPerMeter = Field<std::int32_t, 24>;
    using YPelsPerMeter = Field<std::int32_t, 28>;
    using ColorsUsed = Field<std::uint32_t, 32>;
    using ColorsImportant = Field<std::uint32_t, 36>;
};
static_assert(BmpInfoHeader::ColorsImportant::end == BmpInfoHeader::kSize);

// BITMAPCOREHEADER, 12 bytes (old OS/2 form, 3-byte palette entries).
struct BmpCoreHeader : Record<12> {
    using HeaderSize = Field<std::uint32_t, 0>;
    using Width = Field<std::uint16_t, 4>;
    using Height = Field<std::uint16_t, 6>;
    using Planes = Field<std::uint16_t, 8>;
    using BitCount = Field<std::uint16_t, 10>;
};
static_assert(BmpCoreHeader::BitCount::end == BmpCoreHeader::kSize);

// Largest Mask the reader accepts, per side and in all; far beyond any window.
inline constexpr int kMaskMaxSide = 16384;
inline constexpr long long kMaskMaxPixels = 8LL * 1024 * 1024;

enum class MaskReadError {
    None,
    Truncated,
    NotBmp,
    BadHeader,
    UnsupportedDepth,
    UnsupportedCompression,
    TooLarge,
    BadPicture,  // a PNG Mask that does not decode
    BadRle       // run-length pixels that run past the picture's edge
};

struct MaskBitmap {
    int width = 0, height = 0;
    int bitCount = 0;
    std::vector<std::uint32_t> pixels;  // rows from the top, each pixel in the file's own form

    std::uint32_t At(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// A refused Mask says why in words for the user; its code is the MaskReadError.
inline MaskReadError MaskErrorOf(const Error& refusal) {
    return static_cast<MaskReadError>(refusal.Code());
}

// Where the pixels of a checked BMP file are: every offset and size lies inside the data.
struct BmpLayout {
    int width = 0, height = 0;
    int bitCount = 0;
    bool topDown = false;  // rows stored from the top
    bool rle = false;      // 8-bit run-length pixels (see bmprle.h) instead of rows
    std::size_t pixelOffset = 0, stride = 0;
    std::size_t rleSize = 0;             // bytes of run-length pixels from pixelOffset
    std::vector<std::uint32_t> palette;  // 8 bits: colours as 0xRRGGBB

    // File row of picture row y (0: the top); rows of uncompressed pixels only.
    const std::uint8_t* Row(std::span<const std::uint8_t> data, int y) const {
        const std::size_t fileRow = topDown ? std::size_t(y) : std::size_t(height - 1 - y);
        return data.data() + pixelOffset + fileRow * stride;
    }
};

// Checks the headers of a BMP file of 8, 16, 24 or 32 bits per pixel (uncompressed, bit fields
// for 16 and 32 bits, or run-length for 8 bits) and where its pixels lie.
Result<BmpLayout> ReadBmpLayout(std::span<const std::uint8_t> data);

// Reads a BMP file of 8, 16, 24 or 32 bits per pixel (uncompressed, bit fields for 16 and 32
// bits, or run-length for 8 bits). Every offset, size and run is checked against the data.
Result<MaskBitmap> ReadMaskBmp(std::span<const std::uint8_t> data);

// A Mask given as PNG (the form the default skins ship in), decoded by Qt and held as a 24-bit
// bitmap (pixels 0xRRGGBB), so that the outline rules compare it as they compare a 24-bit BMP.
// The size limits are checked before the pixels are decoded.
Result<MaskBitmap> ReadMaskPng(std::span<const std::uint8_t> data);
// The Mask file at `path`: PNG when its name ends in ".png" (any case), BMP otherwise. A file
// that cannot be read is Truncated, with the reason it could not.
Result<MaskBitmap> ReadMaskFile(const QString& path);

// The transparent colour (0xRRGGBB) in the bitmap's own pixel form.
std::uint32_t MaskTransparentValue(int bitCount, std::uint32_t colour);

// One rectangle one pixel high for every run of window pixels, rows from the top.
std::vector<SkinRect> MaskRuns(const MaskBitmap& mask, std::uint32_t transparentColour);

// The window region made of those runs.
QRegion MaskRegion(const MaskBitmap& mask, std::uint32_t transparentColour);

}  // namespace rv57
