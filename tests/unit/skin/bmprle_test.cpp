// Run-length 8-bit BMP pictures: both readers (the Mask's and the pictures') against hand-made
// pixel data, their refusal of data that runs past the picture or ends too soon, and the
// writer's files read back pixel for pixel.

#include "skin/bmprle.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "skin/skinfile.h"
#include "skinfixture.h"

namespace rv57 {
namespace {

const std::vector<std::uint32_t> kPalette = {0x000000, 0x110000, 0x002200, 0x000033,
                                             0x444444, 0x550055, 0x666600, 0x007777};

std::span<const std::uint8_t> Bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// A 4 x 2 run-length file around the given pixel data.
QByteArray RleFile(const std::vector<int>& pixelData, int width = 4, int height = 2) {
    const std::vector<std::uint8_t> none(std::size_t(width) * std::size_t(height));
    QByteArray file = EncodeRle8Bmp(width, height, none, kPalette);
    file.truncate(qsizetype(14 + 40 + kPalette.size() * 4));
    for (int b : pixelData) file += char(b);
    StoreLE(reinterpret_cast<std::uint8_t*>(file.data()) + 34,
            std::uint32_t(pixelData.size()));  // stated size of the pixel data
    return file;
}

// Picture rows from the top as palette indexes, one digit a pixel ('9': past the palette).
std::vector<std::uint32_t> Colours(const std::vector<std::string>& rows) {
    std::vector<std::uint32_t> out;
    for (const std::string& row : rows)
        for (char c : row) {
            const std::size_t i = std::size_t(c - '0');
            out.push_back(i < kPalette.size() ? kPalette[i] : 0);
        }
    return out;
}

std::vector<std::uint32_t> PictureColours(const QImage& image) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(SkinPixel(image, x, y));
    return out;
}

struct RleCase {
    const char* what;
    std::vector<int> data;
    std::vector<std::string> rows;  // empty: refused with `error`
    MaskReadError error = MaskReadError::None;
};

TEST(RleBmp, BothReadersDecodeAndRefuseAlike) {
    using E = MaskReadError;
    const RleCase cases[] = {
        {"runs", {4, 1, 0, 0, 2, 2, 2, 9, 0, 1}, {"2299", "1111"}},
        {"absolute runs, odd one padded",
         {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 4, 5, 6, 7, 0, 1},
         {"4567", "1234"}},
        {"a move skips pixels as index 0", {1, 1, 0, 2, 2, 1, 1, 3, 0, 1}, {"0003", "1000"}},
        {"a move along the row", {0, 2, 3, 0, 1, 5, 0, 0, 0, 1}, {"0000", "0005"}},
        {"early end of row", {1, 2, 0, 0, 2, 3, 0, 1}, {"3300", "2000"}},
        {"early end of picture", {2, 5, 0, 1}, {"0000", "5500"}},
        {"end of row after the last row", {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, {"2222", "1111"}},
        {"overlong run", {5, 1, 0, 1}, {}, E::BadRle},
        {"run after the last row", {4, 1, 0, 0, 4, 1, 0, 0, 1, 1, 0, 1}, {}, E::BadRle},
        {"absolute run past the row", {2, 1, 0, 3, 1, 2, 3, 0, 0, 1}, {}, E::BadRle},
        {"move past the right edge", {2, 1, 0, 2, 3, 0, 0, 1}, {}, E::BadRle},
        {"move past the top", {0, 2, 0, 3, 0, 1}, {}, E::BadRle},
        {"no end of picture", {4, 1, 0, 0, 4, 2}, {}, E::Truncated},
        {"an odd byte at the end", {4, 1, 0, 0, 4, 2, 0}, {}, E::Truncated},
        {"absolute run cut short", {0, 5, 1, 2}, {}, E::Truncated},
        {"absolute run without its padding", {0, 3, 1, 2, 3}, {}, E::Truncated},
        {"move cut short", {0, 2, 1}, {}, E::Truncated},
        {"no pixel data", {}, {}, E::Truncated},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = RleFile(c.data);
        const Result<MaskBitmap> mask = ReadMaskBmp(Bytes(file));
        bool handled = false;
        const QImage picture = DecodeSkinBmp(Bytes(file), 0, 0, handled);
        EXPECT_TRUE(handled);
        if (c.rows.empty()) {
            ASSERT_TRUE(mask.IsError());
            EXPECT_EQ(MaskErrorOf(mask.Err()), c.error);
            EXPECT_FALSE(mask.Err().Reason().empty());
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        ASSERT_TRUE(mask.IsOk()) << mask.Err().Reason();
        EXPECT_EQ(mask.Value().pixels, Colours(c.rows));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(4, 2));
        EXPECT_EQ(PictureColours(picture), Colours(c.rows));
    }
}

TEST(RleBmp, HeaderRulesOfRunLengthFiles) {
    const QByteArray good = RleFile({4, 1, 0, 0, 4, 2, 0, 1});
    ASSERT_TRUE(ReadMaskBmp(Bytes(good)).IsOk());
    auto with = [&](int offset, auto value) {
        QByteArray b = good;
        StoreLE(reinterpret_cast<std::uint8_t*>(b.data()) + offset, value);
        const Result<MaskBitmap> r = ReadMaskBmp(Bytes(b));
        return r.IsOk() ? MaskReadError::None : MaskErrorOf(r.Err());
    };
    EXPECT_EQ(with(22, std::int32_t(-2)), MaskReadError::BadHeader);  // rows from the top
    EXPECT_EQ(with(28, std::uint16_t(24)), MaskReadError::UnsupportedCompression);
    EXPECT_EQ(with(34, std::uint32_t(9)), MaskReadError::Truncated);  // more than the file holds
    // The stated size bounds the data: what lies past it is not read.
    EXPECT_EQ(with(34, std::uint32_t(6)), MaskReadError::Truncated);
    // No stated size: all that follows the header.
    EXPECT_EQ(with(34, std::uint32_t(0)), MaskReadError::None);
}

// What the skin writer makes reads back as the pixels it was given, cut or whole, and as the
// same picture written as an uncompressed 8-bit BMP.
TEST(RleBmp, WrittenPicturesReadBack) {
    const int w = 300, h = 5;  // rows longer than one run can say
    std::vector<std::uint8_t> indexes(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Long runs, short stretches of 1, 2 and 3 differing pixels, and pairs.
            const int i = y * w + x;
            indexes[std::size_t(i)] =
                std::uint8_t(x < 280 - y * 20 ? y : (x % (y + 1) == 0 ? x % 8 : (x / 2) % 8));
        }
    const QByteArray rle = EncodeRle8Bmp(w, h, indexes, kPalette);
    const QByteArray plain = test::MakeBmp(
        w, h, 8, [&](int x, int y) { return indexes[std::size_t(y * w + x)]; }, kPalette);
    EXPECT_LT(rle.size(), plain.size());  // smaller even for such a busy picture
    const Result<MaskBitmap> fromRle = ReadMaskBmp(Bytes(rle));
    const Result<MaskBitmap> fromPlain = ReadMaskBmp(Bytes(plain));
    ASSERT_TRUE(fromRle.IsOk());
    ASSERT_TRUE(fromPlain.IsOk());
    const std::vector<std::uint32_t>& pixels = fromPlain.Value().pixels;
    EXPECT_EQ(fromRle.Value().pixels, pixels);
    bool handled = false;
    const QImage whole = DecodeSkinBmp(Bytes(rle), 0, 0, handled);
    EXPECT_EQ(PictureColours(whole), pixels);
    EXPECT_EQ(PictureColours(DecodeSkinBmp(Bytes(plain), 0, 0, handled)), pixels);
    const QImage cut = DecodeSkinBmp(Bytes(rle), 290, 3, handled);
    EXPECT_EQ(cut.size(), QSize(290, 3));
    EXPECT_EQ(cut, whole.copy(0, 0, 290, 3));
}

}  // namespace
}  // namespace rv57
