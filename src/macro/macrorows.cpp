/*
 * Paints each list row into an off-screen image and then copies that to the view's painter.
 * DrawMacroRow and DrawCodeRow share the same sequence: base colour, skin part, content, selection
 * tint, copy, focus frame. The order matters, because the tint covers whatever is already in the
 * image while the frame, drawn straight on the view, stays untinted. Code rows also take icons
 * from a table that is drawn at the first request and kept for the rest of the run.
 */
#include "macro/macrorows.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <algorithm>

#include "macro/formsetup.h"
#include "skin/skinpixels.h"

namespace rv57 {

namespace {

// --- The six row icons, drawn once -----------------------------------------------------------

enum Icon {
    // The order counts: DrawIcon gives everything up to kIconDeviceMouse the wide device size, and
    // kIconCount must stay last because it sizes the table in RowIcon.
    kIconDeviceKeyboard,
    kIconDeviceDelay,
    kIconDeviceMouse,
    kIconActionDelay,
    kIconActionDown,
    kIconActionUp,
    kIconCount
};

QImage DrawIcon(Icon which) {
    const QSize size = which <= kIconDeviceMouse   ? QSize(36, 20)
                       : which == kIconActionDelay ? QSize(17, 17)
                                                   : QSize(16, 16);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light(0xE6, 0xE6, 0xE6);
    switch (which) {
        case kIconDeviceKeyboard: {
            p.setPen(QPen(light, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(5.5, 4.5, 25, 11), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(light);
            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < 6; ++k) p.drawRect(QRectF(8 + k * 3.5, 7 + row * 3, 2, 2));
            p.drawRect(QRectF(11, 13, 14, 1.5));
            break;
        }
        case kIconDeviceDelay:
        case kIconActionDelay: {
            // Each clock face is centred in its image, at (8.5, 8.5) in 17 x 17 and at (18, 10) in
            // 36 x 20, so the same two hands fit both.
            const QRectF face =
                which == kIconActionDelay ? QRectF(1.5, 1.5, 14, 14) : QRectF(10.5, 2.5, 15, 15);
            p.setPen(QPen(QColor(0xF0, 0xC0, 0x40), 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(face);
            const QPointF c = face.center();
            p.drawLine(c, c + QPointF(0, -5));
            p.drawLine(c, c + QPointF(3.5, 0));
            break;
        }
        case kIconDeviceMouse: {
            p.setPen(QPen(light, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(12.5, 2.5, 11, 15), 5, 5);
            p.drawLine(QPointF(18, 2.5), QPointF(18, 8.5));
            p.drawLine(QPointF(12.5, 8.5), QPointF(23.5, 8.5));
            break;
        }
        case kIconActionDown:
        case kIconActionUp: {
            // The up arrow is the down arrow mirrored about y = 8: points at y = 2 move to 14 and
            // the tip at 14 moves to 2.
            const bool down = which == kIconActionDown;
            p.setPen(Qt::NoPen);
            p.setBrush(down ? QColor(0x50, 0xD0, 0x60) : QColor(0xF0, 0x80, 0x40));
            QPolygonF arrow;
            if (down)
                arrow << QPointF(6, 2) << QPointF(10, 2) << QPointF(10, 8) << QPointF(13.5, 8)
                      << QPointF(8, 14) << QPointF(2.5, 8) << QPointF(6, 8);
            else
                arrow << QPointF(6, 14) << QPointF(10, 14) << QPointF(10, 8) << QPointF(13.5, 8)
                      << QPointF(8, 2) << QPointF(2.5, 8) << QPointF(6, 8);
            p.drawPolygon(arrow);
            break;
        }
        case kIconCount:
            break;
    }
    return img;
}

// The index is unchecked, so which must be below kIconCount. The reference stays valid because the
// table is static.
const QImage& RowIcon(Icon which) {
    static const std::array<QImage, kIconCount> icons = [] {
        std::array<QImage, kIconCount> a;
        for (int i = 0; i < kIconCount; ++i) a[std::size_t(i)] = DrawIcon(static_cast<Icon>(i));
        return a;
    }();
    return icons[std::size_t(which)];
}

// Device and action icons of a row kind.
std::pair<Icon, Icon> IconsOf(std::uint32_t kind) {
    switch (kind) {
        case kRowKeyPress:
            return {kIconDeviceKeyboard, kIconActionDown};
        case kRowKeyRelease:
            return {kIconDeviceKeyboard, kIconActionUp};
        case kRowDelay:
            return {kIconDeviceDelay, kIconActionDelay};
        case kRowMousePress:
            return {kIconDeviceMouse, kIconActionDown};
        // Any kind not named above is drawn as a mouse button going up.
        default:
            return {kIconDeviceMouse, kIconActionUp};
    }
}

// A selected row: every channel c becomes (172 c + 84 t) / 256 with t from RGB(166, 202, 240).
void TintSelected(QImage& row) {
    // The weights 172 and 84 add up to 256, so no channel can pass 255: white becomes (225, 237,
    // 250) and black (54, 66, 78).
    constexpr int tr = 166, tg = 202, tb = 240;
    for (int y = 0; y < row.height(); ++y) {
        // Needs 32-bit pixels, which RowImage provides. Width and height count real pixels, so a
        // row at scale 2 is tinted in full.
        auto* line = reinterpret_cast<QRgb*>(row.scanLine(y));
        for (int x = 0; x < row.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgb((172 * qRed(c) + 84 * tr) / 256, (172 * qGreen(c) + 84 * tg) / 256,
                           (172 * qBlue(c) + 84 * tb) / 256);
        }
    }
}

void DrawFocus(QPainter* p, const QRect& r) {
    QPen pen(QColor(0xFF, 0xFF, 0xFF), 1, Qt::DotLine);
    p->save();
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the -1 it would spill into the next row.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

}  // namespace

namespace {
// A row drawn in the scale of the skin's picture, so that the picture under it and its text
// stay sharp on a screen of twice the pixels.
QImage RowImage(QSize size, const QImage* picture) {
    // At scale 2 a 200 x 20 row gets 400 x 40 pixels, yet painters still address it as 200 x 20.
    // The pixels are undefined until the caller fills them.
    const int scale = picture && !picture->isNull() ? PictureScale(*picture) : 1;
    QImage row(size * scale, QImage::Format_RGB32);
    row.setDevicePixelRatio(scale);
    return row;
}
}  // namespace

QPoint PictureOrigin(const QListWidget* list, const QWidget* form, const QWidget* picture) {
    // Both points are taken in form coordinates, for a picture placed directly on the form: a
    // viewport at (120, 80) over a picture at (10, 5) gives (110, 75). The form must be an
    // ancestor of the list.
    return list->viewport()->mapTo(form, QPoint(0, 0)) - picture->pos();
}

void DrawMacroRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QListWidget& list, const QImage* picture, QPoint origin) {
    const QRect r = option.rect;
    QImage row = RowImage(r.size(), picture);
    row.fill(list.palette().color(QPalette::Base));
    QPainter rp(&row);
    // The source moves with the row: with origin (110, 75), a row whose top is at 40 shows the
    // picture from (110, 115), so the background stands still while the list scrolls.
    if (picture && !picture->isNull())
        DrawSkinPart(rp, QPointF(0, 0), *picture, QRect(origin + r.topLeft(), r.size()));
    rp.setFont(list.font());
    rp.setPen(list.palette().color(QPalette::Text));
    const QRect text(4, 0, r.width() - 4, r.height());
    rp.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                rp.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    rp.end();
    if (option.state & QStyle::State_Selected) TintSelected(row);
    p->drawImage(r.topLeft(), row);
    if (option.state & QStyle::State_HasFocus) DrawFocus(p, r);
}

void DrawCodeRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QListWidget& list, const QImage* picture, QPoint origin,
                 const CodeColumns& columns, std::uint32_t value) {
    const QRect r = option.rect;
    QImage row = RowImage(r.size(), picture);
    row.fill(list.palette().color(QPalette::Base));
    QPainter rp(&row);
    if (picture && !picture->isNull())
        DrawSkinPart(rp, QPointF(0, 0), *picture, QRect(origin, r.size()));
    rp.setFont(list.font());
    rp.setPen(list.palette().color(QPalette::Text));
    const auto column = [&columns, &r](CodeColumnIndex c) {
        const CodeColumn& col = columns[std::size_t(c)];
        return QRect(col.left, 0, col.width, r.height());
    };
    rp.drawText(column(kColNo), Qt::AlignCenter | Qt::TextSingleLine,
                QString::number(index.row() + 1));
    // Only the low half of value picks the icons: 0x00040002 gives kind 2. The row's text comes
    // from the index instead.
    const auto [device, action] = IconsOf(value & 0xFFFF);
    for (auto [icon, c] : {std::pair{device, kColDevice}, std::pair{action, kColAction}}) {
        const QImage& img = RowIcon(icon);
        const QRect cell = column(c);
        // An icon too big for its cell is left out, not clipped: a 36 pixel device icon does not
        // appear in a 30 pixel column.
        if (img.width() > cell.width() || img.height() > cell.height()) continue;
        rp.drawImage(cell.left() + (cell.width() - img.width()) / 2,
                     (cell.height() - img.height()) / 2, img);
    }
    QRect text = column(kColKey).adjusted(4, 0, 0, 0);
    // The text ends at the row's edge even if the column runs on. A column at 150 of width 200
    // gives 154 to 349, which a 300 pixel row cuts to 299, leaving 146 pixels. A column that
    // starts beyond the row gives a negative width, hence the max with 0 below.
    text.setRight(std::min(text.right(), r.width() - 1));
    rp.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                rp.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                            std::max(0, text.width())));
    rp.end();
    if (option.state & QStyle::State_Selected) TintSelected(row);
    p->drawImage(r.topLeft(), row);
    if (option.state & QStyle::State_HasFocus) DrawFocus(p, r);
}

}  // namespace rv57
