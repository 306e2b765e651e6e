/*
 * Lets the user pick a colour by hue and saturation on a panel and by brightness on a bar, and
 * builds both, with three digit edits, as one registered picker. A press or left-button drag is
 * turned into components, stored, repainted and reported by ColourChanged; the setters store and
 * repaint without a signal, so a handler can call them without looping. The panel pushes its hue
 * and saturation into the bar and reads the brightness back from it. The factory routes both
 * signals to one handler, with the widget that was used as the source.
 */
#include "controls/colourpicker.h"

#include <QDynamicPropertyChangeEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

#include "controls/runtimecontrols.h"

namespace rv57 {

namespace {

// Marks a control that HideEditControls hides before a page switch.
constexpr char kEditControlProperty[] = "rv57EditControl";
constexpr char kVerticalProperty[] = "vertical";
constexpr int kMaxHue = 359;
constexpr int kMaxComponent = 255;
// Half the length of each arm of the panel's cross.
constexpr int kCrossArm = 4;

// Position `v` of 0..max along `length` pixels, and back; the axis runs from the far end.
int ReversedPos(int v, int max, int length) {
    // Adding max / 2 rounds to the nearest pixel. With max 255 and 101 pixels, 128 lands on (127 *
    // 100 + 127) / 255 = 50, and ReversedValue turns 50 back into 127: on a short axis the round
    // trip is not exact, which is why the widgets store components and not positions.
    if (length <= 1) return 0;
    return ((max - v) * (length - 1) + max / 2) / max;
}
int ReversedValue(int pos, int max, int length) {
    // A one-pixel axis would divide by zero below.
    if (length <= 1) return max;
    // A drag may leave the widget; positions outside give the value at the nearer end.
    pos = std::clamp(pos, 0, length - 1);
    return max - (pos * max + (length - 1) / 2) / (length - 1);
}

void SetUpPickerWidget(QWidget* w) {
    w->hide();
    w->setProperty(kEditControlProperty, true);
    // A click must not take the keyboard focus from the control that has it.
    w->setFocusPolicy(Qt::NoFocus);
    w->setCursor(Qt::PointingHandCursor);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    w->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour panel

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent) {
    SetUpPickerWidget(this);
}

// The panel holds no brightness of its own: without a bar the colour is reported at full value.
QColor ColourPanel::Colour() const {
    const int value = trackBar_ ? trackBar_->Value() : kMaxComponent;
    return QColor::fromHsv(hue_, saturation_, value);
}

void ColourPanel::SetColour(const QColor& colour) {
    // For a colour without a hue, such as a grey, hsvHue() is -1, which must not reach the stored
    // hue.
    const QColor hsv = colour.toHsv();
    // Greys have no hue: the cross keeps its column.
    const int hue = hsv.hsvHue() < 0 ? hue_ : hsv.hsvHue();
    const int sat = hsv.hsvSaturation();
    if (hue != hue_ || sat != saturation_) {
        hue_ = hue;
        saturation_ = sat;
        update();
    }
    // Done even when hue and saturation are unchanged, since the new colour may differ in
    // brightness alone.
    if (trackBar_) {
        trackBar_->SetHueSat(hue_, saturation_);
        trackBar_->SetValue(hsv.value());
    }
}

void ColourPanel::SetTrackBar(ColourTrackBar* bar) {
    trackBar_ = bar;
    if (bar) bar->SetHueSat(hue_, saturation_);
}

QPoint ColourPanel::PointOf(int hue, int sat) const {
    return {ReversedPos(std::clamp(hue, 0, kMaxHue), kMaxHue, width()),
            ReversedPos(std::clamp(sat, 0, kMaxComponent), kMaxComponent, height())};
}

void ColourPanel::HueSatAt(const QPoint& p, int& hue, int& sat) const {
    hue = ReversedValue(p.x(), kMaxHue, width());
    sat = ReversedValue(p.y(), kMaxComponent, height());
}

void ColourPanel::resizeEvent(QResizeEvent* e) {
    // The field depends on the size only, so a null image here makes the next paint rebuild it.
    field_ = QImage();
    QWidget::resizeEvent(e);
}

void ColourPanel::paintEvent(QPaintEvent*) {
    // An empty widget has no scan lines to fill and keeps the null image, which draws nothing.
    if (field_.size() != size() && !size().isEmpty()) {
        field_ = QImage(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y) {
            // Format_RGB32 stores each pixel as one 32-bit QRgb, so a row can be written directly.
            auto* row = reinterpret_cast<QRgb*>(field_.scanLine(y));
            for (int x = 0; x < width(); ++x) {
                int hue = 0, sat = 0;
                HueSatAt({x, y}, hue, sat);
                row[x] = QColor::fromHsv(hue, sat, kMaxComponent).rgb();
            }
        }
    }
    QPainter p(this);
    p.drawImage(0, 0, field_);
    // The cross is drawn over the cached field, so moving it costs no rebuild.
    const QPoint c = PointOf(hue_, saturation_);
    p.setPen(QPen(crossColour_, 1));
    p.drawLine(c.x() - kCrossArm, c.y(), c.x() + kCrossArm, c.y());
    p.drawLine(c.x(), c.y() - kCrossArm, c.x(), c.y() + kCrossArm);
}

void ColourPanel::PickAt(const QPoint& p) {
    int hue = 0, sat = 0;
    HueSatAt(p, hue, sat);
    // Drag steps that stay on the same colour report nothing.
    if (hue == hue_ && sat == saturation_) return;
    hue_ = hue;
    saturation_ = sat;
    // The bar is brought up to date before the signal, so a handler finds both widgets in
    // agreement.
    if (trackBar_) trackBar_->SetHueSat(hue_, saturation_);
    update();
    Q_EMIT ColourChanged(Colour());
}

void ColourPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PickAt(e->position().toPoint());
}

void ColourPanel::mouseMoveEvent(QMouseEvent* e) {
    // A move event has no button of its own; buttons() tells which are held.
    if (e->buttons() & Qt::LeftButton) PickAt(e->position().toPoint());
}

// ---------------------------------------------------------------------------------------------
// Colour track bar

ColourTrackBar::ColourTrackBar(QWidget* parent) : QWidget(parent) {
    SetUpPickerWidget(this);
}

void ColourTrackBar::SetValue(int value) {
    value = std::clamp(value, 0, kMaxComponent);
    if (value == value_) return;
    value_ = value;
    update();
}

void ColourTrackBar::SetHueSat(int hue, int sat) {
    if (hue == hue_ && sat == saturation_) return;
    hue_ = hue;
    saturation_ = sat;
    update();
}

QColor ColourTrackBar::Colour() const {
    return QColor::fromHsv(hue_, saturation_, value_);
}

void ColourTrackBar::SetArrowColour(const QColor& c) {
    arrowColour_ = c;
    update();
}

bool ColourTrackBar::Vertical() const {
    // Read afresh on each call; when the property is not set, the bar is horizontal.
    return property(kVerticalProperty).toBool();
}

QRect ColourTrackBar::Strip() const {
    // The arrow sits beside the strip (right of a vertical bar, below a horizontal one) and
    // needs half its width of room at both ends.
    const int room = arrowWidth_ + 1;
    // With a size of 30 x 100 and an arrow width of 8, the strip is 21 x 92 at (0, 4). The arrow
    // then covers x 21 to 29, and y 0 to 8 at full value or 91 to 99 at zero, so it is never
    // clipped. The lower limit of 1 keeps the strip from becoming empty in a tiny widget.
    if (Vertical())
        return QRect(0, arrowWidth_ / 2, std::max(1, width() - room),
                     std::max(1, height() - 2 * (arrowWidth_ / 2)));
    return QRect(arrowWidth_ / 2, 0, std::max(1, width() - 2 * (arrowWidth_ / 2)),
                 std::max(1, height() - room));
}

QPoint ColourTrackBar::PointOf(int value) const {
    const QRect s = Strip();
    value = std::clamp(value, 0, kMaxComponent);
    if (Vertical())
        return {s.center().x(), s.top() + ReversedPos(value, kMaxComponent, s.height())};
    return {s.left() + ReversedPos(value, kMaxComponent, s.width()), s.center().y()};
}

int ColourTrackBar::ValueAt(const QPoint& p) const {
    const QRect s = Strip();
    // Measured from the strip's start; a press in the margin beyond either end gives 255 or 0.
    if (Vertical()) return ReversedValue(p.y() - s.top(), kMaxComponent, s.height());
    return ReversedValue(p.x() - s.left(), kMaxComponent, s.width());
}

void ColourTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect s = Strip();
    // Full value is at the top or left, the same direction as ReversedPos, so the arrow points at
    // the shade it stands for.
    QLinearGradient g(s.topLeft(), Vertical() ? s.bottomLeft() : s.topRight());
    g.setColorAt(0, QColor::fromHsv(hue_, saturation_, kMaxComponent));
    g.setColorAt(1, QColor::fromHsv(hue_, saturation_, 0));
    p.fillRect(s, g);
    const QPoint at = PointOf(value_);
    const int half = arrowWidth_ / 2;
    QPolygon arrow;
    if (Vertical())
        arrow << QPoint(s.right() + 1, at.y()) << QPoint(s.right() + 1 + arrowWidth_, at.y() - half)
              << QPoint(s.right() + 1 + arrowWidth_, at.y() + half);
    else
        arrow << QPoint(at.x(), s.bottom() + 1)
              << QPoint(at.x() - half, s.bottom() + 1 + arrowWidth_)
              << QPoint(at.x() + half, s.bottom() + 1 + arrowWidth_);
    p.setPen(arrowColour_);
    p.setBrush(arrowColour_);
    p.drawPolygon(arrow);
}

void ColourTrackBar::PickAt(const QPoint& pos) {
    const int value = ValueAt(pos);
    if (value == value_) return;
    value_ = value;
    update();
    Q_EMIT ColourChanged(Colour());
}

void ColourTrackBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PickAt(e->position().toPoint());
}

void ColourTrackBar::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) PickAt(e->position().toPoint());
}

bool ColourTrackBar::event(QEvent* e) {
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == kVerticalProperty)
        update();
    // The base class still gets the event, as painting and mouse input pass through here too.
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------------------------
// The factory's colour picker

bool RuntimeControls::CreateColourPicker(ColourPicker*& picker, ColourChangeHandler onColourChange,
                                         QWidget* owner, ValueEditHandler onValueEdit) {
    // An existing picker is left as it is, and the handlers passed with this call are dropped.
    if (picker) return true;
    if (pickers_.size() >= kTableSize) return false;
    QWidget* parent = OwnerOr(owner);

    // The value edits report through the value-edit dispatcher only; they are registered as
    // number edits without a handler of their own.
    std::array<QLineEdit*, 3> edits{};
    for (QLineEdit*& edit : edits) {
        if (!CreateDigitEdit(edit, false, parent, {}, 3)) {
            // Edits not yet made are null, and deleting null does nothing. The deletion comes
            // first because the sweep below finds the entries to drop by their null edit pointers.
            for (QLineEdit* made : edits) delete made;
            std::erase_if(numberEdits_, [](const EditEntry& e) { return e.edit.isNull(); });
            return false;
        }
    }

    // The entry lives on the heap, so p stays valid when it is moved into the table and when the
    // table grows.
    auto entry = std::make_unique<ColourPicker>();
    auto* panel = new ColourPanel(parent);
    auto* bar = new ColourTrackBar(parent);
    bar->SetArrowColour(panel->CrossColour());
    panel->SetTrackBar(bar);
    entry->panel = panel;
    entry->trackBar = bar;
    entry->red = edits[0];
    entry->green = edits[1];
    entry->blue = edits[2];
    entry->onColourChange = std::move(onColourChange);
    entry->onValueEdit = std::move(onValueEdit);
    ColourPicker* p = entry.get();

    if (p->onColourChange) {
        // p is looked up in the table by address before it is used, so a signal for a picker no
        // longer listed is ignored.
        auto dispatch = [this, p](QWidget* source, QColor colour) {
            for (const auto& known : pickers_)
                if (known.get() == p && p->onColourChange) {
                    // Called through a copy, since the handler may remove the picker and with it
                    // the stored function. The loop returns right after, because the table may
                    // have changed.
                    const ColourChangeHandler handler = p->onColourChange;
                    handler(source, colour);
                    return;
                }
        };
        // The sending widget is also the context object, so the connection ends with it.
        QObject::connect(panel, &ColourPanel::ColourChanged, panel,
                         [dispatch, panel](QColor c) { dispatch(panel, c); });
        QObject::connect(bar, &ColourTrackBar::ColourChanged, bar,
                         [dispatch, bar](QColor c) { dispatch(bar, c); });
    }
    // textChanged also fires when the program sets a different text, so such changes are
    // dispatched like typed ones.
    if (p->onValueEdit)
        for (QLineEdit* edit : edits)
            QObject::connect(edit, &QLineEdit::textChanged, edit,
                             [this, edit](const QString&) { DispatchValueEdit(edit); });

    pickers_.push_back(std::move(entry));
    // Set only once everything is in place; on the failure paths the caller's pointer stays null.
    picker = p;
    return true;
}

}  // namespace rv57
