#pragma once
// A notification area of a test's own on the X server the test runs on: it owns the tray
// selection of screen 0 and takes in the icons that ask to dock. Include it after the Qt and
// gtest headers (Xlib defines macros that clash with their names).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace rv57::test {

// Owns the notification area selection of screen 0 and takes in the icons that ask to dock.
class TrayHost {
public:
    TrayHost() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return;
        const Window root = DefaultRootWindow(dpy_);
        owner_ = XCreateSimpleWindow(dpy_, root, 0, 0, 200, 40, 0, 0, 0);
        XMapWindow(dpy_, owner_);
        selection_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_S0", False);
        opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetSelectionOwner(dpy_, selection_, owner_, CurrentTime);
        XClientMessageEvent m{};
        m.type = ClientMessage;
        m.window = root;
        m.message_type = XInternAtom(dpy_, "MANAGER", False);
        m.format = 32;
        m.data.l[0] = CurrentTime;
        m.data.l[1] = static_cast<long>(selection_);
        m.data.l[2] = static_cast<long>(owner_);
        XSendEvent(dpy_, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&m));
        XSync(dpy_, False);
    }
    ~TrayHost() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool Owns() { return dpy_ && XGetSelectionOwner(dpy_, selection_) == owner_; }

    // Handles what arrived; answers the icons docked so far.
    const std::vector<Window>& Pump() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == opcode_ &&
                e.xclient.data.l[1] == 0 /* request dock */) {
                const auto icon = static_cast<Window>(e.xclient.data.l[2]);
                docked_.push_back(icon);
                XReparentWindow(dpy_, icon, owner_, 0, 0);
                XResizeWindow(dpy_, icon, 24, 24);
                XMapWindow(dpy_, icon);
                XSync(dpy_, False);
            }
        }
        return docked_;
    }

    // The sum of the pixels of an icon window as the server holds them.
    std::uint64_t PictureSum(Window icon) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy_, icon, &a) || a.width <= 0) return 0;
        XImage* image = XGetImage(dpy_, icon, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::uint64_t sum = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) sum += XGetPixel(image, x, y) & 0xFFFFFF;
        XDestroyImage(image);
        return sum;
    }

private:
    Display* dpy_ = nullptr;
    Window owner_ = 0;
    Atom selection_ = 0, opcode_ = 0;
    std::vector<Window> docked_;
};

}  // namespace rv57::test
