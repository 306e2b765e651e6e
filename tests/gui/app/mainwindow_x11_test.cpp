// The real window on a real X server (Xvfb, started by the test program): its shape as the server
// holds it and its place on the screen. The offscreen platform ignores both.

#include <gtest/gtest.h>

#include "../../support/mainwindowkit.h"
#include "../../support/xvfb.h"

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
