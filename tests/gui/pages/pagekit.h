#pragma once
// The keyboard's pages in the real main window: the page skins as the window shows them, and
// the mouse on them at given points (slider ends, thumb drags) as the skins read it.

#include <QApplication>
#include <QMouseEvent>

#include "../../support/mainwindowkit.h"
#include "pages/keyboardpages.h"

namespace rv57::test {

inline KeyboardPages& PagesOf(MainWindowRig& rig) {
    return *rig.form->PagesOf(0);
}

inline TSkin& PageSkin(MainWindowRig& rig, int page) {
    return *PagesOf(rig).Page(page);
}

// One mouse event at picture point `p` of `skin`.
inline void MouseAt(MainWindowRig& rig, TSkin& skin, QEvent::Type type, QPoint p, bool down) {
    QWidget& image = *skin.ImageControl;
    const QPoint global = image.mapToGlobal(p);
    rig.input.cursor = global;
    rig.input.button = down;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(global), button, down ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&image, &e);
}

inline void ClickAt(MainWindowRig& rig, TSkin& skin, QPoint p) {
    MouseAt(rig, skin, QEvent::MouseMove, p, false);
    MouseAt(rig, skin, QEvent::MouseButtonPress, p, true);
    MouseAt(rig, skin, QEvent::MouseButtonRelease, p, false);
}

inline QPoint Centre(const SkinRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// A point on a horizontal slider: its left end (0) to its right end (1).
inline QPoint SliderPoint(const TSkinButton& slider, double along) {
    const SkinRect& t = slider.HitArea;
    return {t.Left + 1 + static_cast<int>(along * (t.Width() - 3)), (t.Top + t.Bottom) / 2};
}

// Presses a slider's thumb, moves it through `path` (calling `each` after every step) and
// releases it at the last point.
template <typename Each>
void DragThumb(MainWindowRig& rig, TSkin& skin, const TSkinButton& slider,
               std::initializer_list<QPoint> path, Each each) {
    const QPoint start = Centre(slider.Thumb);
    MouseAt(rig, skin, QEvent::MouseMove, start, false);
    MouseAt(rig, skin, QEvent::MouseButtonPress, start, true);
    QPoint last = start;
    for (QPoint p : path) {
        MouseAt(rig, skin, QEvent::MouseMove, p, true);
        each();
        last = p;
    }
    MouseAt(rig, skin, QEvent::MouseButtonRelease, last, false);
}

}  // namespace rv57::test
