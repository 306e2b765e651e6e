// A small X client for tests: maps a window, takes the keyboard focus and appends every
// character its key presses give (UTF-8) to the file named on the command line. Prints "ready"
// once it has the focus.
//
//   x11keyrecorder OUTPUT

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <string>

namespace {

// The character a keysym stands for, 0 for none (modifiers, function keys).
char32_t KeysymChar(KeySym sym) {
    if (sym == XK_Return) return U'\n';
    if (sym == XK_Tab) return U'\t';
    return xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
}

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* out = std::fopen(argv[1], "wb");
    Display* dpy = XOpenDisplay(nullptr);
    if (!out || !dpy) return 1;
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 200, 100, 0, 0, 0);
    XSelectInput(dpy, w, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(dpy, w);
    bool ready = false;
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        switch (e.type) {
            case MapNotify:
                XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                break;
            case FocusIn:
                if (!ready) {
                    ready = true;
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
                break;
            case MappingNotify:
                // The typing program borrows keys for characters the map lacks.
                XRefreshKeyboardMapping(&e.xmapping);
                break;
            case KeyPress: {
                char buffer[16];
                KeySym sym = NoSymbol;
                XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
                if (const char32_t c = KeysymChar(sym)) {
                    // A character typed with Control or Alt held is a shortcut: shown as such.
                    std::string s = Utf8(c);
                    if (e.xkey.state & Mod1Mask) s = "[Alt]" + s;
                    if (e.xkey.state & ControlMask) s = "[Ctrl]" + s;
                    std::fwrite(s.data(), 1, s.size(), out);
                    std::fflush(out);
                }
                break;
            }
            default:
                break;
        }
    }
}
