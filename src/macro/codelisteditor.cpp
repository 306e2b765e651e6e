#include "macro/codelisteditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "common/appservices.h"
#include "keyfunc/keynames.h"
#include "lang/textids.h"
#include "macro/formsetup.h"
#include "macro/macromanager.h"
#include "macro/macrorecorder.h"
#include "macro/macroskinnames.h"
#include "skin/messageskinnames.h"
#include "skin/skin.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

constexpr int kInsertedDelayMs = 20;
constexpr int kUnreadableDelayMs = 10;

// The text of a code word's row and its kind; nothing for words the lists do not show.
std::optional<std::pair<QString, CodeRowKind>> DescribeCode(std::uint16_t w) {
    const unsigned top = w >> 14;
    const unsigned source = (w >> 12) & 3;
    if (top == 3) return std::pair{CodeListEditor::DelayRowText(w & kMaxDelayMs), kRowDelay};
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

CodeListEditor::CodeListEditor(TFormSetup& form)
    : form_(form), ui_(form.ui_), store_(form.store_) {}

void CodeListEditor::SetLayout(const CodeColumns& columns, int rowHeight) {
    columns_ = columns;
    rowHeight_ = rowHeight;
}

void CodeListEditor::ShowCodes(KeyRecord& edit) {
    using L = KeyRecordLayout;
    QListWidget* list = ui_.TntListBoxMacroData;
    busy_ = true;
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
        InsertRow(-1, row->first, CodeRowValue(w, row->second));
    }
    busy_ = false;
    if (list->count() > 0) list->scrollToBottom();
}

std::vector<std::uint16_t> CodeListEditor::Words() const {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < ui_.TntListBoxMacroData->count(); ++i)
        words.push_back(static_cast<std::uint16_t>(ValueAt(i) >> 16));
    return words;
}

bool CodeListEditor::UpdateControls(bool allowed) {
    QListWidget* list = ui_.TntListBoxMacroData;
    TSkin* s = form_.Skin();
    const int n = list->count();
    const bool macro = form_.manager_->SelectedMacro() >= 0;
    const int current = CurrentRow();
    if (s)
        s->SetButtonEnabled(macroskin::kMacroItemDeleteAll,
                            allowed && macro && !form_.Recording() && n > 0);
    const auto item = [this](const char* name) {
        return ui_.TntPopupMenuMacroEdit->findChild<QAction*>(QLatin1String(name));
    };
    if (!allowed || !macro || form_.Recording() || n == 0 || current < 0) {
        if (s)
            s->SetButtonsEnabled(
                {macroskin::kInsertDelay, macroskin::kMacroItemDelete, macroskin::kMacroItemUp,
                 macroskin::kMacroItemDown, macroskin::kMacroItemInsert},
                false);
        return false;
    }
    std::vector<int> selected;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) selected.push_back(i.row());
    std::sort(selected.begin(), selected.end());
    const int count = int(selected.size());
    const bool insert = count == 1 && n <= kMaxCodeRows - 1;
    const bool isDelay = (ValueAt(current) & 0xFFFF) == kRowDelay;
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
        s->SetButtonEnabled(macroskin::kInsertDelay, insert);
        s->SetButtonEnabled(macroskin::kMacroItemDelete, count >= 1);
        s->SetButtonEnabled(macroskin::kMacroItemUp, count > 0 && selected.front() > 0);
        s->SetButtonEnabled(macroskin::kMacroItemDown, count > 0 && selected.back() < n - 1);
        s->SetButtonEnabled(macroskin::kMacroItemInsert, form_.InsertSkin() &&
                                                             form_.InsertDelaySkin() &&
                                                             count == 1 && n < kMaxCodeRows);
    }
    return true;
}

void CodeListEditor::RightPress(QMouseEvent* e) {
    QListWidget* list = ui_.TntListBoxMacroData;
    const QModelIndex at = list->indexAt(e->position().toPoint());
    if (!at.isValid()) return;
    busy_ = true;
    QItemSelectionModel* sm = list->selectionModel();
    if (!sm->isSelected(at))
        list->setCurrentRow(at.row(), QItemSelectionModel::ClearAndSelect);
    else
        sm->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    busy_ = false;
    list->setFocus(Qt::MouseFocusReason);
    if (UpdateControls(true)) {
        delayEditRow_ = -1;
        ui_.TntPopupMenuMacroEdit->exec(e->globalPosition().toPoint());
    }
}

bool CodeListEditor::MenuKey() {
    QListWidget* list = ui_.TntListBoxMacroData;
    const int row = list->currentRow();
    QListWidgetItem* it = row >= 0 ? list->item(row) : nullptr;
    if (!it) return false;
    // As a right-click on the current row: a row outside the selection becomes the selection.
    if (!it->isSelected()) {
        busy_ = true;
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        busy_ = false;
    }
    list->scrollToItem(it);
    if (UpdateControls(true)) {
        delayEditRow_ = -1;
        const QRect r = list->visualItemRect(it);
        TSkin::SelectFirstMenuItem(ui_.TntPopupMenuMacroEdit);
        ui_.TntPopupMenuMacroEdit->exec(list->viewport()->mapToGlobal(r.bottomLeft()));
    }
    return true;
}

void CodeListEditor::Clicked() {
    QListWidget* list = ui_.TntListBoxMacroData;
    const QList<QModelIndex> selected = list->selectionModel()->selectedRows();
    if (selected.size() == 1 && selected.front().row() != list->currentRow()) {
        busy_ = true;
        list->selectionModel()->setCurrentIndex(selected.front(), QItemSelectionModel::NoUpdate);
        busy_ = false;
    }
    EndDelayEdit(true);
    UpdateControls(true);
}

void CodeListEditor::DoubleClicked() {
    const QAction* edit =
        ui_.TntPopupMenuMacroEdit->findChild<QAction*>(QStringLiteral("EditDelay"));
    if (UpdateControls(true) && edit && edit->isVisible()) MenuCommand(QStringLiteral("EditDelay"));
}

void CodeListEditor::MenuCommand(const QString& item) {
    QListWidget* list = ui_.TntListBoxMacroData;
    const int current = CurrentRow();
    const int r = current < 0 ? 0 : current;
    const std::uint32_t delay = CodeRowValue(DelayWord(kInsertedDelayMs), kRowDelay);
    int editRow = -1;
    if (item == QLatin1String("Delete")) {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        if (rows.empty()) return;
        std::sort(rows.begin(), rows.end());
        busy_ = true;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete list->takeItem(*it);
        busy_ = false;
        const int next = std::min(rows.front(), list->count() - 1);
        busy_ = true;
        if (next >= 0) list->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
        busy_ = false;
    } else if (item == QLatin1String("InsertDelay")) {
        if (InsertRow(r, DelayRowText(kInsertedDelayMs), delay)) editRow = r;
    } else if (item == QLatin1String("InsertDelay1")) {
        const int at = std::min(r + 1, list->count());
        if (InsertRow(at, DelayRowText(kInsertedDelayMs), delay)) editRow = at;
    } else if (item == QLatin1String("EditDelay")) {
        if (current >= 0) editRow = current;
    } else if (item == QLatin1String("StartRecordBefore")) {
        form_.recorder_->StartRecordAt(current);
    } else if (item == QLatin1String("StartRecordAfter")) {
        form_.recorder_->StartRecordAt(current < 0 ? -1 : current + 1);
    } else {
        return;
    }
    if (editRow >= 0) {
        busy_ = true;
        list->setCurrentRow(editRow);
        busy_ = false;
    }
    MakeOnlySelected(CurrentRow());
    form_.BuildAction(false);
    UpdateControls(true);
    if (editRow >= 0) EditDelay(editRow);
}

void CodeListEditor::EditDelay(int row) {
    QListWidget* list = ui_.TntListBoxMacroData;
    QListWidgetItem* it = list->item(row);
    if (!it) return;
    delayEditRow_ = row;
    list->scrollToItem(it);
    const QRect r = list->visualItemRect(it);
    const CodeColumn& key = columns_[kColKey];
    ui_.TntEditDelayTime->setFont(list->font());
    ui_.TntEditDelayTime->setPalette(QApplication::palette());
    const int h = ui_.TntEditDelayTime->fontMetrics().height() + 2;
    const QPoint topLeft =
        list->viewport()->mapTo(&form_, QPoint(key.left, r.center().y() - h / 2));
    // The editor ends where the rows end: the key column runs on under the list's scroll bar.
    const int width = std::min(std::max(key.width, 40), list->viewport()->width() - key.left);
    ui_.TntEditDelayTime->setGeometry(topLeft.x(), topLeft.y(), std::max(width, 1), h);
    ui_.TntEditDelayTime->setText(it->text());
    ui_.TntEditDelayTime->setAccessibleName(ServiceText(text::kDelayTime));
    ui_.TntEditDelayTime->show();
    ui_.TntEditDelayTime->raise();
    list->setEnabled(false);
    ui_.TntEditDelayTime->setFocus(Qt::OtherFocusReason);
    ui_.TntEditDelayTime->selectAll();
}

bool CodeListEditor::DelayEditKey(QKeyEvent* key) {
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
    ui_.TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
    return true;
}

void CodeListEditor::EndDelayEdit(bool enter) {
    if (endingDelayEdit_ || !ui_.TntEditDelayTime->isVisible()) return;
    endingDelayEdit_ = true;
    QListWidget* list = ui_.TntListBoxMacroData;
    QListWidgetItem* it = list->item(delayEditRow_);
    if (it && CurrentRow() >= 0) {
        const std::uint32_t old = ValueAt(delayEditRow_);
        QString text = ui_.TntEditDelayTime->text();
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
        form_.BuildAction(false);
        list->verticalScrollBar()->setValue(top);
    }
    ui_.TntEditDelayTime->hide();
    list->setEnabled(true);
    delayEditRow_ = -1;
    endingDelayEdit_ = false;
}

void CodeListEditor::MoveRows(int d) {
    QListWidget* list = ui_.TntListBoxMacroData;
    const int n = list->count();
    if (n < 2 || CurrentRow() < 0) return;
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    const int f = rows.front(), l = rows.back();
    if (f + d < 0 || l + d >= n) return;
    QListWidgetItem* current = list->currentItem();
    busy_ = true;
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
    busy_ = false;

    const int h = std::max(1, list->viewport()->height() / std::max(1, rowHeight_));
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
    form_.BuildAction(false);
    UpdateControls(true);
}

void CodeListEditor::AskDeleteAll() {
    if (ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                        ServiceText(text::kDeleteMacroContent), {}, {}) != kModalOk)
        return;
    busy_ = true;
    ui_.TntListBoxMacroData->clear();
    busy_ = false;
    form_.BuildAction(false);
    UpdateControls(true);
}

bool CodeListEditor::InsertRow(int position, const QString& text, std::uint32_t value) {
    QListWidget* list = ui_.TntListBoxMacroData;
    if (list->count() >= kMaxCodeRows) return false;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<quint32>(value));
    if (position < 0 || position >= list->count())
        list->addItem(item);
    else
        list->insertItem(position, item);
    return true;
}

std::uint32_t CodeListEditor::ValueAt(int row) const {
    const QListWidgetItem* item = ui_.TntListBoxMacroData->item(row);
    return item ? item->data(Qt::UserRole).value<quint32>() : 0;
}

QString CodeListEditor::DelayRowText(int ms) {
    return QStringLiteral("%1 ms").arg(ms);
}

int CodeListEditor::CurrentRow() const {
    const int row = ui_.TntListBoxMacroData->currentRow();
    return row >= 0 && row < ui_.TntListBoxMacroData->count() ? row : -1;
}

void CodeListEditor::MakeOnlySelected(int row) {
    QListWidget* list = ui_.TntListBoxMacroData;
    busy_ = true;
    list->clearSelection();
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    busy_ = false;
}

}  // namespace rv57
