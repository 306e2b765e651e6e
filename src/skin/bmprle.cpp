#include "skin/bmprle.h"

#include <algorithm>

namespace rv57 {
namespace {

constexpr std::uint32_t kBiRle8 = 1;

// Bytes of one row: a run of two or more equal indexes is one pair; stretches of other indexes
// of three or more go as they are (padded to an even length), shorter ones as pairs of one.
void EncodeRow(const std::uint8_t* row, int width, QByteArray& out) {
    const auto runAt = [&](int x) {
        int n = 1;
        while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
        return n;
    };
    int x = 0;
    while (x < width) {
        const int run = runAt(x);
        if (run >= 2) {
            out += char(run);
            out += char(row[x]);
            x += run;
            continue;
        }
        int n = 1;  // a stretch without runs of two
        while (x + n < width && n < 255 && runAt(x + n) < 2) ++n;
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                out += char(1);
                out += char(row[x + i]);
            }
        } else {
            out += char(0);
            out += char(n);
            out.append(reinterpret_cast<const char*>(row + x), n);
            if (n & 1) out += char(0);
        }
        x += n;
    }
}

}  // namespace

QByteArray EncodeRle8Bmp(int width, int height, std::span<const std::uint8_t> indexes,
                         std::span<const std::uint32_t> colours) {
    const std::size_t entries = std::min<std::size_t>(colours.size(), 256);
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        EncodeRow(indexes.data() + std::size_t(y) * std::size_t(width), width, pixels);
        pixels += char(0);
        pixels += char(y == 0 ? 1 : 0);  // end of row, or of the picture after the last
    }
    const std::size_t pixelOffset = BmpFileHeader::kSize + BmpInfoHeader::kSize + entries * 4;
    BmpFileHeader file;
    file.Set<BmpFileHeader::Type>(0x4D42);
    file.Set<BmpFileHeader::FileSize>(std::uint32_t(pixelOffset + std::size_t(pixels.size())));
    file.Set<BmpFileHeader::PixelOffset>(std::uint32_t(pixelOffset));
    BmpInfoHeader info;
    info.Set<BmpInfoHeader::HeaderSize>(BmpInfoHeader::kSize);
    info.Set<BmpInfoHeader::Width>(width);
    info.Set<BmpInfoHeader::Height>(height);
    info.Set<BmpInfoHeader::Planes>(1);
    info.Set<BmpInfoHeader::BitCount>(8);
    info.Set<BmpInfoHeader::Compression>(kBiRle8);
    info.Set<BmpInfoHeader::ImageSize>(std::uint32_t(pixels.size()));
    info.Set<BmpInfoHeader::ColorsUsed>(std::uint32_t(entries));
    QByteArray bytes;
    bytes.reserve(qsizetype(pixelOffset) + pixels.size());
    bytes.append(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    bytes.append(reinterpret_cast<const char*>(info.data()), qsizetype(info.size()));
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t c = colours[i];  // stored blue, green, red, 0
        bytes += char(c & 0xFF);
        bytes += char((c >> 8) & 0xFF);
        bytes += char((c >> 16) & 0xFF);
        bytes += char(0);
    }
    bytes += pixels;
    return bytes;
}

}  // namespace rv57
