#pragma once
// The desktop-wide keyboard hook on X11: every key pressed or released anywhere on the display
// reaches a handler on the GUI thread as a PC scan code (set 1) with the extended, injected and
// release flags and the server's millisecond time. The handler answers whether to swallow the
// key; a swallowed key does not reach our own windows (other programs' keys cannot be taken
// from them on X11, and while one of our windows is active the keys come to us anyway).
//
// It reads XInput2 raw key events on Qt's own X connection, so a key's raw event is handled
// before Qt turns the key into a QKeyEvent, and it needs Qt's X11 platform.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/keyevent.h"
#include "common/result.h"

namespace rv57 {

struct HookKeyEvent {
    std::uint32_t vk = 0;    // the X key code
    std::uint16_t scan = 0;  // PC scan code set 1; 0xF1/0xF2 for the Hanja/Hangul keys
    std::uint8_t flags = 0;  // kKeyEventExtended, kKeyEventInjected, kKeyEventRelease
    std::uint32_t time = 0;  // the X server's time, milliseconds
};

// Where a Linux input event code (evdev) sits among the PC scan codes: the scan code and the
// extended and injected flags (consumer keys are extended and injected, at their cells in the
// key name table). scan 0 when the key has no place.
struct ScanCodeOfKey {
    std::uint16_t scan = 0;
    std::uint8_t flags = 0;
};
ScanCodeOfKey ScanCodeForEvdev(int evdevCode);
// The reverse for keys of the plain and extended columns; 0 when none.
int EvdevForScanCode(int scan, bool extended);

class X11KeyHook {
public:
    using Handler = std::function<bool(const HookKeyEvent&)>;

    // Installs the hook on Qt's X connection; fails without an X11 session or XInput2, or
    // while another hook is installed.
    static Result<std::unique_ptr<X11KeyHook>> Install(Handler handler);
    // The program runs on an X11 session, where a hook may be installed.
    static bool Available();
    // Removes it: no event reaches the handler after this (it may be called from the handler).
    ~X11KeyHook();
    X11KeyHook(const X11KeyHook&) = delete;
    X11KeyHook& operator=(const X11KeyHook&) = delete;

private:
    struct Impl;
    explicit X11KeyHook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The desktop's key names (the character a key gives at its first level, upper-cased, when it
// is printable and not a space) from the keyboard map of Qt's X connection; names nothing
// outside X11. For SetSystemKeyNames.
SystemKeyNames X11SystemKeyNames();

}  // namespace rv57
