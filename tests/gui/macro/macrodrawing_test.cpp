// What the macro manager shows, read from a grab of the real window: the checked options'
// captions, the lists' rows over their frames and the delay editor inside the code list.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "keyfunc/macrostore.h"
#include "macro/formsetup.h"
#include "recordkit.h"
#include "skin/skin.h"

namespace rv57 {
namespace {

using namespace test;

// Judges the macro manager by its pixels and widget geometry rather than by its stored state. Each
// test seeds macros into a fresh main window, works the manager inside RunManager's callback and
// leaves with Cancel. Grab first delivers pending events so that queued repaints are in the
// picture, and RGB32 makes pixel comparisons independent of alpha. Form coordinates index the
// grabbed image directly, so the tests need one image pixel per form pixel.
QImage Grab(TFormSetup& f) {
    QCoreApplication::processEvents();
    return f.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The brightest pixel of a rectangle: caption text is smoothed, its core is its colour.
int Brightest(const QImage& img, const QRect& r) {
    // The strongest single channel counts, so (0x20, 0xA0, 0x10) gives 0xA0. An empty rectangle
    // gives 0, since its bottom lies above its top.
    int best = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            best = std::max({best, qRed(c), qGreen(c), qBlue(c)});
        }
    return best;
}

QRect OnForm(const TFormSetup& f, const char* section) {
    const TSkinButton* b = f.Skin()->FindButton(section);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the empty
    // rectangle then lets the caller run on with the failure already recorded.
    EXPECT_NE(b, nullptr) << section;
    if (!b) return {};
    const SkinRect r = b->CaptionRect;
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Each radio group's captions as a grab shows them: the checked button's in white, the others'
// in their grey.
void ExpectCaptionsFollowTheChecks(TFormSetup& f, const std::string& when) {
    const QImage img = Grab(f);
    // Each pair is the button asked for its state and the section whose caption rectangle is
    // measured; the two names often differ.
    const std::pair<const char*, const char*> groups[][3] = {
        {{"BUTTON_LoopTimes", "Caption Edit Times"},
         {"BUTTON_LoopTimes_Until_Press", "Caption BUTTON_LoopTimes_Until_Press"},
         {"BUTTON_LoopTimes_Until_Release", "Caption BUTTON_LoopTimes_Until_Release"}},
        {{"BUTTON_Delay_ON", "Caption Delay On"},
         {"BUTTON_Delay_OFF", "Caption Delay Off"},
         {"BUTTON_Delay_ON_FIXED", "Caption Delay Fixed"}}};
    for (const auto& group : groups) {
        int checked = 0;
        for (const auto& [button, caption] : group) {
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_TRUE(f.Skin()->IsButtonEnabled(button)) << button << " " << when;
            const int brightest = Brightest(img, OnForm(f, caption));
            if (f.Skin()->IsButtonChecked(button)) {
                ++checked;
                // The two limits leave a gap on purpose: a caption at 0xC0 is neither white nor
                // grey and fails whichever state its button has.
                EXPECT_GE(brightest, 0xF0) << caption << " " << when;
            } else {
                EXPECT_LE(brightest, 0xA0) << caption << " " << when;
            }
        }
        // Without this count a group with no button checked and three grey captions would pass.
        EXPECT_EQ(checked, 1) << when;
    }
}

TEST(MacroManagerDrawing, CheckedOptionsKeepTheirCaptionColourWhateverRepaintsTheWindow) {
    struct Case {
        const char* what;
        std::function<void(MainWindowRig&, TFormSetup&)> act;
    };
    const Case cases[] = {
        {"another macro selected",
         [](MainWindowRig&, TFormSetup& f) { ClickRow(f.MacroListBox(), 1); }},
        {"an import",
         [](MainWindowRig& rig, TFormSetup& f) {
             KeyRecord r;
             r.SetAction(GetMacroTemplate());
             const std::uint16_t words[] = {kADown, kAUp};
             r.SetEvents(std::span<const std::uint16_t>(words));
             SetMacroName(r, "Walk");
             const MacroFileImage image = MakeMacroFile(r);
             const QString path = rig.dir.filePath("walk.macro");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(reinterpret_cast<const char*>(image.data()), qint64(image.bytes.size()));
             // Closing flushes the bytes to disk before the window reads the file.
             file.close();
             // Queued before the click, because the file dialog takes its answer while the click
             // is being handled.
             rig.dialogs->answers.push_back(path);
             ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_ImportMacro"));
         }},
        {"Copy then Escape",
         [](MainWindowRig& rig, TFormSetup& f) {
             ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Copy"));
             ASSERT_TRUE(f.MacroNameEdit()->isVisible());
             QTest::keyClick(f.MacroNameEdit(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        // A new window and store for each case, so an imported or copied macro does not reach the
        // next one.
        MainWindowRig rig;
        ASSERT_TRUE(rig.WaitShown());
        rig.SeedMacros({{"Jump", {kLeftDown, kLeftUp}}, {"Run", {kRightDown, kRightUp}}});
        ASSERT_TRUE(RunManager(
            rig,
            [&](TFormSetup& f) {
                ClickRow(f.MacroListBox(), 0);
                // Together with the next click this checks the middle entry of both groups,
                // leaving unchecked captions to compare on either side.
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_LoopTimes_Until_Press"));
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Delay_OFF"));
                // Tells a colour that was wrong from the start from one lost through the action.
                ExpectCaptionsFollowTheChecks(f, "before");
                c.act(rig, f);
                ExpectCaptionsFollowTheChecks(f, c.what);
            },
            "Cancel"));
    }
}

// A macro of 60 rows: more than the code list shows, so its scroll bar is up.
std::vector<std::pair<QString, Words>> LongMacros() {
    Words many;
    // Delays land on rows 3 * i + 1, the last on 3 * 19 + 1 = 58; the delay editor test relies on
    // that position.
    for (int i = 0; i < 20; ++i) many.insert(many.end(), {kADown, Delay(20), kAUp});
    return {{"Jump", many}, {"Run", {kRightDown, kRightUp}}, {"Walk", {kBDown, kBUp}}};
}

// Rows that are neither selected nor current show the picture under them: their top line is
// the list's background, as the line below it is, never the frame's top edge again.
TEST(MacroManagerDrawing, ListRowsShowTheFrameOnlyWhereItIs) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros(LongMacros());
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            // Makes sure the long macro is loaded before its rows are sampled.
            ASSERT_GT(f.CodeListBox()->count(), 20);
            for (QListWidget* list : {f.MacroListBox(), f.CodeListBox()}) {
                const QImage img = Grab(f);
                int checked = 0;
                for (int row = 1; row < list->count(); ++row) {
                    QListWidgetItem* item = list->item(row);
                    const QRect r = list->visualItemRect(item);
                    // Rows cut off or scrolled out are skipped too: their rectangles reach past
                    // the viewport, where the grab shows other parts of the form.
                    if (item->isSelected() || list->currentRow() == row || r.top() <= 0 ||
                        r.bottom() >= list->viewport()->height())
                        continue;
                    // Past the row's text and icons, inside the rows' width.
                    const QPoint top =
                        list->viewport()->mapTo(&f, QPoint(list->viewport()->width() - 8, r.top()));
                    EXPECT_EQ(img.pixel(top), img.pixel(top + QPoint(0, 2)))
                        << list->objectName().toStdString() << " row " << row;
                    ++checked;
                }
                // Fails a list whose rows were all skipped, which would otherwise pass untested.
                EXPECT_GT(checked, 0) << list->objectName().toStdString();
            }
        },
        "Cancel"));
}

TEST(MacroManagerDrawing, DelayEditorStaysInsideTheCodeList) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros(LongMacros());
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            QListWidget* list = f.CodeListBox();
            // Brings the last delay into view, so the editor opens near the list's lower edge.
            list->scrollToBottom();
            const int row = list->count() - 2;  // a delay
            ClickRow(list, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(row)).center());
            QCoreApplication::processEvents();
            QLineEdit* editor = f.findChild<QLineEdit*>("TntEditDelayTime");
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(editor->isVisible());
            // The viewport leaves out the scroll bar, so an editor as wide as the whole list would
            // not fit in this rectangle.
            const QRect rows(list->viewport()->mapTo(&f, QPoint(0, 0)), list->viewport()->size());
            EXPECT_TRUE(rows.contains(editor->geometry()))
                << editor->geometry().right() << " past " << rows.right();
            QScrollBar* bar = list->verticalScrollBar();
            // A hidden bar would make the overlap check below meaningless.
            ASSERT_TRUE(bar->isVisible());
            const QRect barOnForm(bar->mapTo(&f, QPoint(0, 0)), bar->size());
            EXPECT_FALSE(barOnForm.intersects(editor->geometry()));
            // Ends the edit without taking a value before the window is closed.
            QTest::keyClick(editor, Qt::Key_Escape);
        },
        "Cancel"));
}

}  // namespace
}  // namespace rv57
