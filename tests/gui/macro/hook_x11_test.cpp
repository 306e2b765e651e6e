// The keyboard hook on a real X server (Xvfb, started by the test program): a client of the test's
// own types through XTest with known pauses; the hook reports the keys with their scan codes, flags
// and the server's times, and swallowed keys do not reach our window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "keyfunc/keynames.h"
#include "x11/x11keyhook.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "xtesttypist.h"

namespace rv57 {
namespace {

using Typist = test::XTestTypist;

struct Seen {
    std::vector<HookKeyEvent> events;
    bool Wait(std::size_t count) {
        return WaitUntil([&] { return events.size() >= count; }, 20000) == WaitResult::Done;
    }
};

// The pause between the typed events, kept by the X server (XTest's delay): the events' times
// grow by at least the pause and at most the pause and a margin for a loaded machine.
constexpr int kPauseMs = 120;
constexpr std::uint32_t kMarginMs = 400;

TEST(KeyHookX11, KeysTypedAnywhereArriveWithScanCodesFlagsAndTimes) {
    Typist typist;
    ASSERT_TRUE(typist.Ready());
    Seen seen;
    auto installed = X11KeyHook::Install([&](const HookKeyEvent& e) {
        seen.events.push_back(e);
        return false;
    });
    ASSERT_TRUE(installed.IsOk()) << installed.Err().Reason();
    auto hook = std::move(installed).Value();
    EXPECT_TRUE(X11KeyHook::Install([](const HookKeyEvent&) { return false; }).IsError());

    constexpr std::uint8_t E = kKeyEventExtended, I = kKeyEventInjected;
    struct Case {
        unsigned long sym;
        std::uint16_t scan;
        std::uint8_t flags;  // without the injected and release flags
        std::uint16_t code;  // KeyFromEvent's: the key's HID usage
    };
    std::vector<Case> cases = {
        {XK_a, 0x1E, 0, 0x04},         {XK_1, 0x02, 0, 0x1E},       {XK_Return, 0x1C, 0, 0x28},
        {XK_Up, 0x48, E, 0x52},        {XK_Shift_L, 0x2A, 0, 0xE1}, {XK_KP_Enter, 0x1C, E, 0x58},
        {XK_Control_R, 0x1D, E, 0xE4},
    };
    // A media key when the server's keyboard map has one.
    if (typist.Code(XF86XK_AudioMute) != 0) cases.push_back({XF86XK_AudioMute, 0x20, E, 0x80E2});

    bool first = true;
    for (const auto& c : cases) {
        const unsigned code = typist.Code(c.sym);
        ASSERT_NE(code, 0u) << "keysym " << c.sym;
        typist.Key(code, true, first ? 0 : kPauseMs);
        typist.Key(code, false, kPauseMs);
        first = false;
    }
    ASSERT_TRUE(seen.Wait(2 * cases.size())) << seen.events.size();
    ASSERT_EQ(seen.events.size(), 2 * cases.size());

    for (std::size_t i = 0; i < seen.events.size(); ++i) {
        const HookKeyEvent& e = seen.events[i];
        const Case& c = cases[i / 2];
        const bool release = i % 2 == 1;
        SCOPED_TRACE("keysym " + std::to_string(c.sym) + (release ? " up" : " down"));
        EXPECT_EQ(e.vk, typist.Code(c.sym));
        EXPECT_EQ(e.scan, c.scan);
        EXPECT_EQ(e.flags, c.flags | I | (release ? kKeyEventRelease : 0));
        const KeyLookup key = KeyFromEvent(e.vk, e.scan, e.flags);
        EXPECT_EQ(key.code, c.code);
        EXPECT_FALSE(key.name.isEmpty());
        if (i > 0) {
            const std::uint32_t gap = e.time - seen.events[i - 1].time;
            EXPECT_GE(gap, static_cast<std::uint32_t>(kPauseMs));
            EXPECT_LE(gap, kPauseMs + kMarginMs);
        }
    }

    // Removed, it hears nothing more.
    hook.reset();
    const std::size_t before = seen.events.size();
    typist.Key(typist.Code(XK_b), true);
    typist.Key(typist.Code(XK_b), false);
    QTest::qWait(300);
    EXPECT_EQ(seen.events.size(), before);
    // And a new one can be installed.
    EXPECT_TRUE(X11KeyHook::Install([](const HookKeyEvent&) { return false; }).IsOk());
}

// The recorder removes the hook from inside its handler when the code list fills up.
TEST(KeyHookX11, TheHandlerMayRemoveTheHook) {
    Typist typist;
    ASSERT_TRUE(typist.Ready());
    std::unique_ptr<X11KeyHook> hook;
    int calls = 0;
    hook = X11KeyHook::Install([&](const HookKeyEvent&) {
               ++calls;
               hook.reset();
               return true;
           }).ValueOr(nullptr);
    ASSERT_NE(hook, nullptr);
    const unsigned q = typist.Code(XK_q);
    typist.Key(q, true);
    typist.Key(q, false);
    typist.Key(q, true);
    typist.Key(q, false);
    ASSERT_TRUE(WaitUntil([&] { return hook == nullptr; }, 5000) == WaitResult::Done);
    QTest::qWait(200);
    EXPECT_EQ(calls, 1);
    // Gone for good: another can take its place.
    EXPECT_TRUE(X11KeyHook::Install([](const HookKeyEvent&) { return false; }).IsOk());
}

// The desktop's names come from the server's keyboard map: letters upper-cased, keys without a
// printable character keep the table's names.
TEST(KeyHookX11, DesktopNamesFromTheKeyboardMap) {
    SetSystemKeyNames(X11SystemKeyNames());
    EXPECT_EQ(KeyFromEvent(0, 0x1E, 0).name, QStringLiteral("A"));
    EXPECT_EQ(KeyName(0x33), QStringLiteral(";"));  // the US map's semicolon key
    EXPECT_EQ(KeyName(0x28), QStringLiteral("Enter"));
    EXPECT_EQ(KeyName(0x2C), QStringLiteral("Spacebar"));
    EXPECT_EQ(KeyName(0x54), QStringLiteral("NPAD /"));
    EXPECT_EQ(KeyName(0x80E2), QStringLiteral("Mute"));

    // With a second layout chosen, its names: the German layout's Z where the US one has Y,
    // and a Cyrillic letter on the A key.
    auto layouts = [](const char* list) {
        return QProcess::execute(QStringLiteral("setxkbmap"),
                                 {QStringLiteral("-layout"), QString::fromLatin1(list)});
    };
    ASSERT_EQ(layouts("us,de"), 0);
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    EXPECT_EQ(KeyName(0x1C), QStringLiteral("Y"));
    XkbLockGroup(dpy, XkbUseCoreKbd, 1);
    XSync(dpy, False);
    EXPECT_EQ(KeyName(0x1C), QStringLiteral("Z"));
    XkbLockGroup(dpy, XkbUseCoreKbd, 0);
    XSync(dpy, False);
    EXPECT_EQ(layouts("ru,us"), 0);
    EXPECT_EQ(KeyName(0x04), QString(QChar(0x0424)));  // the key gives ф
    XCloseDisplay(dpy);
    EXPECT_EQ(layouts("us"), 0);
    SetSystemKeyNames({});
}

TEST(KeyHookX11, SwallowedKeysDoNotReachOurWindow) {
    Typist typist;
    ASSERT_TRUE(typist.Ready());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(300, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }, 5000) == WaitResult::Done);

    // Swallows x (press and release) while our window is active; lets the rest through.
    Seen seen;
    const unsigned x = typist.Code(XK_x);
    auto hook = X11KeyHook::Install([&](const HookKeyEvent& e) {
                    seen.events.push_back(e);
                    return e.vk == x && QApplication::activeWindow() != nullptr;
                }).ValueOr(nullptr);
    ASSERT_NE(hook, nullptr);
    for (unsigned long sym : {XK_x, XK_y, XK_x, XK_z}) {
        typist.Key(typist.Code(sym), true);
        typist.Key(typist.Code(sym), false);
    }
    ASSERT_TRUE(seen.Wait(8));
    ASSERT_TRUE(WaitUntil([&] { return edit->text().size() >= 2; }, 5000) == WaitResult::Done);
    QTest::qWait(200);
    EXPECT_EQ(edit->text(), QStringLiteral("yz"));

    // Without the hook the key arrives again.
    hook.reset();
    typist.Key(x, true);
    typist.Key(x, false);
    ASSERT_TRUE(WaitUntil([&] { return edit->text().size() == 3; }, 5000) == WaitResult::Done);
    EXPECT_EQ(edit->text(), QStringLiteral("yzx"));
    EXPECT_EQ(seen.events.size(), 8u);
}

}  // namespace
}  // namespace rv57
