// What the program does while nothing moves, through the real main window on the emulated
// keyboard: every timer event the program's objects receive over a quiet second is counted.
// Hidden (started with "Hide" or closed to the tray), minimised, and shown on a page where
// nothing moves, no timer fires; on the backlight page only the LED preview does.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>

#include "../../support/mainwindowkit.h"
#include "pages/pagecontext.h"

using namespace rv57;
using rv57::test::MainWindowRig;

namespace {

// Counts the timer events delivered to objects of the main thread, by receiver.
class TimerProbe : public QObject {
public:
    TimerProbe() { qApp->installEventFilter(this); }
    ~TimerProbe() override { qApp->removeEventFilter(this); }

    // The timers that fired during `ms` of an event loop that runs no timer of its own.
    std::map<std::string, int> Quiet(int ms) {
        fired_.clear();
        QTest::qWait(ms);
        return fired_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Timer) {
            QString name = watched->objectName();
            if (name.isEmpty()) name = QString::fromLatin1(watched->metaObject()->className());
            auto* edit = qobject_cast<QLineEdit*>(watched->parent());
            if (edit && edit->isVisible() && edit->hasFocus()) {
                // The caret of the field being typed in blinks as the desktop says.
                name = QStringLiteral("caret");
            } else if (QObject* owner = watched->parent()) {
                // A widget's own timer is named after its widget.
                name += QLatin1Char('/') + QString::fromLatin1(owner->metaObject()->className());
                if (auto* w = qobject_cast<QWidget*>(owner))
                    name += w->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden");
            }
            ++fired_[name.toStdString()];
        }
        return false;
    }

private:
    std::map<std::string, int> fired_;
};

constexpr int kQuietMs = 1000;
const std::map<std::string, int> kNone;

// The main window shown and settled: the pointer off the window, no control under it.
void Settle(MainWindowRig& rig) {
    ASSERT_EQ(WaitUntil([&] { return !rig.Skin().LeavePollActive(); }, 5000), WaitResult::Done);
    for (auto& page : rig.Model()->Pages) {
        auto* s = dynamic_cast<TSkin*>(page.get());
        if (s == nullptr) continue;
        ASSERT_EQ(WaitUntil([&] { return !s->LeavePollActive(); }, 5000), WaitResult::Done);
    }
}

}  // namespace

TEST(Idle, StartedHiddenNoTimerFires) {
    MainWindowRig rig({QStringLiteral("Emulate"), QStringLiteral("Hide")});
    ASSERT_TRUE(rig.form->Constructed());
    ASSERT_EQ(WaitUntil([&] { return rig.Model()->IsAvailable(true); }, 5000), WaitResult::Done);
    // The backlight page was the last one shown: hidden, its preview still does not run.
    rig.Model()->CurrentPage = kBacklightPage;
    rig.Model()->UpdatePreview();
    TimerProbe probe;
    EXPECT_EQ(probe.Quiet(kQuietMs), kNone);
    EXPECT_FALSE(rig.form->isVisible());
}

TEST(Idle, ShownOnAStillPageOrClosedToTheTrayNoTimerFires) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TimerProbe probe;
    // The performance page puts the caret into its repeat test field; it is the one thing
    // that moves there. Leaving the page takes the caret with the field.
    ASSERT_TRUE(rig.Click("Page1"));
    Settle(rig);
    std::map<std::string, int> fired = probe.Quiet(kQuietMs);
    fired.erase("caret");
    EXPECT_EQ(fired, kNone);
    ASSERT_TRUE(rig.Click("Page3"));
    Settle(rig);
    EXPECT_EQ(probe.Quiet(kQuietMs), kNone);

    // On the backlight page the preview is the one timer, at its period.
    ASSERT_TRUE(rig.Click("Page2"));
    Settle(rig);
    TClassDeviceRV57& m = *rig.Model();
    const long long ticks = m.PreviewTicks();
    fired = probe.Quiet(kQuietMs);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired.begin()->first, "LED preview");
    EXPECT_EQ(WaitUntil([&] { return m.PreviewTicks() > ticks; }, 5000), WaitResult::Done);

    // Minimised on the backlight page, then closed to the tray from it: nothing runs; shown
    // again, the preview comes back.
    rig.form->showMinimized();
    ASSERT_EQ(WaitUntil([&] { return rig.form->isMinimized(); }, 5000), WaitResult::Done);
    EXPECT_FALSE(m.PreviewRunning());
    EXPECT_EQ(probe.Quiet(kQuietMs), kNone);
    rig.form->showNormal();
    ASSERT_EQ(WaitUntil([&] { return m.PreviewRunning(); }, 5000), WaitResult::Done);
    rig.form->CloseMain(false);
    ASSERT_TRUE(rig.WaitShown(false));
    EXPECT_FALSE(m.PreviewRunning());
    EXPECT_EQ(probe.Quiet(kQuietMs), kNone);
}
