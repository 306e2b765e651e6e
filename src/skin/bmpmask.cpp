#include "skin/bmpmask.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "common/savefile.h"
#include "skin/bmprle.h"

namespace rv57 {
namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiBitfields = 3;

const char* MaskErrorText(MaskReadError e) {
    switch (e) {
        case MaskReadError::None:
            return "a whole bitmap";
        case MaskReadError::Truncated:
            return "the bitmap ends before its headers, palette or pixels do";
        case MaskReadError::NotBmp:
            return "not a BMP file";
        case MaskReadError::BadHeader:
            return "the bitmap's header is not sound";
        case MaskReadError::UnsupportedDepth:
            return "only bitmaps of 8, 16, 24 or 32 bits per pixel are read";
        case MaskReadError::UnsupportedCompression:
            return "of compressed bitmaps only 8-bit run-length and bit fields are read";
        case MaskReadError::TooLarge:
            return "the bitmap is larger than any window";
        case MaskReadError::BadPicture:
            return "the PNG picture does not decode";
        case MaskReadError::BadRle:
            return "the bitmap's runs go past its edge";
    }
    return "unknown error";
}

Error Fail(MaskReadError e) {
    return Error(e == MaskReadError::TooLarge ? ErrorKind::TooLarge : ErrorKind::Invalid,
                 MaskErrorText(e))
        .WithCode(static_cast<int>(e));
}

}  // namespace

Result<BmpLayout> ReadBmpLayout(std::span<const std::uint8_t> data) {
    BmpFileHeader file;
    if (data.size() < BmpFileHeader::kSize + 4) return Fail(MaskReadError::Truncated);
    file.Assign(data.first(BmpFileHeader::kSize));
    if (file.Get<BmpFileHeader::Type>() != 0x4D42) return Fail(MaskReadError::NotBmp);

    const std::size_t infoStart = BmpFileHeader::kSize;
    const std::uint32_t headerSize = LoadLE<std::uint32_t>(data.data() + infoStart);
    long long width = 0, height = 0;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb, colorsUsed = 0, imageSize = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t afterHeader = 0;
    if (headerSize == BmpCoreHeader::kSize) {
        if (data.size() < infoStart + BmpCoreHeader::kSize) return Fail(MaskReadError::Truncated);
        BmpCoreHeader core;
        core.Assign(data.subspan(infoStart, BmpCoreHeader::kSize));
        if (core.Get<BmpCoreHeader::Planes>() != 1) return Fail(MaskReadError::BadHeader);
        width = core.Get<BmpCoreHeader::Width>();
        height = core.Get<BmpCoreHeader::Height>();
        bitCount = core.Get<BmpCoreHeader::BitCount>();
        paletteEntrySize = 3;
        afterHeader = infoStart + BmpCoreHeader::kSize;
    } else if (headerSize >= BmpInfoHeader::kSize && headerSize <= 4096) {
        if (data.size() < infoStart + headerSize) return Fail(MaskReadError::Truncated);
        BmpInfoHeader info;
        info.Assign(data.subspan(infoStart, BmpInfoHeader::kSize));
        if (info.Get<BmpInfoHeader::Planes>() != 1) return Fail(MaskReadError::BadHeader);
        width = info.Get<BmpInfoHeader::Width>();
        height = info.Get<BmpInfoHeader::Height>();
        bitCount = info.Get<BmpInfoHeader::BitCount>();
        compression = info.Get<BmpInfoHeader::Compression>();
        colorsUsed = info.Get<BmpInfoHeader::ColorsUsed>();
        imageSize = info.Get<BmpInfoHeader::ImageSize>();
        afterHeader = infoStart + headerSize;
        // A plain info header is followed by the three colour masks of a bit-field bitmap.
        if (compression == kBiBitfields && headerSize == BmpInfoHeader::kSize) afterHeader += 12;
    } else {
        return Fail(MaskReadError::BadHeader);
    }
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(MaskReadError::UnsupportedDepth);
    if (!(compression == kBiRgb || (compression == kBiRle8 && bitCount == 8) ||
          (compression == kBiBitfields && (bitCount == 16 || bitCount == 32))))
        return Fail(MaskReadError::UnsupportedCompression);
    const bool rle = compression == kBiRle8;
    const bool topDown = height < 0;
    // Run-length rows always run from the bottom.
    if (rle && topDown) return Fail(MaskReadError::BadHeader);
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) return Fail(MaskReadError::BadHeader);
    if (width > kMaskMaxSide || height > kMaskMaxSide || width * height > kMaskMaxPixels)
        return Fail(MaskReadError::TooLarge);

    // Palette of an 8-bit bitmap: colours as 0xRRGGBB.
    std::vector<std::uint32_t> palette;
    if (bitCount == 8) {
        if (colorsUsed > 256) return Fail(MaskReadError::BadHeader);
        const std::size_t entries = colorsUsed == 0 ? 256 : colorsUsed;
        if (afterHeader + entries * paletteEntrySize > data.size())
            return Fail(MaskReadError::Truncated);
        palette.resize(entries);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint8_t* p = data.data() + afterHeader + i * paletteEntrySize;
            palette[i] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }

    const std::size_t pixelOffset = file.Get<BmpFileHeader::PixelOffset>();
    const std::size_t stride =
        ((static_cast<std::size_t>(width) * std::size_t(bitCount) + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (pixelOffset < afterHeader || pixelOffset > data.size())
        return Fail(MaskReadError::Truncated);
    std::size_t rleSize = 0;
    if (rle) {
        // The stated size of the run-length data, or all that follows when it states none.
        rleSize = imageSize == 0 ? data.size() - pixelOffset : imageSize;
        if (rleSize > data.size() - pixelOffset) return Fail(MaskReadError::Truncated);
    } else if (stride > (data.size() - pixelOffset) / rows) {
        return Fail(MaskReadError::Truncated);
    }

    BmpLayout l;
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    l.bitCount = bitCount;
    l.topDown = topDown;
    l.rle = rle;
    l.rleSize = rleSize;
    l.pixelOffset = pixelOffset;
    l.stride = stride;
    l.palette = std::move(palette);
    return l;
}

Result<MaskBitmap> ReadMaskBmp(std::span<const std::uint8_t> data) {
    const Result<BmpLayout> layout = ReadBmpLayout(data);
    if (layout.IsError()) return layout.Err();
    const BmpLayout& l = layout.Value();
    const std::vector<std::uint32_t>& palette = l.palette;
    const int bitCount = l.bitCount;
    MaskBitmap m;
    m.width = l.width;
    m.height = l.height;
    m.bitCount = bitCount;
    m.pixels.resize(std::size_t(m.width) * std::size_t(m.height));
    // Indexes past the palette read as black, as the system's own drawing does.
    const auto colour = [&palette](std::uint8_t index) {
        return index < palette.size() ? palette[index] : 0;
    };
    if (l.rle) {
        struct Sink {
            MaskBitmap& m;
            decltype(colour)& colourOf;
            std::uint32_t* At(int y, int x) {
                return m.pixels.data() + std::size_t(y) * std::size_t(m.width) + std::size_t(x);
            }
            void Fill(int y, int x, int n, std::uint8_t index) {
                std::fill_n(At(y, x), n, colourOf(index));
            }
            void Copy(int y, int x, const std::uint8_t* indexes, int n) {
                std::uint32_t* out = At(y, x);
                for (int i = 0; i < n; ++i) out[i] = colourOf(indexes[i]);
            }
        } sink{m, colour};
        const MaskReadError e = DecodeRle8(data, l, sink);
        if (e != MaskReadError::None) return Fail(e);
        return m;
    }
    for (int y = 0; y < m.height; ++y) {
        const std::uint8_t* row = l.Row(data, y);
        std::uint32_t* out = m.pixels.data() + std::size_t(y) * std::size_t(m.width);
        for (int x = 0; x < m.width; ++x) {
            switch (bitCount) {
                case 8:
                    out[x] = colour(row[x]);
                    break;
                case 16:
                    out[x] = LoadLE<std::uint16_t>(row + 2 * x);
                    break;
                case 24:
                    out[x] = (std::uint32_t(row[3 * x + 2]) << 16) |
                             (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
                    break;
                default:
                    out[x] = LoadLE<std::uint32_t>(row + 4 * x);
                    break;
            }
        }
    }
    return m;
}

namespace {

// The bytes of the Mask file at `path` given to `read`; a file that cannot be read is Truncated.
Result<MaskBitmap> ReadMaskBytes(const QString& path,
                                 Result<MaskBitmap> (*read)(std::span<const std::uint8_t>)) {
    const auto bytes = ReadRegularFile(path, 256 * 1024 * 1024);
    if (bytes.IsError()) return bytes.Err().WithCode(static_cast<int>(MaskReadError::Truncated));
    return read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.Value().constData()),
                          static_cast<std::size_t>(bytes.Value().size())));
}

}  // namespace

Result<MaskBitmap> ReadMaskPng(std::span<const std::uint8_t> data) {
    if (data.empty()) return Fail(MaskReadError::Truncated);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                               static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return Fail(MaskReadError::BadPicture);
    if (size.width() > kMaskMaxSide || size.height() > kMaskMaxSide ||
        static_cast<long long>(size.width()) * size.height() > kMaskMaxPixels)
        return Fail(MaskReadError::TooLarge);
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) return Fail(MaskReadError::BadPicture);
    image = image.convertToFormat(QImage::Format_RGB888);
    MaskBitmap bmp;
    bmp.width = image.width();
    bmp.height = image.height();
    bmp.bitCount = 24;
    bmp.pixels.resize(std::size_t(bmp.width) * std::size_t(bmp.height));
    for (int y = 0; y < bmp.height; ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint32_t* row = bmp.pixels.data() + std::size_t(y) * std::size_t(bmp.width);
        for (int x = 0; x < bmp.width; ++x)
            row[x] = (std::uint32_t(line[3 * x]) << 16) | (std::uint32_t(line[3 * x + 1]) << 8) |
                     std::uint32_t(line[3 * x + 2]);
    }
    return bmp;
}

Result<MaskBitmap> ReadMaskFile(const QString& path) {
    return ReadMaskBytes(path, IsSkinPngName(path) ? ReadMaskPng : ReadMaskBmp);
}

std::uint32_t MaskTransparentValue(int bitCount, std::uint32_t colour) {
    const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    switch (bitCount) {
        case 16:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case 32:
            return colour;
        default:
            return colour & 0xFFFFFFu;
    }
}

std::vector<SkinRect> MaskRuns(const MaskBitmap& mask, std::uint32_t transparentColour) {
    const std::uint32_t key = MaskTransparentValue(mask.bitCount, transparentColour);
    std::vector<SkinRect> runs;
    runs.reserve(50);
    for (int y = 0; y < mask.height; ++y) {
        int x = 0;
        while (x < mask.width) {
            while (x < mask.width && mask.At(x, y) == key) ++x;
            if (x >= mask.width) break;
            const int start = x;
            while (x < mask.width && mask.At(x, y) != key) ++x;
            runs.push_back({start, y, x, y + 1});
        }
    }
    return runs;
}

QRegion MaskRegion(const MaskBitmap& mask, std::uint32_t transparentColour) {
    const std::vector<SkinRect> runs = MaskRuns(mask, transparentColour);
    // Rows with the same runs as the row above extend that row's rectangles downwards, which
    // gives the region its usual banded form (and makes equal outlines compare equal).
    std::vector<QRect> rects;
    rects.reserve(runs.size());
    std::size_t bandStart = 0, bandEnd = 0;  // rectangles of the last band in `rects`
    std::size_t i = 0;
    while (i < runs.size()) {
        std::size_t j = i;
        while (j < runs.size() && runs[j].Top == runs[i].Top) ++j;
        const bool sameAsBand =
            j - i == bandEnd - bandStart && bandEnd > bandStart &&
            rects[bandStart].bottom() + 1 == runs[i].Top &&
            std::equal(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j),
                       rects.begin() + std::ptrdiff_t(bandStart),
                       [](const SkinRect& r, const QRect& q) {
                           return r.Left == q.left() && r.Right == q.right() + 1;
                       });
        if (sameAsBand) {
            for (std::size_t k = bandStart; k < bandEnd; ++k) rects[k].setBottom(runs[i].Top);
        } else {
            bandStart = rects.size();
            for (std::size_t k = i; k < j; ++k)
                rects.emplace_back(runs[k].Left, runs[k].Top, runs[k].Width(), 1);
            bandEnd = rects.size();
        }
        i = j;
    }
    QRegion region;
    // y-x sorted bands without overlap, as setRects expects.
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace rv57
