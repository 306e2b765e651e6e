// Types keys on the X server of $DISPLAY as a user does, through XTest: the key events come from
// the server, so the program under test sees them as it sees a real keyboard's.
//
//   xtestkeys --focus CLASS   gives the keyboard focus to the largest mapped window of that
//                             WM_CLASS (there is no window manager to do it)
//   xtestkeys KEY...          presses and releases each KEY, a keysym name ("Tab", "space") or
//                             names joined by "+" held together ("Shift_L+Tab")
//
// Exits 0 when done, 2 on bad arguments, 1 when the server or a window cannot be found.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The client windows (those with a WM_CLASS) under `w`, depth first.
void ClassWindows(Display* d, Window w, const char* wanted, std::vector<Window>& out) {
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
        const bool match = (hint.res_class && std::strcmp(hint.res_class, wanted) == 0) ||
                           (hint.res_name && std::strcmp(hint.res_name, wanted) == 0);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (match) out.push_back(w);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) ClassWindows(d, children[i], wanted, out);
    if (children) XFree(children);
}

int Focus(Display* d, const char* wanted) {
    std::vector<Window> windows;
    ClassWindows(d, DefaultRootWindow(d), wanted, windows);
    Window best = 0;
    long bestArea = 0;
    for (Window w : windows) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area > bestArea) best = w, bestArea = area;
    }
    if (!best) {
        std::fprintf(stderr, "xtestkeys: no mapped window of class %s\n", wanted);
        return 1;
    }
    XRaiseWindow(d, best);
    XSetInputFocus(d, best, RevertToParent, CurrentTime);
    XSync(d, False);
    return 0;
}

// The key codes of "A+B+C", or an empty list when a name is no keysym of this keyboard.
std::vector<KeyCode> Chord(Display* d, const std::string& text) {
    std::vector<KeyCode> codes;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (!code) {
            std::fprintf(stderr, "xtestkeys: no key for %s\n", name.c_str());
            return {};
        }
        codes.push_back(code);
        start = end + 1;
    }
    return codes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "--focus") == 0 && argc != 3)) {
        std::fprintf(stderr, "usage: xtestkeys --focus CLASS | xtestkeys KEY...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xtestkeys: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "xtestkeys: the server has no XTest\n");
        XCloseDisplay(d);
        return 1;
    }
    int status = 0;
    if (std::strcmp(argv[1], "--focus") == 0) {
        status = Focus(d, argv[2]);
    } else {
        for (int i = 1; i < argc && status == 0; ++i) {
            const std::vector<KeyCode> codes = Chord(d, argv[i]);
            if (codes.empty()) {
                status = 2;
                break;
            }
            for (KeyCode c : codes) XTestFakeKeyEvent(d, c, True, CurrentTime);
            for (auto it = codes.rbegin(); it != codes.rend(); ++it)
                XTestFakeKeyEvent(d, *it, False, CurrentTime);
            XSync(d, False);
        }
    }
    XCloseDisplay(d);
    return status;
}
