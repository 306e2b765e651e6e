/*
 * Sends each Key call as an XTest fake event on a private X connection held from construction to
 * destruction; Code and Key use that connection unchecked, so Ready must hold first.
 */
#include "xtesttypist.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace rv57::test {

XTestTypist::XTestTypist() : dpy_(XOpenDisplay(nullptr)) {}

XTestTypist::~XTestTypist() {
    if (dpy_) XCloseDisplay(static_cast<Display*>(dpy_));
}

unsigned XTestTypist::Code(unsigned long sym) {
    return XKeysymToKeycode(static_cast<Display*>(dpy_), sym);
}

void XTestTypist::Key(unsigned code, bool down, unsigned long delayMs) {
    auto* dpy = static_cast<Display*>(dpy_);
    XTestFakeKeyEvent(dpy, code, down ? True : False, delayMs);
    XFlush(dpy);
}

}  // namespace rv57::test
