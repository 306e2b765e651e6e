// The dialogs' lists without a mouse: Up/Down, Home/End and Page Up/Page Down move in the macro
// manager's two lists and the profile manager's list of profiles, and the code list's row menu
// opens from the Menu key and Shift+F10 at the current row with its first item selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "editor/editorskinnames.h"
#include "editor/formedit.h"
#include "keyfunc/keyfunctions.h"
#include "macro/formsetup.h"

namespace rv57::test {
namespace {

// Serves both as the condition polled until a dialog is ready and as the way to fetch it. A null
// pointer, a hidden widget and a visible widget whose modal loop is not running yet all give
// nullptr, so the keys are not sent too early.
QWidget* OpenIn(QWidget* w) {
    return w && w->isVisible() && IsInModalLoop(w) ? w : nullptr;
}

// The menu choice is set up before the click because the click is what opens the key function
// menu.
void OpenMacroManager(MainWindowRig& r) {
    MainWindowRig::PickKeyFunction(MenuItemId::MacroManagement);
    r.ClickOn(r.AssignmentPage(), "Macro Button1");
}

// A macro store with more macros, and a first macro with more codes, than a list shows at once.
void SeedLongMacros(MainWindowRig& rig) {
    std::vector<std::uint16_t> codes;
    // Two codes a turn for 30 turns give the first macro 60 codes.
    for (int i = 0; i < 30; ++i) codes.insert(codes.end(), {0x2001, 0x6001});
    std::vector<std::pair<QString, std::vector<std::uint16_t>>> macros{{"Long", codes}};
    // With "Long" in front, these 39 make 40 macros. "Long" has to stay first, since the tests
    // choose row 0 of the macro list to get the long code list.
    for (int i = 0; i < 39; ++i) macros.push_back({QStringLiteral("M%1").arg(i), {0x2004, 0x6004}});
    rig.SeedMacros(macros);
}

// The profile manager's picture and its checked profile row.
TSkin* ProfileSkin(QWidget* dialog) {
    // The picture is recognised by its skin having the first profile button, so other skin images
    // in the dialog are passed over.
    for (TSkinImage* image : dialog->findChildren<TSkinImage*>())
        if (image->Skin() && image->Skin()->FindButton(profileskin::kProfileButtons[0]))
            return image->Skin();
    return nullptr;
}

// The row is the index of the first checked profile button. It is -1 when none is checked or the
// dialog has no profile skin, which the loop condition covers.
int CheckedProfile(QWidget* dialog) {
    TSkin* skin = ProfileSkin(dialog);
    for (std::size_t i = 0; skin && i < profileskin::kProfileButtons.size(); ++i)
        if (skin->FindButton(profileskin::kProfileButtons[i])->Checked) return int(i);
    return -1;
}

// What one list needs to go through the same key sequence. `open` is both polled and used to fetch
// the dialog, and `start` returns only once the dialog's modal loop has ended, so the keys are
// sent from a handler set up beforehand.
struct ListCase {
    const char* name;
    std::function<QWidget*(MainWindowRig&)> open;
    std::function<void(MainWindowRig&)> start;
    // Gives the list the keyboard focus at its first row.
    std::function<void(QWidget* dialog)> focus;
    std::function<int(QWidget*dialog)> row, count;
    // Page Down from the top lands on the last row (the whole list is one page).
    bool onePage;
};

TEST(ListKeys, ArrowsHomeEndAndPagesMoveInTheDialogsLists) {
    const auto setup = [](MainWindowRig& r) { return OpenIn(r.form->SetupForm()); };
    const auto list = [](QWidget* d, const char* name) {
        return d->findChild<QListWidget*>(QLatin1String(name));
    };
    // `list` and `widget` are captured by value because the returned functions are called after
    // this lambda has returned.
    const auto listCase = [&](const char* name, const char* widget) {
        return ListCase{name,
                        setup,
                        OpenMacroManager,
                        [list, widget](QWidget* d) {
                            // The first macro chosen, its codes shown.
                            list(d, "TntListBoxMacro")->setCurrentRow(0);
                            // The codes are shown only after a macro is chosen. Without the wait,
                            // row 0 of a still empty code list could not be made current.
                            ASSERT_TRUE(QTest::qWaitFor(
                                [&] { return list(d, "TntListBoxMacroData")->count() > 0; }));
                            list(d, widget)->setFocus(Qt::TabFocusReason);
                            list(d, widget)->setCurrentRow(0);
                        },
                        [list, widget](QWidget* d) { return list(d, widget)->currentRow(); },
                        [list, widget](QWidget* d) { return list(d, widget)->count(); },
                        false};
    };
    // The first two cases are list widgets. The profile list is a column of skin buttons whose
    // current row is the checked one, so it brings its own focus, row and count functions.
    const ListCase cases[] = {
        listCase("macro list", "TntListBoxMacro"),
        listCase("code list", "TntListBoxMacroData"),
        {"profile list", [](MainWindowRig& r) { return OpenIn(r.form->EditForm()); },
         [](MainWindowRig& r) { r.Click("Profile Management"); },
         [](QWidget* d) {
             TSkin* skin = ProfileSkin(d);
             // Focus has two levels here: the button within the skin, and the image widget that
             // receives the key events.
             skin->SetFocusButton(skin->FindButton(profileskin::kProfileButtons[0]), true);
             skin->ImageControl->setFocus(Qt::TabFocusReason);
         },
         CheckedProfile, [](QWidget*) { return int(profileskin::kProfileButtons.size()); }, true},
    };
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    SeedLongMacros(rig);
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        // Set up before `start`, which blocks while the dialog is open. The handler runs inside
        // that modal loop, and its references stay valid because `start` returns within the same
        // turn of the loop.
        MainWindowRig::Whenever([&] { return c.open(rig) != nullptr; },
                                [&] {
                                    ran = true;
                                    QWidget* dialog = c.open(rig);
                                    dialog->activateWindow();
                                    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                                    c.focus(dialog);
                                    // The focus widget is looked up at each press, so a key goes
                                    // wherever the focus is by then.
                                    const auto press = [](Qt::Key key) {
                                        QTest::keyClick(QApplication::focusWidget(), key);
                                    };
                                    const int n = c.count(dialog);
                                    // With more than two rows, row 1 is not also the last row, so
                                    // Down and End cannot be mistaken for each other.
                                    ASSERT_GT(n, 2);
                                    press(Qt::Key_Down);
                                    EXPECT_EQ(c.row(dialog), 1);
                                    press(Qt::Key_Up);
                                    // The first Up goes from row 1 to row 0; the second would show
                                    // a wrap to the last row.
                                    press(Qt::Key_Up);
                                    EXPECT_EQ(c.row(dialog), 0) << "Up at the top stays there";
                                    press(Qt::Key_End);
                                    EXPECT_EQ(c.row(dialog), n - 1);
                                    press(Qt::Key_Home);
                                    EXPECT_EQ(c.row(dialog), 0);
                                    press(Qt::Key_PageDown);
                                    // A long list must move by more than one row yet stop short of
                                    // the end: with 40 rows, anywhere from 2 to 38. The profile
                                    // list fits on one page, so it lands on its last row.
                                    const int page = c.row(dialog);
                                    if (c.onePage) {
                                        EXPECT_EQ(page, n - 1);
                                    } else {
                                        EXPECT_GT(page, 1);
                                        EXPECT_LT(page, n - 1);
                                    }
                                    press(Qt::Key_PageUp);
                                    EXPECT_EQ(c.row(dialog), 0);
                                    // Lets `start` return, so the next case begins with no dialog
                                    // open.
                                    EndModalLoop(dialog, kModalCancel);
                                });
        c.start(rig);
        // Without this, a dialog that never opened would skip every check in the handler and the
        // test would still pass.
        EXPECT_TRUE(ran);
    }
}

// Two handlers are nested: the outer one runs in the macro manager's modal loop and presses the
// key, the inner one runs while the menu is open and closes it. Each is set up before the call
// that blocks.
TEST(ListKeys, TheMenuKeyAndShiftF10OpenTheCodeListsMenuAtItsRowWithItsFirstItemSelected) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Key keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    SeedLongMacros(rig);
    for (const Key& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.mods).toString().toStdString());
        bool ran = false, opened = false;
        MainWindowRig::Whenever(
            [&] { return OpenIn(rig.form->SetupForm()) != nullptr; },
            [&] {
                ran = true;
                QWidget* dialog = rig.form->SetupForm();
                dialog->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                dialog->findChild<QListWidget*>(QStringLiteral("TntListBoxMacro"))
                    ->setCurrentRow(0);
                auto* codes =
                    dialog->findChild<QListWidget*>(QStringLiteral("TntListBoxMacroData"));
                // Row 3 exists only from four codes on; `item(3)` is null before that.
                ASSERT_TRUE(QTest::qWaitFor([codes] { return codes->count() > 3; }));
                codes->setFocus(Qt::TabFocusReason);
                // A row other than the first tells a menu placed at the current row from one
                // placed at the top of the list.
                codes->setCurrentRow(3);
                const QRect row = codes->visualItemRect(codes->item(3));
                // Waiting before the key is pressed, because the press returns only after the menu
                // has closed.
                MainWindowRig::Whenever(
                    [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&, row, codes] {
                        opened = true;
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        EXPECT_EQ(menu->objectName(), "TntPopupMenuMacroEdit");
                        // Its first item in use is selected once the menu is on screen.
                        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->activeAction(); }));
                        // Worked out from the menu's own actions, so hidden, disabled and
                        // separator entries at the top do not count as the first item.
                        QAction* first = nullptr;
                        for (QAction* a : menu->actions())
                            if (!first && a->isVisible() && a->isEnabled() && !a->isSeparator())
                                first = a;
                        EXPECT_EQ(menu->activeAction(), first);
                        // The row's rectangle is in viewport coordinates, hence the mapping from
                        // the viewport. `bottomLeft` is the row's last pixel line: a row at y 54
                        // that is 18 high gives 71.
                        const QPoint at = codes->viewport()->mapToGlobal(row.bottomLeft());
                        EXPECT_EQ(menu->geometry().topLeft(), at);
                        // Escape picks nothing, so the codes stay as they were and the row can be
                        // checked after the menu closes.
                        QTest::keyClick(menu, Qt::Key_Escape);
                    });
                QTest::keyClick(codes, k.key, k.mods);
                EXPECT_TRUE(opened);
                // Opening and dismissing the menu must leave the current row and its selection
                // alone.
                EXPECT_EQ(codes->currentRow(), 3);
                EXPECT_TRUE(codes->item(3)->isSelected());
                EndModalLoop(dialog, kModalCancel);
            });
        // Blocks until the outer handler ends the dialog's loop, so `ran` is final on the next
        // line.
        OpenMacroManager(rig);
        EXPECT_TRUE(ran);
    }
}

}  // namespace
}  // namespace rv57::test
