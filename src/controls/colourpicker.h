#pragma once
// The colour picker's widgets: a colour panel (hue across, saturation down, a cross at the
// chosen colour) and its track bar (the value, with an arrow at the chosen value). The panel
// and its linked track bar together give one colour; either reports a change the user made.

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace rv57 {

class ColourTrackBar;

class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr);

    // The colour shown (hue and saturation from the panel, value from the linked track bar).
    QColor Colour() const;
    // Moves the cross (and the linked track bar's arrow) to `colour`; reports nothing.
    void SetColour(const QColor& colour);
    int Hue() const { return hue_; }
    int Saturation() const { return saturation_; }

    QColor CrossColour() const { return crossColour_; }
    // The track bar whose value completes the panel's colour.
    void SetTrackBar(ColourTrackBar* bar);
    ColourTrackBar* TrackBar() const { return trackBar_; }

    // The point of the panel that shows hue `hue` (0 to 359) and saturation `sat` (0 to 255).
    QPoint PointOf(int hue, int sat) const;

Q_SIGNALS:
    void ColourChanged(QColor colour);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PickAt(const QPoint& p);
    // Hue and saturation shown at a point (both axes run from the far edge: hue falls from
    // left to right, saturation falls from top to bottom).
    void HueSatAt(const QPoint& p, int& hue, int& sat) const;

    int hue_ = 0;
    int saturation_ = 0;
    QColor crossColour_ = Qt::white;
    QPointer<ColourTrackBar> trackBar_;
    QImage field_;  // the hue/saturation field at the widget's size
};

class ColourTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit ColourTrackBar(QWidget* parent = nullptr);

    // Value 0 (dark) to 255 (full).
    int Value() const { return value_; }
    // Sets the value without reporting.
    void SetValue(int value);
    // The hue and saturation the bar shades (the panel's).
    void SetHueSat(int hue, int sat);
    QColor Colour() const;

    QColor ArrowColour() const { return arrowColour_; }
    void SetArrowColour(const QColor& c);
    // Vertical follows the dynamic property "vertical" (set when the bar is placed).
    bool Vertical() const;

    // The point of the bar that gives `value`.
    QPoint PointOf(int value) const;

Q_SIGNALS:
    void ColourChanged(QColor colour);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void PickAt(const QPoint& p);
    int ValueAt(const QPoint& p) const;
    // The strip the value runs along, inside the room the arrow needs.
    QRect Strip() const;

    int value_ = 255;
    int hue_ = 0, saturation_ = 0;
    QColor arrowColour_ = Qt::white;
    int arrowWidth_ = 5;
};

}  // namespace rv57
