// Recording on a real X server (Xvfb, started by the test program): the main window's keyboard hook
// is installed while the macro manager records, keys typed by another client become rows, and the
// hook goes when recording stops, when the application is deactivated and when the window closes
// in the middle of a recording.

#include "common/wait.h"
#include "recordkit.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace rv57 {
namespace {

using namespace test;

// Another program on the display that types through XTest.
class Typist {
public:
    Typist() : dpy_(XOpenDisplay(nullptr)) {}
    ~Typist() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool Ready() const { return dpy_ != nullptr; }
    void Type(KeySym sym) {
        const unsigned code = XKeysymToKeycode(dpy_, sym);
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        XFlush(dpy_);
    }

private:
    Display* dpy_;
};

TEST(MacroRecordingOnX, TypedKeysAreRecordedAndTheHookGoesWithTheRecording) {
    Typist typist;
    ASSERT_TRUE(typist.Ready());
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{"Keys", {kLeftDown, kLeftUp}}});
    TFormSetup* form = rig.form->SetupForm();
    const auto hooked = [&rig] { return rig.form->KeyboardHookInstalled(); };

    ASSERT_TRUE(RunManager(
        rig,
        [&](TFormSetup& f) {
            ClickRow(f.MacroListBox(), 0);
            MainDelays(rig, f, "BUTTON_Delay_OFF", "20");
            EXPECT_FALSE(hooked());
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
            ASSERT_TRUE(hooked());
            typist.Type(XK_a);
            EXPECT_EQ(WaitUntil([&] { return f.CodeListBox()->count() >= 2; }, 5000),
                      WaitResult::Done);
            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
            EXPECT_FALSE(hooked());
            EXPECT_EQ(Rows(f), (Words{kADown, kAUp}));
            // Typed after the stop: not recorded.
            typist.Type(XK_b);
            SleepInEventLoop(200);
            EXPECT_EQ(Rows(f), (Words{kADown, kAUp}));

            ASSERT_TRUE(rig.ClickOn(f.Skin(), "BUTTON_Start_Record"));
            ASSERT_TRUE(hooked());
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
            EXPECT_FALSE(hooked());
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
            EXPECT_TRUE(hooked());
        },
        "Cancel"));
    EXPECT_FALSE(form->Recording());
    EXPECT_FALSE(hooked());
}

}  // namespace
}  // namespace rv57
