// The skinned window: looks per state, slanted rows, captions and hit areas, tints and swatches,
// progress bars, number boxes, sliders, picture areas, companions, mouse sequences, area
// selection, window dragging, balloon hints, the mouse-leave poll and the outline.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "common/wait.h"
#include "skin/balloon.h"
#include "skin/bmpmask.h"
#include "skintestkit.h"

namespace rv57 {
namespace {

using namespace rv57::test;

// ---------------------------------------------------------------------------------------------
// Looks and painting

TEST(SkinLooks, EachStateShowsItsPicture) {
    // The layout line gives a name, left, top, width and height, so Btn covers x 10 to 39 and y 10
    // to 29, and (15, 15) lies inside it. Pixel reads show which look was copied there.
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    w.Move({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kOver);
    EXPECT_EQ(s.ImageControl->cursor().shape(), Qt::PointingHandCursor);
    w.Press({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kDown);
    w.Release({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kOver);
    EXPECT_EQ(w.events, std::vector<std::string>{"Btn"});
    // A checked control shows the Down picture without any mouse button being held, which is why
    // the same colour is expected here as after the press above.
    s.SetButtonChecked("Btn", true);
    EXPECT_EQ(w.Pixel(15, 15), kDown);
    s.SetButtonChecked("Btn", false);
    s.SetButtonEnabled("Btn", false);
    EXPECT_EQ(w.Pixel(15, 15), kDisabled);
    EXPECT_EQ(w.Pixel(9, 15), kNormal);  // nothing outside the control changes
    // Hiding paints the Hidden picture once, without the caption.
    s.SetButtonCaption("Btn", "Caption");
    s.SetButtonVisible("Btn", false);
    for (int x = 10; x < 40; ++x) ASSERT_EQ(w.Pixel(x, 20), kHidden) << x;
    // The Hidden picture was already painted by the call that hid the control. A further redraw of
    // a hidden plain control must leave the counter as it is.
    const auto paints = s.PaintCount;
    s.RedrawButton("Btn", false);
    EXPECT_EQ(s.PaintCount, paints);
    s.SetButtonVisible("Btn", true);
    // The control was disabled before it was hidden, and showing it again must bring back that
    // look. The probe sits in the corner to keep clear of the centred caption.
    EXPECT_EQ(w.Pixel(11, 11), kDisabled);
}

TEST(SkinLooks, AbsentOverAndDownKeepThePreviousLook) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    // Written before Build, so the skin loads with Normal as its only state picture.
    w.folder.Ini("s.ini", "[SCREEN]\nNormal=n.bmp\n[BUTTONPOS]\nb=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.skin->SetButtonEnabled("Btn", false);  // Disabled is absent too: Normal
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    w.skin->SetButtonEnabled("Btn", true);
    w.Move({15, 15});
    w.Press({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    // The state is tracked apart from the picture: the control counts as active although its
    // pixels did not change.
    EXPECT_TRUE(w.skin->IsButtonActive("Btn"));
}

TEST(SkinLooks, SlantedRowsUseSinglePrecisionRatios) {
    // Slant 7 over 10 rows: row offsets trunc(k * 0.7f + 0.5) for k = rows from the bottom.
    SkinWindow w("s=Slant,,20,40,40,10,7\n");
    ASSERT_TRUE(w.Build());
    w.skin->SetButtonChecked("Slant", true);
    struct Row {
        int y, left, right;
    };
    // k is 1 on the bottom row, so y 49 gives trunc(1.2) = 1 and y 40, with k = 10, gives 7. Row
    // 45 is the sensitive one: 0.7f lies slightly below 0.7, so 5 * 0.7f + 0.5 ends just under 4
    // and truncates to 3, provided the product is not rounded back to float. With 0.7 as a double
    // the offset would be 4 and this row would fail.
    for (const Row r : {Row{40, 27, 67}, Row{45, 23, 63}, Row{49, 21, 61}}) {
        SCOPED_TRACE(r.y);
        // Each edge is probed on both sides. The left column belongs to the control and the right
        // one does not, so a shift by a single pixel fails one of the four checks.
        EXPECT_EQ(w.Pixel(r.left - 1, r.y), kNormal);
        EXPECT_EQ(w.Pixel(r.left, r.y), kDown);
        EXPECT_EQ(w.Pixel(r.right - 1, r.y), kDown);
        EXPECT_EQ(w.Pixel(r.right, r.y), kNormal);
    }
    // The hit test follows the same rows.
    w.skin->SetButtonChecked("Slant", false);
    // Row 45 is shifted by 3, so the 40 columns that would start at 20 run from 23 to 62. Columns
    // 22 and 63 are the nearest misses.
    w.Move({22, 45});
    EXPECT_FALSE(w.skin->FindButton("Slant")->HitArea.Hover);
    w.Move({23, 45});
    EXPECT_TRUE(w.skin->FindButton("Slant")->HitArea.Hover);
    w.Move({62, 45});
    EXPECT_TRUE(w.skin->FindButton("Slant")->HitArea.Hover);
    w.Move({63, 45});
    EXPECT_FALSE(w.skin->FindButton("Slant")->HitArea.Hover);
}

// ---------------------------------------------------------------------------------------------
// What reaches the window

// Shows the window and waits until its backing store holds the whole picture.
bool ShowSettled(SkinWindow& w) {
    // The window takes the picture's size because the comparison below is between whole images,
    // and images of different sizes are never equal.
    w.owner->resize(w.skin->WorkImage.size());
    w.owner->show();
    // Showing a window takes effect only as events are processed, so the result is polled for up
    // to 5 seconds. A timeout gives false, which the caller asserts on.
    return WaitUntil([&] { return w.Shown() == w.skin->WorkImage; }, 5000) == WaitResult::Done;
}

// Whether `after` differs from `before` somewhere outside `r`.
bool ChangedOutside(const QImage& before, const QImage& after, const SkinRect& r) {
    // The loops run over the size of `after`, so `before` must be at least as large. Changes
    // inside `r` are ignored, and the first difference outside it ends the search.
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (!r.Contains(x, y) && Px(before, x, y) != Px(after, x, y)) return true;
    return false;
}

TEST(SkinScreen, WhatIsPaintedBesideTheControlReachesTheWindow) {
    struct Case {
        const char* what;
        QByteArray buttonpos;
        std::function<void(TSkin&)> change;
    };
    const Case cases[] = {
        // Rows of slant 7 reach 7 pixels right of the rectangle at the top.
        {"slant overhang to the right", "s=Ctl,,20,40,40,10,7\n",
         [](TSkin& s) { s.SetButtonChecked("Ctl", true); }},
        // Rows of slant -9 reach 9 pixels left of the rectangle at the top.
        {"slant overhang to the left", "s=Ctl,,60,40,40,10,-9\n",
         [](TSkin& s) { s.SetButtonEnabled("Ctl", false); }},
        {"caption rectangle beside the control", "b=Ctl,,10,10,30,20\n",
         [](TSkin& s) {
             // The caption rectangle starts at x 60, while the control ends at x 40. The text
             // therefore shares no pixel with the control, and refreshing only the control's
             // rectangle would lose it.
             s.SetButtonLabel("Ctl", "WWWW", 0, 12, 0xFFFFFF, kFontBold, false, false, false,
                              {60, 10, 150, 40});
         }},
        // The fill is placed from the thumb point: here 30 to 20 pixels above the track.
        {"slider fill above the track", "s=Ctl,,20,80,100,10\n",
         [](TSkin& s) {
             s.MakeSlider("Ctl", 0, 10, 0, false, false, false, -6, -30, 6, -20, false);
             s.SetSliderPosition("Ctl", 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinWindow w(c.buttonpos);
        ASSERT_TRUE(w.Build());
        ASSERT_TRUE(ShowSettled(w));
        // A deep copy, so that the painting done by the change cannot alter the picture it is
        // compared with.
        const QImage before = w.skin->WorkImage.copy();
        c.change(*w.skin);
        // Checks the premise of the case first: the work image must really have changed beside the
        // control. Without such a change the wait below could succeed and prove nothing about the
        // area refreshed on the window.
        ASSERT_TRUE(
            ChangedOutside(before, w.skin->WorkImage, w.skin->FindButton("Ctl")->ImageRect));
        EXPECT_EQ(WaitUntil([&] { return w.Shown() == w.skin->WorkImage; }, 5000),
                  WaitResult::Done);
    }
}

TEST(SkinLooks, InitialColoursComeFromTheNormalCentre) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    const TSkinButton* b = w.skin->FindButton("Btn");
    EXPECT_EQ(b->BackColor, kNormal);
    // The XOR inverts each colour channel, for example 0x20 to 0xDF, which gives the text its
    // initial colour from the background found at the control's centre.
    EXPECT_EQ(b->TextColor, kNormal ^ 0xFFFFFFu);
    EXPECT_EQ(b->DisabledFont, (StateFont{8, 0, kNormal ^ 0xFFFFFFu}));
    EXPECT_EQ(w.skin->FindButton("Nope"), nullptr);
    w.skin->SetButtonEnabled("Nope", false);  // unknown names do nothing
    EXPECT_FALSE(w.skin->IsButtonEnabled("Nope"));
}

TEST(SkinFonts, PointsToPixelsAt96Dpi) {
    // At 96 dpi a point is 96 / 72 pixels. 8 points are 10.67 and round to 11, 10 points are 13.33
    // and round to 13. Negative sizes round by magnitude: -8 gives -11, whereas adding 0.5 and
    // truncating would give -10.
    const std::pair<int, int> cases[] = {{8, 11},  {9, 12}, {10, 13}, {12, 16},
                                         {16, 21}, {1, 1},  {0, 0},   {-8, -11}};
    for (auto [pt, px] : cases) EXPECT_EQ(PointsToPixels(pt), px) << pt;
}

// Columns of `img` in rows [top, bottom) whose pixels differ from the Normal picture.
std::pair<int, int> TextColumns(const QImage& img, int top, int bottom) {
    // The start values double as the empty result: if no pixel differs, the pair stays {INT_MAX,
    // INT_MIN}. Callers test the first value against INT_MAX to learn whether anything was drawn.
    int lo = INT_MAX, hi = INT_MIN;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Px(img, x, y) != kNormal) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

TEST(SkinCaptions, ClippedToTheCaptionRectangleWithEllipsis) {
    SkinWindow w("c=Cap,,10,60,60,20\n");
    ASSERT_TRUE(w.Build());
    w.skin->SetButtonLabel("Cap", "A caption far too long to fit into sixty pixels", -1, 8,
                           0xFFFFFF, 0, false, false, false);
    const auto [lo, hi] = TextColumns(w.skin->WorkImage, 0, 120);
    ASSERT_NE(lo, INT_MAX) << "caption not drawn";
    // The control starts at x 10, so the margin puts the text at 14. The range allows for where
    // the ink of the first letter begins.
    EXPECT_GE(lo, 13);  // left aligned with its 4-pixel margin
    EXPECT_LE(lo, 16);
    // Column 69 is the control's last, so no ink may lie to the right of it.
    EXPECT_LT(hi, 70);
    EXPECT_GT(hi, 60);  // the ellipsis ends near the right edge
    // The rows above the control must be untouched, as TextColumns looks across the whole width of
    // the picture.
    EXPECT_EQ(TextColumns(w.skin->WorkImage, 0, 60).first, INT_MAX);
    // Word wrap: several lines inside the same rectangle.
    w.skin->SetButtonLabel("Cap", "Wrapped words on lines", 0, 8, 0xFFFFFF, 0, false, true, false);
    // The control covers rows 60 to 79. Ink is required in its upper and in its lower half, and
    // none may spill below it.
    EXPECT_NE(TextColumns(w.skin->WorkImage, 60, 70).first, INT_MAX);
    EXPECT_NE(TextColumns(w.skin->WorkImage, 70, 80).first, INT_MAX);
    EXPECT_EQ(TextColumns(w.skin->WorkImage, 80, 120).first, INT_MAX);
}

TEST(SkinCaptions, FitToTextHitAreas) {
    SkinWindow w("l=Left,,10,60,150,20\nr=Right,,10,90,150,20\nc=Centre,,10,30,150,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // The alignment argument is -1 for left, 1 for right and 0 for centred, and the last flag fits
    // the hit area to the text.
    s.SetButtonLabel("Left", "Hi", -1, 8, 0xFFFFFF, 0, false, false, true);
    s.SetButtonLabel("Right", "Hi", 1, 8, 0xFFFFFF, 0, false, false, true);
    s.SetButtonLabel("Centre", "", 0, 8, 0xFFFFFF, 0, false, false, true);
    // References, not copies: the later checks read the areas as the label calls left them.
    const SkinArea& l = s.FindButton("Left")->HitArea;
    const SkinArea& r = s.FindButton("Right")->HitArea;
    // The fitted area keeps the edge the text is aligned to, x 10 here and x 160 for the
    // right-aligned control, and shrinks from the other side.
    EXPECT_EQ(l.Left, 10);
    EXPECT_GT(l.Right, 14);
    EXPECT_LT(l.Right, 60);
    EXPECT_EQ(r.Right, 160);
    EXPECT_GT(r.Left, 110);
    // An empty caption leaves nothing to hit, so the control cannot be clicked at all, as the
    // click at (30, 40) confirms.
    EXPECT_TRUE(s.FindButton("Centre")->HitArea.IsEmpty());
    // This point is inside the rectangle of Left but far to the right of its short text.
    w.Click({150, 70});
    w.Click({30, 40});
    EXPECT_TRUE(w.events.empty());
    w.Click({12, 70});
    w.Click({158, 100});
    EXPECT_EQ(w.events, (std::vector<std::string>{"Left", "Right"}));
    // Without fit-to-text the whole control is hit again.
    s.SetButtonLabel("Left", "Hi", -1, 8, 0xFFFFFF, 0, false, false, false);
    EXPECT_EQ(s.FindButton("Left")->HitArea.Rect(), (SkinRect{10, 60, 160, 80}));
}

TEST(SkinCaptions, LabelKeepsColoursGivenAsUnchangedAndReportsChange) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // The return value tells whether the text changed, so setting the same caption a second time
    // gives false.
    EXPECT_TRUE(s.SetButtonCaption("Btn", "x"));
    EXPECT_FALSE(s.SetButtonCaption("Btn", "x"));
    s.SetButtonLabelColors("Btn", "x", 0, 10, kFontBold, 0x111111, kColorUnchanged, 0x333333,
                           0x444444, true, false, false);
    const TSkinButton* b = s.FindButton("Btn");
    EXPECT_EQ(b->NormalFont, (StateFont{10, kFontBold, 0x111111}));
    // The Over colour was passed as kColorUnchanged, so it is still the inverse of Normal that
    // Build gave it.
    EXPECT_EQ(b->OverFont.Color, kNormal ^ 0xFFFFFFu);
    EXPECT_FALSE(b->Enabled);
    EXPECT_EQ(w.Pixel(15, 15), kDisabled);  // repainted although the text did not change
}

// ---------------------------------------------------------------------------------------------
// Tints, swatches, progress bars

TEST(SkinKinds, TintBlendsMarkedPixels) {
    SkinWindow w("t=Tint,,10,10,20,20\n");
    QImage normal = Solid(200, 120, kNormal);
    // Grey levels 16, 50 and 51 stand well below, exactly at and just above the limit for marked
    // pixels. The picture is replaced before Build, which loads it.
    normal.setPixel(12, 12, qRgb(0x10, 0x10, 0x10));
    normal.setPixel(14, 14, qRgb(0x32, 0x32, 0x32));
    normal.setPixel(16, 16, qRgb(0x33, 0x33, 0x33));
    w.folder.Image("n.bmp", normal);
    ASSERT_TRUE(w.Build());
    w.skin->MakeTintButton("Tint", 300);
    // Only the low eight bits of the strength are kept: 300 - 256 = 44. It is not limited to 255.
    EXPECT_EQ(w.skin->FindButton("Tint")->TintStrength, 44);
    w.skin->SetButtonTint("Tint", 0xFF8040, 128, true);
    // (128 * colour + 127 * old) >> 8 for marked pixels (at most 50 without a ColorMask).
    EXPECT_EQ(w.Pixel(12, 12), 0x874727u);
    // Old value 50 and strength 128: red is (128 * 255 + 127 * 50) >> 8 = 152 = 0x98, green 88 =
    // 0x58 and blue 56 = 0x38. The weights add up to 255 while the shift divides by 256, so
    // results come out slightly dark.
    EXPECT_EQ(w.Pixel(14, 14), 0x985838u);  // 50: still marked
    EXPECT_EQ(w.Pixel(16, 16), 0x333333u);  // 51: not marked
    EXPECT_EQ(w.Pixel(20, 20), kNormal);
    // A tinted control is painted even while hidden.
    w.skin->SetButtonVisible("Tint", false);
    EXPECT_EQ(w.Pixel(12, 12), kHidden);
    const auto paints = w.skin->PaintCount;
    w.skin->RedrawButton("Tint", false);
    // The redraw of a hidden plain control leaves this counter alone, but that of a tinted one
    // raises it.
    EXPECT_EQ(w.skin->PaintCount, paints + 1);
}

TEST(SkinKinds, TintTakesMarksFromColorMaskWithThreshold10) {
    SkinWindow w("t=Tint,,10,10,20,20\n", 200, 120, "ColorMask=m.bmp\n");
    QImage mask = Solid(200, 120, 0xFFFFFF);
    mask.setPixel(20, 20, qRgb(10, 10, 10));
    // One channel above 10 is enough to leave a pixel unmarked, even with the other two at 0. The
    // channels are thus not averaged.
    mask.setPixel(21, 20, qRgb(11, 0, 0));
    w.folder.Image("m.bmp", mask);
    ASSERT_TRUE(w.Build());
    w.skin->MakeTintButton("Tint", 255);
    w.skin->SetButtonTint("Tint", 0xFFFFFF, 255, true);
    // At full strength the old colour has weight 0, and 255 * 255 >> 8 is 254, so white arrives as
    // 0xFE in each channel.
    EXPECT_EQ(w.Pixel(20, 20), 0xFEFEFEu);
    EXPECT_EQ(w.Pixel(21, 20), kNormal);
    EXPECT_EQ(w.Pixel(12, 12), kNormal);
    // Tinted again in another colour, over the control's look drawn afresh.
    w.skin->SetButtonTint("Tint", 0x204080, 255, true);
    // 0x20 becomes 32 * 255 >> 8 = 31 = 0x1F, and 0x40 and 0x80 lose one in the same way. Nothing
    // of the earlier white tint remains.
    EXPECT_EQ(w.Pixel(20, 20), 0x1F3F7Fu);
    EXPECT_EQ(w.Pixel(21, 20), kNormal);
}

TEST(SkinKinds, RetintDrawsWhatAWholePaintDraws) {
    SkinWindow w(
        "a=Plain,,10,10,20,20\nb=Captioned,,40,10,30,20\nc=Hovered,,80,10,20,20\n"
        "d=Hidden,,110,10,20,20\ne=Checked,,140,10,20,20\n",
        200, 120, "ColorMask=m.bmp\n");
    // Pictures whose every pixel differs, and a mask that marks two pixels in three.
    QImage mask = Solid(200, 120, 0xFFFFFF);
    for (const char* file : {"n.bmp", "o.bmp", "d.bmp", "h.bmp"}) {
        QImage picture = Solid(200, 120, 0);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                picture.setPixel(x, y, qRgb(x, y * 2, (x * 7 + y + file[0]) & 0xFF));
                if ((x + y) % 3 != 0) mask.setPixel(x, y, qRgb(0, 5, 10));
            }
        w.folder.Image(file, picture);
    }
    w.folder.Image("m.bmp", mask);
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    for (const char* name : {"Plain", "Captioned", "Hovered", "Hidden", "Checked"})
        s.MakeTintButton(name, 200);
    s.SetButtonCaption("Captioned", "Ab");
    s.SetButtonVisible("Hidden", false);
    s.MakeToggleButton("Checked", -1, false);
    s.SetButtonChecked("Checked", true);
    w.Move({90, 20});
    for (const auto& [colour, strength] : {std::pair{0xFF8040u, 255}, std::pair{0x204080u, 128},
                                           std::pair{0x000000u, 0}, std::pair{0xFFFFFFu, 77}})
        for (const char* name : {"Plain", "Captioned", "Hovered", "Hidden", "Checked"}) {
            TSkinButton& b = *s.FindButton(name);
            s.RetintButton(b, colour, strength);
            EXPECT_EQ(b.SwatchColor, colour);
            EXPECT_EQ(b.TintStrength, strength);
            const QImage retinted = s.WorkImage.copy();
            s.PaintButton(b);
            EXPECT_EQ(s.WorkImage, retinted) << name << " " << colour;
        }
    // A marked pixel is the look blended with the colour; an unmarked one is the look.
    s.RetintButton(*s.FindButton("Plain"), 0xFF8040, 128);
    const auto blend = [](std::uint32_t c, std::uint32_t v) { return (128 * c + 127 * v) >> 8; };
    EXPECT_EQ(w.Pixel(12, 10), blend(0xFF, 12) << 16 | blend(0x80, 20) << 8 |
                                   blend(0x40, (12 * 7 + 10 + 'n') & 0xFF));
    EXPECT_EQ(w.Pixel(11, 10), 11u << 16 | 20u << 8 | ((11 * 7 + 10 + 'n') & 0xFF));
}

TEST(SkinKinds, RainbowFirstRowAndWhiteTint) {
    SkinWindow w("r=Rainbow,,10,10,96,5\nw=White,,10,30,20,10\n");
    QImage normal = Solid(200, 120, kNormal);
    // The two pixels lie on either side of the limit for white: 230 in the lowest channel is
    // replaced, while 229 is kept although the other channels are at 255.
    normal.setPixel(15, 35, qRgb(230, 240, 250));
    normal.setPixel(16, 35, qRgb(229, 255, 255));
    w.folder.Image("n.bmp", normal);
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    s.MakeColorSwatch("Rainbow", false);
    s.SetButtonRainbow("Rainbow", true);
    EXPECT_EQ(w.Pixel(10, 10), 0xFF0000u);
    // The first segment spans 32 pixels, x 10 to 41, and moves from red to blue by 8 per pixel.
    // Pixel 1 gives 255 - 8 = 0xF7 and 0x08, pixel 31 gives 7 and 248 = 0xF8.
    EXPECT_EQ(w.Pixel(11, 10), 0xF70008u);
    EXPECT_EQ(w.Pixel(41, 10), 0x0700F8u);  // last pixel of segment 0
    EXPECT_EQ(w.Pixel(42, 10), 0x0001FEu);  // blue to green
    for (int x = 10; x < 106; ++x) ASSERT_EQ(w.Pixel(x, 14), w.Pixel(x, 10)) << x;
    s.MakeColorSwatch("White", true);
    // Strength 0 still gives the full colour below: white pixels are replaced, not blended.
    s.SetButtonTint("White", 0x123456, 0, true);
    EXPECT_EQ(w.Pixel(15, 35), 0x123456u);
    EXPECT_EQ(w.Pixel(16, 35), 0xE5FFFFu);
    EXPECT_EQ(w.Pixel(17, 35), kNormal);
}

TEST(SkinKinds, ProgressBarFillAndCaption) {
    SkinWindow w("p=Bar,,10,60,100,20\nv=Vert,,150,10,20,100\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // After the name come the lowest value, the highest value, the current value, the threshold,
    // whether a percentage is shown and whether the bar fills from the end.
    s.MakeProgressBar("Bar", 0, 3, 1, 0, true, false);
    s.RedrawButton("Bar", false);
    // One third is 33.3 %. The caption rounds it down to 33, while the fill rounds up to 34
    // pixels, x 10 to 43.
    EXPECT_EQ(s.FindButton("Bar")->Caption, "33%");
    EXPECT_EQ(w.Pixel(43, 60), kOver);  // 34 % of 100 pixels
    EXPECT_EQ(w.Pixel(44, 60), kNormal);
    // A value of -1 lies below the range and stands for unknown: the caption turns into a question
    // mark and the fill disappears.
    s.SetProgressBarRange("Bar", 0, 3, -1);
    EXPECT_EQ(s.FindButton("Bar")->Caption, "?");
    EXPECT_EQ(w.Pixel(10, 60), kNormal);
    // Filled from the end, at or below the threshold from the Down picture.
    s.MakeProgressBar("Bar", 0, 100, 0, 50, false, true);
    s.SetProgressBarValue("Bar", 50);
    EXPECT_TRUE(s.FindButton("Bar")->Caption.isEmpty());
    // Half of the 100 pixels counted from the right end are x 60 to 109. The value equals the
    // threshold, which already selects the Down picture.
    EXPECT_EQ(w.Pixel(59, 60), kNormal);
    EXPECT_EQ(w.Pixel(60, 60), kDown);
    EXPECT_EQ(w.Pixel(109, 60), kDown);
    // A vertical bar rises from the bottom.
    s.MakeProgressBar("Vert", 0, 10, 3, 0, false, false);
    s.RedrawButton("Vert", false);
    // 3 of 10 fills 30 of the 100 rows. The bar occupies y 10 to 109, so the fill starts at row
    // 80.
    EXPECT_EQ(w.Pixel(155, 79), kNormal);
    EXPECT_EQ(w.Pixel(155, 80), kOver);
    const auto shows = s.ShowCount;
    s.SetProgressBarValue("Vert", 3);  // unchanged: nothing painted
    EXPECT_EQ(s.ShowCount, shows);
    w.Click({155, 90});
    EXPECT_TRUE(w.events.empty());  // a progress bar never produces an event
}

// ---------------------------------------------------------------------------------------------
// Toggles, number boxes, sliders

TEST(SkinKinds, ToggleGroups) {
    SkinWindow w(
        "1=G1,,10,10,20,20\n2=G2,,40,10,20,20\n3=G3,,70,10,20,20\n4=X,,100,10,20,20\n5=Free,,130,"
        "10,20,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    s.MakeToggleButtons({"G1", "G2", "G3"}, 1);
    s.MakeToggleButton("X", 2, false);
    // Group -1 means no group. Such a toggle can be clicked off again, so both clicks further down
    // report an event and it ends unchecked.
    s.MakeToggleButton("Free", -1, true);
    // G1 and X can be checked together because they belong to groups 1 and 2.
    s.SetButtonsChecked({"G1", "X"}, true);
    // Clicking the checked member of a group does nothing and reports nothing, so a click cannot
    // leave the group without a checked member.
    w.Click({15, 15});
    EXPECT_TRUE(w.events.empty());
    EXPECT_TRUE(s.IsButtonChecked("G1"));
    w.Click({45, 15});
    EXPECT_EQ(w.events, std::vector<std::string>{"G2"});
    EXPECT_FALSE(s.IsButtonChecked("G1"));
    EXPECT_TRUE(s.IsButtonChecked("G2"));
    EXPECT_TRUE(s.IsButtonChecked("X"));
    EXPECT_EQ(w.Pixel(11, 11), kNormal);
    EXPECT_EQ(w.Pixel(41, 11), kDown);
    w.Move({135, 15});
    EXPECT_EQ(w.Pixel(131, 11), kNormal);  // no over look
    w.Click({135, 15});
    w.Click({135, 15});
    EXPECT_EQ(w.events, (std::vector<std::string>{"G2", "Free", "Free"}));
    EXPECT_FALSE(s.IsButtonChecked("Free"));
}

TEST(SkinKinds, NumberBoxParts) {
    SkinWindow w("n=Num,,10,10,60,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // The range is 0 to 5 and the start value 9 is limited to its upper end, so the box begins at
    // 5 and the first click on the up part has no effect.
    s.MakeSpinButton("Num", 0, 5, 9, true, "");
    const TSkinButton* b = s.FindButton("Num");
    EXPECT_EQ(b->SpinValue, 5);
    EXPECT_EQ(b->Caption, "5");
    // The arrows take the rightmost 16 of the 60 pixels and share the height, 10 rows each. The
    // body keeps the remaining 44 and holds the caption, so the number does not run under the
    // arrows.
    EXPECT_EQ(b->SpinBody.Rect(), (SkinRect{10, 10, 54, 30}));
    EXPECT_EQ(b->SpinUp.Rect(), (SkinRect{54, 10, 70, 20}));
    EXPECT_EQ(b->SpinDown.Rect(), (SkinRect{54, 20, 70, 30}));
    EXPECT_EQ(b->CaptionRect, b->SpinBody.Rect());
    w.Click({60, 15});  // up at the maximum: nothing
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(b->SpinValue, 5);
    w.Click({60, 25});
    EXPECT_EQ(w.events, std::vector<std::string>{"Num"});
    EXPECT_EQ(b->SpinValue, 4);
    EXPECT_EQ(b->Caption, "4");
    // Body and arrows report the same event name. This flag is how a handler tells a click on the
    // number from a step.
    EXPECT_FALSE(b->SpinBodyClicked);
    w.Click({20, 20});
    EXPECT_TRUE(b->SpinBodyClicked);
    EXPECT_EQ(w.events.size(), 2u);
    // The down part shows its own pressed look.
    w.Move({60, 25});
    w.Press({60, 25});
    EXPECT_EQ(w.Pixel(60, 25), kDown);
    EXPECT_EQ(w.Pixel(60, 15), kNormal);
}

TEST(SkinKinds, SliderClickDragAndReversedThumb) {
    SkinWindow w("s=Slider,,20,50,200,10\n", 300, 120);
    QImage arrow = Solid(10, 10, 0xFF00FF);  // key colour from (0, 5)
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x) arrow.setPixel(x, y, qRgb(255, 255, 0));
    w.folder.Image("scroll_arrow_up.bmp", arrow);
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    const TSkinButton* b = s.FindButton("Slider");
    s.MakeSlider("Slider", 0, 100, 0, false, false, false, 0, 0, 0, 0, false);
    EXPECT_FALSE(b->SliderVertical);
    // The track covers x 20 to 219, so x 120 is 100 pixels in: 100 / 200 of the range 0 to 100
    // gives 50.
    w.Click({120, 55});  // the middle column of a 200-pixel track
    EXPECT_EQ(b->SliderPos, 50);
    EXPECT_EQ(w.events, std::vector<std::string>{"Slider"});
    // The fill runs from the track's left edge to the thumb point, from the Down picture.
    EXPECT_EQ(w.Pixel(119, 55), kDown);
    EXPECT_EQ(w.Pixel(120, 55), kNormal);
    // Dragging: an event for every new value, none for the release at the same place.
    w.events.clear();
    // A move with the button up comes first, since a press straight after an event is ignored
    // until a button-up event has been seen.
    w.Move({120, 55});
    w.Press({120, 55});
    w.Move({170, 55}, true);
    // x 300 lies beyond the track, so the position stops at 100. The press at 120 kept 50 and
    // reported nothing, the move to 170 gave 75 and this one 100, hence two events.
    w.Move({300, 55}, true);
    w.Release({300, 55});
    EXPECT_EQ(b->SliderPos, 100);
    EXPECT_EQ(w.events, (std::vector<std::string>{"Slider", "Slider"}));

    s.MakeSlider("Slider", 0, 10, 0, true, false, false, 0, 0, 0, 0, false);
    // Reversed, position 0 lies at the right end of the track: 20 + 200.
    EXPECT_EQ(b->ThumbX, 220);
    s.MakeSlider("Slider", 0, 10, 0, true, true, false, 0, 0, 0, 0, false);
    ASSERT_TRUE(b->HasThumb);
    // With a thumb picture 10 pixels wide the point stops 10 short of the end, so that the thumb,
    // x 210 to 219, finishes level with the track.
    EXPECT_EQ(b->ThumbX, 210);
    EXPECT_EQ(b->Thumb.Rect(), (SkinRect{210, 50, 220, 60}));
    s.RedrawButton("Slider", false);
    EXPECT_EQ(w.Pixel(215, 55), 0xFFFF00u);  // thumb drawn
    EXPECT_EQ(w.Pixel(211, 51), kDown);      // key colour skipped: the fill shows through
    s.SetButtonEnabled("Slider", false);     // no "_dis" picture and no thumb when disabled
    EXPECT_EQ(w.Pixel(215, 55), kNormal);
}

// ---------------------------------------------------------------------------------------------
// Picture areas, companions, per-control pictures

TEST(SkinKinds, PictureAreasCompanionsAndControlPictures) {
    SkinWindow w("a=Area,,10,10,40,30\nb=Btn,,60,10,30,20\nc=Comp,,100,10,30,20\n");
    w.folder.Image("photo.bmp", Solid(100, 100, 0x123456));
    w.folder.Image("btn.bmp", Solid(30, 20, 0xABCDEF));
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    s.MakePictureArea("Area", "Nothing");
    EXPECT_FALSE(s.FindButton("Area")->Enabled);
    s.ShowPicture("Area", w.folder.Path(), "photo.bmp");
    EXPECT_EQ(w.Pixel(12, 12), 0x123456u);
    const auto shows = s.ShowCount;
    s.ShowPicture("Area", w.folder.Path(), "photo.bmp");
    EXPECT_EQ(s.ShowCount, shows);
    s.RedrawButton({}, false);  // never painted by the normal painting
    EXPECT_EQ(w.Pixel(12, 12), 0x123456u);
    s.ShowPicture("Area", w.folder.Path(), "missing.bmp");
    EXPECT_EQ(w.Pixel(12, 12), kNormal);

    EXPECT_TRUE(s.SetButtonImages("Btn", w.folder.Path(), "btn.bmp", "", "", "", false));
    EXPECT_EQ(w.Pixel(65, 15), 0xABCDEFu);
    EXPECT_EQ(Px(s.DisabledImage.Image(), 65, 15),
              0xABCDEFu);  // the disabled file defaults to the normal one
    EXPECT_FALSE(s.SetButtonImages("Btn", w.folder.Path(), "btn.bmp", "", "", "", false));

    s.LinkButtons("Btn", "Comp", false, true, false);
    EXPECT_FALSE(s.FindButton("Comp")->Visible);
    w.Move({110, 15});
    EXPECT_EQ(w.Pixel(110, 15), kOver);  // the companion follows the master's state
    w.Click({110, 15});
    EXPECT_EQ(w.events, std::vector<std::string>{"Btn"});
}

TEST(SkinKinds, ControlPicturesReachStatePicturesDecodedLater) {
    SkinWindow w("b=Btn,,60,10,30,20\nc=Other,,10,10,30,20\n");
    w.folder.Image("btn_over.bmp", Solid(30, 20, 0x00FEDC));
    w.folder.Image("btn_down.bmp", Solid(30, 20, 0x0A0B0C));
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // Nothing has been hovered or pressed: those pictures are not decoded yet.
    ASSERT_FALSE(s.OverImage.Decoded() || s.DownImage.Decoded());
    EXPECT_TRUE(
        s.SetButtonImages("Btn", w.folder.Path(), "", "btn_over.bmp", "btn_down.bmp", "", false));
    EXPECT_FALSE(s.OverImage.Decoded());
    w.Move({65, 15});
    EXPECT_EQ(w.Pixel(65, 15), 0x00FEDCu);
    w.Press({65, 15});
    EXPECT_EQ(w.Pixel(65, 15), 0x0A0B0Cu);
    w.Release({65, 15});
    // The other control keeps the skin's own state pictures.
    w.Move({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kOver);
}

TEST(SkinKinds, ReleasedStatePicturesAreDecodedAgainWithTheControlsPictures) {
    SkinWindow w("b=Btn,,60,10,30,20\nc=Other,,10,10,30,20\n");
    w.folder.Image("old_down.bmp", Solid(30, 20, 0x111111));
    w.folder.Image("btn_down.bmp", Solid(30, 20, 0x0A0B0C));
    w.folder.Image("btn_over.bmp", Solid(30, 20, 0x00FEDC));
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // One picture patched before it is decoded, one after; the first patch is replaced.
    ASSERT_TRUE(s.SetButtonImages("Btn", w.folder.Path(), "", "", "old_down.bmp", "", false));
    ASSERT_TRUE(s.SetButtonImages("Btn", w.folder.Path(), "", "", "btn_down.bmp", "", false));
    s.SetButtonEnabled("Other", false);
    w.Move({65, 15});
    ASSERT_TRUE(s.SetButtonImages("Btn", w.folder.Path(), "", "btn_over.bmp", "", "", false));
    w.Press({65, 15});
    w.Release({65, 15});
    w.Move({200, 200});
    const QImage before = s.WorkImage.copy();
    const QImage down = s.DownImage.Image().copy();
    for (int round = 0; round < 2; ++round) {
        s.ReleaseStatePictures();
        EXPECT_FALSE(s.OverImage.Decoded() || s.DownImage.Decoded() || s.DisabledImage.Decoded());
        s.RedrawButton({}, false);
        EXPECT_EQ(s.WorkImage, before);
        EXPECT_EQ(s.DownImage.Image(), down);
        w.Move({65, 15});
        EXPECT_EQ(w.Pixel(65, 15), 0x00FEDCu);
        w.Press({65, 15});
        EXPECT_EQ(w.Pixel(65, 15), 0x0A0B0Cu);
        w.Release({65, 15});
        w.Move({15, 15});
        EXPECT_EQ(w.Pixel(15, 15), kDisabled);
        w.Move({200, 200});
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse sequences

TEST(SkinMouse, ReleaseOutsideGivesNoEventComingBackDoes) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.Move({15, 15});
    w.Press({15, 15});
    // The third argument holds the button down during the move. Leaving drops the Down look but
    // keeps the capture, which is why coming back below shows Down again and the release counts.
    w.Move({100, 100}, true);
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    w.Release({100, 100});
    EXPECT_TRUE(w.events.empty());
    w.Move({15, 15});
    w.Press({15, 15});
    w.Move({100, 100}, true);
    w.Move({16, 16}, true);
    EXPECT_EQ(w.Pixel(15, 15), kDown);
    w.Release({16, 16});
    EXPECT_EQ(w.events, std::vector<std::string>{"Btn"});
    // The release ends the capture. A pointer left here would tie later moves to a control that is
    // no longer pressed.
    EXPECT_EQ(w.skin->CapturedButton, nullptr);
}

TEST(SkinMouse, DisabledControlIsInertAndAButtonHeldSinceAnEventIsIgnored) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.skin->SetButtonEnabled("Btn", false);
    w.Click({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kDisabled);
    EXPECT_EQ(w.skin->ImageControl->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(w.events.empty());
    w.skin->SetButtonEnabled("Btn", true);
    w.Click({15, 15});
    EXPECT_TRUE(w.skin->IgnorePress);
    // The button seen down without a press of ours (pressed in a dialog the handler opened):
    // no press, so the release gives no event.
    w.Move({15, 15}, true);
    EXPECT_EQ(w.Pixel(15, 15), kOver);
    w.Release({15, 15});
    EXPECT_EQ(w.events.size(), 1u);
    w.Click({15, 15});
    EXPECT_EQ(w.events.size(), 2u);
    // A second click on the same spot without a move between counts: the window system saw
    // the button go up before it delivered the press.
    w.Press({15, 15});
    w.Release({15, 15});
    EXPECT_EQ(w.events.size(), 3u);
}

// A window in the background shows no hover, but a click on it is a click: the user brings it
// to the front with that click, whenever the window system tells us so.
TEST(SkinMouse, AClickOnAWindowInTheBackgroundCounts) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.input.foreground = false;
    w.Move({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    w.Press({15, 15});
    EXPECT_EQ(w.Pixel(15, 15), kDown);
    w.Release({15, 15});
    EXPECT_EQ(w.events, std::vector<std::string>{"Btn"});
    // Once the button is up the window is in the background again for the mouse.
    w.Move({16, 16});
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
}

TEST(SkinMouse, OnceControlIsDisabledWhileItsHandlerRuns) {
    SkinWindow w("o=Once,ONCE,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    // The enabled flag and the depth start at values the checks below reject, so a handler that
    // did not run cannot pass.
    bool enabledInside = true;
    std::uint32_t lookInside = 0;
    int depthInside = 0;
    // The state must be read inside the handler, because the control is enabled again by the time
    // Click returns.
    w.onEvent = [&](TSkin* s, TSkinButton*) {
        enabledInside = s->IsButtonEnabled("Once");
        // The disabled look must already be painted when the handler starts, not merely noted for
        // later.
        lookInside = Px(s->WorkImage, 15, 15);
        depthInside = SkinEventDepth();
    };
    w.Click({15, 15});
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(lookInside, kDisabled);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(SkinEventDepth(), 0);
    EXPECT_TRUE(w.skin->IsButtonEnabled("Once"));
}

TEST(SkinMouse, HandlerMayDestroyItsSkin) {
    SkinWindow w("b=Btn,,10,10,30,20\nc=Other,,50,10,30,20\n");
    ASSERT_TRUE(w.Build());
    // The skin goes away while its own mouse handling is still on the call stack. Whatever runs
    // after the handler must not touch the skin or its controls. The event list lives in the test
    // window and survives.
    w.onEvent = [&](TSkin*, TSkinButton*) { w.skin.reset(); };
    w.Click({15, 15});
    EXPECT_EQ(w.skin, nullptr);
    EXPECT_EQ(w.events.size(), 1u);
}

TEST(SkinMouse, AreaSelectionWithAndWithoutControl) {
    SkinWindow w(
        "1=K1,,20,20,20,20\n2=K2,,50,20,20,20\n3=K3,,80,20,20,20\n4=K4,,140,20,20,20\n5=Off,,110,"
        "20,20,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    s.AreaSelectMode = s.AreaSelectEnabled = true;
    s.SetButtonEnabled("Off", false);
    // K4 and Off both start checked and both lie outside the band, at x 140 and 110. Without
    // Control K4 loses its check and Off keeps it, which singles out the effect of being disabled.
    s.SetButtonsChecked({"K1", "K4", "Off"}, true);
    // Drags from empty background at (10, 10) to (105, 45), which covers K1 to K3. The band must
    // be visible during the drag and gone after the release.
    auto band = [&](bool control) {
        w.input.control = control;
        w.Move({10, 10});
        w.Press({10, 10});
        w.Move({105, 45}, true);
        EXPECT_TRUE(s.ImageControl->Band().has_value());
        w.Release({105, 45});
        EXPECT_FALSE(s.ImageControl->Band().has_value());
    };
    band(false);
    EXPECT_EQ(w.events, std::vector<std::string>{"<area>"});
    EXPECT_TRUE(s.IsButtonChecked("K1") && s.IsButtonChecked("K2") && s.IsButtonChecked("K3"));
    EXPECT_FALSE(s.IsButtonChecked("K4"));
    EXPECT_TRUE(s.IsButtonChecked("Off"));  // disabled controls take no part
    s.SetButtonChecked("K2", false);
    s.SetButtonChecked("K4", true);
    band(true);
    // With Control held the controls under the band are inverted: K1 and K3 go off and K2 goes on.
    // K4 lies outside and keeps its check, where the plain band cleared it.
    EXPECT_FALSE(s.IsButtonChecked("K1"));
    EXPECT_TRUE(s.IsButtonChecked("K2"));
    EXPECT_FALSE(s.IsButtonChecked("K3"));
    EXPECT_TRUE(s.IsButtonChecked("K4"));
}

// Event filter that records the number and both parameters of private messages sent to the watched
// object. Other events pass without being noted.
class MessageSpy : public QObject {
public:
    std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> seen;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == PrivateMessageEvent::EventType()) {
            auto* m = static_cast<PrivateMessageEvent*>(e);
            seen.emplace_back(m->message, m->wParam, m->lParam);
        }
        // Returning false lets the event go on to its receiver, so watching does not change how
        // the window behaves.
        return false;
    }
};

TEST(SkinMouse, BackgroundDragMovesTheWindowAndPostsMoved) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    // Declared after the window, so it is destroyed first. Qt drops a destroyed object from the
    // filter list by itself.
    MessageSpy spy;
    w.owner->installEventFilter(&spy);
    w.owner->move(100, 100);
    // A press on a control does not move the window.
    w.Move({15, 15});
    w.Press({15, 15});
    w.Move({25, 25}, true);
    w.Release({25, 25});
    EXPECT_EQ(w.owner->pos(), QPoint(100, 100));
    w.Move({60, 60});
    w.Press({60, 60});
    EXPECT_TRUE(w.skin->Dragging);
    w.Move({70, 65}, true);  // the cursor moves 10, 5 on the screen
    EXPECT_EQ(w.owner->pos(), QPoint(110, 105));
    // The window has moved by (10, 5), so (60, 60) inside it is the same screen point as (70, 65)
    // before. The release therefore adds no further movement.
    w.Release({60, 60});
    EXPECT_FALSE(w.skin->Dragging);
    // The message is posted, not sent, so it reaches the spy only once the event queue is
    // processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.seen.size(), 1u);
    EXPECT_EQ(spy.seen[0], std::make_tuple(unsigned(UM_SKIN_MOVED), std::uintptr_t(kKeepCode),
                                           std::intptr_t(kInstanceGuard)));
    EXPECT_EQ(w.events, std::vector<std::string>{"Btn"});
    // Not draggable: nothing moves.
    w.skin->Draggable = false;
    w.Move({60, 60});
    w.Press({60, 60});
    w.Move({90, 90}, true);
    w.Release({90, 90});
    EXPECT_EQ(w.owner->pos(), QPoint(110, 105));
}

// Where the window system moves windows (a Wayland compositor, a window manager) the drag is
// handed to it once at the press; where it does not, the skin moves the window itself.
TEST(SkinMouse, ABackgroundDragIsHandedToTheWindowSystemWhereItTakesIt) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    MessageSpy spy;
    w.owner->installEventFilter(&spy);
    w.owner->move(100, 100);
    w.input.systemMove = true;
    // A click that does not move is no drag: asked at the press, the window system would wait
    // for a release already gone and carry the window with the pointer.
    w.Move({60, 60});
    w.Press({60, 60});
    w.Release({60, 60});
    EXPECT_TRUE(w.input.systemMoves.empty());
    // The first motion with the button down hands the move over, once.
    w.Press({60, 60});
    EXPECT_TRUE(w.input.systemMoves.empty());
    w.Move({62, 61}, true);
    ASSERT_EQ(w.input.systemMoves, std::vector<QWidget*>{w.owner.get()});
    EXPECT_FALSE(w.skin->Dragging);
    w.Move({70, 65}, true);
    w.Release({70, 65});
    EXPECT_EQ(w.owner->pos(), QPoint(100, 100));  // the window system's to move, not ours
    EXPECT_EQ(w.input.systemMoves.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.seen.size(), 1u);
    // A band selection stays the skin's own; so does a drag the window system refuses.
    w.input.systemMoves.clear();
    w.skin->AreaSelectMode = true;
    w.Move({60, 60});
    w.Press({60, 60});
    w.Release({60, 60});
    EXPECT_TRUE(w.input.systemMoves.empty());
    w.skin->AreaSelectMode = false;
    w.input.systemMove = false;
    w.Move({60, 60});
    w.Press({60, 60});
    EXPECT_TRUE(w.skin->Dragging);
    w.Move({70, 65}, true);
    EXPECT_EQ(w.input.systemMoves.size(), 1u);
    EXPECT_EQ(w.owner->pos(), QPoint(110, 105));
    w.Move({75, 70}, true);
    EXPECT_EQ(w.input.systemMoves.size(), 1u);  // asked once a press
    w.Release({70, 65});
}

TEST(SkinMouse, LeavingTheWindowClearsHoverWithinThePoll) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.Move({15, 15});
    ASSERT_EQ(w.Pixel(15, 15), kOver);
    EXPECT_TRUE(w.skin->LeavePollActive());
    // Still over the picture: the poll keeps the hover.
    w.input.windowAt = w.owner.get();
    w.skin->PollMouseLeave();
    EXPECT_EQ(w.Pixel(15, 15), kOver);
    // The window gets no mouse event for this jump, so only the poll can notice that the cursor
    // has gone.
    w.input.cursor = QPoint(5000, 5000);
    w.input.windowAt = nullptr;
    EXPECT_EQ(WaitUntil([&] { return w.Pixel(15, 15) == kNormal; }, 2000), WaitResult::Done);
    // The poll stops itself once the hover is cleared and does not run on while the mouse is
    // elsewhere.
    EXPECT_FALSE(w.skin->LeavePollActive());
    EXPECT_FALSE(w.skin->FindButton("Btn")->HitArea.Hover);
}

TEST(SkinMouse, TheLeavePollRunsOnlyWhileTheMouseIsOnAControl) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.input.windowAt = w.owner.get();
    // On the picture, off every control: nothing to lose, no poll.
    w.Move({80, 80});
    EXPECT_FALSE(w.skin->LeavePollActive());
    w.Move({15, 15});
    EXPECT_TRUE(w.skin->LeavePollActive());
    // From the control onto bare picture: the control lost the mouse, the poll stops.
    w.Move({80, 80});
    EXPECT_EQ(w.Pixel(15, 15), kNormal);
    EXPECT_FALSE(w.skin->LeavePollActive());
    // Hover kept, pointer still inside: the poll goes on.
    w.Move({15, 15});
    w.skin->PollMouseLeave();
    EXPECT_TRUE(w.skin->LeavePollActive());
}

TEST(SkinMouse, BalloonHintOpensBelowNearTheTopOfTheScreen) {
    SkinWindow w("b=Btn,,10,10,30,20\nc=Plain,,60,10,30,20\n");
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    s.SetButtonHint("Btn", "Tip", true, false);
    // At the top edge of the screen there is no room above the control, so the balloon has to open
    // downwards.
    w.owner->move(0, 0);
    w.Move({15, 15});
    TBalloonHint& balloon = SkinBalloon();
    ASSERT_TRUE(balloon.IsShowing());
    EXPECT_EQ(balloon.Text(), "Tip");
    EXPECT_TRUE(balloon.Downwards());
    // The control spans x 10 to 40 and y 10 to 30. A downward balloon points at the middle of its
    // bottom edge, (25, 30), and an upward one at the middle of its top edge, (25, 10).
    EXPECT_EQ(balloon.AnchorScreen(), w.owner->mapToGlobal(QPoint(25, 30)));
    w.Move({65, 15});  // another control: the hint goes
    EXPECT_FALSE(balloon.IsShowing());
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    w.owner->move(0, screenHeight / 2);
    w.Move({15, 15});
    ASSERT_TRUE(balloon.IsShowing());
    EXPECT_FALSE(balloon.Downwards());
    EXPECT_EQ(balloon.AnchorScreen(), w.owner->mapToGlobal(QPoint(25, 10)));
    w.Press({15, 15});
    EXPECT_FALSE(balloon.IsShowing());
    w.Release({15, 15});
    // With an empty hint and the last flag set, the balloon takes the control's caption. The
    // caption is set after the hint and still counts.
    s.SetButtonHint("Plain", "", true, true);
    s.SetButtonCaption("Plain", "From caption");
    w.Move({65, 15});
    EXPECT_EQ(balloon.Text(), "From caption");
}

TEST(SkinMouse, MovesThatChangeNothingPaintNothing) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(w.Build());
    w.Move({15, 15});
    // Taken once the control already shows its Over look, so the moves within it, x 12 to 29, must
    // add nothing to either counter.
    const auto paints = w.skin->PaintCount, shows = w.skin->ShowCount;
    for (int x = 12; x < 30; ++x) w.Move({x, 15});
    // The first of these moves leaves the control and costs one paint and one refresh. The others
    // stay on the background and cost none.
    for (int x = 50; x < 60; ++x) w.Move({x, 50});
    const auto afterLeave = w.skin->PaintCount;
    EXPECT_EQ(afterLeave, paints + 1);  // leaving the control repaints it once
    for (int x = 60; x < 90; ++x) w.Move({x, 60});
    EXPECT_EQ(w.skin->PaintCount, afterLeave);
    EXPECT_EQ(w.skin->ShowCount, shows + 1);
}

// ---------------------------------------------------------------------------------------------
// Placement and outline

TEST(SkinPlace, CentresClampsAndCutsTheOutline) {
    SkinWindow w("b=Btn,,10,10,30,20\n", 200, 120, "Mask=mask.bmp\n");
    // The mask is black from x 20 to 179 and y 10 to 109 and white around it. White is the colour
    // passed to PlaceSkinWindow as the one to cut away.
    w.folder.Write("mask.bmp", MakeBmp(200, 120, 24, [](int x, int y) {
                       return (x >= 20 && x < 180 && y >= 10 && y < 110) ? 0x000000u : 0xFFFFFFu;
                   }));
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    EXPECT_TRUE(s.PlaceSkinWindow(QRect(100, 100, 400, 300), true, 0xFFFFFF));
    // Centred in the given rectangle: 100 + (400 - 200) / 2 = 200 and 100 + (300 - 120) / 2 = 190.
    EXPECT_EQ(w.owner->geometry(), QRect(200, 190, 200, 120));
    EXPECT_EQ(w.owner->mask(), QRegion(20, 10, 160, 100));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The requested place would leave the 200-pixel window partly past the right edge and above
    // the top. Both coordinates are pulled back until it fits, to width - 200 and 0.
    s.PlaceSkinWindow(QRect(screen.width() - 50, -500, 100, 100), false, 0xFFFFFF);
    EXPECT_EQ(w.owner->pos(), QPoint(screen.width() - 200, 0));
    // A Mask of another depth leaves the window rectangular.
    w.folder.Write("mask.bmp",
                   MakeBmp(200, 120, 24, [](int, int) { return 0u; }).replace(28, 1, "\x04", 1));
    // Byte 28 of a BMP file is the low byte of its bits per pixel, so the file now claims 4. It
    // was replaced after Build and still takes effect, so the mask is read on placement. The
    // outline from the first placement must be removed, not kept.
    EXPECT_FALSE(s.PlaceSkinWindow(QRect(), false, 0xFFFFFF));
    EXPECT_TRUE(w.owner->mask().isEmpty());
}

TEST(SkinBuild, MissingFileOrNormalGivesNoSkinAndFontChangesRedraw) {
    SkinWindow w("b=Btn,,10,10,30,20\n");
    // CreateSkin is called directly here, before Build, so the test has to provide the owner
    // window itself.
    w.owner = std::make_unique<QWidget>();
    EXPECT_EQ(TSkin::CreateSkin(w.folder.Path(), "none.ini", w.owner.get(), nullptr, 0, 0),
              nullptr);
    w.folder.Ini("bad.ini", "[SCREEN]\nNormal=nothing.bmp\n");
    EXPECT_EQ(TSkin::CreateSkin(w.folder.Path(), "bad.ini", w.owner.get(), nullptr, 0, 0), nullptr);
    // A failed creation must clean up after itself and leave no picture widget behind in the
    // owner.
    EXPECT_TRUE(w.owner->findChildren<TSkinImage*>().isEmpty());
    ASSERT_TRUE(w.Build());
    TSkin& s = *w.skin;
    // An empty face name with the current charset asks for no change, so the result is false.
    EXPECT_FALSE(s.SetSkinFont(QString(), s.FontCharset, true));
    const auto shows = s.ShowCount;
    EXPECT_TRUE(s.SetSkinFont("DejaVu Serif", 134, true));
    EXPECT_EQ(s.FontFace, "DejaVu Serif");
    // However many controls are redrawn for the new font, the window is refreshed once.
    EXPECT_EQ(s.ShowCount, shows + 1);
    PageSkin& page = s;
    // The same face and charset through the base class interface count as no change either.
    EXPECT_FALSE(page.SetSkinFont("DejaVu Serif", 134));
}

}  // namespace
}  // namespace rv57
