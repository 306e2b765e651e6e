// The program's own look of popup menus and list scroll bars: blending and blur as the menu
// style computes them, menus drawn in its colours (deep nesting included), the open/close
// callback, and scroll bars painted from the tile picture with their geometry, repeat and
// thumb drag.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "../../support/qtapp.h"
#include "skin/menustyle.h"
#include "skin/skinscrollbar.h"

using namespace rv57;

namespace {

// Colours all different, so that each part of a drawn menu can be told apart.
MenuColours TestColours() {
    MenuColours c;
    c.frame = 0x102030;
    c.background = 0x203040;
    c.text = 0x30C040;
    c.disabledText = 0x405060;
    c.defaultText = 0x50F070;
    c.highlightText = 0xE01010;
    c.selectionFill = 0xF0F0F0;
    c.selectionOutline = 0x8090A0;
    return c;
}

// Puts the style in place for one test and takes it away at the end of the scope, also when an
// ASSERT leaves the test early, so that no later test draws its menus with it.
struct MenuStyleScope {
    explicit MenuStyleScope(const MenuColours& c) { SetMenuStyle(c); }
    ~MenuStyleScope() {
        // A callback may refer to locals declared after the scope, which are already destroyed at
        // this point, so it is dropped before the style is removed.
        SetMenuOpenCallback({});
        RemoveMenuStyle();
    }
};

// Whether some pixel of `r` has the colour; text is smoothed, so its pixels come near it.
bool HasColour(const QImage& image, const QRect& r, std::uint32_t rgb, int tolerance = 0) {
    // The tolerance holds for each channel by itself. For 0x30C040 and 24, red may lie from 0x18
    // to 0x48, and green and blue must be as near to their own values.
    const QColor want = QColor::fromRgb(rgb);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // A rectangle reaching past the picture is allowed; the points outside are skipped.
            if (!image.valid(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) <= tolerance &&
                std::abs(c.green() - want.green()) <= tolerance &&
                std::abs(c.blue() - want.blue()) <= tolerance)
                return true;
        }
    return false;
}
// Must stay below the distance between the test colours: the disabled text 0x405060 is 32 per
// channel away from the plain background 0x203040, so background alone does not pass for text.
constexpr int kTextTolerance = 24;

}  // namespace

TEST(MenuStyle, WeightsBlendAndBlurAsTheLookAsks) {
    // Percent become parts of 256, cut down to a whole number: 87 × 256 / 100 = 222.72 gives 222.
    // Values outside 0 to 100 are held at 0 and 256.
    EXPECT_EQ(OpacityWeight(87), 222);
    EXPECT_EQ(OpacityWeight(50), 128);
    EXPECT_EQ(OpacityWeight(150), 256);
    EXPECT_EQ(OpacityWeight(-3), 0);
    // (222 × 0x32 + 34 × 0xFF) / 256 = 77 = 0x4D, per channel.
    EXPECT_EQ(BlendColour(0x323232, 0xFFFFFF, 222), 0x4D4D4Du);
    EXPECT_EQ(BlendColour(0x646464, 0x000000, 128), 0x323232u);
    // The full weight is 256 and not 255, so that dividing by 256 gives the first colour back
    // unchanged.
    EXPECT_EQ(BlendColour(0x123456, 0xABCDEF, 256), 0x123456u);

    // The blur against the plain average over the clipped square.
    QImage picture(13, 9, QImage::Format_RGB32);
    // Each channel runs differently over the picture, so swapped axes or channels would show. The
    // largest values are 12 × 19 = 228, 8 × 28 = 224 and 12 × 8 = 96, all within a byte.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) picture.setPixel(x, y, qRgb(x * 19, y * 28, (x * y) % 256));
    const QImage blurred = BoxBlur(picture, 5);
    // The points differ in how the square of radius 5 is clipped: 6 × 6 = 36 pixels count at each
    // of the two corners, 11 × 9 = 99 at (6, 4) and 9 × 7 = 63 at (3, 7).
    for (const QPoint p : {QPoint(0, 0), QPoint(6, 4), QPoint(12, 8), QPoint(3, 7)}) {
        int r = 0, g = 0, b = 0, n = 0;
        for (int y = std::max(0, p.y() - 5); y <= std::min(8, p.y() + 5); ++y)
            for (int x = std::max(0, p.x() - 5); x <= std::min(12, p.x() + 5); ++x, ++n) {
                r += qRed(picture.pixel(x, y));
                g += qGreen(picture.pixel(x, y));
                b += qBlue(picture.pixel(x, y));
            }
        EXPECT_EQ(blurred.pixel(p), qRgb(r / n, g / n, b / n)) << p.x() << "," << p.y();
    }

    // Over a white screen the background is the blended colour; without one, the plain one.
    QImage white(20, 10, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Left at its defaults, on which both expectations rest: background 0x323232 with a weight of
    // 222. Blurring an even white leaves it white, so only the blend shows in the result.
    MenuColours c;
    EXPECT_EQ(MenuBackground(white, white.size(), c).pixel(5, 5) & 0xFFFFFFu, 0x4D4D4Du);
    EXPECT_EQ(MenuBackground(QImage(), QSize(20, 10), c).pixel(5, 5) & 0xFFFFFFu, 0x323232u);
}

TEST(MenuStyle, MenusAreDrawnInTheStylesColoursAndReportOpening) {
    test::EnsureGuiApp();
    MenuStyleScope scope(TestColours());
    std::vector<bool> reports;
    SetMenuOpenCallback([&reports](bool open) { reports.push_back(open); });

    QMenu menu;
    QAction* normal = menu.addAction(QStringLiteral("Normal item"));
    menu.addSeparator();
    QAction* disabled = menu.addAction(QStringLiteral("Disabled item"));
    disabled->setEnabled(false);
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(MenuLevelOf(&menu), 0);
    EXPECT_FALSE(MenuBackgroundOf(&menu).isNull());

    // A disabled item under the mouse gets the selection but keeps the disabled colour.
    menu.setActiveAction(disabled);
    QImage shot = menu.grab().toImage();
    const QRect normalRect = menu.actionGeometry(normal);
    const QRect disabledRect = menu.actionGeometry(disabled);
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFFu, 0x102030u);  // the frame
    EXPECT_TRUE(HasColour(shot, normalRect, 0x30C040, kTextTolerance));
    // No tolerance here: the outline is a plain line and not smoothed text, so its exact colour
    // must occur.
    EXPECT_TRUE(HasColour(shot, disabledRect, 0x8090A0));  // the selection outline
    EXPECT_TRUE(HasColour(shot, disabledRect, 0x405060, kTextTolerance));
    EXPECT_FALSE(HasColour(shot, disabledRect, 0xE01010, kTextTolerance));

    // The selection moves to the enabled item, whose text must change colour altogether: the
    // highlight colour is there and the normal one is gone.
    menu.setActiveAction(normal);
    shot = menu.grab().toImage();
    EXPECT_TRUE(HasColour(shot, normalRect, 0xE01010, kTextTolerance));
    EXPECT_FALSE(HasColour(shot, normalRect, 0x30C040, kTextTolerance));

    menu.hide();
    // The whole list is compared, so moving the selection and grabbing the menu must have reported
    // nothing in between.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST(MenuStyle, MenusNestedBeyondTheTrackedLevelsAreStillDrawnPlain) {
    test::EnsureGuiApp();
    MenuStyleScope scope(TestColours());
    std::vector<std::unique_ptr<QMenu>> menus;
    // Runs up to and including the limit, so one menu more than the tracked number is open and the
    // last one is the first beyond it.
    for (int level = 0; level <= kMenuLevelsTracked; ++level) {
        menus.push_back(std::make_unique<QMenu>());
        menus.back()->addAction(QStringLiteral("Level %1").arg(level));
        // None is a submenu of another; each opens while the earlier ones are still shown, and
        // that alone raises its level.
        menus.back()->popup(QPoint(10 + level, 10 + level));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menus.back().get()));
    }
    QMenu& deepest = *menus.back();
    EXPECT_EQ(MenuLevelOf(&deepest), kMenuLevelsTracked);
    // No prepared background is kept for this level, so the menu is filled with the plain colour;
    // the first menu still has its own.
    EXPECT_TRUE(MenuBackgroundOf(&deepest).isNull());
    const QImage shot = deepest.grab().toImage();
    // Half way across and one row above the bottom edge: below the item's text and inside the
    // frame.
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() - 2) & 0xFFFFFFu, 0x203040u);
    EXPECT_FALSE(MenuBackgroundOf(menus.front().get()).isNull());
    // Closed in the reverse order of opening, the deepest first.
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) (*it)->hide();
}

namespace {

// A tile picture whose tiles are each one colour: column c, row r has red c × 30, green r × 80.
QString WriteTiles(const QTemporaryDir& dir, int width, int height) {
    // The whole-number division gives all pixels of a tile the same colour, so a painted pixel
    // tells which tile it came from: column 1, row 1 reads as (30, 80, 0x40).
    QImage tiles(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            tiles.setPixel(x, y, qRgb((x / kScrollTile) * 30, (y / kScrollTile) * 80, 0x40));
    const QString path = dir.filePath(QStringLiteral("ScrollBar.BMP"));
    tiles.save(path, "BMP");
    return path;
}

// A shown list with the skinned bar attached. The bar belongs to the list and stays null if
// attaching fails, so tests that need it assert it first.
struct ListRig {
    QTemporaryDir dir;
    QListWidget list;
    SkinScrollBar* bar = nullptr;

    explicit ListRig(int items, bool smallPicture = false) {
        test::EnsureGuiApp();
        // The picture has to be set before the bars are attached. Height 54 is accepted, while 40
        // makes attaching fail.
        SetScrollBarPicture(WriteTiles(dir, 144, smallPicture ? 40 : 54));
        for (int i = 0; i < items; ++i) list.addItem(QStringLiteral("Row %1").arg(i));
        list.resize(160, 200);
        // Keeps the bar on show even when all rows fit, as in the test with three rows.
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        if (AttachScrollBars(&list)) bar = qobject_cast<SkinScrollBar*>(list.verticalScrollBar());
        list.show();
        // ASSERT macros return from their function and cannot be used in a constructor, so the
        // failure is only recorded here.
        if (!QTest::qWaitForWindowExposed(&list)) ADD_FAILURE() << "list not shown";
    }

    // Sends the event straight to the bar, with the point in the bar's own coordinates. A move
    // names no button as its cause, as in Qt's own events; the held button is given by the flag,
    // which is therefore true for a press and false for a release.
    void Mouse(QEvent::Type type, QPoint at, bool down) {
        QMouseEvent e(type, QPointF(at), QPointF(bar->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    }
    // Reads the geometry anew on each call, so the point follows the thumb after scrolling. With a
    // bar 200 high and a track from 18 to 182, the arrows' middles are at 9 and 191. Every part
    // not named here gives the first arrow.
    QPoint Middle(int part) const {
        const ScrollGeometry g = bar->Geometry();
        const int x = bar->width() / 2;
        switch (part) {
            case kPartThumb:
                return {x, (g.thumbStart + g.thumbEnd) / 2};
            case kPartArrowAfter:
                return {x, (g.trackEnd + bar->height()) / 2};
            default:
                return {x, g.trackStart / 2};
        }
    }
};

}  // namespace

TEST(ScrollBars, APictureTooSmallLeavesTheListItsOwnBars) {
    ListRig rig(50, true);
    EXPECT_EQ(rig.bar, nullptr);
    // Asks the list itself, since the null pointer above only tells that attaching reported a
    // failure.
    EXPECT_EQ(qobject_cast<SkinScrollBar*>(rig.list.verticalScrollBar()), nullptr);
}

TEST(ScrollBars, GeometryFollowsTheListsScrollState) {
    // Page larger than the range: the thumb fills the track.
    const ScrollGeometry all = ScrollGeometry::Of({0, 3, 10, 0}, 200, 18);
    // The track is what the two arrows of 18 leave of 200, so it runs from 18 to 200 - 18 = 182.
    EXPECT_EQ(all.thumbStart, 18);
    EXPECT_EQ(all.thumbEnd, 182);
    // 100 rows, 10 shown, at row 45: thumb 164 × 10 / 100 = 16 long, starting at
    // 18 + 45 × 148 / 90 = 92.
    const ScrollGeometry mid = ScrollGeometry::Of({0, 99, 10, 45}, 200, 18);
    EXPECT_EQ(mid.thumbEnd - mid.thumbStart, 16);
    // The 148 is the free track, 164 - 16, and the 90 is the furthest row to scroll to, 100 - 10,
    // so the last row brings the thumb exactly to the track's end.
    EXPECT_EQ(mid.thumbStart, 92);
    // The thumb covers 92 to 108 of the track, so 50 lies before it, 95 on it and 150 after it.
    // Point 200 is one past the last pixel of the bar and belongs to no part.
    EXPECT_EQ(mid.PartAt(5, 200), kPartArrowBefore);
    EXPECT_EQ(mid.PartAt(195, 200), kPartArrowAfter);
    EXPECT_EQ(mid.PartAt(50, 200), kPartPageBefore);
    EXPECT_EQ(mid.PartAt(95, 200), kPartThumb);
    EXPECT_EQ(mid.PartAt(150, 200), kPartPageAfter);
    EXPECT_EQ(mid.PartAt(200, 200), kPartNone);

    // Three rows fit into the list, so a real bar must show the same full thumb as the computed
    // case above.
    ListRig few(3);
    ASSERT_NE(few.bar, nullptr);
    const ScrollGeometry g = few.bar->Geometry();
    EXPECT_EQ(g.thumbStart, g.trackStart);
    EXPECT_EQ(g.thumbEnd, g.trackEnd);
}

TEST(ScrollBars, BarsArePaintedFromTheTilesOfTheirPartAndState) {
    ListRig rig(100);
    ASSERT_NE(rig.bar, nullptr);
    const QImage normal = rig.bar->grab().toImage();
    const QPoint arrow = rig.Middle(kPartArrowAfter);
    // Column 1 (down arrow), row 0.
    EXPECT_EQ(normal.pixel(arrow) & 0xFFFFFFu,
              static_cast<std::uint32_t>(qRgb(30, 0, 0x40)) & 0xFFFFFFu);
    // No button is held, so this is mere hovering: the arrow keeps its column, but its tile now
    // comes from row 1, which has green 80.
    rig.Mouse(QEvent::MouseMove, arrow, false);
    const QImage over = rig.bar->grab().toImage();
    EXPECT_EQ(over.pixel(arrow) & 0xFFFFFFu,
              static_cast<std::uint32_t>(qRgb(30, 80, 0x40)) & 0xFFFFFFu);
}

TEST(ScrollBars, HoldingTheDownArrowScrollsALineEachTickUntilTheEnd) {
    ListRig rig(30);
    ASSERT_NE(rig.bar, nullptr);
    std::vector<int> actions;
    QObject::connect(rig.bar, &QAbstractSlider::actionTriggered,
                     [&actions](int a) { actions.push_back(a); });
    const int last = rig.bar->maximum();
    ASSERT_GT(last, 2);
    rig.Mouse(QEvent::MouseMove, rig.Middle(kPartArrowAfter), false);
    rig.Mouse(QEvent::MouseButtonPress, rig.Middle(kPartArrowAfter), true);
    // The press itself scrolls by one step, before the repeat timer has fired.
    EXPECT_EQ(rig.bar->value(), rig.bar->singleStep());
    EXPECT_TRUE(rig.bar->RepeatTimer().isActive());
    // The ticks are called by hand, so the test needs no waiting. A step is at least 1, so these
    // are more than enough to reach the end, and the surplus ones must do nothing.
    for (int i = 0; i < last + 5; ++i) rig.bar->RepeatTick();
    EXPECT_EQ(rig.bar->value(), last);
    // The range divided by the step, rounded up, with the press counted: a range of 20 and a step
    // of 3 would give 22 / 3 = 7. Ticks at the end must therefore trigger no action.
    EXPECT_EQ(static_cast<int>(actions.size()),
              (last + rig.bar->singleStep() - 1) / rig.bar->singleStep());
    rig.Mouse(QEvent::MouseButtonRelease, rig.Middle(kPartArrowAfter), false);
    EXPECT_FALSE(rig.bar->RepeatTimer().isActive());
}

TEST(ScrollBars, DraggingTheThumbFarAsideJumpsBackAndComingBackResumes) {
    ListRig rig(200);
    ASSERT_NE(rig.bar, nullptr);
    const QPoint thumb = rig.Middle(kPartThumb);
    rig.Mouse(QEvent::MouseButtonPress, thumb, true);
    rig.Mouse(QEvent::MouseMove, thumb + QPoint(0, 60), true);
    // The slider position and not the value is read during the drag; the value is checked only
    // after the release.
    const int dragged = rig.bar->sliderPosition();
    EXPECT_GT(dragged, 0);
    rig.Mouse(QEvent::MouseMove, thumb + QPoint(400, 60), true);  // far to the side
    // The list was not scrolled when the thumb was taken, so the place to jump back to is 0.
    EXPECT_EQ(rig.bar->sliderPosition(), 0);
    rig.Mouse(QEvent::MouseMove, thumb + QPoint(100, 60), true);  // back within reach
    // Still 100 aside but again 60 down: within reach only the way along the bar counts, so the
    // position is the same as before.
    EXPECT_EQ(rig.bar->sliderPosition(), dragged);
    rig.Mouse(QEvent::MouseButtonRelease, thumb + QPoint(100, 60), false);
    // Letting go within reach keeps the dragged position and does not jump back to the start.
    EXPECT_EQ(rig.bar->value(), dragged);
    EXPECT_EQ(rig.list.verticalScrollBar()->value(), dragged);
}
