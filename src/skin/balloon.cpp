#include "skin/balloon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace rv57 {
namespace {

constexpr int kTip = 10;       // height of the tip
constexpr int kMargin = 6;     // text margin inside the body
constexpr int kTipInset = 12;  // distance of the tip from the body's left edge

QPointer<TBalloonHint> g_balloon;

}  // namespace

TBalloonHint::TBalloonHint()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TBalloonHint::ActivateHint(QWidget* window, QPoint anchor, const QString& text,
                                bool downwards) {
    if (!window || text.isEmpty()) return;
    // The balloon belongs to the window it points at, so that it goes away with that window.
    if (parentWidget() != window->window()) setParent(window->window(), windowFlags());
    window_ = window;
    text_ = text;
    downwards_ = downwards;
    anchorScreen_ = window->mapToGlobal(anchor);
    const QFontMetrics fm(font());
    const QRect textBox = fm.boundingRect(QRect(0, 0, 300, 1000), Qt::TextWordWrap, text);
    const int w = textBox.width() + 2 * kMargin, h = textBox.height() + 2 * kMargin + kTip;
    resize(std::max(w, 2 * kTipInset + kTip), h);
    // Opens to the right of the anchor: the tip sits near the body's left edge.
    const int x = anchorScreen_.x() - kTipInset;
    const int y = downwards ? anchorScreen_.y() : anchorScreen_.y() - h;
    move(x, y);
    showing_ = true;
    show();
    update();
}

void TBalloonHint::CancelHint() {
    showing_ = false;
    window_ = nullptr;
    hide();
}

void TBalloonHint::CancelHintFor(const QWidget* window) {
    if (showing_ && window_ == window) CancelHint();
}

void TBalloonHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int bodyTop = downwards_ ? kTip : 0;
    const QRectF body(0.5, bodyTop + 0.5, width() - 1.0, height() - kTip - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 5, 5);
    QPainterPath tip;
    if (downwards_) {
        tip.moveTo(kTipInset, 0);
        tip.lineTo(kTipInset, kTip + 1);
        tip.lineTo(kTipInset + kTip, kTip + 1);
    } else {
        tip.moveTo(kTipInset, height());
        tip.lineTo(kTipInset, height() - kTip - 1);
        tip.lineTo(kTipInset + kTip, height() - kTip - 1);
    }
    tip.closeSubpath();
    path = path.united(tip);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(body.toRect().adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::TextWordWrap,
               text_);
}

TBalloonHint& SkinBalloon() {
    if (!g_balloon) g_balloon = new TBalloonHint();
    return *g_balloon;
}

}  // namespace rv57
