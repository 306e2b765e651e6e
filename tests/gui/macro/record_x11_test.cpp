// Recording a macro end to end on a real X server: the main window as the program starts it,
// the macro manager opened from the assignment page, a macro chosen, recording started with its
// button, keys typed by another program through XTest with known pauses, recording stopped.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/keyrecord.h"
#include "keyfunc/macrostore.h"
#include "macro/formsetup.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "xtesttypist.h"

namespace rv57 {
namespace {

using test::MainWindowRig;
using Words = std::vector<std::uint16_t>;

struct Row {
    QString text;
    std::uint16_t word;
    std::uint32_t kind;
};
std::vector<Row> Rows(const TFormSetup& f) {
    std::vector<Row> out;
    for (int i = 0; i < f.CodeListBox()->count(); ++i) {
        const std::uint32_t v = f.CodeRowValueAt(i);
        out.push_back(
            {f.CodeListBox()->item(i)->text(), static_cast<std::uint16_t>(v >> 16), v & 0xFFFF});
    }
    return out;
}

// The pause between the typed events, kept by the X server (XTest's delay); a recorded delay
// is at least the pause and at most the pause and a margin for a loaded machine.
constexpr int kPauseMs = 150;
constexpr int kMarginMs = 400;

TEST(RecordX11, TypedKeysBecomeTheMacrosRowsWithTheirPauses) {
    test::XTestTypist typist;
    ASSERT_TRUE(typist.Ready());
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    {
        MacroStore store(rig.configFolder);
        store.LoadMacroStore(false);
        KeyRecord r;
        r.SetAction(GetMacroTemplate());
        const Words old{0x2001, 0x6001};  // left button down and up
        r.SetEvents(std::span<const std::uint16_t>(old));
        ASSERT_GE(store.AppendMacro(QStringLiteral("Jump"), r), 0);
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
    }

    struct Key {
        unsigned long sym;
        const char* name;
        std::uint16_t press;  // the press's event word: the HID usage (consumer: 0x1000 + usage)
    };
    std::vector<Key> keys = {{XK_a, "A", 0x04},
                             {XK_1, "1", 0x1E},
                             {XK_Return, "Enter", 0x28},
                             {XK_Up, "Up", 0x52},
                             {XK_Shift_L, "L-SHIFT", 0xE1},
                             {XK_KP_Enter, "NPAD Enter", 0x58}};
    if (typist.Code(XF86XK_AudioMute) != 0) keys.push_back({XF86XK_AudioMute, "Mute", 0x10E2});

    TFormSetup* form = rig.form->SetupForm();
    bool ran = false, hookWhileRecording = false, hookAfterStop = true;
    std::vector<Row> recorded;
    MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                            [&] {
                                ran = true;
                                TFormSetup& f = *form;
                                QListWidget* macros = f.MacroListBox();
                                QTest::mouseClick(macros->viewport(), Qt::LeftButton, {},
                                                  macros->visualItemRect(macros->item(0)).center());
                                // The chosen macro loads once the click's events have run.
                                QCoreApplication::processEvents();
                                ASSERT_EQ(f.SelectedRow(), 0);
                                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
                                ASSERT_TRUE(f.Recording());
                                f.activateWindow();
                                ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
                                hookWhileRecording = rig.form->KeyboardHookInstalled();

                                bool first = true;
                                for (const Key& k : keys) {
                                    const unsigned code = typist.Code(k.sym);
                                    ASSERT_NE(code, 0u) << k.name;
                                    typist.Key(code, true, first ? 0 : kPauseMs);
                                    typist.Key(code, false, kPauseMs);
                                    first = false;
                                }
                                // The rows are there before the recording stops.
                                const std::size_t keyRows = 2 * keys.size();
                                WaitUntil(
                                    [&] {
                                        std::size_t n = 0;
                                        for (const Row& r : Rows(f)) n += r.kind != kRowDelay;
                                        return n >= keyRows;
                                    },
                                    20000);
                                ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
                                EXPECT_FALSE(f.Recording());
                                hookAfterStop = rig.form->KeyboardHookInstalled();
                                recorded = Rows(f);
                                rig.ClickOn(f.Skin(), "Ok");
                            });
    MainWindowRig::PickKeyFunction(MenuItemId::MacroManagement);
    TSkin& page = *dynamic_cast<TSkin*>(rig.Model()->Pages[2].get());
    rig.ClickOn(page, "Macro Button1");
    ASSERT_TRUE(ran);
    EXPECT_TRUE(hookWhileRecording);
    EXPECT_FALSE(hookAfterStop);
    EXPECT_FALSE(rig.form->KeyboardHookInstalled());

    // Press, pause, release, pause, ...: the old rows replaced, no delay before the first key.
    std::string shown;
    for (const Row& r : recorded)
        shown += r.text.toStdString() + "/" + std::to_string(r.word) + "/" +
                 std::to_string(r.kind) + " ";
    ASSERT_EQ(recorded.size(), 4 * keys.size() - 1) << shown;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const Row& row = recorded[i];
        SCOPED_TRACE(i);
        if (i % 2 == 1) {
            ASSERT_EQ(row.kind, kRowDelay);
            const int ms = row.word & 0x3FFF;
            EXPECT_GE(ms, kPauseMs);
            EXPECT_LE(ms, kPauseMs + kMarginMs);
            continue;
        }
        const Key& k = keys[i / 4];
        const bool release = i % 4 == 2;
        EXPECT_EQ(row.kind, release ? kRowKeyRelease : kRowKeyPress);
        EXPECT_EQ(row.word, k.press | (release ? 0x4000 : 0));
        EXPECT_TRUE(row.text.contains(QLatin1String(k.name))) << row.text.toStdString();
    }

    // "Ok" kept the recording in the store.
    MacroStore saved(rig.configFolder);
    saved.LoadMacroStore(false);
    ASSERT_EQ(saved.Count(), 1);
    const KeyRecord& macro = saved.Macro(0);
    Words keyWords;
    for (std::size_t i = 0; i < macro.EventCount(); ++i)
        if ((macro.EventWord(i) & 0x8000) == 0) keyWords.push_back(macro.EventWord(i));
    Words expected;
    for (const Key& k : keys)
        expected.insert(expected.end(), {k.press, std::uint16_t(k.press | 0x4000)});
    EXPECT_EQ(keyWords, expected);
}

}  // namespace
}  // namespace rv57
