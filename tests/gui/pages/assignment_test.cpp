// The assignment page in the real main window against the emulated keyboard: key functions
// picked from the key function menu, the game mode switch and its options.

#include <gtest/gtest.h>

#include <QSet>

#include "../../support/mainwindowkit.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "editor/formedit.h"
#include "keyboard/profile.h"
#include "keyfunc/keyfunctions.h"
#include "lang/textids.h"
#include "pagekit.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

// A button that is not on the page gives the text "<missing>", so a caption check fails with a
// readable message instead of following a null pointer.
QString Caption(MainWindowRig& rig, const char* name) {
    const TSkinButton* b = rig.AssignmentPage().FindButton(name);
    return b ? b->Caption : QStringLiteral("<missing>");
}

// Copies the action bytes of a key in the shown profile, which Profile(-1) returns. Keys count
// from 0 here while the buttons count from 1, so key 0 belongs to "Macro Button1". The copy has
// the same type as the one from Template, so the two compare and print directly.
std::vector<std::uint8_t> ShownAction(MainWindowRig& rig, int key) {
    const ConstActionSpan a =
        rig.Model()->Profile(-1)->KeyActionPart(static_cast<std::size_t>(key));
    return {a.begin(), a.end()};
}

std::vector<std::uint8_t> Template(MenuItemId id) {
    const ConstActionSpan t = MenuTemplate(id);
    return {t.begin(), t.end()};
}

// The names of the menu's items that a user can see (inside visible submenus only).
void CollectVisible(const QMenu& menu, QSet<QString>& out) {
    for (QAction* a : menu.actions()) {
        // A hidden item is skipped before its submenu is looked at, so the items below it stay out
        // of the set even when their own visible flag is on.
        if (!a->isVisible()) continue;
        out.insert(a->objectName());
        if (a->menu()) CollectVisible(*a->menu(), out);
    }
}

// Picks `item` from the key function menu; `visible` gets the items the user could see.
void PickKeyFunction(MenuItemId item, bool* opened = nullptr, QSet<QString>* visible = nullptr) {
    // This arms the pick; the menu opens with the click that follows, so call it before ClickOn.
    // The callback holds the pointers themselves, and what they point to must live until that
    // click has returned.
    MainWindowRig::PickKeyFunction(item, [opened, visible](QMenu& root) {
        if (opened) *opened = true;
        if (visible) CollectVisible(root, *visible);
    });
}

// The text entry and key function dialogs, answering as scripted.
class ScriptedKeyDialogs : public KeyFunctionDialogs {
public:
    // The scripted answer of both dialogs: 0 stands for cancelled, 1 for accepted.
    int result = 0;
    QString text;
    // Counts the calls of both dialog methods together, so a test can tell that an item did ask
    // before it left the key alone.
    int asked = 0;
    int EnterKeyText(const MenuItem&, QString& t) override {
        ++asked;
        // The text is handed over whatever the result is, so it is the caller that has to drop it
        // when the result says cancelled.
        t = text;
        return result;
    }
    int ShowKeyFunctionDialog(const MenuItem&, KeyRecord&) override {
        ++asked;
        return result;
    }
};

TEST(AssignmentPage, PickedFunctionsGoIntoTheShownProfileAndToTheKeyboard) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    // The tests here click the assignment page without going to it first, which relies on the
    // window starting on page 2.
    ASSERT_EQ(m.CurrentPage, 2);

    struct Case {
        const char* button;
        int key;
        MenuItemId item;
        // The block of the keyboard's memory that must hold this key's record after Apply.
        emu::MemoryBlock block;
    };
    const Case cases[] = {
        {"Macro Button1", 0, MenuItemId::PlayPause, emu::MemoryBlock::Key0},   // multimedia
        {"Macro Button2", 1, MenuItemId::Calculator, emu::MemoryBlock::Key1},  // Windows
        {"Macro Button3", 2, MenuItemId::Copy, emu::MemoryBlock::Key2},        // basic command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PickKeyFunction(c.item);
        // The click opens the menu and the armed pick answers it. The two checks that follow run
        // without any wait, so the profile and the caption must be up to date when the click
        // returns.
        ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), c.button));
        EXPECT_EQ(ShownAction(rig, c.key), Template(c.item));
        EXPECT_EQ(Caption(rig, c.button), rig.form->GetText(GetMenuItem(c.item).caption));
    }

    // The keys reach the keyboard with the profile.
    ASSERT_TRUE(rig.Click("Apply"));
    // Read back in a second loop, after all three keys were assigned and applied together, so a
    // key written over another key's block would show up here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The keyboard stores a key in its own record form, so the template is converted first and
        // the result is compared with the whole block.
        const auto device = MakeDeviceKeyRecord(MenuTemplate(c.item));
        EXPECT_EQ(rig.kbd->ReadBlock(c.block),
                  std::vector<std::uint8_t>(device.bytes.begin(), device.bytes.end()));
    }

    // "Button off" is an item like the others.
    PickKeyFunction(MenuItemId::KeyDisabled);
    // Button 1 still holds PlayPause from the first loop, so this also shows that a disabled key
    // replaces an earlier function, in the record and in the caption.
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button1"));
    EXPECT_EQ(ShownAction(rig, 0), Template(MenuItemId::KeyDisabled));
    EXPECT_EQ(Caption(rig, "Macro Button1"), rig.form->GetText(text::kButtonOff));
}

TEST(AssignmentPage, TheDropArrowBesideAKeyOpensThatKeysMenu) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    struct Case {
        const char* arrow;
        const char* button;
        int key;
        MenuItemId item;
    };
    const Case cases[] = {
        {"MacroExtRect1", "Macro Button1", 0, MenuItemId::Mute},
        {"MacroExtRect2", "Macro Button2", 1, MenuItemId::Copy},
        {"MacroExtRect3", "Macro Button3", 2, MenuItemId::PlayPause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        // The arrow is looked up by name just for its hit area. The click then goes to the middle
        // of that area as a plain position on the page, so the page itself has to find the arrow
        // there.
        const TSkinButton* arrow = rig.AssignmentPage().FindButton(c.arrow);
        ASSERT_NE(arrow, nullptr);
        bool opened = false;
        PickKeyFunction(c.item, &opened);
        test::ClickAt(rig, rig.AssignmentPage(), test::Centre(arrow->HitArea));
        // Tells an arrow that opened no menu apart from a menu whose pick went to the wrong key,
        // which the next two checks would catch.
        EXPECT_TRUE(opened);
        EXPECT_EQ(ShownAction(rig, c.key), Template(c.item));
        EXPECT_EQ(Caption(rig, c.button), rig.form->GetText(GetMenuItem(c.item).caption));
    }
}

TEST(AssignmentPage, OnlyTheThreeProgrammableKeysAreOnThePage) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const TSkin& page = rig.AssignmentPage();
    // Runs past the three keys on purpose: for k = 3 all three names must be found, for k = 4 to
    // 10 none of them may be.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const bool drawn = k <= 3;
        for (const QString& name :
             {QStringLiteral("Macro Button%1").arg(k), QStringLiteral("MacroExtRect%1").arg(k),
              QStringLiteral("MacroLabel%1").arg(k)})
            EXPECT_EQ(page.FindButton(name.toStdString()) != nullptr, drawn) << name.toStdString();
    }
}

TEST(AssignmentPage, MenuShowsTheKeyboardsItemsAndUnfinishedItemsChangeNothing) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    // A copy of the whole record, not a reference, because the shown profile is compared with it
    // byte for byte at the end.
    const ProfileRecord before = *m.Profile(-1);

    // The menu shows no mouse item for the keyboard.
    bool opened = false;
    QSet<QString> visible;
    // With no dialogs set, picking AssignLaunch has nothing to ask, so the menu can be inspected
    // without a window opening on top of it.
    rig.form->KeyFunctionsMenu().SetDialogs(nullptr);
    PickKeyFunction(MenuItemId::AssignLaunch, &opened, &visible);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button1"));
    EXPECT_TRUE(opened);
    for (const MenuItem& item : KeyFunctionMenu()) {
        const QString name = QString::fromLatin1(item.name.data(), item.name.size());
        // An item counts as shown when it and its parent are both marked Shown. An item marked
        // Shown below a parent that is not must be missing from the set, which matches how
        // CollectVisible skips hidden submenus.
        const bool shown = item.visibility == MenuVisibility::Shown &&
                           (item.parent == MenuItemId::None ||
                            GetMenuItem(item.parent).visibility == MenuVisibility::Shown);
        EXPECT_EQ(visible.contains(name), shown) << name.toStdString();
    }

    // Items that first ask for a text or open a key function dialog leave the key alone until
    // those windows exist, and when they are cancelled.
    ScriptedKeyDialogs dialogs;
    // The first pass runs without dialogs, the second with dialogs that cancel, as result is still
    // 0. The casts give both list elements one type, which the loop needs to deduce the list.
    for (KeyFunctionDialogs* d :
         {static_cast<KeyFunctionDialogs*>(nullptr), static_cast<KeyFunctionDialogs*>(&dialogs)}) {
        rig.form->KeyFunctionsMenu().SetDialogs(d);
        for (MenuItemId item :
             {MenuItemId::AssignLaunch, MenuItemId::AssignString, MenuItemId::HotKey,
              MenuItemId::KeyboardRepeat, MenuItemId::MacroManagement}) {
            // The flag is shared by all the picks, so it is cleared each time; otherwise one menu
            // that opened earlier would hide a later one that did not.
            opened = false;
            PickKeyFunction(item, &opened);
            ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button1"));
            EXPECT_TRUE(opened);
        }
    }
    // The pass without dialogs cannot reach this object, so five items in the second pass make
    // exactly five questions. A higher count would mean that an item asked twice.
    EXPECT_EQ(dialogs.asked, 5);
    // Compares the whole profile and not just key 1, so a program path or text written before the
    // cancel was noticed would fail here too.
    EXPECT_TRUE(std::ranges::equal(m.Profile(-1)->span(), before.span()));
}

TEST(AssignmentPage, TextItemsStoreTheTextAndTheKeysSlot) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    ScriptedKeyDialogs dialogs;
    rig.form->KeyFunctionsMenu().SetDialogs(&dialogs);
    // From here on the dialogs accept, so an empty text is the one reason left for the first pick
    // to change nothing.
    dialogs.result = 1;

    // An empty answer leaves the key as it was.
    dialogs.text = QString();
    PickKeyFunction(MenuItemId::AssignLaunch);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button2"));
    // The key is still disabled, as it is in the fresh profile: an accepted but empty text must
    // not leave a launch record without a program.
    EXPECT_EQ(ShownAction(rig, 1), Template(MenuItemId::KeyDisabled));

    dialogs.text = QStringLiteral("/opt/tools/run me");
    PickKeyFunction(MenuItemId::AssignLaunch);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button2"));
    // The event word carries the key's index: 0x3081 for index 1 here, and 0x30C2 for index 2 with
    // the text item below.
    EXPECT_EQ(EventWordAt(m.Profile(-1)->KeyActionPart(1), 0), 0x3081);
    EXPECT_EQ(ReadUtf16Buffer(m.Profile(-1)->ProgramPath(1)), dialogs.text);
    // The caption is the part after the last slash, with its space kept: "/opt/tools/run me" shows
    // as "run me".
    EXPECT_EQ(Caption(rig, "Macro Button2"), "run me");

    // A text longer than the buffer is cut to its first 520 units.
    dialogs.text = QString(600, QLatin1Char('x'));
    PickKeyFunction(MenuItemId::AssignString);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button3"));
    EXPECT_EQ(EventWordAt(m.Profile(-1)->KeyActionPart(2), 0), 0x30C2);
    EXPECT_EQ(ReadUtf16Buffer(m.Profile(-1)->SendString(2)), QString(520, QLatin1Char('x')));
    // The caption comes from the stored text, so it has the 520 units that were kept and not the
    // 600 that were typed.
    EXPECT_EQ(Caption(rig, "Macro Button3"), QString(520, QLatin1Char('x')));
}

TEST(AssignmentPage, CaptionsDescribeTheStoredRecords) {
    // Profile 2 from an earlier run: key 1 matches the Copy template without its function
    // code, key 2 matches nothing, key 3 launches a program.
    ProfileRecord mine = ProfileRecord::Default(1);
    KeyRecord copy;
    copy.SetAction(MenuTemplate(MenuItemId::Copy));
    // Cleared after the template is in place, so the events are all that is left to recognise the
    // function by.
    copy.SetFunctionCode(0);
    std::ranges::copy(copy.Action(), mine.KeyActionPart(0).begin());
    KeyRecord odd;
    // Starts from the same template as the first key, so the events set below are what makes this
    // record match nothing.
    odd.SetAction(MenuTemplate(MenuItemId::Copy));
    odd.SetFunctionCode(0);
    odd.SetEvents({0x0100, 0x0007, 0x0008});
    std::ranges::copy(odd.Action(), mine.KeyActionPart(1).begin());
    std::ranges::copy(MenuTemplate(MenuItemId::AssignLaunch), mine.KeyActionPart(2).begin());
    WriteUtf16Buffer(mine.ProgramPath(2), QStringLiteral("/usr/bin/galculator"));
    // Has to follow the last edit, since the checksums must fit the bytes that are written to the
    // file.
    mine.UpdateChecksums();
    // The callback puts the profile on disk while the rig is being set up, so the window finds it
    // as a file from before. A failed ASSERT in it leaves just the callback, and the test then
    // goes on to fail at the captions.
    MainWindowRig rig({QStringLiteral("Emulate")}, true, [&](const QString& prog) {
        QDir().mkpath(prog + "config");
        ASSERT_TRUE(WriteFileAtomic(prog + "config/Default2.RV57", mine.span()).IsOk());
    });
    ASSERT_TRUE(rig.WaitShown());

    // Armed before the click that opens the drop-down. Tag 1 is the index of the second profile,
    // the one stored in Default2.RV57, as the file names count from 1.
    rig.PickMenuItem(1);
    ASSERT_TRUE(rig.Click("Profile Select"));
    ASSERT_EQ(rig.Model()->ShownProfile, 1);
    EXPECT_EQ(Caption(rig, "Macro Button1"), rig.form->GetText(text::kCopy));
    // A record that matches no menu item is captioned like a disabled key, although it still holds
    // events.
    EXPECT_EQ(Caption(rig, "Macro Button2"), rig.form->GetText(text::kButtonOff));
    EXPECT_EQ(Caption(rig, "Macro Button3"), "galculator");
}

TEST(AssignmentPage, GameModeAndItsOptionsGoLive) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    TSkin& s = rig.AssignmentPage();
    // Both helpers fetch the data anew on each call, so a check after a click sees the present
    // state of the profile and of the keyboard.
    const auto settings = [&] { return m.Profile(-1)->Span<ProfileRecord::Settings>(); };
    const auto shownOnKeyboard = [&](std::size_t i) { return rig.kbd->ShownSettings().bytes[i]; };
    EXPECT_TRUE(s.IsButtonChecked("G Mode Off"));
    EXPECT_TRUE(s.IsButtonChecked("G Mode Option Dis win"));

    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "G Mode On"));
    EXPECT_TRUE(s.IsButtonChecked("G Mode On"));
    EXPECT_FALSE(s.IsButtonChecked("G Mode Off"));
    EXPECT_EQ(settings()[0], 1);
    // Apply has not been clicked: the game mode switch reaches the keyboard at once, and so do the
    // options below.
    EXPECT_EQ(shownOnKeyboard(0), 1);

    struct Option {
        const char* name;
        std::uint8_t bit;
    };
    for (const Option& o : {Option{"G Mode Option Dis Alt_Tab", 1},
                            {"G Mode Option Dis Alt_F4", 2},
                            {"G Mode Option Dis Shift_Tab", 0},
                            {"G Mode Option Swap WASD", 6}}) {
        SCOPED_TRACE(o.name);
        // The options share settings byte 1, one bit each: bit 6 for the WASD swap gives the mask
        // 0x40.
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << o.bit);
        // Taken before the click, with the options ticked in earlier rounds still in it. In the
        // last round bits 0, 1 and 2 are already set, so if no other bits are, others is 0x07 and
        // the byte must become 0x47.
        const std::uint8_t others = settings()[1] & static_cast<std::uint8_t>(~mask);
        ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), o.name));
        EXPECT_TRUE(s.IsButtonChecked(o.name));
        EXPECT_EQ(settings()[1], others | mask);
        EXPECT_EQ(shownOnKeyboard(1), others | mask);
        // Counted between the two clicks, so the later comparison shows that the untick caused
        // traffic of its own.
        const int writes = rig.kbd->AnsweredCount(0x05);
        ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), o.name));  // untick: only its own bit clears
        EXPECT_FALSE(s.IsButtonChecked(o.name));
        EXPECT_EQ(settings()[1], others);
        EXPECT_EQ(shownOnKeyboard(1), others);
        EXPECT_GT(rig.kbd->AnsweredCount(0x05), writes);
        ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), o.name));  // leave it on for the next one
    }

    // The Windows key option stays checked and changes nothing.
    const std::vector<std::uint8_t> was(settings().begin(), settings().end());
    // The settings were copied beforehand because settings() looks into the live profile, and
    // comparing that with itself would prove nothing.
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "G Mode Option Dis win"));
    EXPECT_TRUE(s.IsButtonChecked("G Mode Option Dis win"));
    EXPECT_TRUE(std::ranges::equal(settings(), was));

    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "G Mode Off"));
    EXPECT_EQ(settings()[0], 0);
    EXPECT_EQ(shownOnKeyboard(0), 0);
}

TEST(AssignmentPage, LanguageChangeRelabelsPageAndMenu) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    PickKeyFunction(MenuItemId::Copy);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button1"));
    // Changed after the key got its function, so the caption already on the page has to be made
    // again in the new language.
    rig.form->ChangeLanguage(1);
    EXPECT_EQ(Caption(rig, "Macro Button1"), rig.form->GetText(text::kCopy));
    EXPECT_EQ(Caption(rig, "G Mode Option Dis Alt_F4"), rig.form->GetText(text::kDisableAltF4));
    // Guards the checks around it: if language 1 also said "Copy", a caption that was not renewed
    // would pass them.
    EXPECT_NE(rig.form->GetText(text::kCopy), QStringLiteral("Copy"));
    const KeyFunctionPopup& menu = rig.form->KeyFunctionsMenu();
    EXPECT_EQ(menu.Action(MenuItemId::Copy)->text(), rig.form->GetText(text::kCopy));
    EXPECT_EQ(menu.Action(MenuItemId::Editor)->text(), rig.form->GetText(text::kBasicCommands));
}

TEST(AssignmentPage, TheTextEntryDialogGivesAndShowsTheProgramOrTextOfAKey) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    TFormEdit* form = rig.form->EditForm();
    QString title, shown;
    // Arms an answer for the next time the dialog runs, so it must come before the click, which
    // does not return until the dialog has closed. The text and button name are copied because the
    // arguments are gone by then; title and shown are references, so the test can read them after
    // the click.
    const auto answer = [&](const QString& text, const std::string& button) {
        MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                                [&rig, &title, &shown, form, text, button] {
                                    title = form->Skin()->FindButton("Caption Title")->Caption;
                                    // Read before the new text goes in, so it is what the dialog
                                    // offered when it opened.
                                    shown = form->EditExeName()->text();
                                    form->EditExeName()->setText(text);
                                    // Return in the field must not accept the dialog. If it did,
                                    // the cancelled case below would store its text in spite of
                                    // the Cancel button.
                                    QTest::keyClick(form->EditExeName(), Qt::Key_Return);
                                    rig.ClickOn(form->Skin(), button);
                                });
    };

    // Cancelled: the key stays as it was.
    const ProfileRecord before = *m.Profile(-1);
    answer(QStringLiteral("/opt/tools/cancelled"), "Cancel");
    PickKeyFunction(MenuItemId::AssignLaunch);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button2"));
    // Shows that the dialog really opened, and for the picked item; without it a dialog that was
    // not shown would also leave the profile unchanged.
    EXPECT_EQ(title, rig.form->GetText(GetMenuItem(MenuItemId::AssignLaunch).caption));
    EXPECT_TRUE(std::ranges::equal(m.Profile(-1)->span(), before.span()));

    answer(QStringLiteral("/opt/tools/game"), "Ok");
    PickKeyFunction(MenuItemId::AssignLaunch);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button2"));
    EXPECT_EQ(EventWordAt(m.Profile(-1)->KeyActionPart(1), 0), 0x3081);
    EXPECT_EQ(ReadUtf16Buffer(m.Profile(-1)->ProgramPath(1)), QStringLiteral("/opt/tools/game"));
    EXPECT_EQ(Caption(rig, "Macro Button2"), "game");

    // Opened again on the key, the dialog shows the key's program; a text key its text.
    answer(QStringLiteral("/opt/tools/ignored"), "Cancel");
    PickKeyFunction(MenuItemId::AssignLaunch);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button2"));
    // The text comes from the key's stored program. The field was last left with the same path, so
    // the later text key is the stronger case: it must show its own text, not the path typed for
    // another key.
    EXPECT_EQ(shown, QStringLiteral("/opt/tools/game"));
    EXPECT_EQ(ReadUtf16Buffer(m.Profile(-1)->ProgramPath(1)), QStringLiteral("/opt/tools/game"));

    answer(QStringLiteral("gg, well played"), "Ok");
    PickKeyFunction(MenuItemId::AssignString);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button3"));
    EXPECT_EQ(ReadUtf16Buffer(m.Profile(-1)->SendString(2)), QStringLiteral("gg, well played"));
    answer(QStringLiteral("ignored"), "Cancel");
    PickKeyFunction(MenuItemId::AssignString);
    ASSERT_TRUE(rig.ClickOn(rig.AssignmentPage(), "Macro Button3"));
    // The field last held "/opt/tools/ignored" and then this text, so the dialog is filled from
    // the key that was clicked.
    EXPECT_EQ(shown, QStringLiteral("gg, well played"));
}

}  // namespace
}  // namespace rv57
