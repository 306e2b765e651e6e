#pragma once
// How the macro window's two lists draw their rows: each row over the part of the skin picture
// below it (the code list over the picture under its first row), with the selection tint and
// the focus frame; code rows with their number, device and action icons and text.

#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <functional>

class QImage;
class QListWidget;

namespace rv57 {

// Left edge (relative to the list) and width of a code list column.
struct CodeColumn {
    int left = 0;
    int width = 0;
};
enum CodeColumnIndex { kColNo = 0, kColDevice = 1, kColAction = 2, kColKey = 3 };
using CodeColumns = std::array<CodeColumn, 4>;

// The skin picture's point under the top-left corner of a list's rows.
QPoint PictureOrigin(const QListWidget* list, const QWidget* form, const QWidget* picture);

// A macro list row: `picture` may be null (no skin yet), `origin` is its point under the list.
void DrawMacroRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QListWidget& list, const QImage* picture, QPoint origin);
// A code list row of `value` (code word << 16 | row kind).
void DrawCodeRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QListWidget& list, const QImage* picture, QPoint origin,
                 const CodeColumns& columns, std::uint32_t value);

// Draws a list's rows through a function, at a row height kept elsewhere.
class RowDelegate : public QStyledItemDelegate {
public:
    using PaintFn = std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)>;
    RowDelegate(QObject* parent, PaintFn paint, const int& height)
        : QStyledItemDelegate(parent), paint_(std::move(paint)), height_(height) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        paint_(p, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), height_};
    }

private:
    PaintFn paint_;
    const int& height_;
};

}  // namespace rv57
