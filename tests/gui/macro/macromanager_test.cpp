// The macro manager in the real main window: opened from the assignment page's key function
// menu as a user opens it, driven by skin control names and by the mouse and keys on its lists
// and fields; the store file, the key record and the emulated keyboard's memory are checked.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <vector>

#include "keyboard/profile.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"
#include "lang/textids.h"
#include "macro/formsetup.h"
#include "recordkit.h"
#include "skin/skinscrollbar.h"

namespace rv57 {
namespace {

using namespace test;

constexpr std::uint16_t kDelay20 = 0xC014;

bool Enabled(TFormSetup& f, const char* name) {
    return f.Skin()->IsButtonEnabled(name);
}

KeyRecord MacroRecord(const Words& words) {
    KeyRecord r;
    r.SetAction(GetMacroTemplate());
    r.SetEvents(std::span<const std::uint16_t>(words));
    return r;
}

QStringList Names(const TFormSetup& f) {
    QStringList out;
    for (int i = 0; i < f.MacroListBox()->count(); ++i) out << f.MacroListBox()->item(i)->text();
    return out;
}

void Type(QLineEdit* edit, const QString& text, Qt::Key end) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, end);
}

// The mouse reaches the form's lists and fields: no skin picture lies over them.
void ExpectControlsOnTop(TFormSetup& f) {
    for (QWidget* w :
         {static_cast<QWidget*>(f.MacroListBox()), static_cast<QWidget*>(f.CodeListBox()),
          static_cast<QWidget*>(f.MacroNameEdit())}) {
        QWidget* hit = f.childAt(w->geometry().center());
        EXPECT_TRUE(hit == w || w->isAncestorOf(hit)) << w->objectName().toStdString();
    }
}

bool NameShownTaken(const TFormSetup& f) {
    return f.MacroNameEdit()->palette().color(QPalette::Text) == QColor(0xFF, 0x00, 0xFF);
}

TEST(MacroManager, NewCopyRenameAndDeleteKeepTheListAndTheStoreInStep) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kLeftDown, kLeftUp}}});
    QString asked;
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            MacroStore& store = f.Store();
            ASSERT_EQ(Names(f), QStringList{"Jump"});
            // New: an unnamed macro, named through the name field.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_New"));
            ASSERT_EQ(Names(f), (QStringList{"Jump", ""}));
            EXPECT_EQ(f.SelectedRow(), 1);
            // A press elsewhere on the window takes the typed name as Enter does.
            f.MacroNameEdit()->selectAll();
            QTest::keyClicks(f.MacroNameEdit(), "Run");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Caption Macro Data"));
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Run"}));
            EXPECT_EQ(store.MacroName(1), "Run");

            // Copy takes the codes under the first free copy name, renamed in place; Escape
            // keeps that name.
            ClickRow(f.MacroListBox(), 0);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Copy"));
            ASSERT_EQ(Names(f), (QStringList{"Jump", "Run", "Copy-00000"}));
            EXPECT_EQ(StoredWords(store.Macro(2)), (Words{kLeftDown, kLeftUp}));
            EXPECT_EQ(f.SelectedRow(), 2);
            const QRect row = f.MacroListBox()->visualItemRect(f.MacroListBox()->item(2));
            const QRect onForm(f.MacroListBox()->viewport()->mapTo(&f, row.topLeft()), row.size());
            EXPECT_TRUE(f.MacroNameEdit()->isVisible());
            EXPECT_TRUE(onForm.contains(f.MacroNameEdit()->geometry().center()));
            EXPECT_EQ(f.MacroNameEdit()->text(), "Copy-00000");
            Type(f.MacroNameEdit(), "Ignored", Qt::Key_Escape);
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Run", "Copy-00000"}));

            // Renaming in place to a name another macro bears: fuchsia, and Enter goes there.
            QTest::mouseDClick(f.MacroListBox()->viewport(), Qt::LeftButton, {}, row.center());
            f.MacroNameEdit()->selectAll();
            QTest::keyClicks(f.MacroNameEdit(), "Jump");
            EXPECT_TRUE(NameShownTaken(f));
            QTest::keyClick(f.MacroNameEdit(), Qt::Key_Return);
            EXPECT_EQ(f.SelectedRow(), 0);
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Run", "Copy-00000"}));
            EXPECT_FALSE(NameShownTaken(f));

            // A new, still unnamed macro given a taken name is dropped on the way there.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_New"));
            ASSERT_EQ(f.MacroListBox()->count(), 4);
            Type(f.MacroNameEdit(), "Run", Qt::Key_Return);
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Run", "Copy-00000"}));
            EXPECT_EQ(store.Count(), 3);
            EXPECT_EQ(f.SelectedRow(), 1);

            // A right press elsewhere cancels the typing and stays on the chosen macro.
            ClickRow(f.MacroListBox(), 1);
            f.MacroNameEdit()->selectAll();
            QTest::keyClicks(f.MacroNameEdit(), "Walk");
            const TSkinButton* away = f.Skin()->FindButton("Caption Macro Data");
            QTest::mousePress(f.Skin()->ImageControl, Qt::RightButton, {},
                              QPoint(away->HitArea.Left + 2, away->HitArea.Top + 2));
            EXPECT_EQ(f.SelectedRow(), 1);
            EXPECT_EQ(f.MacroNameEdit()->text(), "Run");
            // Ctrl+click on the chosen macro keeps it chosen.
            ClickRow(f.MacroListBox(), 1, Qt::ControlModifier);
            EXPECT_EQ(f.SelectedRow(), 1);

            // Delete asks first: Cancel changes nothing, OK removes the selected macro.
            const MacroStoreImage before = store.Image();
            rig.AnswerMessage("Cancel", &asked);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Delete"));
            EXPECT_EQ(asked, rig.form->GetText(text::kDeleteMacroQuestion));
            EXPECT_EQ(store.Image(), before);
            rig.AnswerMessage("Ok");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Delete"));
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Copy-00000"}));
            EXPECT_EQ(f.SelectedRow(), 1);
            EXPECT_EQ(StoredWords(store.EditRecord()), (Words{kLeftDown, kLeftUp}));
        },
        "Ok"));

    // "Ok" wrote the store.
    MacroStore saved(rig.configFolder);
    saved.LoadMacroStore(false);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.MacroName(0), "Jump");
    EXPECT_EQ(saved.MacroName(1), "Copy-00000");
}

TEST(MacroManager, AnUnnamedMacroGivenATakenNameGoesOnToThatMacro) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    // The unnamed macro lies above the one whose name it is given: that one moves up when the
    // unnamed one is dropped.
    rig.SeedMacros({{"", {kLeftDown, kLeftUp}}, {"Jump", {kRightDown, kRightUp}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            Type(f.MacroNameEdit(), "Jump", Qt::Key_Return);
            EXPECT_EQ(Names(f), QStringList{"Jump"});
            EXPECT_EQ(f.SelectedRow(), 0);
            EXPECT_EQ(Rows(f), (Words{kRightDown, kRightUp}));
        },
        "Cancel"));
}

TEST(MacroManager, RowsMoveDeleteAndTakeDelays) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words codes{kLeftDown, kDelay20, kLeftUp, kRightDown, kRightUp};
    // Words the list cannot show (a mouse mask of two buttons, an unknown kind, a key without
    // a name) are left out, and leave the macro with the first edit.
    rig.SeedMacros(
        {{"Clicks", {kLeftDown, 0x2003, kDelay20, 0x8001, kLeftUp, 0x0000, kRightDown, kRightUp}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            QListWidget* list = f.CodeListBox();
            ClickRow(f.MacroListBox(), 0);
            ASSERT_EQ(f.SelectedRow(), 0);
            ASSERT_EQ(Rows(f), codes);
            EXPECT_EQ(list->item(0)->text(), "Left");
            EXPECT_EQ(list->item(1)->text(), "20 ms");
            const auto stored = [&f] { return StoredWords(f.Store().Macro(0)); };

            ExpectControlsOnTop(f);
            // Also after the insert page came and went.
            ClickRow(list, 0);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            ASSERT_TRUE(rig.ClickOn(f.InsertSkin(), "Cancel"));
            ExpectControlsOnTop(f);

            // The first row cannot go up; a row going down takes the store along.
            ClickRow(list, 0);
            EXPECT_FALSE(Enabled(f, "Macro_Item_Up"));
            rig.ClickOn(f.Skin(), "Macro_Item_Up");
            EXPECT_EQ(Rows(f), codes);
            ClickRow(list, 1);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Down"));
            const Words moved{kLeftDown, kLeftUp, kDelay20, kRightDown, kRightUp};
            EXPECT_EQ(Rows(f), moved);
            EXPECT_EQ(stored(), moved);
            EXPECT_EQ(list->currentRow(), 2);
            // A selection that touches the last row does not go down.
            ClickRow(list, 3);
            ClickRow(list, 4, Qt::ControlModifier);
            EXPECT_FALSE(Enabled(f, "Macro_Item_Down"));
            EXPECT_TRUE(Enabled(f, "Macro_Item_Up"));

            // An inserted delay opens its editor; what is typed is read as milliseconds.
            struct Case {
                const char* typed;
                Qt::Key key;
                int ms;
            };
            for (const Case& c :
                 {Case{"abc", Qt::Key_Return, 10}, Case{"0", Qt::Key_Return, 1},
                  Case{"20000 ms", Qt::Key_Return, 16383}, Case{"345", Qt::Key_Escape, 20}}) {
                SCOPED_TRACE(c.typed);
                ClickRow(list, 0);
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "Insert_Delay"));
                ASSERT_TRUE(f.DelayEdit()->isVisible());
                EXPECT_EQ(f.DelayEdit()->text(), "20 ms");
                EXPECT_FALSE(list->isEnabled());
                Type(f.DelayEdit(), c.typed, c.key);
                EXPECT_FALSE(f.DelayEdit()->isVisible());
                EXPECT_TRUE(list->isEnabled());
                EXPECT_EQ(f.CodeRowValueAt(0), CodeRowValue(DelayWord(c.ms), kRowDelay));
                EXPECT_EQ(list->item(0)->text(), QStringLiteral("%1 ms").arg(c.ms));
                EXPECT_EQ(stored().front(), DelayWord(c.ms));
                ClickRow(list, 0);
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Delete"));
                EXPECT_EQ(Rows(f), moved);
            }

            // Escape in the editor of an existing delay keeps its value.
            ClickRow(list, 2);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(2)).center());
            ASSERT_TRUE(f.DelayEdit()->isVisible());
            Type(f.DelayEdit(), "999", Qt::Key_Escape);
            EXPECT_EQ(Rows(f), moved);
            // A click on the window while it is not in front ends the edit before the click acts:
            // the row that moves into the edited place keeps its code.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(2)).center());
            ASSERT_TRUE(f.DelayEdit()->isVisible());
            rig.input.foreground = false;
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Up"));
            rig.input.foreground = true;
            EXPECT_FALSE(f.DelayEdit()->isVisible());
            const Words up{kLeftDown, kDelay20, kLeftUp, kRightDown, kRightUp};
            EXPECT_EQ(Rows(f), up);
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(Rows(f), up);
            ClickRow(list, 1);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Down"));
            EXPECT_EQ(Rows(f), moved);

            // "INSERT DELAY AFTER" from the row menu of a right-clicked row.
            rig.PickMenuItem(3);
            QTest::mousePress(list->viewport(), Qt::RightButton, {},
                              list->visualItemRect(list->item(0)).center());
            ASSERT_TRUE(f.DelayEdit()->isVisible());
            QTest::keyClick(f.DelayEdit(), Qt::Key_Return);
            EXPECT_EQ(Rows(f),
                      (Words{kLeftDown, kDelay20, kLeftUp, kDelay20, kRightDown, kRightUp}));

            // Deleting selected rows; the first removed position becomes current.
            ClickRow(list, 1);
            ClickRow(list, 3, Qt::ControlModifier);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Delete"));
            EXPECT_EQ(Rows(f), (Words{kLeftDown, kLeftUp, kRightDown, kRightUp}));
            EXPECT_EQ(list->currentRow(), 1);
            EXPECT_EQ(stored(), Rows(f));

            // Deleting all rows asks first.
            rig.AnswerMessage("Cancel");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Delete_All"));
            EXPECT_EQ(list->count(), 4);
            rig.AnswerMessage("Ok");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Delete_All"));
            EXPECT_EQ(list->count(), 0);
            EXPECT_EQ(f.Store().Macro(0).EventCount(), 0);
            EXPECT_FALSE(Enabled(f, "Macro_Item_Delete_All"));
        },
        "Cancel"));
}

TEST(MacroManager, FullMacrosAndAFullStoreOfferNoMore) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    std::vector<std::pair<QString, Words>> macros;
    macros.emplace_back("Full", Words(kMaxCodeRows, kDelay20));
    for (int i = 1; i < kMacroStoreCapacity; ++i)
        macros.emplace_back(QStringLiteral("M%1").arg(i), Words{kLeftDown, kLeftUp});
    rig.SeedMacros(macros);
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ASSERT_EQ(f.MacroListBox()->count(), kMacroStoreCapacity);
            ClickRow(f.MacroListBox(), 0);
            QListWidget* list = f.CodeListBox();
            ASSERT_EQ(list->count(), kMaxCodeRows);
            // Long lists scroll with the painted bars.
            for (QListWidget* l : {f.MacroListBox(), list})
                EXPECT_TRUE(qobject_cast<SkinScrollBar*>(l->verticalScrollBar()));
            // With 100 macros nothing can be added.
            for (const char* b : {"BUTTON_New", "BUTTON_Copy", "BUTTON_ImportMacro"})
                EXPECT_FALSE(Enabled(f, b)) << b;
            EXPECT_TRUE(Enabled(f, "BUTTON_Delete"));
            // With 125 rows nothing can be inserted; deleting and editing stay.
            ClickRow(list, kMaxCodeRows - 1);
            EXPECT_FALSE(Enabled(f, "Insert_Delay"));
            EXPECT_FALSE(Enabled(f, "Macro_Item_Insert"));
            EXPECT_TRUE(Enabled(f, "Macro_Item_Delete"));
            QStringList shown;
            MainWindowRig::Whenever(
                [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                [&shown] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    for (QAction* a : menu->actions())
                        if (a->isVisible()) shown << a->objectName();
                    menu->close();
                });
            QTest::mousePress(list->viewport(), Qt::RightButton, {},
                              list->visualItemRect(list->item(kMaxCodeRows - 1)).center());
            EXPECT_EQ(shown, (QStringList{"EditDelay", "Delete"}));
            // One row less: the delay items come back.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Delete"));
            EXPECT_TRUE(Enabled(f, "Insert_Delay"));
            // One macro less: new and import come back.
            rig.AnswerMessage("Ok");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Delete"));
            EXPECT_TRUE(Enabled(f, "BUTTON_New"));
            EXPECT_TRUE(Enabled(f, "BUTTON_ImportMacro"));
        },
        "Cancel"));
}

TEST(MacroManager, ImportTakesOnlyGoodMacroFilesAndExportWritesOne) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kLeftDown, kLeftUp}}});
    const auto write = [&rig](const QString& name, MacroFileImage image) {
        const QString path = rig.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(image.data()), qint64(image.bytes.size()));
        return path;
    };
    KeyRecord run = MacroRecord({kRightDown, kDelay20, kRightUp});
    SetMacroName(run, "Run");
    MacroFileImage badSum = MakeMacroFile(run);
    badSum[301] ^= 1;
    KeyRecord hotKey = run;
    hotKey.SetActionType(kActionKeyCombination);
    // Each refused file is named with the reason; a 300 MB one is not read.
    const QString huge = rig.dir.filePath("huge.macro");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(300) << 20));
    }
    const QString shortFile = write("short.macro", MakeMacroFile(run));
    ASSERT_TRUE(QFile::resize(shortFile, 100));
    const std::pair<QString, QString> refusals[] = {
        {write("sum.macro", badSum), "sum.macro: damaged (checksum"},
        {write("type.macro", MakeMacroFile(hotKey)), "type.macro: not a macro file"},
        {shortFile, "short.macro: not a macro file"},
        {huge, "huge.macro: too large"}};
    for (const auto& [path, reason] : refusals) rig.dialogs->answers.push_back(path);
    rig.dialogs->answers.push_back(write("run.macro", MakeMacroFile(run)));
    rig.dialogs->answers.push_back(rig.dir.filePath("out.macro"));
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            const MacroStoreImage before = f.Store().Image();
            for (const auto& [path, reason] : refusals) {
                QString told;
                rig.AnswerMessage("Ok", &told);
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_ImportMacro"));
                EXPECT_EQ(f.Store().Image(), before);
                EXPECT_EQ(Names(f), QStringList{"Jump"});
                EXPECT_TRUE(told.contains(reason)) << told.toStdString();
            }
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_ImportMacro"));
            EXPECT_EQ(Names(f), (QStringList{"Jump", "Run"}));
            EXPECT_EQ(f.SelectedRow(), 1);
            EXPECT_EQ(Rows(f), (Words{kRightDown, kDelay20, kRightUp}));
            EXPECT_EQ(rig.dialogs->lastFilter, "Macro|*.macro");

            // The macro leaves as it was when Export was pressed, even when the window is
            // refreshed (the keyboard merged a macro) while the file dialog is open and the
            // imported macro, not saved yet, is gone from the window.
            ASSERT_TRUE(Enabled(f, "BUTTON_ExportMacro"));
            rig.dialogs->whileOpen = [&f] { f.RefreshMacroWindow(true); };
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_ExportMacro"));
            EXPECT_EQ(rig.dialogs->lastFileName, "Run");
        },
        "Cancel"));
    const Result<KeyRecord> out = CheckMacroFileAt(rig.dir.filePath("out.macro"));
    ASSERT_TRUE(out.IsOk()) << out.Err().Reason();
    EXPECT_EQ(MacroNameOf(out.Value()), "Run");
    EXPECT_EQ(StoredWords(out.Value()), (Words{kRightDown, kDelay20, kRightUp}));
}

// An export that cannot be written says so and why, and leaves no file behind.
TEST(MacroManager, ExportThatCannotBeWrittenIsTold) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kLeftDown, kLeftUp}}});
    const QString out = rig.dir.filePath("missing/out.macro");
    rig.dialogs->answers.push_back(out);
    QString told;
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            ASSERT_TRUE(Enabled(f, "BUTTON_ExportMacro"));
            rig.AnswerMessage("Ok", &told);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_ExportMacro"));
        },
        "Cancel"));
    EXPECT_TRUE(told.startsWith("Not exported: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("out.macro")) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(MacroManager, ChosenMacroGoesIntoTheKeyAndToTheKeyboard) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words codes{kLeftDown, kDelay20, kLeftUp};
    rig.SeedMacros({{"Jump", {kRightDown, kRightUp}}, {"Fire", codes}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            // The macro chosen from the menu at "Macro_Select".
            rig.PickMenuItem(1);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Select"));
            EXPECT_EQ(f.SelectedRow(), 1);
            ASSERT_EQ(Rows(f), codes);
            // The loop setting belongs to the key: choosing another macro keeps it.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_LoopTimes_Until_Release"));
            ClickRow(f.MacroListBox(), 0);
            ClickRow(f.MacroListBox(), 1);
            EXPECT_TRUE(f.Skin()->IsButtonChecked("BUTTON_LoopTimes_Until_Release"));
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_LoopTimes"));
            f.NumberEdit("CenterEditRepeat")->setText("3");
        },
        "Ok"));

    KeyRecord key;
    key.Assign(
        std::span<const std::uint8_t>(rig.Model()->Profile(-1)->KeyAction(0), kKeyRecordSize));
    EXPECT_TRUE(key.IsMacro());
    EXPECT_EQ(MacroNameOf(key), "Fire");
    EXPECT_EQ(StoredWords(key), codes);
    EXPECT_EQ(key.PlayCount(), 3);
    EXPECT_EQ(key.Get<L::RepeatValue>(), 3);

    ASSERT_TRUE(rig.Click("Apply"));
    const DeviceKeyRecord device = MakeDeviceKeyRecord(key.Action());
    EXPECT_EQ(rig.kbd->ReadBlock(emu::MemoryBlock::Key0),
              std::vector<std::uint8_t>(device.bytes.begin(), device.bytes.end()));

    // Opened again, the window shows the key's macro.
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            EXPECT_EQ(f.SelectedRow(), 1);
            EXPECT_EQ(Rows(f), codes);
            EXPECT_EQ(f.NumberEdit("CenterEditRepeat")->text(), "3");
        },
        "Cancel"));
}

// Escape and Enter reaching the window answer as Cancel and Ok do; inside the name field they
// end the rename and the window stays open.
TEST(MacroManager, EscapeCancelsAndEnterConfirmsOutsideTheFields) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kRightDown, kRightUp}}, {"Fire", {kLeftDown, kLeftUp}}});
    const auto keyHasMacro = [&rig] {
        KeyRecord key;
        key.Assign(
            std::span<const std::uint8_t>(rig.Model()->Profile(-1)->KeyAction(0), kKeyRecordSize));
        return key.IsMacro();
    };
    ASSERT_FALSE(keyHasMacro());
    TFormSetup* form = rig.form->SetupForm();
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
        bool ran = false, openAfterField = false, endedByGuard = false;
        // The window ends only by the key; one that ignored it is ended here after a while.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            endedByGuard = true;
            EndModalLoop(form, kModalCancel);
        });
        MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                                [&] {
                                    ran = true;
                                    ClickRow(form->MacroListBox(), 1);
                                    ASSERT_TRUE(rig.ClickOn(form->Skin(), "BUTTON_Copy"));
                                    ASSERT_TRUE(form->MacroNameEdit()->isVisible());
                                    QTest::keyClick(form->MacroNameEdit(), Qt::Key_Escape);
                                    openAfterField = form->isVisible();
                                    guard.start(5000);
                                    QTest::keyClick(form, closing);
                                });
        MainWindowRig::PickKeyFunction(MenuItemId::MacroManagement);
        rig.ClickOn(rig.AssignmentPage(), "Macro Button1");
        EXPECT_TRUE(ran);
        EXPECT_TRUE(openAfterField) << closing;
        EXPECT_FALSE(endedByGuard) << closing;
        EXPECT_EQ(keyHasMacro(), closing == Qt::Key_Return) << closing;
    }
}

// The rows of both lists reach a screen reader as list items with their texts and whether they
// are selected, inside the window's accessible tree; the skin's frames around the lists are no
// second list.
TEST(MacroManager, ListsShowAssistiveTechnologyTheirRows) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kRightDown, kRightUp}}, {"Fire", {kLeftDown, kDelay20, kLeftUp}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 1);
            QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f);
            ASSERT_NE(window, nullptr);
            int lists = 0;
            for (QListWidget* list : {f.MacroListBox(), f.CodeListBox()}) {
                SCOPED_TRACE(list->objectName().toStdString());
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->role(), QAccessible::List);
                // Reachable from the window, as a screen reader walks it.
                bool inTree = false;
                for (QAccessibleInterface* up = a->parent(); up && !inTree; up = up->parent())
                    inTree = up->object() == &f;
                EXPECT_TRUE(inTree);
                QAccessibleTableInterface* table = a->tableInterface();
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(table->rowCount(), list->count());
                for (int row = 0; row < list->count(); ++row) {
                    QAccessibleInterface* cell = table->cellAt(row, 0);
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->role(), QAccessible::ListItem);
                    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(),
                              list->item(row)->text().toStdString());
                    EXPECT_EQ(cell->state().selected, list->item(row)->isSelected()) << row;
                }
                ++lists;
            }
            EXPECT_EQ(lists, 2);
            // The clicked row is the selected item; the codes list shows its three codes.
            QAccessibleInterface* fire = QAccessible::queryAccessibleInterface(f.MacroListBox())
                                             ->tableInterface()
                                             ->cellAt(1, 0);
            EXPECT_EQ(fire->text(QAccessible::Name).toStdString(), "Fire");
            EXPECT_TRUE(fire->state().selected);
            EXPECT_EQ(f.CodeListBox()->count(), 3);
            // The frames drawn around the lists are no list of their own.
            QAccessibleInterface* picture =
                QAccessible::queryAccessibleInterface(f.Skin()->ImageControl);
            ASSERT_NE(picture, nullptr);
            for (int i = 0; i < picture->childCount(); ++i)
                EXPECT_NE(picture->child(i)->role(), QAccessible::List)
                    << picture->child(i)->text(QAccessible::Name).toStdString();
        },
        "Cancel"));
}

}  // namespace
}  // namespace rv57
