// Skin description files: the control-line scanner, the control list with its three layouts and
// edge rules, the loader of a whole description, and the Mask reader.

#include "skin/skinfile.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "skin/bmpmask.h"
#include "skinfixture.h"

namespace rv57 {
namespace {

using test::MakeBmp;
using test::SkinFolder;
using test::Solid;

struct ScanCase {
    const char* text;
    int fieldsRead;
    const char* name;
    const char* kind;
    std::array<int, 8> values;  // x, y, w, h, a, b, c, d
};

TEST(SkinScan, FollowsTheScanningPattern) {
    constexpr int A = kSkinFieldAbsent;
    const ScanCase cases[] = {
        {"Apply,,10,20,30,40", 6, "Apply", ",", {10, 20, 30, 40, A, A, -1, -1}},
        // A minus before x belongs to the kind text.
        {"K,-5,7,8,9", 6, "K", "-", {5, 7, 8, 9, A, A, -1, -1}},
        // Nothing between the first comma and x: empty kind, nothing more is read.
        {"K,5,7,8,9", 1, "K", "", {0, 0, 0, 0, A, A, -1, -1}},
        {"K,ONCE,1,2,3,4,10", 7, "K", "ONCE,", {1, 2, 3, 4, 10, A, -1, -1}},
        {"K,x1,2,3,4,5,6,7,8,99 tail", 10, "K", "x", {1, 2, 3, 4, 5, 6, 7, 8}},
        // Blanks and signs may precede a number, never follow it before the comma.
        {"K,a 1, 2,+3,-4", 6, "K", "a ", {1, 2, 3, -4, A, A, -1, -1}},
        {"K,a1,2,3 ,4", 5, "K", "a", {1, 2, 3, 0, A, A, -1, -1}},
        {"K,a1,2,3,4,-", 6, "K", "a", {1, 2, 3, 4, A, A, -1, -1}},
        // A number beyond 32 bits ends the scan there.
        {"K,a99999999999,2,3,4", 2, "K", "a", {0, 0, 0, 0, A, A, -1, -1}},
        {"K,a2147483647,-2147483648,3,4",
         6,
         "K",
         "a",
         {2147483647, -2147483648, 3, 4, A, A, -1, -1}},
        {",a1,2,3,4", 0, "", "", {0, 0, 0, 0, A, A, -1, -1}},
        {"NoComma", 1, "NoComma", "", {0, 0, 0, 0, A, A, -1, -1}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SkinLineScan s = ScanSkinLine(c.text);
        EXPECT_EQ(s.fieldsRead, c.fieldsRead);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.kindText, c.kind);
        EXPECT_EQ((std::array<int, 8>{s.x, s.y, s.width, s.height, s.a, s.b, s.c, s.d}), c.values);
    }
}

TEST(SkinScan, RejectsNamesAndKindsOverTheLimit) {
    const std::string longName(260, 'n');
    EXPECT_TRUE(ScanSkinLine(longName + ",x1,2,3,4").tooLong);
    EXPECT_FALSE(ScanSkinLine(std::string(259, 'n') + ",x1,2,3,4").tooLong);
    EXPECT_TRUE(ScanSkinLine("n," + std::string(260, 'k') + "1,2,3,4").tooLong);
}

std::vector<SkinControlEntry> Controls(const char* buttonpos, int w = 100, int h = 50, int ox = 0,
                                       int oy = 0) {
    return ReadSkinControls(
        IniDocument::Parse(QByteArray("[SCREEN]\nNormal=n.bmp\n[BUTTONPOS]\n") + buttonpos), w, h,
        ox, oy);
}

TEST(SkinControls, LayoutsEdgesAndSkippedLines) {
    const auto c = Controls(
        "b1=Plain,,10,10,20,10\n"
        "b2=Minus,-5,7,10,10\n"
        "b3=NoKind,5,7,1,10\n"
        "b4=Zero,,5,5,0,10\n"
        "b5=Slant,,10,20,40,10,10\n"
        "b6=Slant2,,10,20,40,10,4,-6\n"
        "b7=Caption,,10,20,40,20,5,25,20,10\n"
        "b8=Inside,,10,20,40,20,15,25,20,10\n"
        "b9=Edge,,90,45,10,5\n"
        "b10=Once,xONCE,y,1,1,5,5\n"
        "b11=NotOnce,ONCE1,1,5,5\n"
        "b12=Plain,,50,1,5,5\n"
        "b13=\n");
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[0].name, "Plain");
    EXPECT_EQ(c[0].rect, (SkinRect{10, 10, 30, 20}));
    EXPECT_EQ(c[0].captionRect, c[0].rect);
    // A minus before x cannot place a control at a negative x.
    EXPECT_EQ(c[1].rect, (SkinRect{5, 7, 15, 17}));
    // a alone: slanted by a on both edges, caption starts a pixels right.
    EXPECT_EQ(c[2].name, "Slant");
    EXPECT_EQ(c[2].slantLeft, 10);
    EXPECT_EQ(c[2].slantRight, 10);
    EXPECT_EQ(c[2].captionRect, (SkinRect{20, 20, 50, 30}));
    EXPECT_EQ(c[3].slantRight, -6);
    EXPECT_EQ(c[3].captionRect, (SkinRect{14, 20, 44, 30}));
    // A caption rectangle sticking out on the left keeps the horizontal extent, takes the vertical.
    EXPECT_EQ(c[4].captionRect, (SkinRect{10, 25, 50, 35}));
    EXPECT_EQ(c[5].captionRect, (SkinRect{15, 25, 35, 35}));
    // Touching the right or bottom edge costs the last column and row.
    EXPECT_EQ(c[6].rect, (SkinRect{90, 45, 99, 49}));
    EXPECT_TRUE(c[7].once);
    EXPECT_EQ(c[7].kindText, "xONCE,y,");
    EXPECT_FALSE(c[0].once);
    EXPECT_EQ(c[8].name, "NotOnce");  // "ONCE" without its comma does not count
    EXPECT_FALSE(c[8].once);
    EXPECT_EQ(c[9].name, "Plain");  // two controls of one name both exist
}

TEST(SkinControls, OffsetsAndHostileNumbers) {
    const auto c = Controls(
        "a=A,,10,10,20,10,12,15,5,4\n"
        "b=Far,,2147483647,2147483647,2147483647,2147483647\n"
        "c=Neg,,1,1,-5,3\n",
        100, 50, 3, 4);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].rect, (SkinRect{13, 14, 33, 24}));
    // Explicit caption rectangles are in picture pixels, without the offsets.
    EXPECT_EQ(c[0].captionRect, (SkinRect{13, 15, 33, 19}));
    EXPECT_TRUE(c[1].rect.IsEmpty());
    EXPECT_EQ(Controls("").size(), 0u);
    EXPECT_EQ(ReadSkinControls(IniDocument::Parse("[SCREEN]\nNormal=n.bmp\n"), 10, 10, 0, 0).size(),
              0u);
}

TEST(SkinDescriptionLoad, PicturesFoldersCropAndArrows) {
    test::EnsureGuiApp();
    SkinFolder f;
    EXPECT_FALSE(LoadSkinDescription(f.Path(), "missing.ini"));
    f.Ini("nonormal.ini", "[SCREEN]\nNormal=absent.bmp\n");
    EXPECT_FALSE(LoadSkinDescription(f.Path(), "nonormal.ini"));

    QImage normal = Solid(60, 40, 0x112233);
    normal.setPixel(30, 15, qRgb(0x44, 0x55, 0x66));
    f.Image("RV57/pics/normal.bmp", normal);
    f.Image("RV57/over.jpg", Solid(60, 40, 0xFF0000));
    f.Image("RV57/down.png.bmp", Solid(60, 40, 0x00FF00));
    QImage up = Solid(8, 6, 0x00FF00);
    up.setPixel(0, 3, qRgb(1, 2, 3));
    f.Image("scroll_arrow_up.bmp", up);
    QImage right = Solid(8, 6, 0x00FF00);
    right.setPixel(4, 5, qRgb(9, 8, 7));
    f.Image("scroll_arrow_right.bmp", right);
    f.Ini("RV57/skin_keyboard.ini",
          "[screen]\r\nNORMAL = pics\\normal.bmp "
          "\r\nOver=over.jpg\r\nDown=down.png.bmp\r\nMask=pics\\mask.bmp\r\n"
          "Disable=none.bmp\r\nOffsetX=5\r\n[ButtonPos]\r\nk=Key,,10,5,30,20\r\n");
    auto d = LoadSkinDescription(f.Path(), "RV57\\skin_keyboard.ini", 50, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->normal.size(), QSize(50, 40));  // cropped width, height kept
    EXPECT_EQ(d->normal.format(), QImage::Format_RGB888);
    // The state pictures wait until they are first used.
    EXPECT_FALSE(d->over.Decoded() || d->down.Decoded() || d->disabled.Decoded());
    ASSERT_FALSE(d->over.Image().isNull());  // JPEG by extension
    EXPECT_GT(qRed(d->over.Image().pixel(5, 5)), 200);
    EXPECT_FALSE(d->down.Image().isNull());
    EXPECT_TRUE(d->disabled.Image().isNull());
    EXPECT_TRUE(d->maskFile.endsWith("/RV57/pics/mask.bmp"));
    ASSERT_EQ(d->controls.size(), 1u);
    EXPECT_EQ(d->controls[0].rect, (SkinRect{15, 5, 45, 25}));
    EXPECT_EQ(d->controls[0].backColor, 0x445566u);  // Normal pixel at the centre (30, 15)
    EXPECT_EQ(d->arrowKeyColors[0], 0x010203u);
    EXPECT_EQ(d->arrowKeyColors[6], 0x090807u);
    EXPECT_TRUE(d->arrows[2].isNull());
    EXPECT_EQ(d->arrowKeyColors[2], 0u);
}

// The picture format goes by the name's ending: ".png" is PNG (the form the default skins ship
// in), every name but JPEG's and PNG's is BMP, whatever the content.
TEST(SkinDescriptionLoad, PictureFormatByTheNamesEnding) {
    test::EnsureGuiApp();
    SkinFolder f;
    Solid(10, 10, 0x123456).save(f.Path() + "n.png", "PNG");
    Solid(10, 10, 0x123456).save(f.Path() + "n.PNG", "PNG");
    Solid(10, 10, 0x123456).save(f.Path() + "png-inside.bmp", "PNG");
    Solid(10, 10, 0x123456).save(f.Path() + "bmp-inside.png", "BMP");
    const struct {
        const char* name;
        bool read;
    } cases[] = {
        {"n.png", true}, {"n.PNG", true}, {"png-inside.bmp", false}, {"bmp-inside.png", false}};
    for (const auto& c : cases) {
        f.Ini("s.ini", QByteArray("[SCREEN]\nNormal=") + c.name + "\n");
        const auto d = LoadSkinDescription(f.Path(), "s.ini");
        ASSERT_EQ(d.has_value(), c.read) << c.name;
        if (d) {
            EXPECT_EQ(d->normal.format(), QImage::Format_RGB888);
            EXPECT_EQ(SkinPixel(d->normal, 9, 9), 0x123456u) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Mask reader

std::span<const std::uint8_t> Bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

TEST(MaskReader, EachDepthInItsOwnForm) {
    // A 6x3 mask whose window is x 1..3 in row 0, nothing in row 1, x 4..5 in row 2.
    auto inside = [](int x, int y) { return (y == 0 && x >= 1 && x <= 3) || (y == 2 && x >= 4); };
    const std::vector<SkinRect> expected = {{1, 0, 4, 1}, {4, 2, 6, 3}};
    struct Case {
        int bpp;
        std::uint32_t white, black;
        std::vector<std::uint32_t> palette;
        bool topDown;
    };
    const Case cases[] = {
        {8, 1, 0, {0x000000, 0xFFFFFF}, false},
        {16, 0xFFFF, 0x0000, {}, false},
        {24, 0xFFFFFF, 0x000000, {}, true},
        {32, 0x00FFFFFF, 0xFF000000, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        const QByteArray bmp = MakeBmp(
            6, 3, c.bpp, [&](int x, int y) { return inside(x, y) ? c.black : c.white; }, c.palette,
            c.topDown);
        const auto r = ReadMaskBmp(Bytes(bmp));
        ASSERT_TRUE(r.IsOk());
        EXPECT_EQ(MaskRuns(r.Value(), 0xFFFFFF), expected);
    }
}

TEST(MaskReader, ComparesInTheBitmapsOwnForm) {
    // 16 bits are 5-6-5: a 5-5-5 white (0x7FFF) is not the transparent colour.
    auto r16 =
        ReadMaskBmp(Bytes(MakeBmp(2, 1, 16, [](int x, int) { return x ? 0xFFFF : 0x7FFF; })));
    ASSERT_TRUE(r16.IsOk());
    EXPECT_EQ(MaskRuns(r16.Value(), 0xFFFFFF), (std::vector<SkinRect>{{0, 0, 1, 1}}));
    // 32 bits compare the whole word: white with alpha set is a window pixel.
    auto r32 = ReadMaskBmp(
        Bytes(MakeBmp(2, 1, 32, [](int x, int) { return x ? 0x00FFFFFFu : 0xFFFFFFFFu; })));
    ASSERT_TRUE(r32.IsOk());
    EXPECT_EQ(MaskRuns(r32.Value(), 0xFFFFFF), (std::vector<SkinRect>{{0, 0, 1, 1}}));
    // 8 bits through the palette; an index past it reads as black.
    auto r8 = ReadMaskBmp(
        Bytes(MakeBmp(3, 1, 8, [](int x, int) { return std::uint32_t(x); }, {0xFFFFFF, 0xFFFFFF})));
    ASSERT_TRUE(r8.IsOk());
    EXPECT_EQ(MaskRuns(r8.Value(), 0xFFFFFF), (std::vector<SkinRect>{{2, 0, 3, 1}}));
}

// The case of a refused Mask; None when it was read.
MaskReadError CaseOf(const Result<MaskBitmap>& r) {
    return r.IsOk() ? MaskReadError::None : MaskErrorOf(r.Err());
}

TEST(MaskReader, RejectsBadFilesCleanly) {
    const QByteArray good = MakeBmp(4, 4, 24, [](int, int) { return 0u; });
    ASSERT_TRUE(ReadMaskBmp(Bytes(good)).IsOk());
    auto with = [&](int offset, auto value) {
        QByteArray b = good;
        StoreLE(reinterpret_cast<std::uint8_t*>(b.data()) + offset, value);
        return CaseOf(ReadMaskBmp(Bytes(b)));
    };
    EXPECT_EQ(with(0, std::uint16_t(0x4D43)), MaskReadError::NotBmp);
    EXPECT_EQ(with(28, std::uint16_t(4)), MaskReadError::UnsupportedDepth);
    EXPECT_EQ(with(28, std::uint16_t(1)), MaskReadError::UnsupportedDepth);
    EXPECT_EQ(with(30, std::uint32_t(1)), MaskReadError::UnsupportedCompression);  // RLE on 24 bits
    EXPECT_EQ(with(26, std::uint16_t(2)), MaskReadError::BadHeader);               // planes
    EXPECT_EQ(with(18, std::int32_t(0)), MaskReadError::BadHeader);
    EXPECT_EQ(with(18, std::int32_t(-4)), MaskReadError::BadHeader);
    // Lying sizes and offsets.
    EXPECT_EQ(with(22, std::int32_t(5000)), MaskReadError::Truncated);
    EXPECT_EQ(with(18, std::int32_t(100000)), MaskReadError::TooLarge);
    EXPECT_EQ(with(22, std::int32_t(INT32_MIN)), MaskReadError::TooLarge);
    EXPECT_EQ(with(10, std::uint32_t(0xFFFFFFF0u)), MaskReadError::Truncated);
    EXPECT_EQ(with(10, std::uint32_t(20)), MaskReadError::Truncated);
    EXPECT_EQ(with(14, std::uint32_t(0xFFFFFFFFu)), MaskReadError::BadHeader);
    EXPECT_EQ(CaseOf(ReadMaskBmp(Bytes(good.left(good.size() - 1)))), MaskReadError::Truncated);
    EXPECT_EQ(CaseOf(ReadMaskBmp(Bytes(good.left(20)))), MaskReadError::Truncated);
    // An 8-bit file claiming more palette entries than it holds.
    QByteArray pal = MakeBmp(2, 2, 8, [](int, int) { return 0u; }, {0, 0});
    StoreLE(reinterpret_cast<std::uint8_t*>(pal.data()) + 46, std::uint32_t(200));
    EXPECT_TRUE(ReadMaskBmp(Bytes(pal)).IsError());
    StoreLE(reinterpret_cast<std::uint8_t*>(pal.data()) + 46, std::uint32_t(300));
    EXPECT_EQ(CaseOf(ReadMaskBmp(Bytes(pal))), MaskReadError::BadHeader);
}

// A PNG Mask reads as the 24-bit BMP of the same pixels would: same outline, same rules.
TEST(MaskReader, PngMaskAsItsBmp) {
    test::EnsureGuiApp();
    const auto colour = [](int x, int y) -> std::uint32_t {
        return (x < 2 || y == 0) ? 0xFFFFFFu : 0x000000u + std::uint32_t(x * 16 + y);
    };
    const QByteArray bmp = MakeBmp(7, 5, 24, colour);
    QImage picture(7, 5, QImage::Format_RGB888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) picture.setPixel(x, y, 0xFF000000u | colour(x, y));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const auto fromBmp = ReadMaskBmp(Bytes(bmp));
    const auto fromPng = ReadMaskPng(Bytes(png));
    ASSERT_TRUE(fromBmp.IsOk());
    ASSERT_TRUE(fromPng.IsOk());
    EXPECT_EQ(fromPng.Value().bitCount, 24);
    EXPECT_EQ(fromPng.Value().pixels, fromBmp.Value().pixels);
    EXPECT_EQ(MaskRuns(fromPng.Value(), 0xFFFFFF), MaskRuns(fromBmp.Value(), 0xFFFFFF));

    // What is not a PNG, or a PNG cut short, is refused with a reason.
    EXPECT_EQ(CaseOf(ReadMaskPng(Bytes(bmp))), MaskReadError::BadPicture);
    EXPECT_EQ(CaseOf(ReadMaskPng(Bytes(png.left(png.size() / 2)))), MaskReadError::BadPicture);
    EXPECT_EQ(CaseOf(ReadMaskPng({})), MaskReadError::Truncated);
    // A picture beyond the limits is refused before its pixels are decoded.
    QImage wide(kMaskMaxSide + 1, 1, QImage::Format_RGB888);
    wide.fill(Qt::white);
    QByteArray big;
    QBuffer bigBuffer(&big);
    bigBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&bigBuffer, "PNG"));
    EXPECT_EQ(CaseOf(ReadMaskPng(Bytes(big))), MaskReadError::TooLarge);

    // The file reader goes by the name's ending.
    SkinFolder f;
    f.Write("m.png", png);
    f.Write("m.bmp", bmp);
    f.Write("png-inside.bmp", png);
    EXPECT_EQ(ReadMaskFile(f.Path() + "m.png").Value().pixels, fromBmp.Value().pixels);
    EXPECT_EQ(ReadMaskFile(f.Path() + "m.bmp").Value().pixels, fromBmp.Value().pixels);
    EXPECT_EQ(CaseOf(ReadMaskFile(f.Path() + "png-inside.bmp")), MaskReadError::NotBmp);
}

}  // namespace
}  // namespace rv57
