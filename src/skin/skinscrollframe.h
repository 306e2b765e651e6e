#pragma once
// A skinned window larger than its screen (a window of twice the pixels on a small screen) stays
// reachable: it takes the screen's size and its content scrolls inside it, by two thin scroll
// bars along its right and bottom edges and by the mouse wheel (with Shift, sideways). Every
// child of the window scrolls with the content; the controls laid over a picture follow the
// picture, and a skin built later on the window starts at the scrolled place.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QSize>
#include <QWidget>

namespace rv57 {

class SkinScrollFrame : public QObject {
    Q_OBJECT
public:
    // The frame of `window`, or null when its content is not scrolled.
    static SkinScrollFrame* Of(const QWidget* window);
    // Fits `window`, whose content is `content` large and shaped by `shape` (empty: no shape),
    // into `size`: a frame when the content is larger, none (and the content back in its place)
    // when it fits.
    static void Fit(QWidget* window, QSize content, QSize size, const QRegion& shape);
    // Whether windows are fitted to their screen: a platform whose screen nobody sees (offscreen,
    // minimal) keeps every window at its picture's size.
    static bool ScreenShown();

    // How far the content is scrolled (right and down), in window pixels.
    QPoint Offset() const { return offset_; }
    QSize Content() const { return content_; }
    void ScrollTo(QPoint offset);
    // Scrolls just enough that `r` (in content coordinates) is inside the window.
    void EnsureVisible(const QRect& r);
    QScrollBar* HorizontalBar() const { return horizontal_; }
    QScrollBar* VerticalBar() const { return vertical_; }

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit SkinScrollFrame(QWidget* window);
    // The part of the window the content shows in (the window without its bars).
    QSize View() const;
    void Layout();
    void Reshape();

    QPointer<QWidget> window_;
    QPointer<QScrollBar> horizontal_, vertical_;
    QSize content_;
    QRegion shape_;
    QPoint offset_;
    bool updating_ = false;
};

}  // namespace rv57
