// The real window on a real X server (Xvfb, started by the test program): its shape as the server
// holds it and its place on the screen. The offscreen platform ignores both.

#include <gtest/gtest.h>

#include "../../support/mainwindowkit.h"
#include "../../support/xvfb.h"
#include "app/desktopidentity.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace rv57 {

namespace {

struct ShapeRects {
    std::vector<XRectangle> rects;
    bool Contains(int x, int y) const {
        for (const XRectangle& r : rects)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
        return false;
    }
};

// Taskbars and docks find the menu entry of a window by its X11 class, or its Wayland app id:
// both name rv57.desktop, whatever executable the program was started as (here the test). Qt
// fixes the class with the first window, so this test comes first, as the call in main does.
TEST(MainWindowOnX, NamedAfterTheMenuEntry) {
    test::EnsureGuiApp();
    SetDesktopIdentity(QStringLiteral(RV57_PROGRAM_DIR "/"));
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.form->Constructed());
    ASSERT_TRUE(rig.WaitShown());

    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window w = static_cast<Window>(rig.form->winId());
    XSync(dpy, False);
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(dpy, w, &hint), 0);
    const std::string instance = hint.res_name ? hint.res_name : "";
    const std::string klass = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    // The icon the taskbar shows when it does not look the entry up.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* icon = nullptr;
    XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 2, False,
                       AnyPropertyType, &type, &format, &count, &after, &icon);
    const bool hasIcon =
        icon != nullptr && count == 2 && reinterpret_cast<const unsigned long*>(icon)[0] > 0;
    if (icon) XFree(icon);
    XCloseDisplay(dpy);
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(klass, kDesktopEntryName) << "instance " << instance;
    // The Wayland app id Qt gives the window's surface.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kDesktopEntryName));
}

TEST(MainWindowOnX, ShapedAndCentredOnTheScreen) {
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.form->Constructed());
    ASSERT_TRUE(rig.WaitShown());
    WaitUntil([] { return false; }, 200);  // let the server take the window's shape

    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window w = static_cast<Window>(rig.form->winId());
    XSync(dpy, False);

    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy, w, ShapeBounding, &count, &ordering);
    ShapeRects shape;
    shape.rects.assign(rects, rects + count);
    if (rects) XFree(rects);

    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, w, &attributes);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rootX, &rootY, &child);
    XCloseDisplay(dpy);

    EXPECT_EQ(attributes.width, 1000);
    EXPECT_EQ(attributes.height, 740);
    EXPECT_EQ(rootX, (test::kTestScreenWidth - 1000) / 2);
    EXPECT_EQ(rootY, (test::kTestScreenHeight - 740) / 2);
    // Rounded corners are cut from the window; the body is whole.
    ASSERT_GT(count, 1);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{999, 0}, std::pair{0, 739}, std::pair{999, 739}})
        EXPECT_FALSE(shape.Contains(x, y)) << x << "," << y;
    for (auto [x, y] :
         {std::pair{500, 370}, std::pair{14, 0}, std::pair{0, 370}, std::pair{985, 739}})
        EXPECT_TRUE(shape.Contains(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace rv57
