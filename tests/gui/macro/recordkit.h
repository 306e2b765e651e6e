#pragma once
// The macro manager opened in the real main window as a user opens it (the assignment page's key
// function menu), and the code list and store as the recording tests read them.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <functional>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"
#include "macro/formsetup.h"

namespace rv57::test {

using L = KeyRecordLayout;
using Words = std::vector<std::uint16_t>;

constexpr std::uint8_t kUp = 0x80;  // the hook's release flag
constexpr std::uint16_t kScanA = 0x1E, kScanB = 0x30, kScanHangul = 0x72;
constexpr std::uint16_t kADown = 0x0004, kAUp = 0x4004, kBDown = 0x0005, kBUp = 0x4005;
constexpr std::uint16_t kLeftDown = 0x2001, kLeftUp = 0x6001, kRightDown = 0x2002,
                        kRightUp = 0x6002;

constexpr std::uint16_t Delay(unsigned ms) {
    return static_cast<std::uint16_t>(0xC000 | ms);
}

struct KeyEvent {
    std::uint16_t scan;
    std::uint8_t flags;
    std::uint32_t time;
};

// Opens the macro manager on "Macro Button1", runs `steps` in it and closes it with
// `closeWith` when it is still open; false when the window never opened.
inline bool RunManager(MainWindowRig& rig, const std::function<void(TFormSetup&)>& steps,
                       const std::string& closeWith) {
    TFormSetup* form = rig.form->SetupForm();
    bool ran = false;
    MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                            [&rig, form, &steps, closeWith, &ran] {
                                ran = true;
                                steps(*form);
                                if (!form->Skin() || !IsInModalLoop(form)) return;
                                // A close button that cannot be pressed would leave the test
                                // waiting for the window forever.
                                if (!form->Skin()->IsButtonEnabled(closeWith) ||
                                    !rig.ClickOn(form->Skin(), closeWith)) {
                                    ADD_FAILURE() << closeWith << " cannot close the window";
                                    EndModalLoop(form, kModalCancel);
                                }
                            });
    MainWindowRig::PickKeyFunction(MenuItemId::MacroManagement);
    rig.ClickOn(rig.AssignmentPage(), "Macro Button1");
    return ran;
}

inline Words Rows(const TFormSetup& f) {
    Words out;
    for (int i = 0; i < f.CodeListBox()->count(); ++i)
        out.push_back(static_cast<std::uint16_t>(f.CodeRowValueAt(i) >> 16));
    return out;
}

inline Words StoredWords(const KeyRecord& r) {
    Words out;
    for (std::size_t i = 0; i < r.EventCount(); ++i) out.push_back(r.EventWord(i));
    return out;
}

inline void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                      list->visualItemRect(list->item(row)).center());
    QCoreApplication::processEvents();
}

inline void Feed(TFormSetup& f, const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) f.RecordKeyEvent(0, e.scan, e.flags, e.time);
}

// Picks a delay mode on the main page and types the fixed delay.
inline void MainDelays(MainWindowRig& rig, TFormSetup& f, const char* button,
                       const QString& fixed) {
    ASSERT_TRUE(rig.ClickOn(f.Skin(), button));
    QLineEdit* edit = f.NumberEdit("CenterEditFixedDelay");
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, fixed);
}

}  // namespace rv57::test
