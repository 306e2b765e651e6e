/*
 * Replaces the look and mouse handling of a list's scroll bars, while QScrollBar keeps the value,
 * range and steps. Painting and hit testing both work from a geometry computed afresh from the
 * current state, so they agree on where each part lies. Mouse events set the hot and pressed
 * parts, which choose the tile row to paint and tell the repeat timer whether to scroll. The bars
 * share one picture, held through shared pointers and found again through a weak one.
 */
#include "skin/skinscrollbar.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace rv57 {

namespace {

constexpr int kTileColumns = 8;
constexpr int kTileRows = 3;
// A thumb longer than this keeps its ends and stretches its middle.
constexpr int kThumbSliceLimit = 17;
// The two ends and the middle together make up one tile: 4 + 10 + 4 = 18.
constexpr int kThumbEnd = 4;
constexpr int kThumbMiddle = 10;
// How far beside the bar a thumb drag still follows the mouse.
constexpr int kDragMarginAcross = 120;
constexpr int kDragMarginAlong = 30;

QString& PicturePath() {
    static QString path;
    return path;
}

std::weak_ptr<const ScrollBarPicture>& SharedPicture() {
    static std::weak_ptr<const ScrollBarPicture> picture;
    return picture;
}

}  // namespace

ScrollGeometry ScrollGeometry::Of(const ScrollState& s, int length, int arrow) {
    ScrollGeometry g;
    g.trackStart = arrow;
    // On a bar too short for its arrows the track becomes empty instead of negative.
    g.trackEnd = std::max(arrow, length - arrow);
    const int track = g.trackEnd - g.trackStart;
    const int range = s.maximum - s.minimum + 1;
    const int travel = s.maximum - s.page - s.minimum + 1;
    // With nothing to scroll the thumb fills the track. Leaving here also keeps both divisions
    // below away from zero.
    if (range <= 0 || s.page >= range || travel <= 0) {
        g.thumbStart = g.trackStart;
        g.thumbEnd = g.trackEnd;
        return g;
    }
    // For items 0 to 99, a page of 10 and a track from 18 to 218, the thumb is 200 * 10 / 100 = 20
    // long. At position 45 it starts at 18 + 45 * 180 / 90 = 108 and ends at 128.
    const int thumb = track * s.page / range;
    g.thumbStart = g.trackStart + (s.position - s.minimum) * (track - thumb) / travel;
    // The thumb is shorter than the track here, so the bounds are in order; a position outside the
    // range is held at an end.
    g.thumbStart = std::clamp(g.thumbStart, g.trackStart, g.trackEnd - thumb);
    g.thumbEnd = g.thumbStart + thumb;
    return g;
}

int ScrollGeometry::PartAt(int along, int length) const {
    if (along < 0 || along >= length) return kPartNone;
    if (along < trackStart) return kPartArrowBefore;
    if (along >= trackEnd) return kPartArrowAfter;
    if (along < thumbStart) return kPartPageBefore;
    if (along >= thumbEnd) return kPartPageAfter;
    return kPartThumb;
}

bool ScrollBarPicture::Load(const QString& path) {
    // Cleared first, so that a failed load leaves Valid() false even if an earlier one succeeded.
    tiles_ = QImage();
    if (QFileInfo(path).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0)
        return false;
    QImageReader reader(path, "BMP");
    QImage picture = reader.read();
    // The smallest picture accepted is 144 by 54 pixels; a larger one passes, and the tiles are
    // taken from its top left corner.
    if (picture.isNull() || picture.width() < kTileColumns * kScrollTile ||
        picture.height() < kTileRows * kScrollTile)
        return false;
    tiles_ = picture.convertToFormat(QImage::Format_RGB888);
    return true;
}

SkinScrollBar::SkinScrollBar(Qt::Orientation orientation,
                             std::shared_ptr<const ScrollBarPicture> picture, QWidget* parent)
    : QScrollBar(orientation, parent), picture_(std::move(picture)) {
    // Without tracking Qt sends moves only while a button is down, and the mouse-over look would
    // not follow the mouse.
    setMouseTracking(true);
    repeat_.setInterval(kRepeatMs);
    connect(&repeat_, &QTimer::timeout, this, &SkinScrollBar::RepeatTick);
}

ScrollState SkinScrollBar::State() const {
    // The list's terms: the range runs to the last item, the page included.
    const int page = std::max(1, pageStep());
    // Qt's maximum is the largest value, not the last item: values 0 to 90 with a page of 10
    // become items 0 to 99. The travel computed from these is 90 again, so positions and Qt values
    // match.
    return {minimum(), maximum() + page - 1, page, value()};
}

int SkinScrollBar::Length() const {
    return orientation() == Qt::Vertical ? height() : width();
}

int SkinScrollBar::Thickness() const {
    return orientation() == Qt::Vertical ? width() : height();
}

ScrollGeometry SkinScrollBar::Geometry() const {
    // An arrow is as long as the bar is thick, but at most half the bar, so the two cannot
    // overlap: a bar 18 thick and 30 long gets arrows of 15.
    const int arrow = std::min(Thickness(), Length() / 2);
    return ScrollGeometry::Of(State(), Length(), arrow);
}

int SkinScrollBar::Along(const QPoint& p) const {
    return orientation() == Qt::Vertical ? p.y() : p.x();
}

int SkinScrollBar::PartAt(const QPoint& p) const {
    if (!rect().contains(p)) return kPartNone;
    return Geometry().PartAt(Along(p), Length());
}

// The spans are half open, so neighbouring parts meet without a gap or overlap. A page area of no
// length gives an empty rectangle, which PaintPart skips.
QRect SkinScrollBar::PartRect(int part) const {
    const ScrollGeometry g = Geometry();
    int from = 0, to = 0;
    switch (part) {
        case kPartArrowBefore:
            from = 0, to = g.trackStart;
            break;
        case kPartPageBefore:
            from = g.trackStart, to = g.thumbStart;
            break;
        case kPartThumb:
            from = g.thumbStart, to = g.thumbEnd;
            break;
        case kPartPageAfter:
            from = g.thumbEnd, to = g.trackEnd;
            break;
        case kPartArrowAfter:
            from = g.trackEnd, to = Length();
            break;
        default:
            return {};
    }
    return orientation() == Qt::Vertical ? QRect(0, from, width(), to - from)
                                         : QRect(from, 0, to - from, height());
}

void SkinScrollBar::PaintPart(QPainter& painter, int part, int state) const {
    const QRect target = PartRect(part);
    if (target.isEmpty()) return;
    // Columns: arrow before, arrow after, thumb, track; the horizontal bar's four follow.
    int column = 3;
    if (part == kPartArrowBefore) column = 0;
    if (part == kPartArrowAfter) column = 1;
    if (part == kPartThumb) column = 2;
    if (orientation() == Qt::Horizontal) column += 4;
    const QImage& tiles = picture_->Tiles();
    const QRect tile(column * kScrollTile, state * kScrollTile, kScrollTile, kScrollTile);
    const int length = orientation() == Qt::Vertical ? target.height() : target.width();
    if (part != kPartThumb || length <= kThumbSliceLimit) {
        painter.drawImage(target, tiles, tile);
        return;
    }
    // The thumb's ends as they are, its middle stretched.
    const bool vertical = orientation() == Qt::Vertical;
    const auto slice = [&](int from, int size) {
        return vertical ? QRect(tile.left(), tile.top() + from, tile.width(), size)
                        : QRect(tile.left() + from, tile.top(), size, tile.height());
    };
    const auto place = [&](int from, int size) {
        return vertical ? QRect(target.left(), target.top() + from, target.width(), size)
                        : QRect(target.left() + from, target.top(), size, target.height());
    };
    // A thumb 40 pixels long is drawn as 4 + 32 + 4, the 32 being stretched from the tile's middle
    // 10. This keeps its end edges sharp at any length.
    painter.drawImage(place(0, kThumbEnd), tiles, slice(0, kThumbEnd));
    painter.drawImage(place(kThumbEnd, length - 2 * kThumbEnd), tiles,
                      slice(kThumbEnd, kThumbMiddle));
    painter.drawImage(place(length - kThumbEnd, kThumbEnd), tiles,
                      slice(kScrollTile - kThumbEnd, kThumbEnd));
}

void SkinScrollBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int part = kPartArrowBefore; part <= kPartArrowAfter; ++part) {
        int state = 0;
        // The state is the tile row. While a part is held down no other part lights up, and the
        // held one looks pressed only while the mouse is over it.
        if (part == hot_) {
            if (pressed_ == kPartNone)
                state = 1;
            else if (pressed_ == part)
                state = 2;
        }
        PaintPart(painter, part, state);
    }
}

void SkinScrollBar::SetHot(int part) {
    if (part == hot_) return;
    hot_ = part;
    update();
}

void SkinScrollBar::ScrollFor(int part) {
    int delta = 0;
    SliderAction action = SliderNoAction;
    switch (part) {
        case kPartArrowBefore:
            delta = -singleStep(), action = SliderSingleStepSub;
            break;
        case kPartArrowAfter:
            delta = singleStep(), action = SliderSingleStepAdd;
            break;
        case kPartPageBefore:
            delta = -pageStep(), action = SliderPageStepSub;
            break;
        case kPartPageAfter:
            delta = pageStep(), action = SliderPageStepAdd;
            break;
        default:
            return;
    }
    // Nothing is sent once the end is reached.
    if (std::clamp(value() + delta, minimum(), maximum()) != value()) triggerAction(action);
}

void SkinScrollBar::RepeatTick() {
    if (pressed_ == kPartNone || pressed_ == kPartThumb) {
        repeat_.stop();
        return;
    }
    // Only while the mouse stays on the part that was pressed.
    if (hot_ == pressed_) ScrollFor(pressed_);
}

void SkinScrollBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int part = PartAt(e->position().toPoint());
    if (part == kPartNone) return;
    pressed_ = part;
    hot_ = part;
    setSliderDown(part == kPartThumb);
    if (part == kPartThumb) {
        // A drag is measured from this fixed start rather than from the previous move, so rounding
        // errors do not add up.
        dragStartAlong_ = Along(e->position().toPoint());
        dragStartPosition_ = value();
    } else {
        ScrollFor(part);
        repeat_.start();
    }
    update();
}

void SkinScrollBar::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (pressed_ == kPartThumb) {
        const QRect reach = rect().adjusted(-kDragMarginAcross, -kDragMarginAlong,
                                            kDragMarginAcross, kDragMarginAlong);
        // Outside the reach the thumb jumps back to where the drag began; coming back inside
        // resumes the drag, since its start values are kept.
        int position = dragStartPosition_;
        if (reach.contains(p)) {
            const ScrollGeometry g = Geometry();
            const ScrollState s = State();
            const int room = (g.trackEnd - g.trackStart) - (g.thumbEnd - g.thumbStart);
            const int travel = s.maximum - s.page - s.minimum + 1;
            // With a track of 200 and a thumb of 20, room is 180; a travel of 90 then turns a 20
            // pixel move into 10 positions. No room means the thumb fills the track, and the
            // position stays.
            if (room > 0)
                position = dragStartPosition_ + (Along(p) - dragStartAlong_) * travel / room;
            position = std::clamp(position, minimum(), maximum());
        }
        setSliderPosition(position);
    }
    SetHot(PartAt(p));
}

void SkinScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    repeat_.stop();
    if (pressed_ == kPartThumb) {
        setSliderDown(false);
        // With tracking off, setSliderPosition moves only the slider, so the value has to be
        // brought up to it on release.
        setValue(sliderPosition());
    }
    pressed_ = kPartNone;
    hot_ = PartAt(e->position().toPoint());
    update();
}

void SkinScrollBar::leaveEvent(QEvent*) {
    // During a press Qt keeps sending moves to this bar even from outside it, and those keep the
    // hot part current.
    if (pressed_ == kPartNone) SetHot(kPartNone);
}

void SetScrollBarPicture(const QString& path) {
    // Takes effect at the next load only: while any bar still holds the current picture, newly
    // attached lists get that one.
    PicturePath() = path;
}

bool AttachScrollBars(QAbstractScrollArea* list) {
    if (list == nullptr) return false;
    // Checking one bar is enough, because both are installed together below.
    if (qobject_cast<SkinScrollBar*>(list->verticalScrollBar())) return false;
    std::shared_ptr<const ScrollBarPicture> picture = SharedPicture().lock();
    if (!picture) {
        auto loaded = std::make_shared<ScrollBarPicture>();
        if (!loaded->Load(PicturePath())) return false;
        picture = loaded;
        // Loaded with the first list, freed with the last one.
        SharedPicture() = picture;
    }
    // The list takes ownership of the new bar and deletes the one it replaces.
    list->setVerticalScrollBar(new SkinScrollBar(Qt::Vertical, picture, list));
    list->setHorizontalScrollBar(new SkinScrollBar(Qt::Horizontal, picture, list));
    return true;
}

}  // namespace rv57
