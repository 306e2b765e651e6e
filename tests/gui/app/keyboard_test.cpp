// The main window without a mouse: the focus order, the keys on the focused control, the focus
// mark, the window's shortcuts, and what assistive technology reads of its controls.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "lang/stringtable.h"
#include "lang/textids.h"

namespace rv57::test {
namespace {

struct Stop {
    TSkin* skin;
    std::string name;
    QRect rect;  // in window coordinates
};

std::optional<Stop> Focused(TForm1& form) {
    auto* image = qobject_cast<TSkinImage*>(QApplication::focusWidget());
    if (!image || !image->Skin() || !image->Skin()->FocusButton()) return std::nullopt;
    const SkinArea& a = image->Skin()->FocusButton()->HitArea;
    return Stop{image->Skin(), image->Skin()->FocusButton()->Name,
                QRect(image->mapTo(&form, QPoint(a.Left, a.Top)), QSize(a.Width(), a.Height()))};
}

void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
}

// The window shown and in front, as a user meets it.
void Ready(MainWindowRig& rig) {
    ASSERT_TRUE(rig.WaitShown());
    rig.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form.get()));
}

// Tab from the window's start until the focus is back where it began.
std::vector<Stop> TabCycle(TForm1& form, int key) {
    std::vector<Stop> stops;
    Key(key);
    const auto first = Focused(form);
    if (!first) return stops;
    stops.push_back(*first);
    for (int i = 0; i < 500; ++i) {
        Key(key);
        const auto now = Focused(form);
        if (!now) break;
        if (now->skin == first->skin && now->name == first->name) return stops;
        stops.push_back(*now);
    }
    ADD_FAILURE() << "the focus never came back to " << first->name;
    return stops;
}

int IndexOf(const std::vector<Stop>& stops, const TSkin* skin, const std::string& name) {
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].skin == skin && stops[i].name == name) return static_cast<int>(i);
    return -1;
}

TEST(MainWindowKeyboard, TabWalksTheControlsInReadingOrderAndBack) {
    MainWindowRig rig;
    Ready(rig);
    std::vector<Stop> forward = TabCycle(*rig.form, Qt::Key_Tab);
    ASSERT_GT(forward.size(), 10u);
    // Start the list where the window starts: after the one step from the bottom to the top.
    const auto wrap =
        std::adjacent_find(forward.begin(), forward.end(), [](const Stop& a, const Stop& b) {
            return b.rect.top() < a.rect.top() && b.rect.bottom() < a.rect.top();
        });
    if (wrap != forward.end()) std::rotate(forward.begin(), wrap + 1, forward.end());

    TSkin* main = rig.form->MainSkin();
    for (const Stop& s : forward) {
        const TSkinButton* b = s.skin->FindButton(s.name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->Visible && b->IsEnabled()) << s.name;
        EXPECT_NE(b->Look, "label") << s.name;
    }
    // Rows from the top, each from the left: no stop starts above the middle of the row before.
    for (std::size_t i = 1; i < forward.size(); ++i) {
        const QRect& a = forward[i - 1].rect;
        const QRect& b = forward[i].rect;
        const bool sameRow = b.top() <= a.center().y() && a.top() <= b.center().y();
        if (sameRow)
            EXPECT_GT(b.left(), a.left()) << forward[i - 1].name << " then " << forward[i].name;
        else
            EXPECT_GT(b.top(), a.top()) << forward[i - 1].name << " then " << forward[i].name;
    }
    // The header, the tabs, the shown page, the footer.
    const int profile = IndexOf(forward, main, "Profile Select");
    const int tab1 = IndexOf(forward, main, "Page1"), tab4 = IndexOf(forward, main, "Page4");
    const int ok = IndexOf(forward, main, "Ok"), save = IndexOf(forward, main, "Apply");
    ASSERT_GE(profile, 0);
    ASSERT_GE(tab1, 0);
    ASSERT_GE(ok, 0);
    EXPECT_LT(profile, tab1);
    EXPECT_EQ(IndexOf(forward, main, "Page2"), tab1 + 1);
    EXPECT_EQ(tab4, tab1 + 3);
    EXPECT_EQ(save, ok + 1);
    TSkin* page =
        dynamic_cast<TSkin*>(rig.Model()->Pages[std::size_t(rig.Model()->CurrentPage)].get());
    const auto onPage = std::count_if(forward.begin(), forward.end(),
                                      [page](const Stop& s) { return s.skin == page; });
    EXPECT_GT(onPage, 0);
    for (std::size_t i = 0; i < forward.size(); ++i) {
        if (forward[i].skin == page) {
            EXPECT_TRUE(static_cast<int>(i) > tab4 && static_cast<int>(i) < ok) << forward[i].name;
        }
    }
    // No stop of a page out of sight.
    for (const Stop& s : forward) EXPECT_TRUE(s.skin == main || s.skin == page) << s.name;

    // Shift+Tab walks the same stops the other way.
    const auto start = Focused(*rig.form);
    ASSERT_TRUE(start);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    const auto back = Focused(*rig.form);
    ASSERT_TRUE(back);
    const int at = IndexOf(forward, start->skin, start->name);
    const auto n = static_cast<int>(forward.size());
    const Stop& expected = forward[std::size_t((at - 1 + n) % n)];
    EXPECT_EQ(back->name, expected.name);
    EXPECT_EQ(back->skin, expected.skin);
}

// Moves the focus to the control `name` of `skin` (the main window's by default) with Tab.
bool TabTo(MainWindowRig& rig, const std::string& name, TSkin* skin = nullptr) {
    if (!skin) skin = rig.form->MainSkin();
    for (int i = 0; i < 500; ++i) {
        Key(Qt::Key_Tab);
        const auto now = Focused(*rig.form);
        if (now && now->skin == skin && now->name == name) return true;
    }
    return false;
}

TEST(MainWindowKeyboard, KeysOnTheFocusedControlActAsClicks) {
    MainWindowRig rig;
    Ready(rig);
    TSkinImage& image = *rig.form->Image();
    EXPECT_FALSE(image.FocusMark()) << "no mark before the keyboard is used";

    ASSERT_TRUE(TabTo(rig, "Page2"));
    const TSkinButton& tab2 = *rig.Skin().FindButton("Page2");
    EXPECT_EQ(image.FocusMark(), QRect(tab2.HitArea.Left, tab2.HitArea.Top, tab2.HitArea.Width(),
                                       tab2.HitArea.Height()));
    Key(Qt::Key_Space);
    EXPECT_EQ(rig.Model()->CurrentPage, 1);
    EXPECT_TRUE(rig.Skin().IsButtonChecked("Page2"));

    // Arrows within the tab row select.
    Key(Qt::Key_Right);
    EXPECT_EQ(rig.Model()->CurrentPage, 2);
    EXPECT_EQ(Focused(*rig.form)->name, "Page3");
    Key(Qt::Key_Left);
    EXPECT_EQ(rig.Model()->CurrentPage, 1);
    EXPECT_EQ(Focused(*rig.form)->name, "Page2");
    // The Performance page's test field takes no focus from the tab row.
    Key(Qt::Key_Left);
    EXPECT_EQ(rig.Model()->CurrentPage, 0);
    ASSERT_TRUE(Focused(*rig.form));
    EXPECT_EQ(Focused(*rig.form)->name, "Page1");
    Key(Qt::Key_Right);
    EXPECT_EQ(rig.Model()->CurrentPage, 1);

    // Enter on a button clicks it: Export opens its file dialog.
    ASSERT_TRUE(TabTo(rig, "Export"));
    const int opened = rig.dialogs->opened;
    Key(Qt::Key_Return);
    EXPECT_EQ(rig.dialogs->opened, opened + 1);

    // The mouse puts the mark away; the next key brings it back.
    ASSERT_TRUE(rig.Click("Page1"));
    EXPECT_EQ(rig.Model()->CurrentPage, 0);
    EXPECT_FALSE(image.FocusMark());
    ASSERT_TRUE(TabTo(rig, "Ok"));
    EXPECT_TRUE(image.FocusMark());
}

// What the next popup menu showed to the keys: the item selected when it opened and after Down,
// before `close` (Escape, Return) ended it.
struct MenuSeen {
    bool opened = false;
    QString first, afterDown;
    int pickedTag = -1;
};

void DriveNextMenu(MenuSeen& seen, Qt::Key close) {
    auto ticks = std::make_shared<int>(0);
    MainWindowRig::Whenever(
        [ticks] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The selection is queued before the menu's loop starts; the ticks only end the
            // wait when it never comes.
            return menu && (menu->activeAction() || ++*ticks > 100);
        },
        [&seen, close] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            seen.opened = true;
            if (menu->activeAction()) seen.first = menu->activeAction()->text();
            QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction()) {
                seen.afterDown = menu->activeAction()->text();
                seen.pickedTag = menu->activeAction()->data().toInt();
            }
            QTest::keyClick(menu, close);
            if (menu->isVisible()) {
                ADD_FAILURE() << "the menu stays open";
                menu->close();
            }
        });
}

// After a menu: the window's focus is on the control `name` of `skin` that opened it, and is
// there again when the window is in front (offscreen, a closed popup leaves no window active).
void ExpectFocusBack(MainWindowRig& rig, TSkin& skin, const std::string& name) {
    EXPECT_EQ(rig.form->focusWidget(), skin.ImageControl.data());
    EXPECT_EQ(skin.FocusButton() ? skin.FocusButton()->Name : std::string(), name);
    rig.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form.get()));
    // The window system's activation reaches the widgets after the window's own.
    EXPECT_TRUE(QTest::qWaitFor([&rig] { return Focused(*rig.form).has_value(); }));
    const auto now = Focused(*rig.form);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->skin, &skin);
    EXPECT_EQ(now->name, name);
}

TEST(MainWindowKeyboard, MenusOpenedFromTheKeyboardStartAtTheirFirstItem) {
    MainWindowRig rig;
    Ready(rig);
    struct Case {
        Qt::Key open;
        Qt::Key close;
    };
    for (const Case c : {Case{Qt::Key_Space, Qt::Key_Escape}, Case{Qt::Key_Return, Qt::Key_Escape},
                         Case{Qt::Key_Down, Qt::Key_Return}}) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.open)));
        ASSERT_TRUE(TabTo(rig, "Profile Select"));
        const int shown = rig.Model()->ShownProfile;
        MenuSeen seen;
        DriveNextMenu(seen, c.close);
        Key(c.open);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.first.toStdString(), rig.form->GetProfileCaption(0).toStdString());
        EXPECT_EQ(seen.afterDown.toStdString(), rig.form->GetProfileCaption(1).toStdString());
        // Escape picks nothing; Enter the selected item.
        EXPECT_EQ(rig.Model()->ShownProfile, c.close == Qt::Key_Escape ? shown : seen.pickedTag);
        ExpectFocusBack(rig, *rig.form->MainSkin(), "Profile Select");
    }
    EXPECT_EQ(rig.Model()->ShownProfile, 1);

    // A page's drop-down: Down opens it, Escape closes it and the focus stays on it.
    ASSERT_TRUE(rig.Click("Page2"));
    auto* page = dynamic_cast<TSkin*>(rig.Model()->Pages[1].get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TabTo(rig, "Backlight Effect", page));
    MenuSeen effect;
    DriveNextMenu(effect, Qt::Key_Escape);
    Key(Qt::Key_Down);
    ASSERT_TRUE(effect.opened);
    EXPECT_FALSE(effect.first.isEmpty());
    ExpectFocusBack(rig, *page, "Backlight Effect");

    // The key function menu from a key button of the Assignment page.
    ASSERT_TRUE(rig.Click("Page3"));
    ASSERT_TRUE(TabTo(rig, "Macro Button1", &rig.AssignmentPage()));
    MenuSeen function;
    DriveNextMenu(function, Qt::Key_Escape);
    Key(Qt::Key_Space);
    ASSERT_TRUE(function.opened);
    EXPECT_FALSE(function.first.isEmpty());
    ExpectFocusBack(rig, rig.AssignmentPage(), "Macro Button1");

    // A menu the mouse opens starts with nothing selected, as before.
    MenuSeen mouse;
    DriveNextMenu(mouse, Qt::Key_Escape);
    ASSERT_TRUE(rig.Click("Profile Select"));
    ASSERT_TRUE(mouse.opened);
    EXPECT_TRUE(mouse.first.isEmpty()) << mouse.first.toStdString();
}

TEST(MainWindowKeyboard, ArrowsMoveASliderAndTellThePage) {
    MainWindowRig rig;
    Ready(rig);
    ASSERT_TRUE(rig.Click("Page2"));
    TSkin* page = dynamic_cast<TSkin*>(rig.Model()->Pages[1].get());
    ASSERT_NE(page, nullptr);
    // Tab to the page's first slider.
    TSkinButton* slider = nullptr;
    for (int i = 0; i < 500 && !slider; ++i) {
        Key(Qt::Key_Tab);
        auto* image = qobject_cast<TSkinImage*>(QApplication::focusWidget());
        if (image && image->Skin() == page && page->FocusButton() &&
            page->FocusButton()->Kind == kKindSlider &&
            page->FocusButton()->SliderMax > page->FocusButton()->SliderMin)
            slider = page->FocusButton();
    }
    ASSERT_NE(slider, nullptr);
    Key(Qt::Key_Home);
    EXPECT_EQ(slider->SliderPos, slider->SliderMin);
    Key(Qt::Key_Right);
    EXPECT_EQ(slider->SliderPos, slider->SliderMin + 1);
    Key(Qt::Key_End);
    EXPECT_EQ(slider->SliderPos, slider->SliderMax);
    Key(Qt::Key_Right);
    EXPECT_EQ(slider->SliderPos, slider->SliderMax);
}

TEST(MainWindowKeyboard, ShortcutsClickTheirControls) {
    MainWindowRig rig;
    Ready(rig);
    for (int p = 2; p >= 0; --p) {
        Key(Qt::Key_1 + p, Qt::ControlModifier);
        EXPECT_EQ(rig.Model()->CurrentPage, p);
    }
    const int opened = rig.dialogs->opened;
    Key(Qt::Key_I, Qt::ControlModifier);
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(rig.dialogs->opened, opened + 2);

    // SAVE makes the shown profile the active one.
    rig.PickMenuItem(2);
    ASSERT_TRUE(rig.Click("Profile Select"));
    ASSERT_EQ(rig.Model()->ShownProfile, 2);
    ASSERT_NE(rig.Model()->ActiveProfile, 2);
    // The profile menu has closed; the window is in front again, as a user finds it.
    rig.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form.get()));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(rig.Model()->ActiveProfile, 2);

    // The hints name the keys.
    EXPECT_TRUE(rig.Skin().HintFor(*rig.Skin().FindButton("Apply")).endsWith("(Ctrl+S)"));
    EXPECT_TRUE(rig.Skin().HintFor(*rig.Skin().FindButton("Page3")).contains("Ctrl+3"));
    EXPECT_EQ(rig.Skin().HintFor(*rig.Skin().FindButton("Help")), "Help (F1)");
}

QAccessibleInterface* FindChild(QAccessibleInterface* parent, QAccessible::Role role,
                                const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        if (c && c->role() == role && c->text(QAccessible::Name) == name) return c;
    }
    return nullptr;
}

TEST(MainWindowAccessible, ControlsHaveRolesNamesStatesAndActions) {
    MainWindowRig rig;
    Ready(rig);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(rig.form.get());
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* image = QAccessible::queryAccessibleInterface(rig.form->Image());
    ASSERT_NE(image, nullptr);
    EXPECT_GE(window->indexOfChild(image), 0);

    QAccessibleInterface* save = FindChild(image, QAccessible::Button, "SAVE");
    ASSERT_NE(save, nullptr);
    ASSERT_GE(image->indexOfChild(save), 0);
    EXPECT_EQ(image->child(image->indexOfChild(save)), save);
    EXPECT_EQ(save->parent(), image);
    EXPECT_TRUE(
        save->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(
        save->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
        QStringList{"Ctrl+S"});
    EXPECT_FALSE(save->state().disabled);
    EXPECT_TRUE(save->state().focusable);

    // Picture-only buttons are named from the table; captions are plain text.
    EXPECT_NE(FindChild(image, QAccessible::Button, "Close"), nullptr);
    EXPECT_NE(FindChild(image, QAccessible::Button, "Minimise"), nullptr);
    EXPECT_NE(FindChild(image, QAccessible::ComboBox, "PROFILE1"), nullptr);
    QAccessibleInterface* update = FindChild(image, QAccessible::Button, "Update Button");
    if (!update)
        for (int i = 0; i < image->childCount(); ++i)
            if (image->child(i)->role() == QAccessible::Button && image->child(i)->state().disabled)
                update = image->child(i);
    ASSERT_NE(update, nullptr) << "the disabled update button";
    EXPECT_TRUE(update->actionInterface()->actionNames().isEmpty());

    std::vector<QAccessibleInterface*> tabs;
    for (int i = 0; i < image->childCount(); ++i)
        if (image->child(i)->role() == QAccessible::PageTab) tabs.push_back(image->child(i));
    ASSERT_EQ(tabs.size(), 4u);
    for (QAccessibleInterface* t : tabs) EXPECT_FALSE(t->state().invisible);
    tabs[1]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.Model()->CurrentPage, 1);
    EXPECT_TRUE(tabs[1]->state().checked);
    EXPECT_FALSE(tabs[0]->state().checked);

    // The Backlight page: its picture in front, a slider with a value.
    TSkin* page = dynamic_cast<TSkin*>(rig.Model()->Pages[1].get());
    QAccessibleInterface* pageImage = QAccessible::queryAccessibleInterface(page->ImageControl);
    EXPECT_FALSE(pageImage->state().invisible);
    // The assignment page, shown at the start, is now under it.
    auto* assignment = dynamic_cast<TSkin*>(rig.Model()->Pages[2].get());
    ASSERT_NE(assignment, nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(assignment->ImageControl)->state().invisible);
    QAccessibleInterface* slider = nullptr;
    for (int i = 0; i < pageImage->childCount() && !slider; ++i)
        if (pageImage->child(i)->role() == QAccessible::Slider &&
            !pageImage->child(i)->state().disabled && !pageImage->child(i)->state().invisible)
            slider = pageImage->child(i);
    ASSERT_NE(slider, nullptr);
    QAccessibleValueInterface* value = slider->valueInterface();
    ASSERT_NE(value, nullptr);
    value->setCurrentValue(value->minimumValue());
    EXPECT_EQ(value->currentValue(), value->minimumValue());
    slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value->currentValue().toInt(), value->minimumValue().toInt() + 1);

    // A language change renames the controls.
    rig.form->ChangeLanguage(kTraditionalChineseTable);
    EXPECT_EQ(save->text(QAccessible::Name), rig.form->GetText(text::kSave));
    EXPECT_NE(save->text(QAccessible::Name), "SAVE");
}

}  // namespace
}  // namespace rv57::test
