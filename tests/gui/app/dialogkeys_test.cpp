// The program's dialogs without a mouse: each opened from the main window as a user opens it,
// then walked with Tab until the focus comes round, which must reach every control and field
// that takes the focus, and closed with Escape.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "editor/formedit.h"
#include "keyfunc/keyfunctions.h"
#include "macro/formsetup.h"
#include "skin/skinmessage.h"
#include "updatewindow/updatewindow.h"

namespace rv57::test {
namespace {

// Where the focus is: a skin control (picture and control) or another widget.
using Stop = std::pair<const QObject*, const void*>;

Stop FocusNow() {
    QWidget* w = QApplication::focusWidget();
    if (auto* image = qobject_cast<TSkinImage*>(w); image && image->Skin())
        return {image, image->Skin()->FocusButton()};
    return {w, nullptr};
}

std::string Describe(const Stop& s) {
    if (s.second) return static_cast<const TSkinButton*>(s.second)->Name;
    return s.first ? s.first->objectName().toStdString() + " (" +
                         s.first->metaObject()->className() + ")"
                   : std::string("nothing");
}

// What a keyboard user must be able to reach in `window`: the controls of its pictures in sight
// that take the focus (not the frames of the edits and lists over them), and its own fields.
std::set<Stop> Reachable(QWidget* window) {
    std::set<Stop> want;
    for (TSkinImage* image : window->findChildren<TSkinImage*>()) {
        TSkin* skin = image->Skin();
        if (!skin || !image->isVisible() || !image->isEnabled()) continue;
        for (const auto& b : skin->Buttons) {
            if (!TSkin::TakesFocus(*b) || skin->UnderWidget(*b)) continue;
            // In sight: the picture is what the window shows at the control's middle.
            const SkinArea& a = b->HitArea;
            const QPoint middle((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
            if (window->childAt(image->mapTo(window, middle)) == image)
                want.insert({image, b.get()});
        }
    }
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!qobject_cast<TSkinImage*>(w) && w->window() == window && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            want.insert({w, nullptr});
    return want;
}

struct DialogCase {
    const char* name;
    // The dialog's window once it is open (null while it is not).
    std::function<QWidget*(MainWindowRig&)> open;
    // Opens the dialog; returns when it has closed.
    std::function<void(MainWindowRig&)> start;
};

QWidget* OpenIn(QWidget* w) {
    return w && w->isVisible() && IsInModalLoop(w) ? w : nullptr;
}

TEST(DialogKeyboard, TabReachesEveryControlAndEscapeCloses) {
    const DialogCase cases[] = {
        {"profile manager", [](MainWindowRig& r) { return OpenIn(r.form->EditForm()); },
         [](MainWindowRig& r) { r.Click("Profile Management"); }},
        {"light sync", [](MainWindowRig& r) { return OpenIn(r.form->EditForm()); },
         [](MainWindowRig& r) { r.Click("Light Sync"); }},
        {"macro manager", [](MainWindowRig& r) { return OpenIn(r.form->SetupForm()); },
         [](MainWindowRig& r) {
             MainWindowRig::PickKeyFunction(MenuItemId::MacroManagement);
             r.ClickOn(r.AssignmentPage(), "Macro Button1");
         }},
        {"update window", [](MainWindowRig& r) { return OpenIn(r.form->UpdateWindow()); },
         [](MainWindowRig& r) { r.Click("Update Tool"); }},
        {"message box",
         [](MainWindowRig&) { return FormHint().MessageSkin ? OpenIn(&FormHint()) : nullptr; },
         [](MainWindowRig& r) { r.Click("RESET DEFAULT"); }},
    };
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    // A macro in the store, so that the macro manager has a row and its codes to reach.
    rig.SeedMacros({{QStringLiteral("Jump"), {0x2001, 0x6001}}});
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false, endedByGuard = false;
        QWidget* dialog = nullptr;
        // A dialog that ignores Escape is ended here after a while, and the case fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            endedByGuard = true;
            EndModalLoop(dialog, kModalCancel);
        });
        MainWindowRig::Whenever(
            [&] { return c.open(rig) != nullptr; },
            [&] {
                ran = true;
                dialog = c.open(rig);
                dialog->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                const std::set<Stop> want = Reachable(dialog);
                ASSERT_FALSE(want.empty());
                std::set<Stop> reached;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const Stop first = FocusNow();
                std::vector<Stop> order{first};
                for (int i = 0; i < 300; ++i) {
                    reached.insert(FocusNow());
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    if (FocusNow() == first) break;
                    order.push_back(FocusNow());
                }
                EXPECT_EQ(FocusNow(), first) << "the focus never came round";
                for (const Stop& s : want)
                    EXPECT_TRUE(reached.count(s)) << "unreachable: " << Describe(s);
                for (const Stop& s : reached)
                    EXPECT_TRUE(want.count(s)) << "a stop out of use: " << Describe(s);
                // Shift+Tab goes back the same way.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                EXPECT_EQ(FocusNow(), order.back()) << Describe(FocusNow());
                guard.start(5000);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
        c.start(rig);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(endedByGuard) << "Escape did not close it";
        if (dialog) {
            EXPECT_FALSE(dialog->isVisible());
        }
        rig.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form.get()));
    }
}

}  // namespace
}  // namespace rv57::test
