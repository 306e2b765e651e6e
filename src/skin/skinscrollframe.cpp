/*
 * Fits a window too large for its screen into a given size and scrolls what lies in it. Fit
 * creates, updates or removes the frame, which hangs on the window as a property and watches its
 * events. Wheel turns, bar changes, resizes and EnsureVisible meet in ScrollTo, which limits the
 * offset and moves the window's children. Layout then places the bars, and Reshape sets the mask.
 * View supplies the area left beside the bars, so the limits and the bar ranges agree.
 */
#include "skin/skinscrollframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWheelEvent>
#include <algorithm>

#include "skin/colours.h"

namespace rv57 {

namespace {
constexpr int kBarThickness = 12;
constexpr char kFrameProperty[] = "rv57ScrollFrame";
QString Hex(std::uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// Thin bars in the skins' dark colours, without arrows: the wheel and the handle move them.
QString BarStyle() {
    return QStringLiteral(
               "QScrollBar { background: %1; border: none; margin: 0; }"
               "QScrollBar::handle { background: %2; border-radius: 4px; margin: 2px; "
               "min-width: 24px; min-height: 24px; }"
               "QScrollBar::handle:hover { background: %3; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(Hex(kCharcoal), Hex(kDimGrey), Hex(kGrey));
}

}  // namespace

SkinScrollFrame* SkinScrollFrame::Of(const QWidget* window) {
    if (!window) return nullptr;
    return qobject_cast<SkinScrollFrame*>(window->property(kFrameProperty).value<QObject*>());
}

bool SkinScrollFrame::ScreenShown() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SkinScrollFrame::Fit(QWidget* window, QSize content, QSize size, const QRegion& shape) {
    if (!window) return;
    SkinScrollFrame* frame = Of(window);
    const bool larger = content.width() > size.width() || content.height() > size.height();
    if (!larger) {
        if (frame) {
            // Children return to their unscrolled places first, while offset_ still tells how far
            // they were moved. Then the filter goes, so the resize below does not reach this
            // frame. The bars belong to the window and need their own delete; deleteLater keeps
            // the frame alive until a call running in it has returned.
            frame->ScrollTo({0, 0});
            window->setProperty(kFrameProperty, QVariant());
            window->removeEventFilter(frame);
            delete frame->horizontal_;
            delete frame->vertical_;
            frame->deleteLater();
        }
        window->resize(content);
        if (shape.isEmpty())
            window->clearMask();
        else
            window->setMask(shape);
        return;
    }
    if (!frame) {
        frame = new SkinScrollFrame(window);
        window->setProperty(kFrameProperty, QVariant::fromValue<QObject*>(frame));
    }
    // Set before the resize, as its event may run ScrollTo at once.
    frame->content_ = content;
    frame->shape_ = shape;
    window->resize(std::min(content.width(), size.width()),
                   std::min(content.height(), size.height()));
    // A resize to the size the window already has sends no event, so the bars are laid out here as
    // well.
    frame->Layout();
}

SkinScrollFrame::SkinScrollFrame(QWidget* window) : QObject(window), window_(window) {
    horizontal_ = new QScrollBar(Qt::Horizontal, window);
    vertical_ = new QScrollBar(Qt::Vertical, window);
    for (QScrollBar* bar : {horizontal_.data(), vertical_.data()}) {
        bar->setObjectName(bar == horizontal_ ? QStringLiteral("rv57FrameHorizontal")
                                              : QStringLiteral("rv57FrameVertical"));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setStyleSheet(BarStyle());
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!updating_) ScrollTo({horizontal_->value(), vertical_->value()});
        });
    }
    window->installEventFilter(this);
}

// A bar takes room that can make the other necessary, so the height is tested twice. Window 800 ×
// 600, content 900 × 595: the height fits at first, the width does not, and 595 > 600 - 12 then
// asks for the vertical bar too. The view is 788 × 588.
QSize SkinScrollFrame::View() const {
    if (!window_) return {};
    const int w = window_->width(), h = window_->height();
    bool down = content_.height() > h;
    const bool across = content_.width() > w - (down ? kBarThickness : 0);
    down = content_.height() > h - (across ? kBarThickness : 0);
    return QSize(w - (down ? kBarThickness : 0), h - (across ? kBarThickness : 0));
}

void SkinScrollFrame::ScrollTo(QPoint offset) {
    if (!window_) return;
    const QSize view = View();
    const int maxX = std::max(0, content_.width() - view.width());
    const int maxY = std::max(0, content_.height() - view.height());
    offset = QPoint(std::clamp(offset.x(), 0, maxX), std::clamp(offset.y(), 0, maxY));
    if (offset != offset_) {
        // Scrolling right from 0 to 30 gives a step of -30, which shifts the children left.
        const QPoint step = offset_ - offset;
        offset_ = offset;
        // Every child moves with the content, the two bars too: they are put back below.
        window_->scroll(step.x(), step.y());
    }
    Layout();
}

// The left and top tests come last and win when r is larger than the view: with a view 100 wide
// and r from 50 to 249, x is first 150 and ends at 50. right() is the last column inside r, hence
// the + 1.
void SkinScrollFrame::EnsureVisible(const QRect& r) {
    if (!window_) return;
    QPoint o = offset_;
    const int w = View().width(), h = View().height();
    if (r.right() >= o.x() + w) o.setX(r.right() + 1 - w);
    if (r.left() < o.x()) o.setX(r.left());
    if (r.bottom() >= o.y() + h) o.setY(r.bottom() + 1 - h);
    if (r.top() < o.y()) o.setY(r.top());
    ScrollTo(o);
}

void SkinScrollFrame::Layout() {
    if (!window_ || !horizontal_ || !vertical_) return;
    // setRange and setValue can emit valueChanged; the flag keeps half-updated bar values from
    // coming back through ScrollTo.
    updating_ = true;
    const int w = window_->width(), h = window_->height();
    const QSize view = View();
    const bool across = view.height() < h, down = view.width() < w;
    horizontal_->setVisible(across);
    vertical_->setVisible(down);
    horizontal_->setGeometry(0, h - kBarThickness, view.width(), kBarThickness);
    vertical_->setGeometry(w - kBarThickness, 0, kBarThickness, view.height());
    horizontal_->setRange(0, std::max(0, content_.width() - view.width()));
    horizontal_->setPageStep(view.width());
    horizontal_->setValue(offset_.x());
    vertical_->setRange(0, std::max(0, content_.height() - view.height()));
    vertical_->setPageStep(view.height());
    vertical_->setValue(offset_.y());
    horizontal_->raise();
    vertical_->raise();
    updating_ = false;
    Reshape();
}

void SkinScrollFrame::Reshape() {
    if (!window_) return;
    if (shape_.isEmpty()) {
        window_->clearMask();
        return;
    }
    // The outline moves with the content; the bars are always part of the window.
    QRegion shape = shape_.translated(-offset_) & QRegion(window_->rect());
    if (horizontal_ && horizontal_->isVisible()) shape |= horizontal_->geometry();
    if (vertical_ && vertical_->isVisible()) shape |= vertical_->geometry();
    window_->setMask(shape);
}

bool SkinScrollFrame::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_ && e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        const QPoint pixels = wheel->pixelDelta();
        // A wheel notch is an angle of 120 and becomes 60 pixels. The step is subtracted, so a
        // positive notch takes offset 100 to 40.
        QPoint step = !pixels.isNull() ? pixels : wheel->angleDelta() / 120 * 60;
        if (wheel->modifiers() & Qt::ShiftModifier) step = QPoint(step.y(), step.x());
        ScrollTo(offset_ - step);
        return true;
    }
    // A larger window lowers the furthest offset, so the old one is limited again.
    if (watched == window_ && e->type() == QEvent::Resize) ScrollTo(offset_);
    return false;
}

}  // namespace rv57
