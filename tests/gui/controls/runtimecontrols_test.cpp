// The run-time controls of skinned pages: edits, timers and menus made once into a reference and
// registered, their events through the registry's handlers, and controls laid over skin elements.

#include "controls/runtimecontrols.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../skin/skintestkit.h"
#include "common/wait.h"

namespace rv57 {
namespace {

using test::SkinWindow;

// Gives a test a shown main window and the control registry bound to it. Edits made without an
// owner become children of that window, so Qt deletes them when it goes, and a test must not use
// those pointers afterwards. Tests declare it first, so it is destroyed after their other locals.
struct Factory {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RuntimeControls> controls;
    Factory() {
        // Qt needs an application object before the first QWidget is built.
        test::EnsureGuiApp();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
        // The registry takes the window by reference, so the window has to exist before this line
        // and keep its address; the unique_ptr sees to that.
        controls = std::make_unique<RuntimeControls>(*window);
    }
    ~Factory() {
        // Without this explicit order the members would go in reverse, registry first, and the
        // widgets would outlive the registry their events pass through.
        window.reset();  // the controls die with their window
        controls.reset();
    }
};

// QRgb carries alpha in its top byte. Masking it lets an opaque 0xFF123456 compare equal to a
// plain 0x123456.
QRgb Rgb(const QLineEdit& edit, QPalette::ColorRole role) {
    return edit.palette().color(role).rgb() & 0xFFFFFFu;
}

TEST(RuntimeControls, EditsStartHiddenInTheirOwner) {
    Factory f;
    QWidget other;
    QLineEdit *text = nullptr, *number = nullptr;
    ASSERT_TRUE(f.controls->CreateTextEdit(text, true, nullptr, {}, {}, 5));
    // This edit belongs to a window declared after the factory, so it is deleted with that window
    // at the end of the test while the registry still exists.
    ASSERT_TRUE(f.controls->CreateNumberEdit(number, false, &other, {}, {}, 0));
    EXPECT_EQ(text->parentWidget(), f.window.get());  // no owner: the main window
    EXPECT_EQ(number->parentWidget(), &other);
    EXPECT_TRUE(text->isHidden());
    EXPECT_FALSE(text->hasFrame());
    EXPECT_TRUE(text->isReadOnly());
    // The last argument becomes the length limit. Passing 0 does not mean an empty edit: other
    // tests type into edits made that way.
    EXPECT_EQ(text->maxLength(), 5);
    EXPECT_FALSE(number->isReadOnly());
    EXPECT_NE(qobject_cast<TCenterEdit*>(number), nullptr);
    // The alignment also holds vertical flags, so the horizontal one is masked out before
    // comparing.
    EXPECT_EQ(number->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(f.controls->TextEditCount(), 1u);
    EXPECT_EQ(f.controls->NumberEditCount(), 1u);
}

// Checks the digit filter on both ways in, keys and clipboard, with a plain text edit made beside
// it to show that the filter belongs to the digit edit. Of "1a2 b-3" the keys 1, 2 and 3 pass; the
// letters, the space and the minus are dropped one by one.
TEST(RuntimeControls, DigitEditsTakeOnlyDigits) {
    Factory f;
    QLineEdit *digits = nullptr, *text = nullptr;
    ASSERT_TRUE(f.controls->CreateDigitEdit(digits, false, nullptr, {}, 0));
    ASSERT_TRUE(f.controls->CreateTextEdit(text, false, nullptr, {}, {}, 0));
    digits->show();
    text->show();

    QTest::keyClicks(digits, "1a2 b-3");
    EXPECT_EQ(digits->text(), "123");
    QTest::keyClick(digits, Qt::Key_Backspace);  // control keys pass
    EXPECT_EQ(digits->text(), "12");
    // Digits of other scripts do not read as a number: refused as well.
    QTest::sendKeyEvent(QTest::KeyAction::Click, digits, Qt::Key_unknown, QChar(0x0663),
                        Qt::NoModifier);
    // U+0663 is the Arabic-Indic three, for which QChar::isDigit() is true; a filter built on that
    // call would let it in as a third character.
    EXPECT_EQ(digits->text(), "12");
    // Pasted text passes no key filter.
    QGuiApplication::clipboard()->setText("4x");
    digits->paste();
    // A paste with a wrong character is refused whole. Cutting it down to its digits would give
    // "124" here.
    EXPECT_EQ(digits->text(), "12");
    QGuiApplication::clipboard()->setText("45");
    digits->paste();
    EXPECT_EQ(digits->text(), "1245");

    QTest::keyClicks(text, "1a");
    EXPECT_EQ(text->text(), "1a");
}

TEST(RuntimeControls, EventsReachTheRegisteredHandlers) {
    Factory f;
    RuntimeControls& c = *f.controls;
    std::vector<QString> changes;
    // What the key handler works with; the handler captures only a reference to it, so that
    // its whole state lies in the registry entry.
    struct KeyWork {
        RuntimeControls& controls;
        std::vector<int> keys;
        // CreateTextEdit takes its pointer by reference. A heap slot for each one keeps that
        // reference valid when the vector reallocates.
        std::vector<std::unique_ptr<QLineEdit*>> made;
    } work{c, {}, {}};
    QLineEdit* edit = nullptr;
    ASSERT_TRUE(c.CreateTextEdit(
        edit, false, nullptr,
        [&](QLineEdit* e) {
            EXPECT_EQ(e, edit);
            changes.push_back(e->text());
        },
        // The handler grows the registry and then still uses what it captured.
        [&work](QLineEdit*, QKeyEvent* k) {
            // Three typed keys ask for 24 more edits, so a registry that moves its entries as it
            // grows would do so while this handler is running.
            for (int i = 0; i < 8; ++i) {
                work.made.push_back(std::make_unique<QLineEdit*>(nullptr));
                work.controls.CreateTextEdit(*work.made.back(), false, nullptr, {}, {}, 0);
            }
            // Reads the captured reference after the growth. If the running handler had been moved
            // or freed with its entry, this would use dead storage.
            work.keys.push_back(k->key());
            return k->key() == Qt::Key_X;  // handled: the edit does not see it
        },
        0));
    edit->show();
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab");
    // The handler sees the key before the edit does, so X is noted here although it is missing
    // from the text, and causes no change event below.
    EXPECT_EQ(work.keys, (std::vector<int>{Qt::Key_A, Qt::Key_X, Qt::Key_B}));
    EXPECT_EQ(changes, (std::vector<QString>{"a", "ab"}));

    QLineEdit* number = nullptr;
    int numberChanges = 0;
    ASSERT_TRUE(c.CreateNumberEdit(
        number, false, nullptr, [&](QLineEdit*) { ++numberChanges; }, {}, 0));
    // Text set by the program counts as a change too. QLineEdit::textEdited is not emitted for
    // setText, so a handler tied to that signal would miss it.
    number->setText("7");
    EXPECT_EQ(numberChanges, 1);

    // Timers tick through the registry; one made disabled stays quiet.
    QTimer *running = nullptr, *stopped = nullptr;
    int ticks = 0, quiet = 0;
    ASSERT_TRUE(c.CreateTimer(
        running, 1, nullptr, [&] { ++ticks; }, true));
    ASSERT_TRUE(c.CreateTimer(
        stopped, 1, nullptr, [&] { ++quiet; }, false));
    EXPECT_EQ(running->parent(), f.window.get());
    // Waiting for two ticks shows that the timer repeats. The stopped timer has the same interval,
    // so had it been running it would have had time to tick as well.
    EXPECT_EQ(WaitUntil([&] { return ticks >= 2; }, 5000), WaitResult::Done);
    EXPECT_FALSE(stopped->isActive());
    EXPECT_EQ(quiet, 0);
}

// Creating into a reference that is already set succeeds but changes nothing: control, settings
// and handler stay those of the first call, and the count does not rise. Code that builds a page
// can therefore run again, but cannot use a second call to alter a control.
TEST(RuntimeControls, AReferenceThatHoldsAControlKeepsIt) {
    Factory f;
    RuntimeControls& c = *f.controls;
    QTimer* timer = nullptr;
    int first = 0, second = 0;
    ASSERT_TRUE(c.CreateTimer(
        timer, 100, nullptr, [&] { ++first; }, false));
    QTimer* const kept = timer;
    ASSERT_TRUE(c.CreateTimer(
        timer, 5, nullptr, [&] { ++second; }, true));
    EXPECT_EQ(timer, kept);
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(c.TimerCount(), 1u);
    // Started by hand with a short interval to see which handler is bound: the first one ticks,
    // and the one from the second call was dropped.
    timer->setInterval(1);
    timer->start();
    EXPECT_EQ(WaitUntil([&] { return first > 0; }, 5000), WaitResult::Done);
    EXPECT_EQ(second, 0);

    QLineEdit* edit = nullptr;
    QMenu* menu = nullptr;
    ASSERT_TRUE(c.CreateTextEdit(edit, false, nullptr, {}, {}, 0));
    ASSERT_TRUE(c.CreatePopupMenu(menu, nullptr));
    QLineEdit* const keptEdit = edit;
    QMenu* const keptMenu = menu;
    EXPECT_TRUE(c.CreateTextEdit(edit, true, nullptr, {}, {}, 0));
    EXPECT_TRUE(c.CreatePopupMenu(menu, nullptr));
    EXPECT_EQ(edit, keptEdit);
    // The second call asked for a read-only edit, and that was ignored as well.
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(menu, keptMenu);
    EXPECT_EQ(c.TextEditCount(), 1u);
    EXPECT_EQ(c.MenuCount(), 1u);
}

TEST(RuntimeControls, AFullTableRefusesTheNextControl) {
    Factory f;
    RuntimeControls& c = *f.controls;
    const std::size_t n = RuntimeControls::kTableSize;
    // Sized in full beforehand, since the create calls take references to the elements and a
    // growing vector would move them. The extra slot is for the refused control.
    std::vector<QLineEdit*> edits(n + 1, nullptr);
    std::vector<QTimer*> timers(n + 1, nullptr);
    std::vector<QMenu*> menus(n + 1, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(c.CreateTextEdit(edits[i], false, nullptr, {}, {}, 0)) << i;
        ASSERT_TRUE(c.CreateTimer(timers[i], 1000, nullptr, {}, false)) << i;
        ASSERT_TRUE(c.CreatePopupMenu(menus[i], nullptr)) << i;
    }
    EXPECT_FALSE(c.CreateTextEdit(edits[n], false, nullptr, {}, {}, 0));
    EXPECT_FALSE(c.CreateTimer(timers[n], 1000, nullptr, {}, false));
    EXPECT_FALSE(c.CreatePopupMenu(menus[n], nullptr));
    // A refusal leaves the reference null, so the caller can tell from the pointer as well as from
    // the result.
    EXPECT_EQ(edits[n], nullptr);
    EXPECT_EQ(timers[n], nullptr);
    EXPECT_EQ(menus[n], nullptr);
    EXPECT_EQ(c.TextEditCount(), n);
    EXPECT_EQ(c.TimerCount(), n);
    EXPECT_EQ(c.MenuCount(), n);
    // Each kind has a table of its own.
    QLineEdit* number = nullptr;
    EXPECT_TRUE(c.CreateDigitEdit(number, false, nullptr, {}, 0));
    EXPECT_NE(number, nullptr);
}

// A page skin at (30, 40) in the main window, with a picture point of its own colour.
struct PlacedRig {
    // Declared before the skin window, so that the skin is destroyed while the main window it was
    // created in still exists.
    Factory f;
    // Each element gives left, top, width and height within the skin picture: Field is 100 by 20
    // at (10, 30), Tall 100 by 40 at (10, 60).
    SkinWindow w{"b1=Field,,10,30,100,20\nb2=Tall,,10,60,100,40\n", 200, 120};
    static constexpr QPoint kSkinAt{30, 40};
    static constexpr std::uint32_t kFont = 0x123456, kBack = 0x654321, kSpot = 0xABCDEF;

    PlacedRig() {
        QImage normal = test::Solid(200, 120, test::kNormal);
        // The point (15, 35) is Field's corner (10, 30) plus the offset (5, 5) that the picture
        // test asks for. The image has to be written before the skin is created from the folder.
        normal.setPixelColor(15, 35, QColor::fromRgb(kSpot));
        w.folder.Image("n.bmp", normal);
        w.skin = TSkin::CreateSkin(w.folder.Path(), "s.ini", f.window.get(), {}, kSkinAt.x(),
                                   kSkinAt.y());
        // ASSERT macros cannot be used in a constructor, so a failed skin stays null and each test
        // checks it first.
        if (!w.skin) return;
        for (const char* name : {"Field", "Tall"}) {
            w.skin->SetButtonLabel(name, QString(), 0, 12, kFont, kFontBold, false, false, false);
            w.skin->SetButtonBackColor(name, kBack, false);
        }
    }
};

// The expected place is skin position plus element position plus half the spare height. With a
// text 16 pixels high, Field gives y = 40 + 30 + (20 - 16) / 2 = 72 and Tall gives 40 + 60 + (40 -
// 16) / 2 = 112; x is 40 for both.
TEST(RuntimeControls, PlacedEditIsAsHighAsItsTextAndCentred) {
    PlacedRig r;
    ASSERT_TRUE(r.w.skin);
    RuntimeControls& c = *r.f.controls;
    for (const auto& [name, top, height] :
         {std::tuple{"Field", 30, 20}, std::tuple{"Tall", 60, 40}}) {
        SCOPED_TRACE(name);
        QLineEdit* edit = nullptr;
        ASSERT_TRUE(c.CreateTextEdit(edit, false, nullptr, {}, {}, 0));
        // The edit always takes the element's font colour; a back colour given is used.
        ASSERT_TRUE(c.PlaceControlOnSkin(r.w.skin.get(), name, edit, true, 0xFF0000, 0x00FF00));
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->font().pixelSize(), PointsToPixels(12));
        EXPECT_TRUE(edit->font().bold());
        const int textHeight = QFontMetrics(edit->font()).height();
        EXPECT_EQ(edit->geometry(),
                  QRect(PlacedRig::kSkinAt.x() + 10,
                        PlacedRig::kSkinAt.y() + top + (height - textHeight) / 2, 100, textHeight));
        // The red passed in the call is ignored for an edit, while the list further down does take
        // it.
        EXPECT_EQ(Rgb(*edit, QPalette::Text), PlacedRig::kFont);
        EXPECT_EQ(Rgb(*edit, QPalette::Base), 0x00FF00u);
        EXPECT_FALSE(r.w.skin->FindButton(name)->Enabled);  // the skin leaves the place to it
    }
    // A list keeps the rectangle and takes the colours given.
    QListWidget list(r.f.window.get());
    ASSERT_TRUE(
        c.PlaceControlOnSkin(r.w.skin.get(), "Tall", &list, false, 0xFF0000, kElementColour));
    // Skin position (30, 40) plus element position (10, 60), with no centring. The back colour was
    // given as kElementColour, so it comes from the element.
    EXPECT_EQ(list.geometry(), QRect(40, 100, 100, 40));
    EXPECT_EQ(list.palette().color(QPalette::Text).rgb() & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(list.palette().color(QPalette::Base).rgb() & 0xFFFFFFu, PlacedRig::kBack);
}

TEST(RuntimeControls, PlacingWithoutTheElementHidesTheControl) {
    PlacedRig r;
    ASSERT_TRUE(r.w.skin);
    RuntimeControls& c = *r.f.controls;
    QLineEdit* edit = nullptr;
    ASSERT_TRUE(c.CreateTextEdit(edit, false, nullptr, {}, {}, 0));
    // Placed properly first, so that the failed call after it has a visible control to hide.
    ASSERT_TRUE(
        c.PlaceControlOnSkin(r.w.skin.get(), "Field", edit, false, kElementColour, kElementColour));
    ASSERT_TRUE(edit->isVisible());
    EXPECT_FALSE(c.PlaceControlOnSkin(r.w.skin.get(), "Nowhere", edit, false, kElementColour,
                                      kElementColour));
    EXPECT_FALSE(edit->isVisible());
    // Shown again, as otherwise the check after the call without a skin would pass on the earlier
    // hiding.
    edit->show();
    EXPECT_FALSE(
        c.PlaceControlOnSkin(nullptr, "Field", edit, false, kElementColour, kElementColour));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(c.PlaceControlOnPicture(r.w.skin.get(), "Nowhere", edit, 0, 0, false));
    EXPECT_FALSE(c.PlaceControlOnSkin(r.w.skin.get(), "Field", nullptr, false, kElementColour,
                                      kElementColour));
}

TEST(RuntimeControls, PictureBackColourAndOtherWindows) {
    PlacedRig r;
    ASSERT_TRUE(r.w.skin);
    RuntimeControls& c = *r.f.controls;
    QLineEdit* edit = nullptr;
    ASSERT_TRUE(c.CreateTextEdit(edit, false, nullptr, {}, {}, 0));
    // The back colour is read from the picture 5 pixels right of and below Field's corner, which
    // is the spot at (15, 35), and not from the colour set on the element. The text still takes
    // the element's font colour.
    ASSERT_TRUE(c.PlaceControlOnPicture(r.w.skin.get(), "Field", edit, 5, 5, false));
    EXPECT_EQ(Rgb(*edit, QPalette::Base), PlacedRig::kSpot);
    EXPECT_EQ(Rgb(*edit, QPalette::Text), PlacedRig::kFont);

    // A control of another window is lined up with the element on the screen.
    r.f.window->move(100, 50);
    QWidget other;
    // Away from the main window's position, so that using the element's coordinates unconverted
    // would put the edit somewhere else on the screen.
    other.setGeometry(300, 200, 300, 200);
    other.show();
    QLineEdit* foreign = nullptr;
    ASSERT_TRUE(c.CreateTextEdit(foreign, false, &other, {}, {}, 0));
    ASSERT_TRUE(c.PlaceControlOnSkin(r.w.skin.get(), "Tall", foreign, false, kElementColour,
                                     kElementColour));
    const QPoint element = r.w.skin->ImageControl->mapToGlobal(QPoint(10, 60));
    // Just x is compared, because y is also shifted by centring the text height in the element.
    EXPECT_EQ(foreign->mapToGlobal(QPoint(0, 0)).x(), element.x());
}

TEST(RuntimeControls, MenuItemsCarryTagsAndADefaultMark) {
    Factory f;
    QMenu* menu = nullptr;
    ASSERT_TRUE(f.controls->CreatePopupMenu(menu, nullptr));
    RuntimeControls::AddMenuItem(menu, "One", 7);
    RuntimeControls::AddMenuItem(menu, "Two", 9);
    // A null menu is ignored, so the count below stays at two.
    RuntimeControls::AddMenuItem(nullptr, "None", 1);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 9);
    RuntimeControls::SetMenuItem(menu, 1, "Second", true);
    // Valid positions are 0 and 1. Both 2, one past the end, and -1 leave the menu as it was,
    // which the text and bold checks below confirm.
    RuntimeControls::SetMenuItem(menu, 2, "Beyond", true);
    RuntimeControls::SetMenuItem(menu, -1, "Before", true);
    EXPECT_EQ(menu->actions()[1]->text(), "Second");
    EXPECT_TRUE(menu->actions()[1]->font().bold());
    EXPECT_FALSE(menu->actions()[0]->font().bold());
    // The default mark is the bold font, and passing false takes it away again.
    RuntimeControls::SetMenuItem(menu, 1, "Second", false);
    EXPECT_FALSE(menu->actions()[1]->font().bold());
}

}  // namespace
}  // namespace rv57
