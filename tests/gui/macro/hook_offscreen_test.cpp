// The keyboard hook's key table, and the hook on a platform without X11 (offscreen).
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "../../support/mainwindowkit.h"
#include "app/mainwindow.h"
#include "app/tray.h"
#include "keyfunc/keynames.h"
#include "x11/x11keyhook.h"
#include "x11/x11rawkey.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

// Every key the name table knows is reachable from some Linux key code, at its own cell, and
// the keys of the plain and extended columns lead back to that code.
TEST(KeyHookTable, EveryNamedKeyHasItsLinuxKey) {
    std::map<std::pair<int, int>, int> reached;  // (scan, column) -> Linux code
    for (int evdev = 0; evdev < 256; ++evdev) {
        const ScanCodeOfKey key = ScanCodeForEvdev(evdev);
        if (key.scan == 0) continue;
        const int column = (key.flags & kKeyEventInjected)   ? 2
                           : (key.flags & kKeyEventExtended) ? 1
                                                             : 0;
        const int scan = key.scan >= 0xF1 ? key.scan & 0x7F : key.scan;
        EXPECT_NE(KeyFromEvent(0, key.scan, key.flags).code, 0) << "Linux key " << evdev;
        reached.emplace(std::pair{scan, key.scan >= 0xF1 ? 0 : column}, evdev);
    }
    for (int scan = 1; scan < 128; ++scan)
        for (int column = 0; column < 3; ++column) {
            if (KeyNameTableCell(scan, static_cast<KeyColumn>(column)).code == 0) continue;
            const auto it = reached.find({scan, column});
            ASSERT_NE(it, reached.end()) << std::hex << scan << " column " << column;
            if (column == 2 || scan == 0x71 || scan == 0x72) continue;
            EXPECT_EQ(EvdevForScanCode(scan, column == 1), it->second) << std::hex << scan;
        }
}

TEST(KeyHookTable, KnownLinuxKeys) {
    struct Case {
        int evdev;
        std::uint16_t scan;
        std::uint8_t flags;
        std::uint16_t code;  // the key's HID usage (bit 15: consumer)
    };
    constexpr std::uint8_t E = kKeyEventExtended, I = kKeyEventInjected;
    const Case cases[] = {
        {30, 0x1E, 0, 0x04},         // A
        {28, 0x1C, 0, 0x28},         // Enter
        {96, 0x1C, E, 0x58},         // keypad Enter
        {54, 0x36, E, 0xE5},         // right shift
        {69, 0x45, E, 0x53},         // NumLock
        {119, 0x45, 0, 0x48},        // Pause
        {103, 0x48, E, 0x52},        // Up
        {125, 0x5B, E, 0xE3},        // left Super
        {183, 0x64, 0, 0x68},        // F13
        {194, 0x76, 0, 0x73},        // F24
        {122, 0xF2, E, 0x90},        // Hangul
        {123, 0xF1, E, 0x91},        // Hanja
        {113, 0x20, E | I, 0x80E2},  // mute
        {164, 0x22, E | I, 0x80CD},  // play/pause
        {171, 0x6D, E | I, 0x8183},  // media select
        {0, 0, 0, 0},
        {84, 0, 0, 0},
        {240, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ScanCodeOfKey key = ScanCodeForEvdev(c.evdev);
        EXPECT_EQ(key.scan, c.scan) << c.evdev;
        EXPECT_EQ(key.flags, c.flags) << c.evdev;
        EXPECT_EQ(KeyFromEvent(0, key.scan, key.flags).code, c.code) << c.evdev;
    }
}

// Raw key events as the X server sends them; anything else is not one.
TEST(KeyHookTable, RawKeyEventsAreReadFromTheirBytes) {
    constexpr int kOpcode = 131;
    const auto event = [](std::uint8_t type, std::uint8_t ext, std::uint16_t evtype,
                          std::uint32_t keycode) {
        std::array<std::uint8_t, 36> b{};
        b[0] = type;
        b[1] = ext;
        StoreLE<std::uint16_t>(b.data() + 8, evtype);
        StoreLE<std::uint16_t>(b.data() + 10, 3);
        StoreLE<std::uint32_t>(b.data() + 12, 0x01020304);
        StoreLE<std::uint32_t>(b.data() + 16, keycode);
        StoreLE<std::uint16_t>(b.data() + 20, 11);
        return b;
    };
    const auto press = event(35, kOpcode, 13, 38);
    const auto e = ParseRawKeyEvent(press, kOpcode);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->press);
    EXPECT_EQ(e->keycode, 38u);
    EXPECT_EQ(e->sourceId, 11);
    EXPECT_EQ(e->time, 0x01020304u);
    const auto sent = event(35 | 0x80, kOpcode, 14, 255);
    ASSERT_TRUE(ParseRawKeyEvent(sent, kOpcode));
    EXPECT_FALSE(ParseRawKeyEvent(sent, kOpcode)->press);

    EXPECT_FALSE(ParseRawKeyEvent(event(2, kOpcode, 13, 38), kOpcode));    // a core event
    EXPECT_FALSE(ParseRawKeyEvent(event(35, 130, 13, 38), kOpcode));       // another extension
    EXPECT_FALSE(ParseRawKeyEvent(event(35, kOpcode, 15, 38), kOpcode));   // raw button press
    EXPECT_FALSE(ParseRawKeyEvent(event(35, kOpcode, 2, 38), kOpcode));    // XI key press
    EXPECT_FALSE(ParseRawKeyEvent(event(35, kOpcode, 13, 7), kOpcode));    // below X's codes
    EXPECT_FALSE(ParseRawKeyEvent(event(35, kOpcode, 13, 256), kOpcode));  // above them
    EXPECT_FALSE(ParseRawKeyEvent(std::span(press.data(), 31), kOpcode));
}

TEST(KeyHook, WithoutX11InstallingFailsAndTheWindowSaysSoOnce) {
    const auto installed = X11KeyHook::Install([](const HookKeyEvent&) { return true; });
    ASSERT_TRUE(installed.IsError());
    EXPECT_NE(installed.Err().Reason().find("X11"), std::string::npos) << installed.Err().Reason();

    MainWindowRig rig;
    ASSERT_TRUE(rig.form->Constructed());
    EXPECT_FALSE(rig.form->SetKeyboardHook(true));
    EXPECT_FALSE(rig.form->KeyboardHookInstalled());
    EXPECT_EQ(rig.form->Tray()->LastNotice(),
              QStringLiteral("Recording keys needs an X11 session."));
    rig.form->Tray()->Notify(QStringLiteral("other"));
    EXPECT_FALSE(rig.form->SetKeyboardHook(true));
    EXPECT_EQ(rig.form->Tray()->LastNotice(), QStringLiteral("other"));
    EXPECT_FALSE(rig.form->SetKeyboardHook(false));
}

}  // namespace
}  // namespace rv57
