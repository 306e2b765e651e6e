// The hot key, repeated key, repeated click and macro selection dialogs in the real main
// window: opened from the assignment page's key function menu where the keyboard offers the
// item, driven by skin control names, with captured keys handed to the form as the keyboard
// hook hands them; the key's record in the shown profile, its caption and the emulated
// keyboard's memory are checked, and every dialog opens again showing what it stored.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "keyboard/profile.h"
#include "keyfunc/keydescription.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/keynames.h"
#include "keyfunc/macrostore.h"
#include "macro/formsetup.h"

namespace rv57 {
namespace {

using test::MainWindowRig;
using L = KeyRecordLayout;
using Words = std::vector<std::uint16_t>;

constexpr std::uint8_t kScanA = 0x1E, kScanDelete = 0x53;

QString PageCaption(MainWindowRig& rig, const char* button) {
    const TSkinButton* b = rig.AssignmentPage().FindButton(button);
    return b ? b->Caption : QStringLiteral("<missing>");
}

// Runs `steps` once the form is open, then presses `closeWith` in it (when still open).
void WhenOpen(MainWindowRig& rig, std::function<void(TFormSetup&)> steps, std::string closeWith,
              bool* ran = nullptr) {
    TFormSetup* form = rig.form->SetupForm();
    MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                            [&rig, form, steps, closeWith, ran] {
                                if (ran) *ran = true;
                                steps(*form);
                                if (form->Skin() && IsInModalLoop(form))
                                    rig.ClickOn(form->Skin(), closeWith);
                            });
}

// Opens the dialog of `item` on the assignment page's key `button`, as the user does.
void OpenFromMenu(MainWindowRig& rig, MenuItemId item, const char* button,
                  std::function<void(TFormSetup&)> steps, const std::string& closeWith,
                  bool* ran = nullptr) {
    WhenOpen(rig, std::move(steps), closeWith, ran);
    MainWindowRig::PickKeyFunction(item);
    TSkin& page = rig.AssignmentPage();
    ASSERT_TRUE(rig.ClickOn(page, button));
}

// A key typed while the capture field has the focus, as the keyboard hook delivers it.
void TypeKey(TFormSetup& f, std::uint8_t scan, std::uint8_t flags) {
    f.activateWindow();
    f.KeyCaptureEdit()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    static std::uint32_t time = 1000;
    f.RecordKeyEvent(0, scan, flags, time += 50);
    f.RecordKeyEvent(0, scan, flags | kKeyEventRelease, time += 50);
}

Words ShownWords(MainWindowRig& rig, int key) {
    const ConstActionSpan a =
        rig.Model()->Profile(-1)->KeyActionPart(static_cast<std::size_t>(key));
    Words out;
    for (std::size_t i = 0; i < EventCountOf(a); ++i) out.push_back(EventWordAt(a, i));
    return out;
}

std::vector<std::uint8_t> ShownDeviceRecord(MainWindowRig& rig, int key) {
    const auto d =
        MakeDeviceKeyRecord(rig.Model()->Profile(-1)->KeyActionPart(static_cast<std::size_t>(key)));
    return {d.bytes.begin(), d.bytes.end()};
}

KeyRecord ShownRecord(MainWindowRig& rig, int key) {
    const std::uint8_t* bytes = rig.Model()->Profile(-1)->KeyAction(static_cast<std::size_t>(key));
    return *KeyRecord::FromBytes(std::span<const std::uint8_t>(bytes, kKeyRecordSize));
}

QString Text(MainWindowRig& rig, int id) {
    return rig.form->GetText(id);
}

TEST(KeyDialogs, HotKeyTakesModifiersAndTheCapturedKeyAndOpensShowingThem) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::HotKey, "Macro Button1",
        [&](TFormSetup& f) {
            EXPECT_EQ(f.DialogMode(), TFormSetup::kHotKey);
            EXPECT_EQ(f.Skin()->FindButton("Caption Title")->Caption, Text(rig, 19));
            EXPECT_TRUE(f.HookWanted());
            EXPECT_TRUE(f.KeyCaptureEdit()->text().isEmpty());
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Ctrl"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Alt"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Shift"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Shift"));  // and off again
            TypeKey(f, kScanDelete, kKeyEventExtended);
            EXPECT_EQ(f.KeyCaptureEdit()->text(), "Delete");
        },
        "Ok", &ran);
    ASSERT_TRUE(ran);
    TFormSetup& f = *rig.form->SetupForm();
    EXPECT_FALSE(f.HookWanted());  // closing forgets the hook
    EXPECT_EQ(ShownWords(rig, 0), (Words{0x0100, 0x0000, 0x0400, 0x0000, 0x004C}));
    const KeyRecord shown = ShownRecord(rig, 0);
    EXPECT_EQ(shown.ActionType(), kActionKeyCombination);
    EXPECT_EQ(shown.PlayCount(), 0);
    EXPECT_EQ(shown.bytes[42], 1);
    EXPECT_EQ(shown.bytes[43], 0);
    EXPECT_EQ(shown.bytes[44], 1);
    EXPECT_EQ(PageCaption(rig, "Macro Button1"), "Ctrl+Alt+Delete");
    ASSERT_TRUE(rig.Click("Apply"));
    EXPECT_EQ(rig.kbd->ReadBlock(emu::MemoryBlock::Key0), ShownDeviceRecord(rig, 0));

    // It opens again showing the key and the modifiers; Cancel keeps everything.
    ran = false;
    OpenFromMenu(
        rig, MenuItemId::HotKey, "Macro Button1",
        [&](TFormSetup& f) {
            EXPECT_EQ(f.KeyCaptureEdit()->text(), "Delete");
            TSkin& s = *f.Skin();
            EXPECT_TRUE(s.IsButtonChecked("Ctrl"));
            EXPECT_FALSE(s.IsButtonChecked("Shift"));
            EXPECT_TRUE(s.IsButtonChecked("Alt"));
            EXPECT_FALSE(s.IsButtonChecked("Win+"));
            EXPECT_FALSE(s.IsButtonChecked("None"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Win+"));
        },
        "Cancel", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 0), (Words{0x0100, 0x0000, 0x0400, 0x0000, 0x004C}));
}

TEST(KeyDialogs, HotKeyWithNoneSendsOnlyTheKeyAndWithoutAnythingChangesNothing) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words before = ShownWords(rig, 1);
    // Neither a key nor a modifier: "Ok" closes, the key keeps its function.
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::HotKey, "Macro Button2", [](TFormSetup&) {}, "Ok", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 1), before);

    ran = false;
    OpenFromMenu(
        rig, MenuItemId::HotKey, "Macro Button2",
        [&](TFormSetup& f) {
            TSkin& s = *f.Skin();
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Ctrl"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "None"));
            // "None" takes the modifiers out of play and clears their marks.
            EXPECT_FALSE(s.IsButtonEnabled("Ctrl"));
            EXPECT_FALSE(s.IsButtonChecked("Ctrl"));
            TypeKey(f, kScanA, 0);
        },
        "Ok", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 1), (Words{0, 0, 0, 0, 0x0004}));
    EXPECT_EQ(ShownRecord(rig, 1).Get<L::HotKeyNone>(), 1);
    EXPECT_EQ(PageCaption(rig, "Macro Button2"), "A");

    // Unticking "None" again brings the remembered modifier back.
    ran = false;
    OpenFromMenu(
        rig, MenuItemId::HotKey, "Macro Button2",
        [&](TFormSetup& f) {
            TSkin& s = *f.Skin();
            EXPECT_TRUE(s.IsButtonChecked("None"));
            EXPECT_FALSE(s.IsButtonEnabled("Ctrl"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "None"));
            EXPECT_TRUE(s.IsButtonEnabled("Ctrl"));
            EXPECT_TRUE(s.IsButtonChecked("Ctrl"));
        },
        "Ok", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 1), (Words{0x0100, 0, 0, 0, 0x0004}));
    EXPECT_EQ(PageCaption(rig, "Macro Button2"), "Ctrl+A");
}

TEST(KeyDialogs, RepeatedKeyStoresPressDelayReleaseDelayAndOpensShowingThem) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words before = ShownWords(rig, 2);
    // Without a captured key "Ok" changes nothing.
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::KeyboardRepeat, "Macro Button3",
        [&](TFormSetup& f) {
            EXPECT_EQ(f.Skin()->FindButton("Caption Title")->Caption, Text(rig, 17));
            // A fresh record: speed 1, repeat while held, no key yet.
            EXPECT_EQ(f.NumberEdit("CenterEditSpeed")->text(), "1");
            EXPECT_EQ(f.NumberEdit("CenterEditRepeat")->text(), "0");
            EXPECT_TRUE(f.KeyCaptureEdit()->text().isEmpty());
            EXPECT_TRUE(f.HookWanted());
        },
        "Ok", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 2), before);

    ran = false;
    OpenFromMenu(
        rig, MenuItemId::KeyboardRepeat, "Macro Button3",
        [&](TFormSetup& f) {
            f.NumberEdit("CenterEditSpeed")->setText("20");
            f.NumberEdit("CenterEditRepeat")->setText("3");
            TypeKey(f, kScanA, 0);
            EXPECT_EQ(f.KeyCaptureEdit()->text(), "A");
        },
        "Ok", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ShownWords(rig, 2), (Words{0x0004, 0xC014, 0x4004, 0xC014}));
    const KeyRecord shown = ShownRecord(rig, 2);
    EXPECT_EQ(shown.ActionType(), kActionKeyRepeat);
    EXPECT_EQ(shown.PlayCount(), 3);
    EXPECT_EQ(PageCaption(rig, "Macro Button3"), "A");
    ASSERT_TRUE(rig.Click("Apply"));
    EXPECT_EQ(rig.kbd->ReadBlock(emu::MemoryBlock::Key2), ShownDeviceRecord(rig, 2));

    ran = false;
    OpenFromMenu(
        rig, MenuItemId::KeyboardRepeat, "Macro Button3",
        [&](TFormSetup& f) {
            EXPECT_EQ(f.NumberEdit("CenterEditSpeed")->text(), "20");
            EXPECT_EQ(f.NumberEdit("CenterEditRepeat")->text(), "3");
            EXPECT_EQ(f.KeyCaptureEdit()->text(), "A");
        },
        "Cancel", &ran);
    ASSERT_TRUE(ran);
}

// This keyboard's menu offers no mouse items, so the repeated click is opened on a key's
// scratch record as the menu would open it.
TEST(KeyDialogs, RepeatedClickTakesTheChosenButtonAndOpensShowingIt) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TFormSetup& form = *rig.form->SetupForm();
    const QString skin = QStringLiteral("skin_fire_button.ini");
    KeyRecord record;
    record.SetAction(MenuTemplate(MenuItemId::MouseBtnRepeat));

    bool ran = false;
    WhenOpen(
        rig,
        [&](TFormSetup& f) {
            EXPECT_EQ(f.Skin()->FindButton("btn")->Caption, Text(rig, 102));
            EXPECT_EQ(f.NumberEdit("CenterEditSpeed")->text(), "1");
            EXPECT_EQ(f.NumberEdit("CenterEditRepeat")->text(), "0");
            EXPECT_FALSE(f.HookWanted());
            QStringList items;
            rig.PickMenuItem(1, &items);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "btn"));
            EXPECT_EQ(items, (QStringList{Text(rig, 102), Text(rig, 103), Text(rig, 104)}));
            EXPECT_EQ(f.Skin()->FindButton("btn")->Caption, Text(rig, 103));
            f.NumberEdit("CenterEditSpeed")->setText("5");
        },
        "Ok", &ran);
    ASSERT_EQ(form.ShowKeyFunctionDialog(skin, TFormSetup::kFireButton, record), kModalOk);
    ASSERT_TRUE(ran);
    EXPECT_EQ(record.EventCount(), 4);
    EXPECT_EQ(
        (Words{record.EventWord(0), record.EventWord(1), record.EventWord(2), record.EventWord(3)}),
        (Words{0x2002, 0xC005, 0x6002, 0xC005}));
    EXPECT_EQ(record.PlayCount(), 0);

    // Again: the button and speed are shown; a cancelled dialog leaves the record alone.
    const KeyRecord kept = record;
    ran = false;
    WhenOpen(
        rig,
        [&](TFormSetup& f) {
            EXPECT_EQ(f.Skin()->FindButton("btn")->Caption, Text(rig, 103));
            EXPECT_EQ(f.NumberEdit("CenterEditSpeed")->text(), "5");
            f.NumberEdit("CenterEditSpeed")->setText("9");
        },
        "Cancel", &ran);
    EXPECT_EQ(form.ShowKeyFunctionDialog(skin, TFormSetup::kFireButton, record), kModalCancel);
    ASSERT_TRUE(ran);
    EXPECT_EQ(record, kept);
}

TEST(KeyDialogs, NumberFieldsClampByTheOpenMode) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // The key dialogs: speed 1..255, the others 0..255 (an empty field reads 0 there).
    const Case keyCases[] = {
        {"CenterEditSpeed", "0", "1"},          {"CenterEditSpeed", "", "1"},
        {"CenterEditSpeed", "999", "255"},      {"CenterEditRepeat", "0", "0"},
        {"CenterEditRepeat", "", ""},           {"CenterEditRepeat", "256", "255"},
        {"CenterEditFixedDelay", "900", "255"},
    };
    // The macro manager: 1..255 and delays 1..1000; nothing below 1.
    const Case managerCases[] = {
        {"CenterEditRepeat", "0", "1"},           {"CenterEditRepeat", "", "1"},
        {"CenterEditFixedDelay", "5000", "1000"}, {"CenterEditFixedDelay", "900", "900"},
        {"CenterEditInsertDelay", "0", "1"},      {"CenterEditSmartKey", "300", "255"},
    };
    const auto check = [](TFormSetup& f, const auto& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " <- '" + c.typed + "'");
            QLineEdit* e = f.NumberEdit(c.field);
            ASSERT_NE(e, nullptr);
            e->setText(c.typed);
            EXPECT_EQ(e->text(), c.shown);
        }
    };
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::KeyboardRepeat, "Macro Button1",
        [&](TFormSetup& f) { check(f, keyCases); }, "Cancel", &ran);
    ASSERT_TRUE(ran);
    ran = false;
    OpenFromMenu(
        rig, MenuItemId::MacroManagement, "Macro Button1",
        [&](TFormSetup& f) { check(f, managerCases); }, "Cancel", &ran);
    ASSERT_TRUE(ran);
}

QByteArray StoreFile(MainWindowRig& rig) {
    QFile f(rig.configFolder + kMacroStoreFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The selection dialog is not in this keyboard's menu: it opens on a key's scratch record as the
// menu would open it.
TEST(KeyDialogs, MacroSelectionTakesTheChosenMacroAndKeepsTheKeysLoopSetting) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TFormSetup& form = *rig.form->SetupForm();
    const QString skin = QStringLiteral("skin_select_macro.ini");
    KeyRecord record;
    record.SetAction(MenuTemplate(MenuItemId::MacroSelect));

    // Without macros the dialog does not open.
    EXPECT_EQ(form.ShowKeyFunctionDialog(skin, TFormSetup::kMacroSelect, record), kModalCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.DialogOpen());

    {
        MacroStore store(rig.configFolder);
        store.LoadMacroStore(false);
        for (const auto& [name, words] :
             {std::pair{QStringLiteral("Jump"), Words{0x2001, 0x6001}},
              std::pair{QStringLiteral("R&D"), Words{0x2002, 0xC014, 0x6002}}}) {
            KeyRecord m;
            m.SetAction(GetMacroTemplate());
            m.SetEvents(std::span<const std::uint16_t>(words));
            ASSERT_GE(store.AppendMacro(name, m), 0);
        }
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
    }
    const QByteArray storeBefore = StoreFile(rig);
    SetMacroName(record, QStringLiteral("Jump"));
    record.Set<L::RepeatValue>(4);
    record.Set<L::LoopTimes>(1);

    bool ran = false;
    WhenOpen(
        rig,
        [&](TFormSetup& f) {
            TSkin& s = *f.Skin();
            EXPECT_EQ(s.FindButton("Caption Title")->Caption, Text(rig, 55));
            EXPECT_EQ(s.FindButton("Macro Select")->Caption, "Jump");
            EXPECT_TRUE(s.IsButtonChecked("Repeat Times"));
            EXPECT_FALSE(s.IsButtonChecked("Repeat Break"));
            EXPECT_FALSE(f.HookWanted());
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Repeat Break"));
            // The menu lists the macros, "&" kept from becoming a mnemonic.
            QStringList items;
            rig.PickMenuItem(1, &items);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro Select"));
            EXPECT_EQ(items, (QStringList{"Jump", "R&&D"}));
            EXPECT_EQ(s.FindButton("Macro Select")->Caption, "R&D");
            // Choosing another macro keeps the key's loop setting.
            EXPECT_TRUE(s.IsButtonChecked("Repeat Break"));
        },
        "Ok", &ran);
    ASSERT_EQ(form.ShowKeyFunctionDialog(skin, TFormSetup::kMacroSelect, record), kModalOk);
    ASSERT_TRUE(ran);
    EXPECT_EQ(MacroNameOf(record), "R&D");
    EXPECT_EQ(record.ActionType(), kActionMacro);
    EXPECT_EQ((Words{record.EventWord(0), record.EventWord(1), record.EventWord(2)}),
              (Words{0x2002, 0xC014, 0x6002}));
    EXPECT_EQ(record.EventCount(), 3);
    EXPECT_EQ(record.Get<L::LoopTimes>(), 0);
    EXPECT_EQ(record.Get<L::LoopUntilReleased>(), 1);
    EXPECT_EQ(record.PlayCount(), 0);        // until released
    EXPECT_EQ(StoreFile(rig), storeBefore);  // selecting writes no store file

    // Again: the chosen macro is shown; "Repeat Times" plays the key's own repeat value.
    ran = false;
    WhenOpen(
        rig,
        [&](TFormSetup& f) {
            EXPECT_EQ(f.Skin()->FindButton("Macro Select")->Caption, "R&D");
            EXPECT_TRUE(f.Skin()->IsButtonChecked("Repeat Break"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Repeat Times"));
        },
        "Ok", &ran);
    ASSERT_EQ(form.ShowKeyFunctionDialog(skin, TFormSetup::kMacroSelect, record), kModalOk);
    ASSERT_TRUE(ran);
    EXPECT_EQ(record.PlayCount(), 4);
    EXPECT_FALSE(record.RepeatUntilPressed());
    EXPECT_EQ(DescribeKeyAction(4, record, {}), "R&D");
}

TEST(KeyDialogs, NumberFieldPlacesSitBesideTheirCaptionsInThePicturesColour) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::MacroManagement, "Macro Button1",
        [&](TFormSetup& f) {
            struct Place {
                TSkin* skin;
                const char* field;
                const char* caption;
                QLineEdit* edit;  // laid over the field on the main page
            };
            const Place places[] = {
                {f.Skin(), "Edit_Times", "Caption Edit Times", f.NumberEdit("CenterEditRepeat")},
                {f.Skin(), "Edit_Fixed_Delay", "Caption Delay Fixed",
                 f.NumberEdit("CenterEditFixedDelay")},
                {f.InsertSkin(), "Edit_Fixed_Delay", "Caption Delay Fixed", nullptr},
            };
            for (const Place& p : places) {
                SCOPED_TRACE(p.field);
                ASSERT_NE(p.skin, nullptr);
                const TSkinButton* field = p.skin->FindButton(p.field);
                const TSkinButton* caption = p.skin->FindButton(p.caption);
                ASSERT_TRUE(field && caption);
                EXPECT_EQ(field->HitArea.Left, caption->HitArea.Right + 8);
                EXPECT_EQ(field->ImageRect, field->HitArea.Rect());
                if (!p.edit) continue;
                const QPoint centre((field->HitArea.Left + field->HitArea.Right) / 2,
                                    (field->HitArea.Top + field->HitArea.Bottom) / 2);
                EXPECT_EQ(field->BackColor, p.skin->NormalImage.pixel(centre) & 0xFFFFFFu);
                EXPECT_TRUE(p.edit->isVisible());
                const QRect on(p.skin->ImageControl->mapTo(
                                   &f, QPoint(field->CaptionRect.Left, field->CaptionRect.Top)),
                               QSize(field->CaptionRect.Width(), field->CaptionRect.Height()));
                EXPECT_TRUE(on.contains(p.edit->geometry().center()));
            }
        },
        "Exit", &ran);
    ASSERT_TRUE(ran);
}

// A macro arriving from the keyboard while the macro window is open shows up in it at once.
TEST(KeyDialogs, MacrosMergedWhileTheWindowIsOpenAppearInIt) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    {
        MacroStore store(rig.configFolder);
        store.LoadMacroStore(false);
        KeyRecord m;
        m.SetAction(GetMacroTemplate());
        m.SetEvents({0x2001, 0x6001});
        ASSERT_GE(store.AppendMacro(QStringLiteral("Jump"), m), 0);
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
    }
    KeyRecord arriving;
    arriving.SetAction(GetMacroTemplate());
    arriving.SetEvents({0x2004, 0x6004});
    arriving.SetPlayCount(2);
    bool ran = false;
    OpenFromMenu(
        rig, MenuItemId::MacroManagement, "Macro Button1",
        [&](TFormSetup& f) {
            ASSERT_EQ(f.MacroListBox()->count(), 1);
            // Recording into "Jump" when the macro arrives: recording stops, "Jump" stays chosen.
            QListWidget* macros = f.MacroListBox();
            QTest::mouseClick(macros->viewport(), Qt::LeftButton, {},
                              macros->visualItemRect(macros->item(0)).center());
            ASSERT_EQ(f.SelectedRow(), 0);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
            ASSERT_TRUE(f.Recording());
            rig.Model()->Shell.MergeKeyboardMacro(arriving);
            EXPECT_FALSE(f.Recording());
            EXPECT_EQ(f.SelectedRow(), 0);
            EXPECT_EQ(MacroNameOf(f.Store().EditRecord()), "Jump");
            ASSERT_EQ(f.MacroListBox()->count(), 2);
            EXPECT_EQ(f.MacroListBox()->item(1)->text(), f.Store().MacroName(1));
            ASSERT_EQ(f.ChoiceMenu()->actions().size(), 2);
            EXPECT_EQ(f.ChoiceMenu()->actions()[1]->text(), f.Store().MacroName(1));
        },
        "Cancel", &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(MacroNameOf(arriving), rig.form->Macros()->MacroName(1));
}

// The keyboard hook is wanted while a key capture dialog is open, goes with the application's
// activation and comes back with it, and never outlives the dialog. The hook itself is the
// main window's; here a host that records what it is asked stands in for it.
TEST(KeyDialogs, TheKeyboardHookFollowsTheDialogAndTheApplicationsActivation) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    std::vector<bool> asked;
    RuntimeControls controls(*rig.form);
    MacroStore store(rig.configFolder);
    TFormSetup form(controls, *rig.dialogs, store, TFormSetup::Host{{}, [&asked](bool on) {
                                                                        asked.push_back(on);
                                                                        return on;
                                                                    }});
    KeyRecord record;
    record.SetAction(MenuTemplate(MenuItemId::HotKey));
    const auto deactivate = [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); };
    const auto activate = [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive); };

    std::vector<bool> whileOpen;
    MainWindowRig::Whenever([&form] { return form.Skin() && IsInModalLoop(&form); },
                            [&] {
                                whileOpen = asked;
                                deactivate();
                                EXPECT_TRUE(form.HookWanted());
                                activate();
                                rig.ClickOn(form.Skin(), "Cancel");
                            });
    EXPECT_EQ(form.ShowKeyFunctionDialog(QStringLiteral("skin_shortcut.ini"), TFormSetup::kHotKey,
                                         record),
              kModalCancel);
    EXPECT_EQ(whileOpen, (std::vector<bool>{false, true}));
    ASSERT_GE(asked.size(), 5u);
    EXPECT_EQ(std::vector<bool>(asked.begin() + 2, asked.begin() + 5),
              (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(asked.back());
    EXPECT_FALSE(form.HookWanted());
    // Closed: activation brings nothing back.
    const std::size_t n = asked.size();
    activate();
    EXPECT_EQ(asked.size(), n);
}

// A file dialog closed by a press whose release is still to come: the form goes on only once
// the button is up, so that the release does not reach a skin control.
TEST(KeyDialogs, AfterAFileDialogTheFormWaitsForTheButtonToGoUp) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    {
        MacroStore seed(rig.configFolder);
        seed.LoadMacroStore(false);
        KeyRecord m;
        m.SetAction(GetMacroTemplate());
        m.SetEvents({0x2001, 0x6001});
        ASSERT_GE(seed.AppendMacro(QStringLiteral("Jump"), m), 0);
        ASSERT_TRUE(seed.SaveMacroStore().IsOk());
    }
    struct PressedDialogs : FileDialogs {
        test::RigInput* input = nullptr;
        QString path;
        bool released = false;
        QString GetOpenFileName(FilePurpose, const QString&, const QString&) override {
            return Answer();
        }
        QString GetSaveFileName(FilePurpose, const QString&, const QString&,
                                const QString&) override {
            return Answer();
        }
        QString Answer() {
            input->button = true;  // the press that closed the dialog
            MainWindowRig::Whenever([] { return true; },
                                    [this] {
                                        released = true;
                                        input->button = false;
                                    });
            return path;
        }
    } dialogs;
    dialogs.input = &rig.input;
    dialogs.path = rig.dir.filePath("jump.macro");
    RuntimeControls controls(*rig.form);
    MacroStore store(rig.configFolder);
    TFormSetup form(controls, dialogs, store, TFormSetup::Host{});
    store.SetList(&form);
    KeyRecord record;
    record.SetAction(GetMacroTemplate());
    SetMacroName(record, QStringLiteral("Jump"));

    bool releasedFirst = false;
    MainWindowRig::Whenever([&form] { return form.Skin() && IsInModalLoop(&form); },
                            [&] {
                                ASSERT_TRUE(rig.ClickOn(form.Skin(), "BUTTON_ExportMacro"));
                                releasedFirst = dialogs.released;
                                EXPECT_FALSE(rig.input.button);
                                rig.ClickOn(form.Skin(), "Cancel");
                            });
    form.ShowKeyFunctionDialog(QStringLiteral("skin_macro_manager.ini"), TFormSetup::kMacroManager,
                               record);
    store.SetList(nullptr);
    EXPECT_TRUE(QFile::exists(dialogs.path));
    EXPECT_TRUE(releasedFirst);
}

}  // namespace
}  // namespace rv57
