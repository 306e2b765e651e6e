#pragma once
// Scroll bars of lists painted from one picture, "ScrollBar.bmp": tiles of 18 × 18 pixels, eight
// across (up, down, thumb, track of the vertical bar; left, right, thumb, track of the
// horizontal one) and three down (normal, mouse over, pressed).

#include <QImage>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <memory>

class QAbstractScrollArea;

namespace rv57 {

inline constexpr int kScrollTile = 18;

// Parts of a bar.
enum ScrollPart : int {
    kPartArrowBefore = 0,
    kPartPageBefore = 1,
    kPartThumb = 2,
    kPartPageAfter = 3,
    kPartArrowAfter = 4,
    kPartNone = 5,
};

// The scroll state in the list's terms: the range includes the last page.
struct ScrollState {
    int minimum = 0, maximum = 0, page = 0, position = 0;
};

// Where the parts lie along a bar of `length` pixels whose arrows are `arrow` long.
struct ScrollGeometry {
    int trackStart = 0, trackEnd = 0;  // [start, end)
    int thumbStart = 0, thumbEnd = 0;
    static ScrollGeometry Of(const ScrollState& s, int length, int arrow);
    // The part at `along` pixels from the bar's start, for a point on the bar.
    int PartAt(int along, int length) const;
};

// The scroll-bar picture, when one is loaded and large enough (8 × 3 tiles).
class ScrollBarPicture {
public:
    // Loads a BMP picture; false (nothing kept) when it is missing, not a BMP or too small.
    bool Load(const QString& path);
    const QImage& Tiles() const { return tiles_; }

private:
    QImage tiles_;
};

class SkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    SkinScrollBar(Qt::Orientation orientation, std::shared_ptr<const ScrollBarPicture> picture,
                  QWidget* parent = nullptr);

    ScrollState State() const;
    ScrollGeometry Geometry() const;
    // One step of the auto-repeat while the button stays down on an arrow or a page area (the
    // timer calls it every 50 ms; tests call it directly).
    void RepeatTick();
    QTimer& RepeatTimer() { return repeat_; }
    static constexpr int kRepeatMs = 50;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int Length() const;
    int Thickness() const;
    int Along(const QPoint& p) const;
    int PartAt(const QPoint& p) const;
    QRect PartRect(int part) const;
    void PaintPart(QPainter& painter, int part, int state) const;
    void ScrollFor(int part);
    void SetHot(int part);

    std::shared_ptr<const ScrollBarPicture> picture_;
    QTimer repeat_;
    int hot_ = kPartNone;
    int pressed_ = kPartNone;
    int dragStartAlong_ = 0;
    int dragStartPosition_ = 0;
};

// Remembers where the scroll-bar picture is (the skins folder's "ScrollBar.bmp").
void SetScrollBarPicture(const QString& path);
// Gives the list the painted scroll bars; false (the list keeps its own) when the picture is
// missing or too small, or the list has them already.
bool AttachScrollBars(QAbstractScrollArea* list);

}  // namespace rv57
