// The windows on a screen of twice the pixels (QT_SCALE_FACTOR=2 on the test's Xvfb, whose
// 1280 x 1024 pixels are then a screen of 640 x 512): drawn from the skins' twice-size pictures,
// one picture pixel to one screen pixel, and a window larger than that screen scrolled inside
// it so that every control can be reached.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

#include "../../support/mainwindowkit.h"
#include "app/mainskinnames.h"
#include "pages/keyboardpages.h"
#include "skin/skinfile.h"
#include "skin/skinmessage.h"
#include "skin/skinscrollframe.h"

namespace rv57 {
namespace {

constexpr int kBacklight = 1;

// What the screen shows of `window`, in screen pixels.
QImage Grab(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen
               ? screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB888)
               : QImage();
}

QRgb Px(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// The screen pixels of `window` inside its shape and inside `area` (skin pixels, the window's
// own coordinates) that differ from `picture` (in its own pixels, `origin` the skin pixel of
// `picture` at the window's top left).
int Differences(QWidget& window, const QImage& picture, const QRect& area, QPoint origin = {}) {
    const QImage shown = Grab(window);
    if (shown.isNull() || shown.width() < window.width() * 2) return -1;
    const QRegion shape = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    int differ = 0;
    for (int y = area.top() * 2; y <= area.bottom() * 2 + 1; ++y)
        for (int x = area.left() * 2; x <= area.right() * 2 + 1; ++x)
            if (shape.contains(QPoint(x / 2, y / 2)) &&
                Px(shown, x, y) != Px(picture, x + origin.x() * 2, y + origin.y() * 2))
                ++differ;
    return differ;
}

// Pixels of `twice` that a picture of half the size doubled pixel for pixel cannot give: the
// soft edges of curves and letters drawn at the finer pixels.
int FinerThanDoubled(const QImage& twice, const QImage& once, const QRect& area) {
    int finer = 0;
    for (int y = area.top() * 2; y <= area.bottom() * 2 + 1; ++y)
        for (int x = area.left() * 2; x <= area.right() * 2 + 1; ++x)
            if (Px(twice, x, y) != Px(once, x / 2, y / 2)) ++finer;
    return finer;
}

TEST(TwiceThePixels, TheMainWindowShowsTheTwiceSizePicturesAndScrollsToEveryControl) {
    ASSERT_GE(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TForm1& form = *rig.form;
    const TSkin& skin = rig.Skin();
    const QString skins = rig.programFolder + "/skins/";
    const QImage once = LoadSkinImage(skins + "skin_main_normal.bmp");
    const QImage twice = LoadSkinImage(skins.chopped(1) + "@2x/skin_main_normal.bmp");
    ASSERT_FALSE(once.isNull());
    ASSERT_EQ(twice.size(), once.size() * 2);
    EXPECT_EQ(PictureScale(skin.WorkImage), 2);
    EXPECT_EQ(skin.WorkImage.size(), twice.size());
    EXPECT_EQ(form.Image()->size(), once.size());  // coordinates stay in skin pixels

    // The top left corner of the window, its rounded outline and the header, as drawn at twice
    // the size (finer than the small picture doubled); the header with the keyboard's picture
    // and the captions drawn at run time, one picture pixel per screen pixel.
    const QRect corner(0, 0, 16, 10), header(0, 0, 300, 100);
    EXPECT_GT(FinerThanDoubled(twice, once, corner), 5);
    EXPECT_EQ(Differences(form, skin.WorkImage, corner), Differences(form, twice, corner));
    EXPECT_EQ(WaitUntil([&] { return Differences(form, skin.WorkImage, header) == 0; }, 5000),
              WaitResult::Done)
        << Differences(form, skin.WorkImage, header) << " pixels differ";
    EXPECT_EQ(Differences(form, twice, corner), 0);
    // The window's outline, a line one skin pixel high, is two screen rows, both sharp.
    const QImage shown = Grab(form);
    const QRgb outline = Px(once, 300, 0);
    EXPECT_EQ(Px(shown, 600, 0), outline);
    EXPECT_EQ(Px(shown, 600, 1), outline);
    EXPECT_NE(Px(shown, 600, 2), outline);

    // 1000 x 740 does not fit 640 x 512: the window takes the room the screen has and its
    // content scrolls inside it.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(form.width(), room.width());
    EXPECT_LE(form.height(), room.height());
    EXPECT_TRUE(room.contains(form.geometry()));
    SkinScrollFrame* frame = SkinScrollFrame::Of(&form);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Content(), once.size());
    ASSERT_TRUE(frame->VerticalBar()->isVisible());
    ASSERT_TRUE(frame->HorizontalBar()->isVisible());
    // SAVE, OK and CANCEL (bottom right) and Close (top right) come on screen when scrolled to.
    for (const char* name : {mainskin::kApply, mainskin::kOk, mainskin::kCancel, mainskin::kExit}) {
        const TSkinButton* b = skin.FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        const QRect r(b->HitArea.Left, b->HitArea.Top, b->HitArea.Width(), b->HitArea.Height());
        frame->EnsureVisible(r);
        const QRect onWindow = r.translated(form.Image()->pos());
        EXPECT_TRUE(form.rect().contains(onWindow)) << name;
        EXPECT_FALSE(onWindow.intersects(frame->VerticalBar()->geometry())) << name;
        EXPECT_FALSE(onWindow.intersects(frame->HorizontalBar()->geometry())) << name;
        EXPECT_TRUE(form.mask().contains(onWindow.center())) << name;
        EXPECT_EQ(QApplication::widgetAt(form.mapToGlobal(onWindow.center())), form.Image())
            << name;
    }
    // The wheel scrolls too, and the bars follow.
    frame->ScrollTo({0, 0});
    QWheelEvent wheel(QPointF(50, 50), form.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &wheel);  // the window's own, or passed on by a child
    EXPECT_GT(frame->Offset().y(), 0);
    EXPECT_EQ(frame->VerticalBar()->value(), frame->Offset().y());
    EXPECT_EQ(form.Image()->pos(), -frame->Offset());

    // The control the keyboard reaches comes into view.
    frame->ScrollTo({0, 0});
    form.activateWindow();
    form.Image()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(WaitUntil([&] { return form.Image()->hasFocus(); }, 5000), WaitResult::Done);
    TSkinButton* cancel = skin.FindButton(mainskin::kCancel);
    rig.Skin().SetFocusButton(cancel, true);
    EXPECT_TRUE(form.rect().contains(QRect(cancel->HitArea.Left, cancel->HitArea.Top,
                                           cancel->HitArea.Width(), cancel->HitArea.Height())
                                         .translated(form.Image()->pos())));

    // A page first shown while the content is scrolled is built where the content is.
    frame->ScrollTo({40, 60});
    const TSkinButton* pagePos = skin.FindButton(mainskin::kPagePos);
    ASSERT_NE(pagePos, nullptr);
    ASSERT_TRUE(rig.Click("Page2"));
    TSkin* page = form.PagesOf(0)->Page(kBacklight);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PictureScale(page->WorkImage), 2);
    EXPECT_EQ(page->ImageControl->pos() - form.Image()->pos(),
              QPoint(pagePos->HitArea.Left, pagePos->HitArea.Top));
}

TEST(TwiceThePixels, AMessageBoxShowsItsTwiceSizePictureAndFitsTheScreen) {
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString skins = rig.programFolder + "/skins";
    const QImage twice = LoadSkinImage(skins + "@2x/skin_message_normal.bmp");
    ASSERT_FALSE(twice.isNull());
    bool checked = false;
    test::MainWindowRig::Whenever(
        [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
        [&] {
            TFormHint& box = FormHint();
            const TSkin& s = *box.MessageSkin;
            EXPECT_EQ(PictureScale(s.WorkImage), 2);
            EXPECT_EQ(s.WorkImage.size(), twice.size());
            EXPECT_EQ(SkinScrollFrame::Of(&box), nullptr);  // 460 x 224 fits
            EXPECT_EQ(box.size(), twice.size() / 2);
            // Its top left corner as drawn at twice the size; its caption, drawn into the
            // picture at run time, as sharp as the picture: what the screen shows is the
            // picture, pixel for pixel.
            const QRect corner(0, 0, 40, 30);
            EXPECT_EQ(WaitUntil([&] { return Differences(box, twice, corner) == 0; }, 5000),
                      WaitResult::Done);
            const QRect all(0, 0, box.width(), box.height());
            EXPECT_EQ(Differences(box, s.WorkImage, all), 0);
            checked = true;
            rig.ClickOn(box.MessageSkin.get(), "Cancel");
        });
    ASSERT_TRUE(rig.Click(mainskin::kResetDefault));
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace rv57
