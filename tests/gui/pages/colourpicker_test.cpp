// The colour picker of the run-time control factory: its value edits, its panel and track bar,
// and how they report to the handlers given at creation.

#include "controls/colourpicker.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "../../support/qtapp.h"
#include "controls/runtimecontrols.h"
#include "skin/skinruntime.h"

namespace rv57 {
namespace {

struct PickerRig {
    QApplication* app = test::EnsureGuiApp();
    QWidget window;
    RuntimeControls controls{window};
    ColourPicker* picker = nullptr;
    std::vector<QLineEdit*> edited;
    std::vector<std::pair<QWidget*, QColor>> colours;

    PickerRig() {
        window.resize(300, 200);
        EXPECT_TRUE(controls.CreateColourPicker(
            picker, [this](QWidget* w, QColor c) { colours.emplace_back(w, c); }, &window,
            [this](QLineEdit* e) { edited.push_back(e); }));
    }
    static void Press(QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST(ColourPicker, ValueEditsKeepToTheByteRange) {
    PickerRig r;
    ASSERT_NE(r.picker, nullptr);
    QLineEdit* red = r.picker->red;
    EXPECT_EQ(red->maxLength(), 3);
    struct Case {
        QString typed, shown;
    };
    for (const Case& c : {Case{"300", "255"}, Case{"", "0"}, Case{"42", "42"}}) {
        r.edited.clear();
        red->setText(c.typed);
        EXPECT_EQ(red->text(), c.shown) << c.typed.toStdString();
        ASSERT_EQ(r.edited.size(), 1u);  // once, though the text was corrected
        EXPECT_EQ(r.edited[0], red);
    }
    // Only digits get through from the keyboard.
    red->selectAll();
    r.edited.clear();
    QTest::keyClicks(red, "a7");
    EXPECT_EQ(red->text(), "7");
    r.picker->blue->setText("9");
    EXPECT_EQ(r.edited.back(), r.picker->blue);
}

TEST(ColourPicker, PanelAndTrackBarReportTheColourTheyMakeTogether) {
    PickerRig r;
    ColourPanel& panel = *r.picker->panel;
    ColourTrackBar& bar = *r.picker->trackBar;
    EXPECT_EQ(panel.TrackBar(), &bar);
    EXPECT_EQ(bar.ArrowColour(), panel.CrossColour());
    EXPECT_EQ(panel.CrossColour(), QColor(Qt::white));
    panel.setGeometry(0, 0, 181, 101);
    bar.setGeometry(190, 0, 20, 101);
    bar.setProperty("vertical", true);

    // Setting a colour reports nothing and places cross and arrow.
    panel.SetColour(QColor(0xFF5500));
    EXPECT_TRUE(r.colours.empty());
    EXPECT_EQ(panel.Colour().rgb(), QColor(0xFF5500).rgb());

    // Both axes run from the far edge: the top left corner is the last hue at full saturation.
    PickerRig::Press(&panel, QPoint(0, 0));
    ASSERT_EQ(r.colours.size(), 1u);
    EXPECT_EQ(r.colours[0].first, &panel);
    EXPECT_EQ(panel.Hue(), 359);
    EXPECT_EQ(panel.Saturation(), 255);
    PickerRig::Press(&panel, panel.PointOf(120, 255));
    EXPECT_EQ(r.colours.back().second.rgb(), QColor(0x00FF00).rgb());

    // The bar gives the value: its far end is dark.
    PickerRig::Press(&bar, bar.PointOf(0));
    ASSERT_EQ(r.colours.size(), 3u);
    EXPECT_EQ(r.colours.back().first, &bar);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(panel.Colour().rgb(), QColor(Qt::black).rgb());
    // A press that changes nothing reports nothing.
    PickerRig::Press(&bar, bar.PointOf(0));
    EXPECT_EQ(r.colours.size(), 3u);
}

TEST(ColourPicker, MadeOnceRegisteredAndHiddenWithTheEdits) {
    PickerRig r;
    ColourPicker* first = r.picker;
    EXPECT_TRUE(r.controls.CreateColourPicker(r.picker, {}, &r.window, {}));
    EXPECT_EQ(r.picker, first);
    EXPECT_EQ(r.controls.ColourPickerCount(), 1u);
    for (QWidget* w :
         std::initializer_list<QWidget*>{r.picker->panel, r.picker->trackBar, r.picker->red}) {
        EXPECT_EQ(w->parentWidget(), &r.window);
        EXPECT_FALSE(w->isVisibleTo(&r.window));
        w->show();
    }
    EXPECT_EQ(r.picker->panel->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(r.picker->trackBar->focusPolicy(), Qt::NoFocus);
    HideEditControls(&r.window);
    EXPECT_FALSE(r.picker->panel->isVisibleTo(&r.window));
    EXPECT_FALSE(r.picker->trackBar->isVisibleTo(&r.window));
    EXPECT_FALSE(r.picker->red->isVisibleTo(&r.window));
}

}  // namespace
}  // namespace rv57
