/*
 * Draws the skin's bitmaps with QPainter: a window description becomes one picture per look plus
 * its masks, and a few standalone functions draw scroll, device, update, field and icon pictures.
 * PaintWindow paints the background, surfaces and outline once, then copies that base for each
 * look and lays the controls on top through PaintControl, which hands over to the glyph, key,
 * light and device helpers. The helpers share one painter and leave their pen and brush behind, so
 * code that draws after them sets its own. Canvas sizes depend on the file-wide paint scale, which
 * has to be set before a picture is started.
 */
#include "paint.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace rv57::skingen {

namespace {

using namespace colour;

// Device pixels per description pixel, shared by the pictures that Canvas creates. The window mask
// and the program icon don't read it: their sizes are final pixels.
int g_scale = 1;

// A picture of `width` x `height` description pixels at the paint scale: painters on it draw in
// description pixels.
QImage Canvas(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    // At scale 2 a 40 x 30 picture gets 80 x 60 real pixels. The constructor leaves the pixels
    // uninitialised, so the caller has to fill or paint the whole area before anything reads it.
    QImage image(width * g_scale, height * g_scale, format);
    // The ratio makes painters multiply coordinates by the scale. Without it the drawing at scale
    // 2 would cover just the top left quarter. It has to survive the copies PaintWindow makes of
    // its base, since controls are painted on those copies in description pixels too.
    image.setDevicePixelRatio(g_scale);
    return image;
}

// QColor::fromRgb ignores the alpha byte and gives an opaque colour, which is why constants such
// as 0x3A3E45, with no alpha, can be used here. Translucent colours have to be built as a QColor
// directly, as the glow in PaintDeviceImage is.
QColor C(QRgb rgb) {
    return QColor::fromRgb(rgb);
}

// Positive distances shrink the rectangle on both sides. Going through QRectF matters: its right
// edge is left + width, while QRect::right() is one less. A 20 wide rectangle at 10 inset by 1
// therefore runs from 11 to 29, 18 wide.
QRectF Inset(const QRect& r, double dx, double dy) {
    return QRectF(r).adjusted(dx, dy, -dx, -dy);
}

// The size is in pixels rather than points, so it doesn't depend on the screen's resolution
// setting and grows with the paint scale like the shapes around it. It must be above zero. Where
// the font isn't installed Qt substitutes another, and the lettering's widths change.
QFont LegendFont(int pixelSize, bool bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void RoundBox(QPainter& p, const QRectF& r, double radius, QRgb fill, QRgb line,
              double lineWidth = 1.0) {
    // Width 0 needs the explicit NoPen, because Qt draws a pen of width 0 as a one pixel hairline
    // rather than as nothing.
    p.setPen(lineWidth > 0 ? QPen(C(line), lineWidth) : Qt::NoPen);
    p.setBrush(C(fill));
    p.drawRoundedRect(r.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2),
                      radius, radius);
}

// `size` is the length of the base and the height is half of it: size 8 gives a triangle 8 long
// and 4 deep, centred on its bounding box. The painter is left without a pen, so lines drawn
// afterwards need a new one.
void Triangle(QPainter& p, QPointF centre, double size, int direction, QRgb rgb) {
    // direction: 0 up, 1 down, 2 left, 3 right
    const double s = size / 2;
    QPolygonF t;
    switch (direction) {
        case 0:
            t << QPointF(centre.x() - s, centre.y() + s / 2)
              << QPointF(centre.x() + s, centre.y() + s / 2)
              << QPointF(centre.x(), centre.y() - s / 2);
            break;
        case 1:
            t << QPointF(centre.x() - s, centre.y() - s / 2)
              << QPointF(centre.x() + s, centre.y() - s / 2)
              << QPointF(centre.x(), centre.y() + s / 2);
            break;
        case 2:
            t << QPointF(centre.x() + s / 2, centre.y() - s)
              << QPointF(centre.x() + s / 2, centre.y() + s)
              << QPointF(centre.x() - s / 2, centre.y());
            break;
        default:
            t << QPointF(centre.x() - s / 2, centre.y() - s)
              << QPointF(centre.x() - s / 2, centre.y() + s)
              << QPointF(centre.x() + s / 2, centre.y());
            break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(C(rgb));
    p.drawPolygon(t);
}

// Two strokes meeting in a tip. Since y grows downwards, `d` = 1 puts the ends above the centre
// and the tip below it; -1 mirrors that. Size 8 puts the ends 4 to either side and 2 above, with
// the tip 2 below the centre.
void Chevron(QPainter& p, QPointF centre, double size, bool down, QRgb rgb) {
    p.setPen(QPen(C(rgb), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double s = size / 2, d = down ? 1 : -1;
    QPolygonF line;
    line << QPointF(centre.x() - s, centre.y() - d * s / 2)
         << QPointF(centre.x(), centre.y() + d * s / 2)
         << QPointF(centre.x() + s, centre.y() - d * s / 2);
    p.drawPolyline(line);
}

// ---- surfaces -------------------------------------------------------------------------------

void PaintBackground(QPainter& p, const WindowDesc& d) {
    // Pages and pictures shown inside another window stay flat so that they join it seamlessly.
    if (d.corners == 0) {
        p.fillRect(0, 0, d.width, d.height, C(kWindow));
        return;
    }
    // The last two stops have the same colour, so the fade ends at 35 % of the height and the rest
    // is flat: in a window 400 high the lower 260 rows are plain. Like the flat branch, this
    // covers the whole canvas, which has no defined content before.
    QLinearGradient g(0, 0, 0, d.height);
    g.setColorAt(0, C(kWindowHigh));
    g.setColorAt(0.35, C(kWindow));
    g.setColorAt(1, C(kWindow));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(0, 0, d.width, d.height);
}

void PaintOutline(QPainter& p, const WindowDesc& d) {
    if (d.corners == 0) return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(C(0x3A3E45), 1.0));
    // A 1 pixel line centred on 0.5 fills exactly the outermost row or column; on whole
    // coordinates it would smear over two. The radius is the one PaintWindow cuts the mask with,
    // so line and window edge follow the same curve.
    p.drawRoundedRect(QRectF(0.5, 0.5, d.width - 1.0, d.height - 1.0), d.corners, d.corners);
}

// Draws one panel according to its style name. A style not listed here draws nothing, so a
// misspelt one shows up just as a missing panel. Descriptions paint in order, and a later surface
// covers an earlier one.
void PaintSurface(QPainter& p, const Surface& s) {
    const QRect& r = s.rect;
    if (s.style == QLatin1String("header") || s.style == QLatin1String("title")) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, C(0x17191C));
        g.setColorAt(1, C(kHeader));
        p.setBrush(g);
        p.drawRect(r);
        // QRect::bottom() is the last row inside the rectangle, so a header from 0 with height 60
        // gets its two closing lines in rows 58 and 59. The accent stroke of a title covers both
        // rows. Its length is a quarter of the width up to 160: 120 for a width of 480, 160 for
        // 800.
        p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 1), C(0x2A2D33));
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), C(0x24272C));
        // A short accent stroke marks the product's colour without shouting; only under a
        // dialog's title: above the main window's tabs it read as the first tab's selection.
        if (s.style == QLatin1String("title"))
            p.fillRect(QRect(r.left() + 24, r.bottom() - 1, qMin(160, r.width() / 4), 2),
                       C(kAccent));
    } else if (s.style == QLatin1String("card")) {
        RoundBox(p, r, 8, kCard, kCardLine);
    } else if (s.style == QLatin1String("well")) {
        RoundBox(p, r, 4, kWell, kWellLine);
    } else if (s.style == QLatin1String("divider")) {
        p.fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width(), 1), C(kCardLine));
    } else if (s.style == QLatin1String("footer")) {
        p.fillRect(r, C(0x16181B));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), C(0x2A2D33));
    } else if (s.style == QLatin1String("plate")) {
        // The keyboard's case: a dark plate with a soft bevel.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, C(0x1E2024));
        g.setColorAt(1, C(0x111214));
        p.setPen(QPen(C(0x34373D), 1.0));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.setPen(QPen(C(0x070809), 1.0));
        p.setBrush(Qt::NoBrush);
        // The inner line lies 3 pixels inside the outer one and its radius is 3 smaller, 11
        // instead of 14, which keeps the two curves parallel around the corners.
        p.drawRoundedRect(QRectF(r).adjusted(3.5, 3.5, -3.5, -3.5), 11, 11);
    }
}

// ---- glyphs ---------------------------------------------------------------------------------

void Glyph(QPainter& p, const QString& name, const QRectF& r, QRgb rgb) {
    // The shapes below are laid out from the centre `c` in multiples of `s`, so they follow the
    // size of the rectangle, while the stroke widths and a few corner radii stay fixed. A name
    // that matches no branch draws nothing but still changes the painter's pen and brush.
    const QPointF c = r.center();
    // The shorter side decides, so a wide rectangle doesn't stretch the glyph: 26 x 26 gives `s` =
    // 10.92, and so does 100 x 26.
    const double s = qMin(r.width(), r.height()) * 0.42;
    QPen pen(C(rgb), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("min")) {
        p.drawLine(QPointF(c.x() - s / 1.6, c.y() + s / 3),
                   QPointF(c.x() + s / 1.6, c.y() + s / 3));
    } else if (name == QLatin1String("close")) {
        const double k = s / 1.7;
        p.drawLine(QPointF(c.x() - k, c.y() - k), QPointF(c.x() + k, c.y() + k));
        p.drawLine(QPointF(c.x() + k, c.y() - k), QPointF(c.x() - k, c.y() + k));
    } else if (name == QLatin1String("help")) {
        p.drawEllipse(c, s * 0.95, s * 0.95);
        p.setFont(LegendFont(int(s * 1.3)));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("prev") || name == QLatin1String("next")) {
        const double k = s / 2;
        // The sign mirrors one shape: with 1 the tip lies left of the centre and the open ends
        // right of it, with -1 the other way round.
        const double d = name == QLatin1String("prev") ? 1 : -1;
        QPolygonF line;
        line << QPointF(c.x() + d * k / 1.2, c.y() - k * 1.2) << QPointF(c.x() - d * k / 1.2, c.y())
             << QPointF(c.x() + d * k / 1.2, c.y() + k * 1.2);
        p.drawPolyline(line);
    } else if (name == QLatin1String("folder")) {
        QPainterPath path;
        const QRectF b(c.x() - s, c.y() - s * 0.7, 2 * s, s * 1.5);
        path.moveTo(b.bottomLeft());
        path.lineTo(b.topLeft());
        path.lineTo(b.left() + b.width() * 0.4, b.top());
        path.lineTo(b.left() + b.width() * 0.5, b.top() + s * 0.3);
        path.lineTo(b.right(), b.top() + s * 0.3);
        path.lineTo(b.bottomRight());
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == QLatin1String("up") || name == QLatin1String("down")) {
        Chevron(p, c, s * 1.2, name == QLatin1String("down"), rgb);
    } else if (name == QLatin1String("play")) {
        Triangle(p, QPointF(c.x() - s * 0.3, c.y()), s * 1.1, 3, rgb);
        // Triangle has just switched the pen off; without a new one the two bars would not appear.
        p.setPen(QPen(C(rgb), 2.0));
        p.drawLine(QPointF(c.x() + s * 0.45, c.y() - s * 0.5),
                   QPointF(c.x() + s * 0.45, c.y() + s * 0.5));
        p.drawLine(QPointF(c.x() + s * 0.8, c.y() - s * 0.5),
                   QPointF(c.x() + s * 0.8, c.y() + s * 0.5));
    } else if (name == QLatin1String("prevtrack") || name == QLatin1String("nexttrack")) {
        const int dir = name == QLatin1String("prevtrack") ? 2 : 3;
        Triangle(p, QPointF(c.x() - s * 0.3, c.y()), s * 1.1, dir, rgb);
        Triangle(p, QPointF(c.x() + s * 0.3, c.y()), s * 1.1, dir, rgb);
    } else if (name == QLatin1String("mute")) {
        p.setPen(Qt::NoPen);
        p.setBrush(C(rgb));
        QPolygonF sp;
        sp << QPointF(c.x() - s, c.y() - s * 0.3) << QPointF(c.x() - s * 0.55, c.y() - s * 0.3)
           << QPointF(c.x() - s * 0.05, c.y() - s * 0.75)
           << QPointF(c.x() - s * 0.05, c.y() + s * 0.75)
           << QPointF(c.x() - s * 0.55, c.y() + s * 0.3) << QPointF(c.x() - s, c.y() + s * 0.3);
        p.drawPolygon(sp);
        p.setPen(QPen(C(rgb), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() + s * 0.25, c.y() - s * 0.35),
                   QPointF(c.x() + s * 0.95, c.y() + s * 0.35));
        p.drawLine(QPointF(c.x() + s * 0.95, c.y() - s * 0.35),
                   QPointF(c.x() + s * 0.25, c.y() + s * 0.35));
    } else if (name == QLatin1String("wheel")) {
        p.setPen(QPen(C(rgb), 1.2));
        for (int i = -3; i <= 3; ++i)
            p.drawLine(QPointF(c.x() + i * s * 0.3, c.y() - s * 0.7),
                       QPointF(c.x() + i * s * 0.3, c.y() + s * 0.7));
    } else if (name == QLatin1String("record")) {
        p.setPen(Qt::NoPen);
        // Glyph isn't told the state, so the pressed look is recognised by its colour, entry 2 of
        // kGlyph. Should another state get the same colour there, its record dot would turn to the
        // accent colour as well.
        p.setBrush(C(rgb == colour::kGlyph[2] ? kAccent : rgb));
        p.drawEllipse(c, s * 0.6, s * 0.6);
    } else if (name == QLatin1String("new")) {
        p.drawLine(QPointF(c.x() - s * 0.7, c.y()), QPointF(c.x() + s * 0.7, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s * 0.7), QPointF(c.x(), c.y() + s * 0.7));
    } else if (name == QLatin1String("copy")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.8, c.y() - s * 0.8, s * 1.1, s * 1.1), 2, 2);
        p.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.3, s * 1.1, s * 1.1), 2, 2);
    } else if (name == QLatin1String("delete") || name == QLatin1String("clear")) {
        // A bin; the clearing one carries a cross: everything goes.
        p.drawLine(QPointF(c.x() - s * 0.85, c.y() - s * 0.6),
                   QPointF(c.x() + s * 0.85, c.y() - s * 0.6));
        p.drawLine(QPointF(c.x() - s * 0.3, c.y() - s * 0.85),
                   QPointF(c.x() + s * 0.3, c.y() - s * 0.85));
        QPolygonF bin;
        bin << QPointF(c.x() - s * 0.65, c.y() - s * 0.6)
            << QPointF(c.x() - s * 0.5, c.y() + s * 0.85)
            << QPointF(c.x() + s * 0.5, c.y() + s * 0.85)
            << QPointF(c.x() + s * 0.65, c.y() - s * 0.6);
        p.drawPolyline(bin);
        p.setPen(QPen(C(rgb), 1.4, Qt::SolidLine, Qt::RoundCap));
        if (name == QLatin1String("clear")) {
            p.drawLine(QPointF(c.x() - s * 0.25, c.y() - s * 0.15),
                       QPointF(c.x() + s * 0.25, c.y() + s * 0.5));
            p.drawLine(QPointF(c.x() + s * 0.25, c.y() - s * 0.15),
                       QPointF(c.x() - s * 0.25, c.y() + s * 0.5));
        } else {
            p.drawLine(QPointF(c.x() - s * 0.2, c.y() - s * 0.25),
                       QPointF(c.x() - s * 0.2, c.y() + s * 0.55));
            p.drawLine(QPointF(c.x() + s * 0.2, c.y() - s * 0.25),
                       QPointF(c.x() + s * 0.2, c.y() + s * 0.55));
        }
    } else if (name == QLatin1String("import") || name == QLatin1String("export")) {
        // A tray with an arrow going into it (import) or out of it (export).
        QPolygonF tray;
        tray << QPointF(c.x() - s * 0.85, c.y() + s * 0.2)
             << QPointF(c.x() - s * 0.85, c.y() + s * 0.85)
             << QPointF(c.x() + s * 0.85, c.y() + s * 0.85)
             << QPointF(c.x() + s * 0.85, c.y() + s * 0.2);
        p.drawPolyline(tray);
        const bool in = name == QLatin1String("import");
        // With `s` = 10 and the centre at 0, the import arrow runs down from -9 to its tip at 4.5
        // and the ends of its head lie at 0.5, behind the tip. Export swaps tail and tip, so
        // `back` changes sign to keep the head behind the tip, at -5.
        const double tip = in ? c.y() + s * 0.45 : c.y() - s * 0.9;
        const double tail = in ? c.y() - s * 0.9 : c.y() + s * 0.45;
        const double back = in ? -s * 0.4 : s * 0.4;
        p.drawLine(QPointF(c.x(), tail), QPointF(c.x(), tip));
        QPolygonF head;
        head << QPointF(c.x() - s * 0.4, tip + back) << QPointF(c.x(), tip)
             << QPointF(c.x() + s * 0.4, tip + back);
        p.drawPolyline(head);
    } else if (name == QLatin1String("delay")) {
        p.drawEllipse(c, s * 0.85, s * 0.85);
        QPolygonF hands;
        hands << QPointF(c.x(), c.y() - s * 0.55) << c << QPointF(c.x() + s * 0.4, c.y() + s * 0.2);
        p.drawPolyline(hands);
    } else if (name == QLatin1String("insert")) {
        // Rows with an arrow pointing between them.
        p.drawLine(QPointF(c.x() - s * 0.1, c.y() - s * 0.6),
                   QPointF(c.x() + s * 0.9, c.y() - s * 0.6));
        p.drawLine(QPointF(c.x() - s * 0.1, c.y() + s * 0.6),
                   QPointF(c.x() + s * 0.9, c.y() + s * 0.6));
        p.drawLine(QPointF(c.x() - s * 0.9, c.y()), QPointF(c.x() + s * 0.5, c.y()));
        QPolygonF head;
        head << QPointF(c.x() + s * 0.15, c.y() - s * 0.35) << QPointF(c.x() + s * 0.5, c.y())
             << QPointF(c.x() + s * 0.15, c.y() + s * 0.35);
        p.drawPolyline(head);
    } else if (name == QLatin1String("rgb")) {
        // Three overlapping lights: colours that cycle by themselves.
        for (int i = 0; i < 3; ++i) {
            // The angles are -90, 30 and 150 degrees. With y growing downwards that puts one
            // circle at the top and the others at the lower right and lower left. Their centres
            // are about 0.66 `s` apart and their radius is 0.5 `s`, so they overlap.
            const double a = (i * 120.0 - 90.0) * 3.14159265358979 / 180.0;
            p.drawEllipse(QPointF(c.x() + std::cos(a) * s * 0.38, c.y() + std::sin(a) * s * 0.38),
                          s * 0.5, s * 0.5);
        }
    } else if (name == QLatin1String("single")) {
        p.drawEllipse(c, s * 0.75, s * 0.75);
        p.setPen(Qt::NoPen);
        p.setBrush(C(rgb));
        p.drawEllipse(c, s * 0.38, s * 0.38);
    } else if (name == QLatin1String("stop")) {
        p.setPen(Qt::NoPen);
        p.setBrush(C(rgb));
        p.drawRect(QRectF(c.x() - s * 0.5, c.y() - s * 0.5, s, s));
    } else if (name == QLatin1String("gamepad")) {
        // A pad with a cross on the left and two buttons on the right.
        p.drawRoundedRect(QRectF(c.x() - s * 1.1, c.y() - s * 0.6, s * 2.2, s * 1.2), s * 0.5,
                          s * 0.5);
        const QPointF cross(c.x() - s * 0.5, c.y());
        p.drawLine(cross - QPointF(s * 0.3, 0), cross + QPointF(s * 0.3, 0));
        p.drawLine(cross - QPointF(0, s * 0.3), cross + QPointF(0, s * 0.3));
        // The brush is set after the pad's outline is drawn, so that the pad stays hollow and just
        // the two buttons are filled.
        p.setBrush(C(rgb));
        p.drawEllipse(QPointF(c.x() + s * 0.4, c.y() + s * 0.15), s * 0.12, s * 0.12);
        p.drawEllipse(QPointF(c.x() + s * 0.7, c.y() - s * 0.15), s * 0.12, s * 0.12);
    } else if (name == QLatin1String("running")) {
        // A list whose first line is marked as the one that runs.
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() - s * 0.6 + i * s * 0.6;
            p.drawLine(QPointF(c.x() - s * 0.4, y), QPointF(c.x() + s, y));
        }
        // Drawn after the rows, since Triangle removes the pen they are drawn with.
        Triangle(p, QPointF(c.x() - s * 0.85, c.y() - s * 0.6), s * 0.6, 3, rgb);
    }
}

// Device-type pictures of the light-sync editor.
void DeviceIcon(QPainter& p, const QString& kind, const QRectF& r, QRgb rgb) {
    // Works like Glyph, but with a smaller unit and a thinner stroke, and with a fallback: a kind
    // that matches none of the names gets the hub's picture instead of an empty frame.
    const QPointF c = r.center();
    const double s = qMin(r.width(), r.height()) * 0.32;
    p.setPen(QPen(C(rgb), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (kind == QLatin1String("Keyboard")) {
        const QRectF b(c.x() - s * 1.4, c.y() - s * 0.6, s * 2.8, s * 1.2);
        p.drawRoundedRect(b, 2, 2);
        // The five dots sit at 1/6 to 5/6 of the width. A point is drawn as large as the pen, and
        // the round cap makes it a dot 1.6 wide.
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(b.left() + b.width() * (i + 1) / 6, b.top() + b.height() * 0.35));
        p.drawLine(QPointF(b.left() + b.width() * 0.25, b.top() + b.height() * 0.7),
                   QPointF(b.right() - b.width() * 0.25, b.top() + b.height() * 0.7));
    } else if (kind == QLatin1String("Mouse")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.6, c.y() - s, s * 1.2, s * 2), s * 0.6, s * 0.6);
        p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() - s * 0.3));
    } else if (kind == QLatin1String("MousePad")) {
        p.drawRoundedRect(QRectF(c.x() - s * 1.3, c.y() - s * 0.8, s * 2.6, s * 1.6), 3, 3);
        p.drawEllipse(QPointF(c.x() + s * 0.4, c.y()), s * 0.3, s * 0.45);
    } else if (kind == QLatin1String("Headset")) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // to 180 * 16 is the upper half circle: the headband.
        p.drawArc(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), 0, 180 * 16);
        p.drawRoundedRect(QRectF(c.x() - s * 1.1, c.y(), s * 0.5, s * 0.9), 2, 2);
        p.drawRoundedRect(QRectF(c.x() + s * 0.6, c.y(), s * 0.5, s * 0.9), 2, 2);
    } else if (kind == QLatin1String("Speaker")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.7, c.y() - s, s * 1.4, s * 2), 2, 2);
        p.drawEllipse(QPointF(c.x(), c.y() + s * 0.3), s * 0.4, s * 0.4);
        p.drawEllipse(QPointF(c.x(), c.y() - s * 0.55), s * 0.15, s * 0.15);
    } else if (kind == QLatin1String("Chassis")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.7, c.y() - s, s * 1.4, s * 2), 2, 2);
        p.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.6),
                   QPointF(c.x() + s * 0.4, c.y() - s * 0.6));
        p.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.3),
                   QPointF(c.x() + s * 0.4, c.y() - s * 0.3));
    } else if (kind == QLatin1String("Fan")) {
        p.drawEllipse(c, s, s);
        for (int i = 0; i < 3; ++i) {
            // Each blade is the same arc around the origin, moved to the centre and turned by 0,
            // 120 or 240 degrees. The restore is needed inside the loop: without it the moves and
            // turns would add up, and whatever the painter draws next would be displaced.
            p.save();
            p.translate(c);
            p.rotate(i * 120);
            p.drawArc(QRectF(-s * 0.1, -s * 0.8, s * 0.7, s * 0.8), 90 * 16, 180 * 16);
            p.restore();
        }
    } else {  // Hub
        p.drawRoundedRect(QRectF(c.x() - s * 1.2, c.y() - s * 0.5, s * 2.4, s), 3, 3);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(c.x() - s * 0.9 + i * s * 0.7, c.y() - s * 0.15, s * 0.4, s * 0.3));
    }
}

// ---- controls -------------------------------------------------------------------------------

constexpr std::array<QRgb, 4> kFill = {0x2A2D33, 0x343840, 0x4E1519, 0x1D1F23};
// Frame colours in the order of the fills above, indexed by state: normal, over, down, disabled.
// There is no fifth entry, so kHide must not reach PaintControl as a state. PaintWindow sees to
// that by leaving controls out of the hidden picture or drawing them as normal.
constexpr std::array<QRgb, 4> kLine = {0x3C4047, 0x6A707A, kAccent, 0x282B30};

// The looks whose colour can be changed through the colour mask. PaintWindow uses this both to
// keep them in the hidden picture and to decide whether a colour mask is made. A look added here
// also gets MarkTint's default, the whole rectangle marked, unless it has a branch of its own.
bool IsTinted(const QString& look) {
    return look == QLatin1String("key") || look == QLatin1String("led") ||
           look == QLatin1String("sidelight");
}

// Stacks three boxes: a dark edge, the skirt and the face. The face is inset by 3 at the sides, 2
// at the top and 5 at the bottom, so more of the skirt shows below it and the cap looks raised: a
// 30 x 30 key has a 24 x 23 face. Pressed keeps the normal colours and adds a ring.
void PaintKeyCap(QPainter& p, const ControlDesc& c, int state) {
    const QRect& r = c.rect;
    p.setRenderHint(QPainter::Antialiasing, true);
    RoundBox(p, r, 4, 0x0A0B0D, 0x0A0B0D, 0);
    const QRgb skirt = state == kOver ? 0x34383E : 0x2A2D32;
    const QRgb top = state == kOver ? 0x4A4F57 : 0x3B3F46;
    RoundBox(p, Inset(r, 1, 1), 4, skirt, skirt, 0);
    RoundBox(p, QRectF(r).adjusted(3, 2, -3, -5), 3, top, top, 0);
    if (state == kDown) {
        p.setPen(QPen(C(kAccent), 2.0));
        p.setBrush(Qt::NoBrush);
        // The 2 pixel line is centred 1 pixel inside the key, so its outer side ends exactly at
        // the key's edge and doesn't run into a neighbour.
        p.drawRoundedRect(Inset(r, 1, 1), 4, 4);
    }
    // A legend such as "@play" names a glyph instead of text. A name unknown to Glyph leaves the
    // cap blank.
    if (c.legend.startsWith(QLatin1Char('@'))) {
        Glyph(p, c.legend.mid(1), QRectF(r).adjusted(3, 2, -3, -5), 0xE0E0E0);
        return;
    }
    const int lines = int(c.legend.count(QLatin1Char('\n'))) + 1;
    // The length counts the line breaks as well. "Esc" has 3 characters and is set in 10 pixels,
    // "Shift" in 8; a digit over a sign also has 3 but takes two lines, so it gets 8.
    const bool small = c.legend.size() > 3 || lines > 1;
    p.setFont(LegendFont(small ? 8 : 10));
    p.setPen(C(0xE2E2E2));
    p.drawText(QRectF(r).adjusted(4, 3, -4, -6), Qt::AlignCenter, c.legend);
}

// Marks what a key's, a light's or a side light's tint recolours: the cap without its legend.
void MarkTint(QPainter& p, const ControlDesc& c) {
    // Smoothing is off so that a marked area has hard edges and no grey pixels between black,
    // which is tinted, and white, which is left alone.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect& r = c.rect;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (c.look == QLatin1String("key")) {
        // A key without a light stays white in the mask and so keeps its painted colour.
        if (!c.lit) return;
        p.drawRect(QRectF(r).adjusted(3, 3, -3, -3));
        if (c.legend.startsWith(QLatin1Char('@'))) {
            // The glyph is drawn in white over the black area, in the same rectangle as in
            // PaintKeyCap, so that it lies exactly over the visible one. Smoothing stays on after
            // the return; the next call switches it off again.
            p.setRenderHint(QPainter::Antialiasing, true);
            Glyph(p, c.legend.mid(1), QRectF(r).adjusted(3, 2, -3, -5), 0xFFFFFF);
            return;
        }
        // The legend stays legible whatever colour the key shows.
        const int lines = int(c.legend.count(QLatin1Char('\n'))) + 1;
        // This size rule and the text rectangle below have to match PaintKeyCap. If one changes
        // alone, the white letters no longer cover the visible ones and the tint runs into the
        // legend.
        const bool small = c.legend.size() > 3 || lines > 1;
        p.setFont(LegendFont(small ? 8 : 10));
        p.setPen(QPen(Qt::white, 3.0));
        p.setRenderHint(QPainter::Antialiasing, false);
        // Draw the legend several times around its place so its soft edge is left alone too.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                p.drawText(QRectF(r).adjusted(4 + dx, 3 + dy, -4 + dx, -6 + dy), Qt::AlignCenter,
                           c.legend);
    } else {
        // Lights carry no legend, so the whole rectangle is marked, including the one pixel frame
        // PaintLed gives an "led".
        p.drawRect(r);
    }
}

// Takes no state, because a light looks the same in each picture of the window. The greys are just
// what shows before a tint is applied.
void PaintLed(QPainter& p, const ControlDesc& c) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect& r = c.rect;
    if (c.look == QLatin1String("led")) {
        p.fillRect(r, C(0x3A3D42));
        p.fillRect(r.adjusted(1, 1, -1, -1), C(0x55585E));
    } else {
        p.fillRect(r, C(0x4A4D53));
    }
}

// Draws one control in one state by its look name, either a plain name or a prefix such as
// "glyph:" followed by the picture's name. `state` indexes the four-entry colour tables, so it has
// to be kNormal, kOver, kDown or kDisable. Captions aren't drawn here, apart from key legends.
void PaintControl(QPainter& p, const ControlDesc& c, int state) {
    const QRect& r = c.rect;
    const QString& look = c.look;
    const QRgb glyph = kGlyph[std::size_t(state)];
    // Set again for each control, because lights and swatches switch smoothing off on the painter
    // that all controls of a picture share.
    p.setRenderHint(QPainter::Antialiasing, true);
    if (look == QLatin1String("button") || look == QLatin1String("drop")) {
        RoundBox(p, r, 5, kFill[std::size_t(state)], kLine[std::size_t(state)]);
        // The limit of 40 is the same as in CaptionFields, which takes 20 pixels off the caption
        // at this end. For a drop-down at 0 with width 100 the chevron is centred on 87 and
        // reaches from about 82 to 92, while the caption ends at 80. Change both together.
        if (look == QLatin1String("drop") && r.width() > 40)
            Chevron(p, QPointF(r.right() - 12, r.center().y() + 0.5), 8, true, glyph);
    } else if (look == QLatin1String("tab")) {
        if (state == kOver) RoundBox(p, Inset(r, 0, 0), 4, 0x202328, 0x202328, 0);
        if (state == kDown) RoundBox(p, Inset(r, 0, 0), 4, 0x26292F, 0x26292F, 0);
        const int h = state == kDown ? 3 : (state == kOver ? 2 : 1);
        const QRgb line = state == kDown ? kAccent : (state == kOver ? 0x6A707A : 0x2D3137);
        // The line grows upwards from the bottom row: with bottom 29 and height 3 it fills rows 27
        // to 29. A disabled tab looks like a normal one, with a single row and no box behind it.
        p.fillRect(QRect(r.left() + 6, r.bottom() + 1 - h, r.width() - 12, h), C(line));
    } else if (look == QLatin1String("check") || look == QLatin1String("radio")) {
        // The box ends 17 pixels from the left edge, before the caption that CaptionFields starts
        // at 20. The down look is the one that shows the tick or the dot.
        const QRectF box(r.left() + 3, r.center().y() - 6.5, 14, 14);
        const std::array<QRgb, 4> ring = {0x5A5F68, 0xC0C0C0, kAccent, 0x34373C};
        p.setPen(QPen(C(ring[std::size_t(state)]), 1.5));
        p.setBrush(C(state == kDisable ? 0x15171A : kWell));
        if (look == QLatin1String("check")) {
            if (state == kDown) p.setBrush(C(kAccent));
            p.drawRoundedRect(box, 3, 3);
            if (state == kDown) {
                p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                QPolygonF tick;
                tick << QPointF(box.left() + 3.5, box.center().y())
                     << QPointF(box.left() + 6, box.bottom() - 3.5)
                     << QPointF(box.right() - 3, box.top() + 3.5);
                p.drawPolyline(tick);
            }
        } else {
            p.drawEllipse(box);
            if (state == kDown) {
                p.setPen(Qt::NoPen);
                p.setBrush(C(kAccent));
                p.drawEllipse(box.center(), 3.5, 3.5);
            }
        }
    } else if (look == QLatin1String("slider")) {
        const std::array<QRgb, 4> groove = {0x3A3E45, 0x4A4F56, kAccent, 0x26292D};
        // The shape decides the direction, and a square counts as horizontal. The groove is 4
        // thick and stops 6 short of either end: 88 x 4 in a slider of 100 x 16. The knob isn't
        // part of this picture; PaintArrow draws it.
        const bool vertical = r.width() < r.height();
        p.setPen(Qt::NoPen);
        p.setBrush(C(groove[std::size_t(state)]));
        if (vertical)
            p.drawRoundedRect(QRectF(r.center().x() - 1.5, r.top() + 6, 4, r.height() - 12), 2, 2);
        else
            p.drawRoundedRect(QRectF(r.left() + 6, r.center().y() - 1.5, r.width() - 12, 4), 2, 2);
    } else if (look == QLatin1String("spin")) {
        RoundBox(p, r, 3, kWell, state == kDisable ? 0x26292D : kWellLine);
        // The strip leaves the frame visible. In a control at 0 with width 56, right() is 55 and
        // the strip covers columns 40 to 54, so the frame keeps column 55.
        const QRectF strip(r.right() - 15, r.top() + 1, 15, r.height() - 2);
        const std::array<QRgb, 4> stripFill = {0x24272C, 0x30343A, kAccentDeep, 0x17191C};
        p.setPen(Qt::NoPen);
        p.setBrush(C(stripFill[std::size_t(state)]));
        p.drawRect(strip);
        p.fillRect(QRectF(strip.left(), strip.center().y(), strip.width(), 1), C(kWell));
        Triangle(p, QPointF(strip.center().x(), strip.top() + strip.height() * 0.27), 7, 0, glyph);
        Triangle(p, QPointF(strip.center().x(), strip.top() + strip.height() * 0.75), 7, 1, glyph);
    } else if (look == QLatin1String("progress")) {
        RoundBox(p, r, 4, kWell, kWellLine);
        // Over is a green bar and down a red one, both filled across the whole inside. The normal
        // and disabled looks stay an empty well.
        if (state == kDown || state == kOver) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, C(state == kDown ? 0xE8474D : 0x4CC276));
            g.setColorAt(1, C(state == kDown ? 0xA5161C : 0x23803F));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 3, 3);
        }
    } else if (look == QLatin1String("swatch")) {
        const std::array<QRgb, 4> frame = {0x3C4047, 0xC0C0C0, 0xFFFFFF, 0x282B30};
        // The frame is a solid box whose inside is painted over below, which leaves a rim 3 pixels
        // wide. CaptionFields hands out the same inside, moved in by 3 and 6 smaller, so the two
        // have to agree.
        RoundBox(p, r, 3, frame[std::size_t(state)], frame[std::size_t(state)], 0);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (state == kDisable) {
            // A disabled swatch holds no colour: an empty well with a stroke across, never the
            // white that reads as the colour white.
            const QRect inner = r.adjusted(3, 3, -3, -3);
            p.fillRect(inner, C(kWell));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(C(0x4A4F57), 1.2));
            p.drawLine(QPointF(inner.left() + 1, inner.bottom()),
                       QPointF(inner.right(), inner.top() + 1));
        } else {
            p.fillRect(r.adjusted(3, 3, -3, -3), C(0xF2F2F2));
        }
    } else if (look == QLatin1String("field")) {
        RoundBox(p, r, 3, kWell, kWellLine);
    } else if (look == QLatin1String("list")) {
        // The list's rows lie over the whole rectangle and take their background from the picture
        // under them (the code list from under its first row), so the frame and its rounded
        // corners go just outside it and the inside is one plain colour.
        RoundBox(p, r.adjusted(-2, -2, 2, 2), 3, kWell, kWellLine);
    } else if (look == QLatin1String("link")) {
        if (state == kOver || state == kDown)
            p.fillRect(QRect(r.left() + 8, r.bottom() - 2, r.width() - 16, 1),
                       C(state == kDown ? kAccent : 0x6A707A));
    } else if (look.startsWith(QLatin1String("button:"))) {
        // A button whose meaning is a picture: the program gives it no caption.
        RoundBox(p, r, 5, kFill[std::size_t(state)], kLine[std::size_t(state)]);
        // Skips the 7 characters of "button:". The glyph's rectangle is limited to 26 x 26 around
        // the centre, so glyphs on large buttons come out equally big: a 100 x 40 button gives 26
        // x 26, while one of 20 x 20 gives what the inset of 2 leaves, 16 x 16.
        Glyph(p, look.mid(7),
              QRectF(r)
                  .adjusted(2, 2, -2, -2)
                  .intersected(QRectF(r.center().x() - 13, r.center().y() - 13, 26, 26)),
              glyph);
    } else if (look.startsWith(QLatin1String("glyph:"))) {
        if (state == kOver) RoundBox(p, r, 4, 0x2A2D33, 0x2A2D33, 0);
        // The close button turns to the full accent colour when pressed, other glyph buttons to
        // the deeper one. In the normal and disabled looks there is no box at all, so the surface
        // shows around the glyph.
        if (state == kDown)
            RoundBox(p, r, 4, look == QLatin1String("glyph:close") ? kAccent : kAccentDeep, kAccent,
                     0);
        Glyph(p, look.mid(6), r, glyph);
    } else if (look.startsWith(QLatin1String("device:"))) {
        const std::array<QRgb, 4> ring = {0x3C4047, 0x6A707A, kAccent, 0x26292D};
        RoundBox(p, r, 6, state == kDown ? kAccentDeep : kCard, ring[std::size_t(state)]);
        DeviceIcon(p, look.mid(7), r,
                   state == kDisable ? 0x4B4B4B : (state == kDown ? 0xFFFFFF : 0xA0A0A0));
    } else if (look == QLatin1String("updatetool")) {
        // The nested picture gets its own canvas at the same scale, and its pixel ratio makes it
        // fill `r` at either scale. PaintUpdateTool knows states 0 to 2, so disabled is shown as
        // normal. The picture is opaque and hides the surface below it.
        p.drawImage(r.topLeft(), PaintUpdateTool(r.width(), r.height(), false,
                                                 state == kDisable ? 0 : qMin(state, 2)));
    } else if (look == QLatin1String("key")) {
        PaintKeyCap(p, c, state);
    } else if (look == QLatin1String("led") || look == QLatin1String("sidelight")) {
        PaintLed(p, c);
    }
    // label, anchor, picture and ghost draw nothing: the window's surface shows through.
}

}  // namespace

// Affects canvases created afterwards, so change it between pictures and not during one. It has to
// be at least 1, as 0 would give empty images. The scale stays in force until the next call; Run
// sets it back to 1 when the pictures are done.
void SetPaintScale(int scale) {
    g_scale = scale;
}

// Returns the state pictures, the colour mask and the window mask. The colour mask stays a null
// image when no control can be tinted, and WriteWindow then leaves its entry out of the skin file.
WindowPictures PaintWindow(const WindowDesc& d) {
    WindowPictures out;
    QImage base = Canvas(d.width, d.height);
    {
        // The inner block ends the painter before `base` is copied. The outline comes last, so
        // that a header reaching to the window's edge doesn't cover it.
        QPainter p(&base);
        p.setRenderHint(QPainter::Antialiasing, true);
        PaintBackground(p, d);
        for (const Surface& s : d.surfaces) PaintSurface(p, s);
        PaintOutline(p, d);
    }
    bool tinted = false;
    for (int look = 0; look < kLookCount; ++look) {
        // A fresh copy for each look keeps the controls of one look out of the next. Controls are
        // drawn in the order of the description, so a later one covers an earlier one where they
        // overlap.
        QImage img = base.copy();
        QPainter p(&img);
        for (const ControlDesc& c : d.controls) {
            if (IsTinted(c.look)) {
                tinted = true;
                // A key picture looks the same whether its keys can be picked or not, and hidden
                // lights still show their tinted colour.
                const int state = (look == kDisable || look == kHide) ? kNormal : look;
                PaintControl(p, c, state);
            } else if (c.look == QLatin1String("ghost")) {
                continue;
            } else if (look != kHide) {
                // In the hidden picture these controls are left out and the bare surface shows in
                // their place, while ghosts are skipped in every look.
                PaintControl(p, c, look);
            }
        }
        // The painter has to finish before the image it draws on is converted.
        p.end();
        out.states[std::size_t(look)] = img.convertToFormat(QImage::Format_RGB888);
    }
    if (tinted) {
        // One colour mask serves all looks. It goes through Canvas and so has the size of the
        // state pictures, unlike the window mask below.
        QImage cm = Canvas(d.width, d.height);
        cm.fill(Qt::white);
        QPainter p(&cm);
        for (const ControlDesc& c : d.controls)
            if (IsTinted(c.look)) MarkTint(p, c);
        p.end();
        out.colorMask = cm.convertToFormat(QImage::Format_RGB888);
    }
    // Made without Canvas on purpose of its size: the mask stays in description pixels at either
    // scale. Black is the window and white the cut-off corners; with corners of 0 the whole
    // picture is black.
    QImage mask(d.width, d.height, QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        if (d.corners > 0)
            p.drawRoundedRect(QRectF(0, 0, d.width, d.height), d.corners, d.corners);
        else
            p.drawRect(0, 0, d.width, d.height);
    }
    out.mask = mask.convertToFormat(QImage::Format_RGB888);
    return out;
}

// ---- pictures outside the windows -----------------------------------------------------------

QImage PaintArrow(int index) {
    // Slider thumbs: a round knob, drawn without smoothing so that every pixel is either the
    // knob or exactly the key colour that the engine leaves out.
    constexpr int kSize = 16;
    // The index follows the file names in WriteExtras, where each enabled picture is followed by
    // its disabled one: index 3 is the disabled "down" picture. The direction makes no difference,
    // as the same knob is drawn for up, down, left and right.
    QImage img = Canvas(kSize, kSize);
    img.fill(C(kKeyColour));
    const bool disabled = index % 2 == 1;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(C(disabled ? 0x3A3D42 : kAccent));
    p.drawEllipse(QRect(2, 2, 12, 12));
    p.setBrush(C(disabled ? 0x6A6D72 : 0xF0F0F0));
    p.drawEllipse(QRect(4, 4, 8, 8));
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage PaintScrollBar() {
    constexpr int kTile = 18;
    // A sheet of 8 x 3 tiles, 144 x 54 description pixels. Columns 0 to 3 are the vertical bar's
    // two arrows, thumb and track, and 4 to 7 the same for the horizontal bar; the rows are
    // normal, over and down.
    QImage img = Canvas(8 * kTile, 3 * kTile);
    img.fill(C(0x16181B));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int state = 0; state < 3; ++state) {
        const QRgb arrow = kGlyph[std::size_t(state)];
        const std::array<QRgb, 3> thumb = {0x3C4047, 0x5A5F68, kAccent};
        const std::array<QRgb, 3> track = {0x16181B, 0x1B1D21, 0x202328};
        for (int col = 0; col < 8; ++col) {
            const QRect t(col * kTile, state * kTile, kTile, kTile);
            const bool vertical = col < 4;
            switch (col % 4) {
                case 0:
                case 1: {
                    p.fillRect(t, C(state == 2 ? 0x2A2D33 : 0x1B1D21));
                    // Turns the column into Triangle's direction: column 1 is down, and column 5,
                    // with remainder 1 in the horizontal half, is right.
                    const int dir = vertical ? (col % 4 == 0 ? 0 : 1) : (col % 4 == 0 ? 2 : 3);
                    Triangle(p, QRectF(t).center(), 8, dir, arrow);
                    break;
                }
                case 2:
                    // The thumb lies on the normal track colour in each row, so just the thumb
                    // itself changes with the state. It is 10 x 16 in the vertical half and 16 x
                    // 10 in the horizontal one.
                    p.fillRect(t, C(track[0]));
                    p.setPen(Qt::NoPen);
                    p.setBrush(C(thumb[std::size_t(state)]));
                    p.drawRoundedRect(vertical ? QRectF(t).adjusted(4, 1, -4, -1)
                                               : QRectF(t).adjusted(1, 4, -1, -4),
                                      3, 3);
                    break;
                default:
                    p.fillRect(t, C(track[std::size_t(state)]));
                    if (vertical)
                        p.fillRect(QRect(t.left() + 8, t.top(), 2, kTile), C(0x202328));
                    else
                        p.fillRect(QRect(t.left(), t.top() + 8, kTile, 2), C(0x202328));
                    break;
            }
        }
    }
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage PaintDeviceImage(int width, int height) {
    QImage img = Canvas(width, height);
    img.fill(C(kHeader));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Under-glow, case, then a grid of keys.
    const QRectF body(6, height * 0.22, width - 12, height * 0.62);
    QRadialGradient glow(body.center(), body.width() * 0.55);
    glow.setColorAt(0, QColor(216, 35, 42, 120));
    glow.setColorAt(1, QColor(216, 35, 42, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // The glow reaches 14 below the case and is painted first, so the case hides its middle and
    // light appears to come from underneath.
    p.drawEllipse(body.adjusted(-4, 4, 4, 14));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, C(0x2A2D32));
    g.setColorAt(1, C(0x111214));
    p.setPen(QPen(C(0x45494F), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(body, 5, 5);
    const int cols = 22, rows = 6;
    // Divides the inside of the case into equal cells. At 170 x 64 the case is 158 x 39.68, a cell
    // about 6.7 x 5.3, and the 1.2 taken off below leaves the gaps between keys.
    const double kw = (body.width() - 10) / cols, kh = (body.height() - 8) / rows;
    p.setPen(Qt::NoPen);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // Left-out cells form the blocks of a keyboard: the top row splits into groups, and
            // the rows below have gaps at columns 15 and 18, giving blocks of 15, 2 and 3 columns.
            if (y == 0 && (x == 1 || x == 6 || x == 11 || x == 16)) continue;
            if ((x == 15 || x == 18) && y > 0) continue;
            const QRectF k(body.left() + 5 + x * kw, body.top() + 4 + y * kh, kw - 1.2, kh - 1.2);
            p.setBrush(C(y == 0 ? 0x4A4F57 : 0x3B3F46));
            p.drawRoundedRect(k, 1, 1);
        }
    p.fillRect(QRectF(body.left() + 8, body.bottom() - 2, body.width() - 16, 1.5), C(kAccent));
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage PaintUpdateTool(int width, int height, bool badge, int state) {
    QImage img = Canvas(width, height);
    img.fill(C(kHeader));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, width, height);
    // State 0 gets no box, so the picture is the header colour with the arrow on it and blends
    // into the header. `state` must be 0 to 2.
    if (state == 1) RoundBox(p, r, 5, 0x24272C, 0x3C4047);
    if (state == 2) RoundBox(p, r, 5, kAccentDeep, kAccent);
    const QRgb ink = kGlyph[std::size_t(state)];
    // A download arrow into a tray.
    const QPointF c(width / 2.0 - (badge ? 4 : 0), height / 2.0);
    // For 40 x 30 this is 8.4. With a badge the arrow's centre has moved 4 to the left to make
    // room for it.
    const double s = qMin(width, height) * 0.28;
    p.setPen(QPen(C(ink), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s * 0.5));
    Chevron(p, QPointF(c.x(), c.y() + s * 0.1), s, true, ink);
    p.setPen(QPen(C(ink), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tray;
    tray << QPointF(c.x() - s * 1.2, c.y() + s * 0.4) << QPointF(c.x() - s * 1.2, c.y() + s * 1.1)
         << QPointF(c.x() + s * 1.2, c.y() + s * 1.1) << QPointF(c.x() + s * 1.2, c.y() + s * 0.4);
    p.drawPolyline(tray);
    if (badge) {
        // The count of available updates is written over this badge at run time.
        p.setPen(Qt::NoPen);
        p.setBrush(C(kAccent));
        // In a 40 x 30 picture the badge spans columns 24 to 38 and rows 1 to 15, in the top right
        // corner whatever the width.
        p.drawEllipse(QPointF(width - 9.0, 8.0), 7.0, 7.0);
    }
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage PaintNumberField(int width, int height) {
    QImage img = Canvas(width, height);
    // The card colour stays visible outside the rounded corners, so the field blends into a card
    // behind it.
    img.fill(C(kCard));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    RoundBox(p, QRectF(0, 0, width, height), 3, kWell, 0x4A4E55);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage PaintAppIcon(int size, bool unplugged) {
    // `size` is in real pixels and independent of the paint scale, since an icon file needs exact
    // sizes. The format has an alpha channel, and the fill below makes the area outside the
    // rounded corners transparent.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = size;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, C(0x2B2E34));
    g.setColorAt(1, C(0x121315));
    // The frame grows with the icon but never falls below one pixel: 1 at size 16, 2 at 48. When
    // unplugged it turns grey and the accent colour goes to the stroke across.
    p.setPen(QPen(C(unplugged ? 0x55585E : kAccent), qMax(1.0, s / 24)));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
    // Three rows of keys with a space bar.
    const QRgb key = unplugged ? 0x6A6D72 : 0xE6E6E6;
    p.setPen(Qt::NoPen);
    p.setBrush(C(key));
    const double kw = s * 0.14, gap = s * 0.04, left = s * 0.17, top = s * 0.28;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // The third row holds a single wide key, so the loop stops after its first column. Its
            // width is four keys and three gaps, 0.68 of the size, which lines it up with the rows
            // above.
            if (row == 2 && col > 0) break;
            const double w = row == 2 ? kw * 4 + gap * 3 : kw;
            p.drawRoundedRect(QRectF(left + col * (kw + gap), top + row * (kw + gap), w, kw),
                              s * 0.02, s * 0.02);
        }
    if (unplugged) {
        p.setPen(QPen(C(kAccent), qMax(1.5, s / 10), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.8, s * 0.2));
    }
    p.end();
    return img;
}

}  // namespace rv57::skingen
