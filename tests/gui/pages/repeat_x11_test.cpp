// The desktop's keyboard repeat on a real X server (Xvfb, started by the test program): values set
// through XKB as the X server holds them, and the main window applying the keyboard profile's
// repeat when the keyboard connects.

#include <gtest/gtest.h>

#include "../../support/envscope.h"
#include "../../support/mainwindowkit.h"
#include "common/savefile.h"
#include "platform/keyboardrepeat.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace rv57 {
namespace {

// The X server's repeat as another client sees it, in milliseconds.
struct ServerRepeat {
    unsigned delay = 0, interval = 0;
    bool operator==(const ServerRepeat&) const = default;
};

class OtherClient {
public:
    OtherClient() : dpy_(XkbOpenDisplay(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {}
    ~OtherClient() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool Open() const { return dpy_ != nullptr; }
    ServerRepeat Get() const {
        ServerRepeat r;
        XkbGetAutoRepeatRate(dpy_, XkbUseCoreKbd, &r.delay, &r.interval);
        return r;
    }
    void Set(unsigned delay, unsigned interval) const {
        XkbSetAutoRepeatRate(dpy_, XkbUseCoreKbd, delay, interval);
        XSync(dpy_, False);
    }

private:
    Display* dpy_;
};

std::ostream& operator<<(std::ostream& o, const ServerRepeat& r) {
    return o << r.delay << "/" << r.interval;
}

TEST(KeyboardRepeatOnX, ValuesRoundTripThroughXkb) {
    OtherClient other;
    ASSERT_TRUE(other.Open());
    DesktopKeyboardRepeat repeat(qgetenv("DISPLAY"), RepeatDesktop::Other, {});
    ASSERT_TRUE(repeat.HasX11());

    for (int i = 0; i < kRepeatDelayCount; ++i) {
        ASSERT_TRUE(repeat.SetDelay(i, false));
        EXPECT_EQ(other.Get().delay, static_cast<unsigned>(RepeatDelayMs(i)));
        EXPECT_EQ(repeat.Delay(), i);
    }
    const unsigned delay = other.Get().delay;
    for (int s : {0, 1, 15, 30, 31}) {
        ASSERT_TRUE(repeat.SetSpeed(s, false));
        // The speed leaves the delay alone and the other way round.
        EXPECT_EQ(other.Get(), (ServerRepeat{delay, static_cast<unsigned>(RepeatIntervalMs(s))}));
        EXPECT_EQ(repeat.Speed(), s);
    }

    // Values another program set read as the nearest indexes.
    other.Set(660, 40);
    EXPECT_EQ(repeat.Delay(), 2);
    EXPECT_EQ(repeat.Speed(), 25);
    // Indexes out of range change nothing.
    EXPECT_FALSE(repeat.SetDelay(4, false));
    EXPECT_FALSE(repeat.SetSpeed(-1, false));
    EXPECT_EQ(other.Get(), (ServerRepeat{660, 40}));
}

TEST(KeyboardRepeatOnX, PersistedValuesGoToKdesFile) {
    QTemporaryDir dir;
    const QString rc = dir.filePath("kcminputrc");
    OtherClient other;
    ASSERT_TRUE(other.Open());
    DesktopKeyboardRepeat repeat(qgetenv("DISPLAY"), RepeatDesktop::Kde, rc);
    ASSERT_TRUE(repeat.SetSpeed(31, false));
    EXPECT_FALSE(QFile::exists(rc));  // a trial value stays on the server
    ASSERT_TRUE(repeat.SetDelay(0, true));
    EXPECT_EQ(other.Get(), (ServerRepeat{250, 33}));
    EXPECT_EQ(*ReadWholeFile(rc), "[Keyboard]\nRepeatDelay=250\nRepeatRate=30.3\n");
}

TEST(KeyboardRepeatOnX, ConnectingAppliesTheActiveProfilesRepeat) {
    QTemporaryDir config;
    test::EnvScope desktop("XDG_CURRENT_DESKTOP", "KDE");
    test::EnvScope home("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    OtherClient other;
    ASSERT_TRUE(other.Open());
    other.Set(660, 40);

    ProfileRecord mine = ProfileRecord::Default(0);
    mine.Set<ProfileRecord::RepeatDelay>(0);
    mine.Set<ProfileRecord::RepeatSpeed>(10);
    mine.UpdateChecksums();
    test::MainWindowRig rig({QStringLiteral("Emulate")}, true, [&](const QString& prog) {
        QDir().mkpath(prog + "config");
        ASSERT_TRUE(WriteFileAtomic(prog + "config/Default1.RV57", mine.span()).IsOk());
    });
    ASSERT_TRUE(rig.WaitShown());
    EXPECT_EQ(other.Get(), (ServerRepeat{250, static_cast<unsigned>(RepeatIntervalMs(10))}));
    const auto rc = ReadWholeFile(config.filePath("kcminputrc"));
    ASSERT_TRUE(rc);
    EXPECT_TRUE(rc->contains("RepeatDelay=250\n")) << rc->toStdString();
}

}  // namespace
}  // namespace rv57
