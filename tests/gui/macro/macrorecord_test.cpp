// Recording in the real macro manager: opened from the assignment page's key function menu,
// with key events handed to the form as the keyboard hook hands them (scan code set 1, hook
// flags, millisecond times of the event clock). The code list and the macro store are checked.

#include "lang/textids.h"
#include "recordkit.h"

namespace rv57 {
namespace {

using namespace test;

TEST(MacroRecording, KeysBecomeRowsThatReplaceTheMacro) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Jump", {kLeftDown, kLeftUp}}});

    struct Case {
        const char* name;
        const char* delayButton;
        const char* fixedDelay;
        std::vector<KeyEvent> events;
        Words rows;
    };
    const std::vector<Case> cases = {
        // A held key repeats its press: recorded once. The first key has no delay before it,
        // an 8 s pause becomes 5000 ms, keys at the same time get no delay between them.
        {"held key, long pause",
         "BUTTON_Delay_ON",
         "20",
         {{kScanA, 0, 70000},
          {kScanA, 0, 70500},
          {kScanA, 0, 70530},
          {kScanA, kUp, 70600},
          {kScanB, 0, 78600},
          {kScanB, kUp, 78600}},
         {kADown, Delay(600), kAUp, Delay(5000), kBDown, kBUp}},
        // Every pause becomes the fixed delay; events at the same time stay without one.
        {"fixed delay",
         "BUTTON_Delay_ON_FIXED",
         "35",
         {{kScanA, 0, 100}, {kScanA, kUp, 160}, {kScanB, 0, 160}, {kScanB, kUp, 4000}},
         {kADown, Delay(35), kAUp, kBDown, Delay(35), kBUp}},
        // The Hangul key sends only its press: press, 10 ms, release.
        {"hangul", "BUTTON_Delay_ON", "20", {{kScanHangul, 0, 500}}, {0x0090, Delay(10), 0x4090}},
        {"without delays",
         "BUTTON_Delay_OFF",
         "20",
         {{kScanA, 0, 0}, {kScanA, kUp, 300}, {0x7F, 0, 400}},
         {kADown, kAUp}},
    };

    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            ASSERT_EQ(Rows(f), (Words{kLeftDown, kLeftUp}));
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                MainDelays(rig, f, c.delayButton, c.fixedDelay);
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
                ASSERT_TRUE(f.Recording());
                EXPECT_TRUE(f.HookWanted());
                EXPECT_EQ(f.CodeListBox()->count(), 0);  // the old content goes
                EXPECT_FALSE(f.Skin()->IsButtonEnabled("Ok"));
                Feed(f, c.events);
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
                EXPECT_FALSE(f.Recording());
                EXPECT_FALSE(f.HookWanted());
                EXPECT_TRUE(f.Skin()->IsButtonEnabled("Ok"));
                EXPECT_EQ(Rows(f), c.rows);
                EXPECT_EQ(StoredWords(f.Store().Macro(0)), c.rows);
            }
            // Keys are not recorded once recording has stopped.
            Feed(f, {{kScanB, 0, 90000}});
            EXPECT_EQ(Rows(f), cases.back().rows);
        },
        "Ok"));
    MacroStore saved(rig.configFolder);
    saved.LoadMacroStore(false);
    EXPECT_EQ(StoredWords(saved.Macro(0)), cases.back().rows);
}

TEST(MacroRecording, RowMenuRecordsAfterTheCurrentRowAndStopsAt125Rows) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words five = {kLeftDown, kLeftUp, kRightDown, kRightUp, Delay(20)};
    rig.SeedMacros({{"Five", five}, {"Empty", {}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            MainDelays(rig, f, "BUTTON_Delay_OFF", "20");
            ASSERT_EQ(Rows(f), five);
            // "Start Record after" on row 3 inserts from row 4 on; the current row follows.
            ClickRow(f.CodeListBox(), 2);
            QAction* after = f.RowMenu()->findChild<QAction*>("StartRecordAfter");
            ASSERT_NE(after, nullptr);
            after->trigger();
            ASSERT_TRUE(f.Recording());
            EXPECT_EQ(f.InsertPosition(), 3);
            Feed(f, {{kScanA, 0, 10}, {kScanA, kUp, 20}});
            EXPECT_EQ(f.CodeListBox()->currentRow(), 4);
            Feed(f, {{kScanB, 0, 30}, {kScanB, kUp, 40}});
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Record_Stop"));
            const Words inserted = {kLeftDown, kLeftUp, kRightDown, kADown,   kAUp,
                                    kBDown,    kBUp,    kRightUp,   Delay(20)};
            EXPECT_EQ(Rows(f), inserted);
            EXPECT_EQ(StoredWords(f.Store().Macro(0)), inserted);
            EXPECT_EQ(f.CodeListBox()->currentRow(), 6);
            EXPECT_EQ(f.CodeListBox()->selectedItems().size(), 1);

            // A full list ends the recording; later keys are not recorded.
            // (Showing a macro with delay rows turned delays on again.)
            ClickRow(f.MacroListBox(), 1);
            MainDelays(rig, f, "BUTTON_Delay_OFF", "20");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Record_Start"));
            ASSERT_TRUE(f.Recording());
            std::uint32_t t = 0;
            for (int i = 0; i < 62; ++i) Feed(f, {{kScanA, 0, t++}, {kScanA, kUp, t++}});
            EXPECT_TRUE(f.Recording());
            Feed(f, {{kScanB, 0, t++}});
            EXPECT_FALSE(f.Recording());
            EXPECT_FALSE(f.HookWanted());
            Feed(f, {{kScanB, kUp, t++}});
            EXPECT_EQ(f.CodeListBox()->count(), kMaxCodeRows);
            EXPECT_EQ(f.Store().Macro(1).EventCount(), kMaxCodeRows);
            EXPECT_EQ(Rows(f).back(), kBDown);
        },
        "Cancel"));
}

TEST(MacroRecording, InsertPageCancelRestoresTheMacroAndOkKeepsTheKeysSettings) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const Words original = {kLeftDown, kLeftUp, Delay(250), kRightDown, kRightUp};
    rig.SeedMacros({{"Orig", original}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            // The key's own settings, which the insert page's must not replace.
            MainDelays(rig, f, "BUTTON_Delay_OFF", "90");
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_LoopTimes_Until_Press"));
            ClickRow(f.CodeListBox(), 1);
            QLineEdit* mainDelay = f.NumberEdit("CenterEditFixedDelay");
            EXPECT_TRUE(mainDelay->isVisible());
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            TSkin* page = f.InsertSkin();
            ASSERT_NE(page, nullptr);
            // The main page's delay field does not float over the insert page.
            EXPECT_FALSE(mainDelay->isVisible());

            // Two recordings on the insert page (record after, its own delay setting), then
            // Cancel: rows, current row and store are as before the page recorded.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(rig.ClickOn(page, "BUTTON_Start_Record"));
                ASSERT_TRUE(f.Recording());
                EXPECT_TRUE(f.InsertRecording());
                Feed(f, {{kScanA, 0, 1000}, {kScanA, kUp, 1100}});
                ASSERT_TRUE(rig.ClickOn(page, "BUTTON_Start_Record"));
                EXPECT_FALSE(f.Recording());
            }
            EXPECT_EQ(Rows(f).size(), original.size() + 6);
            EXPECT_TRUE(page->IsButtonEnabled("Ok"));
            ASSERT_TRUE(rig.ClickOn(page, "Cancel"));
            EXPECT_FALSE(f.InsertRecording());
            EXPECT_EQ(Rows(f), original);
            EXPECT_EQ(StoredWords(f.Store().Macro(0)), original);
            EXPECT_EQ(f.CodeListBox()->currentRow(), 1);
            EXPECT_FALSE(f.Skin()->IsButtonChecked("Macro_Item_Insert"));
            EXPECT_TRUE(mainDelay->isVisible());

            // Cancel in the middle of a recording stops it and undoes it as well.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            ASSERT_TRUE(rig.ClickOn(page, "BUTTON_Start_Record"));
            Feed(f, {{kScanB, 0, 5000}});
            ASSERT_TRUE(rig.ClickOn(page, "Cancel"));
            EXPECT_FALSE(f.Recording());
            EXPECT_FALSE(f.HookWanted());
            EXPECT_EQ(Rows(f), original);

            // Ok keeps the inserted rows; the key's own settings stay the key's.
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            ASSERT_TRUE(rig.ClickOn(page, "BUTTON_Start_Record"));
            Feed(f, {{kScanB, 0, 5000}, {kScanB, kUp, 5040}});
            ASSERT_TRUE(rig.ClickOn(page, "Ok"));
            const Words kept = {kLeftDown, kLeftUp,    kBDown,     Delay(40),
                                kBUp,      Delay(250), kRightDown, kRightUp};
            EXPECT_EQ(Rows(f), kept);
            EXPECT_EQ(StoredWords(f.Store().Macro(0)), kept);
            for (const KeyRecord* r :
                 {&std::as_const(f.Store()).EditRecord(), &f.Store().Macro(0)}) {
                EXPECT_EQ(r->Get<L::FixedDelay>(), 90);
                EXPECT_EQ(r->Get<L::LoopUntilPressed>(), 1);
                EXPECT_EQ(r->Get<L::LoopTimes>(), 0);
            }
            EXPECT_EQ(f.NumberEdit("CenterEditFixedDelay")->text(), "90");
        },
        "Cancel"));
}

// The window closed while the insert page still records leaves no field disabled for the next
// opening.
TEST(MacroRecording, ClosingDuringAnInsertRecordingLeavesTheNextOpeningWhole) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Orig", {kLeftDown, kLeftUp}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            ASSERT_TRUE(rig.ClickOn(f.InsertSkin(), "BUTTON_Start_Record"));
            Feed(f, {{kScanA, 0, 1000}, {kScanA, kUp, 1100}});
            ASSERT_TRUE(rig.ClickOn(f.InsertSkin(), "BUTTON_Start_Record"));
            EXPECT_TRUE(f.InsertRecording());
            EXPECT_FALSE(f.MacroListBox()->isEnabled());
        },
        "Cancel"));
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            EXPECT_FALSE(f.InsertRecording());
            EXPECT_TRUE(f.MacroListBox()->isEnabled());
            EXPECT_TRUE(f.CodeListBox()->isEnabled());
            EXPECT_TRUE(f.MacroNameEdit()->isEnabled());
            // The insert page's recording was cancelled with the window.
            ClickRow(f.MacroListBox(), 0);
            EXPECT_EQ(Rows(f), (Words{kLeftDown, kLeftUp}));
            EXPECT_TRUE(f.NumberEdit("CenterEditRepeat")->isEnabled());
        },
        "Cancel"));
}

TEST(MacroRecording, InsertDelayPageAddsTheTypedDelay) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Two", {kLeftDown, kLeftUp}}});
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            ClickRow(f.CodeListBox(), 0);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "Macro_Item_Insert"));
            TSkin* page = f.InsertSkin();
            ASSERT_NE(page, nullptr);
            rig.PickMenuItem(3);  // delay after
            ASSERT_TRUE(rig.ClickOn(page, "Insert Mode Select"));
            ASSERT_TRUE(WaitUntil([&] { return page->IsButtonEnabled("Ok"); }, 5000) ==
                        WaitResult::Done);
            QLineEdit* delay = f.NumberEdit("CenterEditInsertDelay");
            ASSERT_NE(delay, nullptr);
            EXPECT_TRUE(delay->isVisible());
            delay->selectAll();
            QTest::keyClicks(delay, "75");
            ASSERT_TRUE(rig.ClickOn(page, "Ok"));
            EXPECT_EQ(Rows(f), (Words{kLeftDown, Delay(75), kLeftUp}));
            EXPECT_EQ(f.CodeListBox()->currentRow(), 1);
            EXPECT_EQ(StoredWords(f.Store().Macro(0)), (Words{kLeftDown, Delay(75), kLeftUp}));
        },
        "Cancel"));
}

// Without a selected macro there is nothing to record into: the hint says so.
TEST(MacroRecording, NeedsASelectedMacro) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    QString hint;
    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ASSERT_LT(f.SelectedRow(), 0);
            rig.AnswerMessage("Ok", &hint);
            f.Skin()->SetButtonEnabled("BUTTON_Start_Record", true);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
            EXPECT_FALSE(f.Recording());
            EXPECT_FALSE(f.HookWanted());
        },
        "Cancel"));
    EXPECT_EQ(hint, rig.form->GetText(text::kSelectMacroFirst));
}

// The hook goes with the dialog, however it closes, and with the application's activation; the
// first key after the application came back has no delay before it.
TEST(MacroRecording, HookDoesNotOutliveTheDialogOrTheActivation) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Keys", {kLeftDown, kLeftUp}}});
    TFormSetup* form = rig.form->SetupForm();
    // "Ok" is disabled while recording runs: the window closes by "Cancel" or "Exit".
    for (const char* close : {"Cancel", "Exit"}) {
        SCOPED_TRACE(close);
        ASSERT_TRUE(RunManager(
            rig,
            [&](TFormSetup& f) {
                ClickRow(f.MacroListBox(), 0);
                MainDelays(rig, f, "BUTTON_Delay_ON", "20");
                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
                Feed(f, {{kScanA, 0, 1000}});
                Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
                EXPECT_TRUE(f.HookWanted());  // wanted back with the activation
                Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
                Feed(f, {{kScanA, kUp, 9000}});
                EXPECT_EQ(Rows(f), (Words{kADown, kAUp}));
                ASSERT_TRUE(f.Recording());
            },
            close));
        EXPECT_FALSE(form->Recording());
        EXPECT_FALSE(form->HookWanted());
        EXPECT_FALSE(rig.form->KeyboardHookInstalled());
        // Keys after the dialog closed are not taken.
        EXPECT_FALSE(form->RecordKeyEvent(0, kScanB, 0, 20000));
    }
}

}  // namespace
}  // namespace rv57
