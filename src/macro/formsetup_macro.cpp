// The macro manager (mode 3): the macro list and the code list with their drawing, choosing,
// creating, copying, renaming, deleting, importing and exporting macros, and editing the codes
// of the selected macro.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "keyfunc/keynames.h"
#include "macro/formsetup.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"
#include "skin/skinscrollbar.h"

namespace rv57 {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xC0C0C0;
constexpr std::uint32_t kNameTaken = 0xFF00FF;  // fuchsia: another macro bears the typed name
constexpr int kDefaultRowHeight = 16;
constexpr int kInsertedDelayMs = 20;
constexpr int kUnreadableDelayMs = 10;

enum TextId : int {
    kTextSave = 83,
    kTextDeleteMacro = 141,
    kTextRecordBefore = 142,
    kTextRecordAfter = 143,
    kTextEditDelay = 146,
    kTextDelete = 147,
    kTextMacroName = 158,
    kTextMacroData = 159,
    kTextDelayOn = 160,
    kTextDelayOff = 161,
    kTextDelayFixed = 162,
    kTextRepeat = 163,
    kTextRepeatUntilPress = 164,
    kTextRepeatUntilRelease = 165,
    kTextDeleteContent = 180,
    kTextPlaybackOption = 184,
    kTextMacroSelect = 185,
    kTextDelayTime = 186,
    kTextRecordMode = 187,
    kTextColumnNo = 188,
    kTextColumnDevice = 189,
    kTextColumnAction = 190,
    kTextColumnKey = 191,
    kTextInsertDelayBefore = 196,
    kTextInsertDelayAfter = 197,
};

// Row menu items, in order, with their texts; their index is their Tag.
struct RowItem {
    const char* name;
    int text;
};
constexpr RowItem kRowItems[] = {
    {"StartRecordBefore", kTextRecordBefore},
    {"StartRecordAfter", kTextRecordAfter},
    {"InsertDelay", kTextInsertDelayBefore},
    {"InsertDelay1", kTextInsertDelayAfter},
    {"EditDelay", kTextEditDelay},
    {"Delete", kTextDelete},
};
constexpr int kInsertItemTexts[] = {kTextRecordBefore, kTextRecordAfter, kTextInsertDelayBefore,
                                    kTextInsertDelayAfter};

constexpr const char* kLoopButtons[] = {"BUTTON_LoopTimes", "BUTTON_LoopTimes_Until_Press",
                                        "BUTTON_LoopTimes_Until_Release"};
constexpr const char* kDelayButtons[] = {"BUTTON_Delay_ON", "BUTTON_Delay_OFF",
                                         "BUTTON_Delay_ON_FIXED"};
constexpr const char* kCodeListSection = "BUTTON_List_key_sequence_ex";
constexpr const char* kColumnSections[] = {
    "BUTTON_List_key_sequence_ex_No", "BUTTON_List_key_sequence_ex_Device",
    "BUTTON_List_key_sequence_ex_Action", "BUTTON_List_key_sequence_ex_Key"};
enum Column { kColNo = 0, kColDevice = 1, kColAction = 2, kColKey = 3 };

// --- The six row icons, drawn once -----------------------------------------------------------

enum Icon {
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
        default:
            return {kIconDeviceMouse, kIconActionUp};
    }
}

// A selected row: every channel c becomes (172 c + 84 t) / 256 with t from RGB(166, 202, 240).
void TintSelected(QImage& row) {
    constexpr int tr = 166, tg = 202, tb = 240;
    for (int y = 0; y < row.height(); ++y) {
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
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

// Draws a list's rows through a function of the form.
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

// Hands events of a watched object to a function; true from it ends the event there.
class EventHook : public QObject {
public:
    using Fn = std::function<bool(QObject*, QEvent*)>;
    EventHook(QObject* parent, Fn fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* e) override { return fn_(watched, e); }

private:
    Fn fn_;
};

// Controls lie above the skins' pictures, as the skins expect: whenever a picture of the form
// comes to the front (a page of the form shown), the form's visible controls are raised over
// it again.
class ControlsAbovePictures : public QObject {
public:
    explicit ControlsAbovePictures(QWidget* form) : QObject(form), form_(form) {
        form->installEventFilter(this);
        for (QObject* child : form->children())
            if (child != this) child->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == form_) {
            if (e->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(e)->child();
                if (child != this) child->installEventFilter(this);
            }
            return false;
        }
        if (e->type() != QEvent::ZOrderChange || raising_ || !qobject_cast<TSkinImage*>(watched))
            return false;
        raising_ = true;
        const QObjectList children = form_->children();
        for (QObject* child : children) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow() && !w->isHidden() && !qobject_cast<TSkinImage*>(w)) w->raise();
        }
        raising_ = false;
        return false;
    }

private:
    QWidget* form_;
    bool raising_ = false;
};

// The text of a code word's row and its kind; nothing for words the lists do not show.
std::optional<std::pair<QString, CodeRowKind>> DescribeCode(std::uint16_t w) {
    const unsigned top = w >> 14;
    const unsigned source = (w >> 12) & 3;
    if (top == 3) return std::pair{TFormSetup::DelayRowText(w & kMaxDelayMs), kRowDelay};
    if (top > 1) return std::nullopt;
    const bool release = top == 1;
    if (source <= 1) {
        const auto code = static_cast<std::uint16_t>((w & 0x0FFF) | (source == 1 ? 0x8000 : 0));
        const QString name = KeyName(code);
        if (name.isEmpty()) return std::nullopt;
        return std::pair{name, release ? kRowKeyRelease : kRowKeyPress};
    }
    if (source == 2) {
        static const char* const kButtons[] = {"Left", "Right", "Middle", "Backward", "Forward"};
        const unsigned mask = w & 0x0FFF;
        for (unsigned i = 0; i < 5; ++i)
            if (mask == (1u << i))
                return std::pair{QString::fromLatin1(kButtons[i]),
                                 release ? kRowMouseRelease : kRowMousePress};
    }
    return std::nullopt;
}

}  // namespace

// --- The lists --------------------------------------------------------------------------------

void TFormSetup::SetUpLists() {
    TntListBoxMacro->setSelectionMode(QAbstractItemView::SingleSelection);
    TntListBoxMacroData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {TntListBoxMacro, TntListBoxMacroData}) {
        list->setUniformItemSizes(true);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setFrameShape(QFrame::NoFrame);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::PreventContextMenu);
        AttachScrollBars(list);
    }

    // Macro list: the picture under the row, the name, the selection tint, the focus.
    TntListBoxMacro->setItemDelegate(new RowDelegate(
        TntListBoxMacro,
        [this](QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) {
            const QRect r = option.rect;
            QImage row(r.size(), QImage::Format_RGB32);
            row.fill(TntListBoxMacro->palette().color(QPalette::Base));
            QPainter rp(&row);
            if (TSkin* skin = Skin(); skin && !skin->NormalImage.isNull()) {
                const QPoint at = PictureOrigin(TntListBoxMacro) + r.topLeft();
                rp.drawImage(0, 0, skin->NormalImage, at.x(), at.y(), r.width(), r.height());
            }
            rp.setFont(TntListBoxMacro->font());
            rp.setPen(TntListBoxMacro->palette().color(QPalette::Text));
            const QRect text(4, 0, r.width() - 4, r.height());
            rp.drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                rp.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
            rp.end();
            if (option.state & QStyle::State_Selected) TintSelected(row);
            p->drawImage(r.topLeft(), row);
            if (option.state & QStyle::State_HasFocus) DrawFocus(p, r);
        },
        macroRowHeight_));

    // Code list: the picture under the first row as every row's background, the number, the
    // icons, the text, the selection tint, the focus.
    TntListBoxMacroData->setItemDelegate(new RowDelegate(
        TntListBoxMacroData,
        [this](QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) {
            const QRect r = option.rect;
            QImage row(r.size(), QImage::Format_RGB32);
            row.fill(TntListBoxMacroData->palette().color(QPalette::Base));
            QPainter rp(&row);
            if (TSkin* skin = Skin(); skin && !skin->NormalImage.isNull()) {
                const QPoint at = PictureOrigin(TntListBoxMacroData);
                rp.drawImage(0, 0, skin->NormalImage, at.x(), at.y(), r.width(), r.height());
            }
            rp.setFont(TntListBoxMacroData->font());
            rp.setPen(TntListBoxMacroData->palette().color(QPalette::Text));
            const auto column = [this, &r](Column c) {
                const CodeColumn& col = codeColumns_[std::size_t(c)];
                return QRect(col.left, 0, col.width, r.height());
            };
            rp.drawText(column(kColNo), Qt::AlignCenter | Qt::TextSingleLine,
                        QString::number(index.row() + 1));
            const std::uint32_t value = CodeRowValueAt(index.row());
            const auto [device, action] = IconsOf(value & 0xFFFF);
            for (auto [icon, c] : {std::pair{device, kColDevice}, std::pair{action, kColAction}}) {
                const QImage& img = RowIcon(icon);
                const QRect cell = column(c);
                if (img.width() > cell.width() || img.height() > cell.height()) continue;
                rp.drawImage(cell.left() + (cell.width() - img.width()) / 2,
                             (cell.height() - img.height()) / 2, img);
            }
            QRect text = column(kColKey).adjusted(4, 0, 0, 0);
            text.setRight(std::min(text.right(), r.width() - 1));
            rp.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        rp.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                    std::max(0, text.width())));
            rp.end();
            if (option.state & QStyle::State_Selected) TintSelected(row);
            p->drawImage(r.topLeft(), row);
            if (option.state & QStyle::State_HasFocus) DrawFocus(p, r);
        },
        codeRowHeight_));

    // Mouse on the lists' rows.
    auto* hook = new EventHook(this, [this](QObject* watched, QEvent* e) {
        const bool codeList = watched == TntListBoxMacroData->viewport();
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                if (codeList && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                    RowMousePress(static_cast<QMouseEvent*>(e));
                    return true;
                }
                return false;
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
                if (codeList) {
                    CodeRowDoubleClicked();
                } else {
                    const QModelIndex at = TntListBoxMacro->indexAt(
                        static_cast<QMouseEvent*>(e)->position().toPoint());
                    if (at.isValid()) StartRename(at.row());
                }
                return true;
            default:
                return false;
        }
    });
    TntListBoxMacro->viewport()->installEventFilter(hook);
    TntListBoxMacroData->viewport()->installEventFilter(hook);
    connect(TntListBoxMacroData, &QListWidget::clicked, this, [this] { CodeRowClicked(); });
    connect(TntListBoxMacroData, &QListWidget::itemSelectionChanged, this, [this] {
        if (!listsBusy_) UpdateRowControls(true);
    });
    // A chosen macro stays chosen: Ctrl+click or Ctrl+Space on it would otherwise leave the
    // list without a selection while the window still shows and edits that macro.
    connect(TntListBoxMacro, &QListWidget::itemSelectionChanged, this, [this] {
        if (listsBusy_ || !TntListBoxMacro->selectedItems().isEmpty()) return;
        if (QListWidgetItem* current = TntListBoxMacro->currentItem()) current->setSelected(true);
    });
    // A macro chosen in the list by mouse or keyboard is loaded.
    // The chosen row is also the one a cancelled rename goes back to.
    connect(TntListBoxMacro, &QListWidget::currentRowChanged, this, [this](int row) {
        if (listsBusy_ || row < 0) return;
        macroListTag_ = row;
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                if (SelectedRow() == row) SelectMacro(row);
            },
            Qt::QueuedConnection);
    });
    // Leaving the delay editor for another control ends the edit as Enter does; a menu or
    // another window taking the focus for a while does not.
    TntEditDelayTime->installEventFilter(new EventHook(this, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::FocusOut && TntEditDelayTime->isVisible() &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
            EndDelayEdit(true);
        return false;
    }));

    new ControlsAbovePictures(this);

    // The row menu's items carry their position as Tag.
    const QList<QAction*> items = TntPopupMenuMacroEdit->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setData(i);
}

QPoint TFormSetup::PictureOrigin(const QListWidget* list) const {
    return list->viewport()->mapTo(this, QPoint(0, 0)) - Image1->pos();
}

// --- MacroList --------------------------------------------------------------------------------

int TFormSetup::RowCount() const {
    return TntListBoxMacro->count();
}
void TFormSetup::ClearRows() {
    listsBusy_ = true;
    TntListBoxMacro->clear();
    listsBusy_ = false;
}
bool TFormSetup::AppendRow(const QString& name) {
    if (TntListBoxMacro->count() >= kMacroStoreCapacity) return false;
    listsBusy_ = true;
    TntListBoxMacro->addItem(name);
    listsBusy_ = false;
    return true;
}
void TFormSetup::SetRowText(int row, const QString& name) {
    if (QListWidgetItem* item = TntListBoxMacro->item(row)) item->setText(name);
}
void TFormSetup::RemoveRow(int row) {
    listsBusy_ = true;
    delete TntListBoxMacro->takeItem(row);
    listsBusy_ = false;
}
int TFormSetup::SelectedRow() const {
    const QList<QListWidgetItem*> selected = TntListBoxMacro->selectedItems();
    return selected.isEmpty() ? -1 : TntListBoxMacro->row(selected.front());
}
void TFormSetup::SelectRow(int row) {
    SelectMacro(row);
}
int TFormSetup::CodeRowCount() const {
    return TntListBoxMacroData->count();
}
void TFormSetup::SetNameEdit(const QString& name) {
    TntEditMacroName->setText(name);
}

int TFormSetup::SelectedMacro() const {
    const int row = SelectedRow();
    return row >= 0 && row < store_.Count() ? row : -1;
}

int TFormSetup::CurrentCodeRow() const {
    const int row = TntListBoxMacroData->currentRow();
    return row >= 0 && row < TntListBoxMacroData->count() ? row : -1;
}

void TFormSetup::MakeOnlySelected(int row) {
    QListWidget* list = TntListBoxMacroData;
    listsBusy_ = true;
    list->clearSelection();
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    listsBusy_ = false;
}

// --- Building and events ----------------------------------------------------------------------

void TFormSetup::BuildMacroManager() {
    TSkin& s = *skins_[0];
    // 1. Menu captions.
    const QList<QAction*> rowItems = TntPopupMenuMacroEdit->actions();
    for (int i = 0; i < rowItems.size() && i < int(std::size(kRowItems)); ++i)
        rowItems[i]->setText(ServiceText(kRowItems[i].text));
    const QList<QAction*> insertItems = TntPopupMenuMacroInsert->actions();
    for (int i = 0; i < insertItems.size() && i < int(std::size(kInsertItemTexts)); ++i)
        insertItems[i]->setText(ServiceText(kInsertItemTexts[i]));

    // 2. Buttons.
    s.SetButtonCaption("Ok", ServiceText(kTextSave));
    s.MakeToggleButton("Macro_Item_Insert", -1, false);
    s.MakeToggleButton("BUTTON_Start_Record", -1, false);
    s.SetButtonLabelColors("BUTTON_Start_Record", {}, 0, 10, kFontBold, 0x808080, kGrey, 0xFF0000,
                           0x4B4B4B, false, false, false);
    s.SetButtonLabelColors("Macro_Select", {}, -1, 10, kFontBold, 0x808080, kGrey, 0xFF0000,
                           0x4B4B4B, false, false, false);

    // 3. Macro choice and name.
    s.SetButtonLabel("Caption Macro Select", ServiceText(kTextMacroSelect), -1, 10, kWhite,
                     kFontBold, true, false, false);
    s.SetButtonLabel("Edit_Macro_Name", {}, -1, 9, kWhite, kFontBold, true, false, false);
    fixedNameField_ = s.FindButton("Edit_Macro_Name") != nullptr;
    renamingInPlace_ = false;
    PlaceNameField();
    s.SetButtonLabel("Caption Macro Name", ServiceText(kTextMacroName), 0, 12, kWhite, kFontBold,
                     true, false, false);

    // Linked caption of a radio button, in the state colours.
    const auto linkedCaption = [&s](const char* button, const char* caption, int text, int size) {
        s.SetButtonLabelColors(caption, ServiceText(text), -1, size, kFontBold, 0x808080, kGrey,
                               kWhite, 0x4B4B4B, false, false, false);
        s.LinkButtons(button, caption, true, true, false);
    };

    // 4. Loop mode.
    s.SetButtonLabelColors("Caption Insert Option", ServiceText(kTextPlaybackOption), -1, 10,
                           kFontBold, 0x808080, kGrey, kWhite, 0x4B4B4B, false, false, false);
    s.MakeToggleButtons({kLoopButtons[0], kLoopButtons[1], kLoopButtons[2]}, 1);
    linkedCaption(kLoopButtons[0], "Caption Edit Times", kTextRepeat, 9);
    linkedCaption(kLoopButtons[1], "Caption BUTTON_LoopTimes_Until_Press", kTextRepeatUntilPress,
                  9);
    linkedCaption(kLoopButtons[2], "Caption BUTTON_LoopTimes_Until_Release",
                  kTextRepeatUntilRelease, 9);
    PlaceNumberField(s, "Edit_Times", "Caption Edit Times", QStringLiteral("Macro_RepeatEdit.bmp"),
                     CenterEditRepeat, true);

    // 5. Delay mode.
    s.SetButtonLabel("Caption Delay Time", ServiceText(kTextDelayTime), -1, 12, kWhite, kFontBold,
                     true, false, false);
    s.SetButtonLabel("Caption Edit Delay", QStringLiteral("ms"), -1, 9, kWhite, kFontBold, true,
                     false, false);
    s.MakeToggleButtons({kDelayButtons[0], kDelayButtons[1], kDelayButtons[2]}, 2);
    linkedCaption(kDelayButtons[0], "Caption Delay On", kTextDelayOn, 9);
    linkedCaption(kDelayButtons[1], "Caption Delay Off", kTextDelayOff, 9);
    linkedCaption(kDelayButtons[2], "Caption Delay Fixed", kTextDelayFixed, 9);
    PlaceNumberField(s, "Edit_Fixed_Delay", "Caption Delay Fixed",
                     QStringLiteral("Macro_DelayEdit.bmp"), CenterEditFixedDelay, true);

    // 6. Record position.
    s.SetButtonLabel("Caption Record Mode", ServiceText(kTextRecordMode), -1, 10, kWhite, kFontBold,
                     true, false, false);
    s.MakeToggleButtons({"Record Before", "Record After"}, 3);
    for (auto [button, caption, text] :
         {std::tuple{"Record Before", "Caption Record Before", kTextRecordBefore},
          std::tuple{"Record After", "Caption Record After", kTextRecordAfter}}) {
        s.SetButtonLabel(caption, ServiceText(text), -1, 10, kWhite, kFontBold, false, false,
                         false);
        s.LinkButtons(button, caption, true, true, false);
    }

    // 7. Macro list.
    s.SetButtonLabel("BUTTON_List_MacroName", {}, 0, 9, kWhite, kFontBold, true, false, false);
    controls_.PlaceControlOnSkin(&s, "BUTTON_List_MacroName", TntListBoxMacro, false,
                                 kElementColour, kElementColour);
    const TSkinButton* itemHeight = s.FindButton("BUTTON_List_MacroName ItemHeight");
    macroRowHeight_ = itemHeight && itemHeight->HitArea.Height() > 0 ? itemHeight->HitArea.Height()
                                                                     : kDefaultRowHeight;

    // 8. Code list and its columns.
    s.SetButtonLabel(kCodeListSection, {}, 0, 9, kWhite, kFontBold, true, false, false);
    for (auto [caption, text] : {std::pair{"Caption Key SeqEx NO", kTextColumnNo},
                                 std::pair{"Caption Key SeqEx Device", kTextColumnDevice},
                                 std::pair{"Caption Key SeqEx Action", kTextColumnAction},
                                 std::pair{"Caption Key SeqEx Key", kTextColumnKey}})
        s.SetButtonLabel(caption, ServiceText(text), 0, 9, kGrey, kFontBold, true, false, false);
    s.SetButtonLabel("Caption Macro Data", ServiceText(kTextMacroData), 0, 12, kWhite, kFontBold,
                     true, false, false);
    const TSkinButton* listSection = s.FindButton(kCodeListSection);
    const int listLeft = listSection ? listSection->HitArea.Left : 0;
    if (listSection) s.SetButtonEnabled(kCodeListSection, false);
    codeRowHeight_ = kDefaultRowHeight;
    for (std::size_t c = 0; c < std::size(kColumnSections); ++c) {
        const TSkinButton* col = s.FindButton(kColumnSections[c]);
        codeColumns_[c] =
            col ? CodeColumn{col->HitArea.Left - listLeft, col->HitArea.Width()} : CodeColumn{};
        if (col) s.SetButtonEnabled(kColumnSections[c], false);
        if (c == kColKey && col && col->HitArea.Height() > 0)
            codeRowHeight_ = col->HitArea.Height();
    }
    controls_.PlaceControlOnSkin(&s, kCodeListSection, TntListBoxMacroData, false, kElementColour,
                                 kElementColour);
    // Below the last row the lists show the picture under them too.
    for (QListWidget* list : {TntListBoxMacro, TntListBoxMacroData}) {
        QPalette pal = list->palette();
        pal.setBrush(QPalette::Base,
                     QBrush(s.NormalImage.copy(QRect(PictureOrigin(list), list->size()))));
        list->setPalette(pal);
        list->doItemsLayout();
    }

    // 9. Insert pages.
    BuildInsertPages();

    // 10. The rest.
    s.MakeToggleButton("BUTTON_Delay_ON_OFF", -1, false);
    s.BringSkinToFront();
    SetRecording(false, false);
    TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
}

void TFormSetup::PlaceNameField() {
    TSkin* s = Skin();
    if (fixedNameField_ && s) {
        controls_.PlaceControlOnSkin(s, "Edit_Macro_Name", TntEditMacroName, false, kElementColour,
                                     kElementColour);
        const TSkinButton* b = s->FindButton("Edit_Macro_Name");
        nameTextColour_ = b ? b->NormalFont.Color : 0;
    } else {
        TntEditMacroName->hide();
    }
    MacroNameChanged(TntEditMacroName);
}

void TFormSetup::MacroManagerEvent(TSkin* skin, TSkinButton* control) {
    if (!skin || !control) return;
    const std::string& n = control->Name;
    KeyRecord& edit = store_.EditRecord();
    using L = KeyRecordLayout;
    const auto setFlags = [&edit](std::uint8_t set, std::uint8_t clear) {
        const std::uint8_t f = edit.Get<L::RecordFlags>();
        edit.Set<L::RecordFlags>(static_cast<std::uint8_t>((f | set) & ~clear));
    };
    // "Ok", "Cancel" and "Exit" are the form's own (they close every mode alike).
    if (n == "BUTTON_New") {
        NewMacro();
    } else if (n == "BUTTON_Delete") {
        AskDeleteMacro();
    } else if (n == "BUTTON_Copy") {
        CopyMacro();
    } else if (n == "BUTTON_ExportMacro") {
        store_.ExportMacro(dialogs_);
    } else if (n == "BUTTON_ImportMacro") {
        store_.ImportMacro(dialogs_);
        UpdateNewImport(true);
    } else if (n == "BUTTON_Start_Record" || n == "BUTTON_Record_Start" ||
               n == "BUTTON_Record_Stop") {
        StartRecordFromMain();
    } else if (n == "BUTTON_Delay_ON_OFF") {
        control->Checked ? setFlags(kFlagRecordDelays, 0) : setFlags(0, kFlagRecordDelays);
    } else if (n == kDelayButtons[0]) {
        setFlags(kFlagRecordDelays, kFlagFixedDelay);
    } else if (n == kDelayButtons[1]) {
        setFlags(0, kFlagRecordDelays | kFlagFixedDelay);
    } else if (n == kDelayButtons[2]) {
        setFlags(kFlagRecordDelays | kFlagFixedDelay, 0);
    } else if (n == "Record Before" || n == "Record After") {
        skin->IsButtonChecked("Record After") ? setFlags(kFlagRecordAfter, 0)
                                              : setFlags(0, kFlagRecordAfter);
    } else if (const int loop = IndexOfName({kLoopButtons[0], kLoopButtons[1], kLoopButtons[2]}, n);
               loop >= 0) {
        edit.Set<L::LoopTimes>(loop == 0 ? 1 : 0);
        edit.Set<L::LoopUntilPressed>(loop == 1 ? 1 : 0);
        edit.Set<L::LoopUntilReleased>(loop == 2 ? 1 : 0);
    } else if (n == "Macro_Select") {
        if (host_.popupAtElement)
            host_.popupAtElement(TntPopupMenu, skin, "Macro_Select",
                                 [this](int tag) { PickMacro(tag); });
    } else if (n == "Insert_Delay") {
        RowMenuCommand(QStringLiteral("InsertDelay"));
    } else if (n == "Macro_Item_Delete") {
        RowMenuCommand(QStringLiteral("Delete"));
    } else if (n == "Macro_Item_Delete_All") {
        AskDeleteAllRows();
    } else if (n == "Macro_Item_Insert") {
        OpenInsertPage(control->Checked ? insertMenuTag_ / 2 + 1 : 0);
    } else if (n == "Macro_Item_Up") {
        MoveRows(-1);
    } else if (n == "Macro_Item_Down") {
        MoveRows(+1);
    }
}

void TFormSetup::PickMacro(int index) {
    if (index < 0 || index >= store_.Count()) return;
    ShowMacroName(store_.MacroName(index));
    macroListTag_ = index;
    SelectMacro(index);
}

// --- Choosing and filling ---------------------------------------------------------------------

void TFormSetup::SelectMacro(int index) {
    listsBusy_ = true;
    if (index >= 0 && index < TntListBoxMacro->count()) {
        TntListBoxMacro->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        TntListBoxMacro->clearSelection();
        TntListBoxMacro->setCurrentRow(-1);
    }
    listsBusy_ = false;

    KeyRecord& edit = store_.EditRecord();
    const int selected = SelectedMacro();
    if (selected >= 0) {
        // Name and codes come from the macro; playback and dialog settings stay the key's.
        KeyRecord macro = store_.Macro(selected);
        std::copy(edit.bytes.begin() + KeyRecordLayout::RepeatValue::offset,
                  edit.bytes.begin() + kKeyHeadSize,
                  macro.bytes.begin() + KeyRecordLayout::RepeatValue::offset);
        edit = macro;
    } else {
        store_.ResetRecord();
    }
    FillDialog(true);
    UpdateMacroButtons(true);

    const bool v = selected >= 0 && !insertRecording_;
    CenterEditRepeat->setEnabled(v);
    CenterEditFixedDelay->setEnabled(v);
    TntEditMacroName->setEnabled(!insertRecording_);
    if (TSkin* s = Skin()) {
        s->SetButtonsEnabled(
            {"BUTTON_Delay_ON_OFF", kDelayButtons[0], kDelayButtons[1], kDelayButtons[2],
             "Record Before", "Record After", kLoopButtons[0], kLoopButtons[1], kLoopButtons[2]},
            v);
        s->SetButtonEnabled("Macro_Select", TntListBoxMacro->count() > 0 && !insertRecording_);
    }
    UpdateRowControls(v);
    UpdateNewImport(true);
    SetRecording(recording_, false);
}

void TFormSetup::FillCodeList(bool dialogToo) {
    KeyRecord& edit = store_.EditRecord();
    using L = KeyRecordLayout;
    QListWidget* list = TntListBoxMacroData;
    listsBusy_ = true;
    list->clear();
    delayEditRow_ = -1;
    const std::size_t count = ValidEventCount(edit.Action());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t w = edit.EventWord(i);
        const auto row = DescribeCode(w);
        if (!row) continue;
        if (row->second == kRowDelay)
            edit.Set<L::RecordFlags>(
                static_cast<std::uint8_t>(edit.Get<L::RecordFlags>() | kFlagRecordDelays));
        InsertCodeRow(-1, row->first, CodeRowValue(w, row->second));
    }
    listsBusy_ = false;
    if (list->count() > 0) list->scrollToBottom();
    if (!dialogToo) return;

    CenterEditRepeat->setText(QString::number(edit.Get<L::RepeatValue>()));
    CenterEditFixedDelay->setText(QString::number(edit.Get<L::FixedDelay>()));
    const QString name = MacroNameOf(edit);
    TntEditMacroName->setText(name);
    MacroNameChanged(TntEditMacroName);
    const std::uint8_t f = edit.Get<L::RecordFlags>();
    const bool on = f & kFlagRecordDelays, fixed = f & kFlagFixedDelay;
    if (TSkin* s = Skin()) {
        s->SetButtonCaption("Macro_Select", name);
        s->SetButtonChecked("BUTTON_Delay_ON_OFF", on);
        s->SetButtonChecked("Repeat Always", edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked("Repeat Times", edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked("Repeat Break", edit.Get<L::LoopUntilReleased>() != 0);
        s->SetButtonChecked(kDelayButtons[0], on && !fixed);
        s->SetButtonChecked(kDelayButtons[1], !on && !fixed);
        s->SetButtonChecked(kDelayButtons[2], fixed);
        s->SetButtonChecked("Record After", (f & kFlagRecordAfter) != 0);
        s->SetButtonChecked("Record Before", (f & kFlagRecordAfter) == 0);
        s->SetButtonChecked(kLoopButtons[0], edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked(kLoopButtons[1], edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked(kLoopButtons[2], edit.Get<L::LoopUntilReleased>() != 0);
    }
    // The insert page shows the insert settings.
    const std::uint8_t insertFlags = insertSettings_.Get<L::RecordFlags>();
    const bool insertOn = insertFlags & kFlagRecordDelays,
               insertFixed = insertFlags & kFlagFixedDelay;
    CenterEditFixedDelay1->setText(QString::number(insertSettings_.Get<L::FixedDelay>()));
    if (TSkin* insert = InsertSkin()) {
        insert->SetButtonChecked(kDelayButtons[0], insertOn && !insertFixed);
        insert->SetButtonChecked(kDelayButtons[1], !insertOn && !insertFixed);
        insert->SetButtonChecked(kDelayButtons[2], insertFixed);
        insert->SetButtonChecked("BUTTON_Delay_ON_OFF", insertOn);
    }
    if (TSkin* s = Skin()) s->RedrawButton({}, false);
}

bool TFormSetup::BuildMacroAction(bool saving) {
    using L = KeyRecordLayout;
    QListWidget* list = TntListBoxMacroData;
    const int selected = SelectedMacro();
    bool ok = list->count() <= kMaxCodeRows && selected >= 0;
    if (ok) {
        KeyRecord& edit = store_.EditRecord();
        std::vector<std::uint16_t> words;
        for (int i = 0; i < list->count(); ++i)
            words.push_back(static_cast<std::uint16_t>(CodeRowValueAt(i) >> 16));
        edit.SetEvents(words);
        edit.SetRepeatUntilPressed(false);
        bool number = false;
        int repeat = CenterEditRepeat->text().toInt(&number);
        if (!number) repeat = 1;
        repeat = std::clamp(repeat, 0, 255);
        edit.Set<L::RepeatValue>(static_cast<std::uint8_t>(repeat));
        if (edit.Get<L::LoopTimes>())
            edit.SetPlayCount(static_cast<std::uint8_t>(repeat));
        else if (edit.Get<L::LoopUntilPressed>())
            edit.SetRepeatUntilPressed(true);
        else if (edit.Get<L::LoopUntilReleased>())
            edit.SetPlayCount(0);
        ok = store_.StoreEditRecord(selected);
    }
    if (saving && dialogMode_ == kMacroManager) {
        store_.NameUnnamedMacros(true);
        store_.SaveMacroStore();
    }
    return ok;
}

// --- New, copy, delete ------------------------------------------------------------------------

void TFormSetup::NewMacro() {
    const QString t = TntEditMacroName->text();
    macroListTag_ = SelectedRow();
    int index = -1;
    const int unnamed = store_.FindMacroByName(QString());
    if (store_.FindMacroByName(t) < 0) {
        if (unnamed >= 0) {
            store_.ResetRecord();
            if (store_.StoreEditRecordAs(unnamed, t)) index = unnamed;
        } else {
            index = store_.AddMacro(t);
        }
    } else {
        index = unnamed >= 0 ? unnamed : store_.AddMacro(QString());
    }
    if (index < 0) return;
    RebuildMacroMenu();
    SelectMacro(index);
    EnableMainControls(true);
    UpdateInsertControls(true);
    if (fixedNameField_) {
        TntEditMacroName->setFocus(Qt::OtherFocusReason);
        TntEditMacroName->selectAll();
    } else {
        StartRename(index);
    }
}

void TFormSetup::CopyMacro() {
    const KeyRecord kept = store_.EditRecord();
    const QString name = store_.FindFreeName(QStringLiteral("Copy-"), 0, 99);
    if (name.isEmpty()) return;
    const int index = store_.AddMacro(QString());
    if (index < 0) return;
    store_.EditRecord() = kept;
    store_.StoreEditRecordAs(index, name);
    RebuildMacroMenu();
    SelectMacro(index);
    StartRename(index);
    UpdateNewImport(true);
}

void TFormSetup::AskDeleteMacro() {
    if (ShowSkinMessage(QStringLiteral("skin_message.ini"), ServiceText(kTextDeleteMacro), {},
                        {}) != kModalOk)
        return;
    store_.DeleteMacro(SelectedRow());
    RebuildMacroMenu();
    SelectMacro(SelectedRow());
    UpdateNewImport(true);
}

void TFormSetup::AskDeleteAllRows() {
    if (ShowSkinMessage(QStringLiteral("skin_message.ini"), ServiceText(kTextDeleteContent), {},
                        {}) != kModalOk)
        return;
    listsBusy_ = true;
    TntListBoxMacroData->clear();
    listsBusy_ = false;
    BuildAction(false);
    UpdateRowControls(true);
}

// --- Renaming ---------------------------------------------------------------------------------

void TFormSetup::StartRename(int row) {
    QListWidget* list = TntListBoxMacro;
    if (row < 0 || row >= list->count()) return;
    SelectMacro(row);
    macroListTag_ = row;
    list->scrollToItem(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    TntEditMacroName->setGeometry(QRect(list->viewport()->mapTo(this, r.topLeft()), r.size()));
    TntEditMacroName->setFont(list->font());
    TntEditMacroName->setFrame(false);
    nameTextColour_ = 0x000000;
    QPalette pal = TntEditMacroName->palette();
    pal.setColor(QPalette::Base, Qt::white);
    TntEditMacroName->setPalette(pal);
    renamingInPlace_ = true;
    MacroNameChanged(TntEditMacroName);
    TntEditMacroName->show();
    TntEditMacroName->raise();
    TntEditMacroName->setFocus(Qt::OtherFocusReason);
    TntEditMacroName->selectAll();
}

void TFormSetup::MacroNameChanged(QLineEdit* edit) {
    if (!edit) return;
    const int owner = store_.FindMacroByName(edit->text());
    const bool taken = owner >= 0 && owner != SelectedMacro();
    const std::uint32_t c = taken ? kNameTaken : nameTextColour_;
    QPalette pal = edit->palette();
    const QColor colour(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
    if (pal.color(QPalette::Text) != colour) {
        pal.setColor(QPalette::Text, colour);
        edit->setPalette(pal);
    }
}

bool TFormSetup::MacroNameKey(QLineEdit*, QKeyEvent* key) {
    if (key->type() != QEvent::KeyPress) return false;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndRename(true);
            return true;
        case Qt::Key_Escape:
            EndRename(false);
            return true;
        default:
            return false;
    }
}

void TFormSetup::EndRename(bool enter) {
    const QString text = TntEditMacroName->text();
    if (!fixedNameField_) TntEditMacroName->hide();
    if (renamingInPlace_) {
        renamingInPlace_ = false;
        PlaceNameField();
    }
    const int a = SelectedRow();
    const int firstUnnamed = store_.FindMacroByName(QString());
    if (!enter) {
        int back = macroListTag_;
        if (a >= 0 && a == firstUnnamed) {
            store_.DeleteMacro(a);
            RebuildMacroMenu();
            // The rows below the deleted one moved up.
            if (back > a)
                --back;
            else if (back == a)
                back = -1;
        }
        SelectMacro(back);
        macroListTag_ = SelectedRow();
        return;
    }
    int r = store_.FindMacroByName(text);
    if (r < 0) {
        store_.StoreEditRecordAs(a, text);
        RebuildMacroMenu();
        SelectMacro(a);
        macroListTag_ = SelectedRow();
        return;
    }
    bool deleted = false;
    if (text.isEmpty()) {
        store_.NameUnnamedMacros(false);
    } else if (a >= 0 && a == firstUnnamed) {
        store_.DeleteMacro(a);
        RebuildMacroMenu();
        deleted = true;
        // Going to the macro that bears the name: it moved up when it was below the deleted one.
        if (r > a) --r;
    }
    if (deleted || r != SelectedRow()) SelectMacro(r);
    // A later cancel comes back here, not to a row chosen before.
    macroListTag_ = SelectedRow();
}

bool TFormSetup::MacroFieldsMousePress(QObject*, QMouseEvent* e) {
    if (recording_ || !e) return false;
    const bool left = e->button() == Qt::LeftButton;
    if (!left && e->button() != Qt::RightButton) return false;
    const QPoint global = e->globalPosition().toPoint();
    const auto on = [&global](const QWidget* w) {
        return w && w->isVisible() &&
               QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
    };
    if (TntEditDelayTime->isVisible()) {
        if (!on(TntEditDelayTime)) EndDelayEdit(left);
        return false;
    }
    if (!TntEditMacroName->isVisible() || !TntEditMacroName->isEnabled() || on(TntEditMacroName))
        return false;
    if (fixedNameField_ && !renamingInPlace_ &&
        (on(TntListBoxMacro) || on(TntListBoxMacroData) || on(TntEditDelayTime)))
        return false;
    if (SelectedRow() < 0 && TntEditMacroName->text().isEmpty()) return false;
    // Skin controls under the press.
    const auto onSection = [this, &global](const char* name) {
        TSkin* s = Skin();
        const TSkinButton* b = s ? s->FindButton(name) : nullptr;
        if (!b || !s->IsButtonActive(name)) return false;
        const QPoint at = Image1->mapFromGlobal(global);
        return b->HitArea.Contains(at.x(), at.y());
    };
    if (left && onSection("BUTTON_New")) return false;
    if (left && onSection("Macro_Select")) {
        EndRename(false);
        return false;
    }
    EndRename(left);
    return false;
}

// --- Code list editing ------------------------------------------------------------------------

void TFormSetup::UpdateMacroButtons(bool enable) {
    TSkin* s = Skin();
    if (!s) return;
    const bool on = enable && !insertRecording_ && SelectedMacro() >= 0;
    s->SetButtonEnabled("BUTTON_Delete", on);
    s->SetButtonEnabled("BUTTON_ExportMacro", on && !MacroNameOf(store_.EditRecord()).isEmpty());
    s->SetButtonEnabled("BUTTON_Copy", on && store_.Count() < kMacroStoreCapacity);
}

void TFormSetup::UpdateNewImport(bool enable) {
    TSkin* s = Skin();
    if (!s) return;
    const bool room =
        store_.Count() < kMacroStoreCapacity || store_.FindMacroByName(QString()) >= 0;
    s->SetButtonsEnabled({"BUTTON_New", "BUTTON_ImportMacro"}, enable && !insertRecording_ && room);
}

bool TFormSetup::UpdateRowControls(bool allowed) {
    QListWidget* list = TntListBoxMacroData;
    TSkin* s = Skin();
    const int n = list->count();
    const bool macro = SelectedMacro() >= 0;
    const int current = CurrentCodeRow();
    if (s) s->SetButtonEnabled("Macro_Item_Delete_All", allowed && macro && !recording_ && n > 0);
    const auto item = [this](const char* name) {
        return TntPopupMenuMacroEdit->findChild<QAction*>(QLatin1String(name));
    };
    if (!allowed || !macro || recording_ || n == 0 || current < 0) {
        if (s)
            s->SetButtonsEnabled({"Insert_Delay", "Macro_Item_Delete", "Macro_Item_Up",
                                  "Macro_Item_Down", "Macro_Item_Insert"},
                                 false);
        return false;
    }
    std::vector<int> selected;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) selected.push_back(i.row());
    std::sort(selected.begin(), selected.end());
    const int count = int(selected.size());
    const bool insert = count == 1 && n <= kMaxCodeRows - 1;
    const bool isDelay = (CodeRowValueAt(current) & 0xFFFF) == kRowDelay;
    const auto show = [&item](const char* name, bool on) {
        if (QAction* a = item(name)) a->setVisible(on);
    };
    show("InsertDelay", insert);
    show("InsertDelay1", insert);
    show("EditDelay", n > 0 && count == 1 && isDelay);
    show("StartRecordBefore", insert);
    show("StartRecordAfter", insert);
    show("Delete", count >= 1);
    if (s) {
        s->SetButtonEnabled("Insert_Delay", insert);
        s->SetButtonEnabled("Macro_Item_Delete", count >= 1);
        s->SetButtonEnabled("Macro_Item_Up", count > 0 && selected.front() > 0);
        s->SetButtonEnabled("Macro_Item_Down", count > 0 && selected.back() < n - 1);
        s->SetButtonEnabled("Macro_Item_Insert",
                            InsertSkin() && InsertDelaySkin() && count == 1 && n < kMaxCodeRows);
    }
    return true;
}

void TFormSetup::EnableMainControls(bool flag) {
    if (insertRecording_) flag = false;
    for (QWidget* w :
         std::initializer_list<QWidget*>{TntListBoxMacro, TntListBoxMacroData, CenterEditRepeat,
                                         CenterEditFixedDelay, TntEditMacroName})
        if (w) w->setEnabled(flag);
    UpdateMacroButtons(flag);
    UpdateNewImport(flag);
    if (TSkin* s = Skin())
        s->SetButtonsEnabled(
            {"BUTTON_Delay_ON_OFF", "Repeat Always", "Macro_Select", kDelayButtons[0],
             kDelayButtons[1], kDelayButtons[2], "Record Before", "Record After", kLoopButtons[0],
             kLoopButtons[1], kLoopButtons[2], "Ok"},
            flag);
    UpdateRowControls(flag);
}

void TFormSetup::RowMousePress(QMouseEvent* e) {
    QListWidget* list = TntListBoxMacroData;
    const QModelIndex at = list->indexAt(e->position().toPoint());
    if (!at.isValid()) return;
    listsBusy_ = true;
    QItemSelectionModel* sm = list->selectionModel();
    if (!sm->isSelected(at))
        list->setCurrentRow(at.row(), QItemSelectionModel::ClearAndSelect);
    else
        sm->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    listsBusy_ = false;
    list->setFocus(Qt::MouseFocusReason);
    if (UpdateRowControls(true)) {
        delayEditRow_ = -1;
        TntPopupMenuMacroEdit->exec(e->globalPosition().toPoint());
    }
}

void TFormSetup::CodeRowClicked() {
    QListWidget* list = TntListBoxMacroData;
    const QList<QModelIndex> selected = list->selectionModel()->selectedRows();
    if (selected.size() == 1 && selected.front().row() != list->currentRow()) {
        listsBusy_ = true;
        list->selectionModel()->setCurrentIndex(selected.front(), QItemSelectionModel::NoUpdate);
        listsBusy_ = false;
    }
    EndDelayEdit(true);
    UpdateRowControls(true);
}

void TFormSetup::CodeRowDoubleClicked() {
    const QAction* edit = TntPopupMenuMacroEdit->findChild<QAction*>(QStringLiteral("EditDelay"));
    if (UpdateRowControls(true) && edit && edit->isVisible())
        RowMenuCommand(QStringLiteral("EditDelay"));
}

void TFormSetup::RowMenuCommand(const QString& item) {
    QListWidget* list = TntListBoxMacroData;
    const int current = CurrentCodeRow();
    const int r = current < 0 ? 0 : current;
    const std::uint32_t delay = CodeRowValue(DelayWord(kInsertedDelayMs), kRowDelay);
    int editRow = -1;
    if (item == QLatin1String("Delete")) {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        if (rows.empty()) return;
        std::sort(rows.begin(), rows.end());
        listsBusy_ = true;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete list->takeItem(*it);
        listsBusy_ = false;
        const int next = std::min(rows.front(), list->count() - 1);
        listsBusy_ = true;
        if (next >= 0) list->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
        listsBusy_ = false;
    } else if (item == QLatin1String("InsertDelay")) {
        if (InsertCodeRow(r, DelayRowText(kInsertedDelayMs), delay)) editRow = r;
    } else if (item == QLatin1String("InsertDelay1")) {
        const int at = std::min(r + 1, list->count());
        if (InsertCodeRow(at, DelayRowText(kInsertedDelayMs), delay)) editRow = at;
    } else if (item == QLatin1String("EditDelay")) {
        if (current >= 0) editRow = current;
    } else if (item == QLatin1String("StartRecordBefore")) {
        StartRecordAt(current);
    } else if (item == QLatin1String("StartRecordAfter")) {
        StartRecordAt(current < 0 ? -1 : current + 1);
    } else {
        return;
    }
    if (editRow >= 0) {
        listsBusy_ = true;
        list->setCurrentRow(editRow);
        listsBusy_ = false;
    }
    MakeOnlySelected(CurrentCodeRow());
    BuildAction(false);
    UpdateRowControls(true);
    if (editRow >= 0) EditDelay(editRow);
}

// --- The delay editor -------------------------------------------------------------------------

void TFormSetup::EditDelay(int row) {
    QListWidget* list = TntListBoxMacroData;
    QListWidgetItem* it = list->item(row);
    if (!it) return;
    delayEditRow_ = row;
    list->scrollToItem(it);
    const QRect r = list->visualItemRect(it);
    const CodeColumn& key = codeColumns_[kColKey];
    TntEditDelayTime->setFont(list->font());
    TntEditDelayTime->setPalette(QApplication::palette());
    const int h = TntEditDelayTime->fontMetrics().height() + 2;
    const QPoint topLeft = list->viewport()->mapTo(this, QPoint(key.left, r.center().y() - h / 2));
    TntEditDelayTime->setGeometry(topLeft.x(), topLeft.y(), std::max(key.width, 40), h);
    TntEditDelayTime->setText(it->text());
    TntEditDelayTime->show();
    TntEditDelayTime->raise();
    list->setEnabled(false);
    TntEditDelayTime->setFocus(Qt::OtherFocusReason);
    TntEditDelayTime->selectAll();
}

bool TFormSetup::DelayEditKey(QLineEdit*, QKeyEvent* key) {
    if (key->type() != QEvent::KeyPress) return false;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndDelayEdit(true);
            break;
        case Qt::Key_Escape:
            EndDelayEdit(false);
            break;
        default:
            return false;
    }
    TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFormSetup::EndDelayEdit(bool enter) {
    if (endingDelayEdit_ || !TntEditDelayTime->isVisible()) return;
    endingDelayEdit_ = true;
    QListWidget* list = TntListBoxMacroData;
    QListWidgetItem* it = list->item(delayEditRow_);
    if (it && CurrentCodeRow() >= 0) {
        const std::uint32_t old = CodeRowValueAt(delayEditRow_);
        QString text = TntEditDelayTime->text();
        if (const qsizetype ms = text.indexOf(QLatin1String("ms")); ms >= 0) text.truncate(ms);
        text = text.trimmed();
        int value = 0;
        if (!enter && (old & 0xFFFF) == kRowDelay) {
            value = int((old >> 16) & kMaxDelayMs);
        } else {
            bool number = false;
            value = text.toInt(&number);
            if (!number) value = kUnreadableDelayMs;
        }
        value = std::clamp(value, 1, int(kMaxDelayMs));
        const int top = list->verticalScrollBar()->value();
        it->setData(Qt::UserRole, QVariant::fromValue<quint32>(
                                      ((std::uint32_t(value) | 0xC000u) << 16) | (old & 0xFFFF)));
        it->setText(DelayRowText(value));
        BuildAction(false);
        list->verticalScrollBar()->setValue(top);
    }
    TntEditDelayTime->hide();
    list->setEnabled(true);
    delayEditRow_ = -1;
    endingDelayEdit_ = false;
}

// --- Moving rows ------------------------------------------------------------------------------

void TFormSetup::MoveRows(int d) {
    QListWidget* list = TntListBoxMacroData;
    const int n = list->count();
    if (n < 2 || CurrentCodeRow() < 0) return;
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    const int f = rows.front(), l = rows.back();
    if (f + d < 0 || l + d >= n) return;
    QListWidgetItem* current = list->currentItem();
    listsBusy_ = true;
    if (d > 0) std::reverse(rows.begin(), rows.end());
    for (int row : rows) {
        QListWidgetItem* it = list->takeItem(row);
        list->insertItem(row + d, it);
    }
    list->clearSelection();
    for (int row : rows) list->item(row + d)->setSelected(true);
    if (current)
        list->selectionModel()->setCurrentIndex(list->indexFromItem(current),
                                                QItemSelectionModel::NoUpdate);
    listsBusy_ = false;

    const int h = std::max(1, list->viewport()->height() / std::max(1, codeRowHeight_));
    const int k = l - f + 1, e = f + d;
    int bigK = 0, bigL = 0;
    if (h >= k) {
        bigK = k;
        bigL = l + d;
    } else {
        bigK = h;
        bigL = e + h - 1;
    }
    QScrollBar* bar = list->verticalScrollBar();
    int top = bar->value();
    if (e < top)
        top = e + bigK - h;
    else if (bigL >= top + h)
        top = top + h - bigK + 1;
    bar->setValue(std::clamp(top, 0, n - 1));
    BuildAction(false);
    UpdateRowControls(true);
}

// --- Rows -------------------------------------------------------------------------------------

bool TFormSetup::InsertCodeRow(int position, const QString& text, std::uint32_t value) {
    QListWidget* list = TntListBoxMacroData;
    if (list->count() >= kMaxCodeRows) return false;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<quint32>(value));
    if (position < 0 || position >= list->count())
        list->addItem(item);
    else
        list->insertItem(position, item);
    return true;
}

std::uint32_t TFormSetup::CodeRowValueAt(int row) const {
    const QListWidgetItem* item = TntListBoxMacroData->item(row);
    return item ? item->data(Qt::UserRole).value<quint32>() : 0;
}

QString TFormSetup::DelayRowText(int ms) {
    return QStringLiteral("%1 ms").arg(ms);
}

}  // namespace rv57
