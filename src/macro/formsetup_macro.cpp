// TO BE WRITTEN: the macro manager.
#include <QListWidget>

#include "macro/formsetup.h"

namespace rv57 {

int TFormSetup::RowCount() const {
    return 0;
}
void TFormSetup::ClearRows() {}
bool TFormSetup::AppendRow(const QString&) {
    return false;
}
void TFormSetup::SetRowText(int, const QString&) {}
void TFormSetup::RemoveRow(int) {}
int TFormSetup::SelectedRow() const {
    return -1;
}
void TFormSetup::SelectRow(int) {}
int TFormSetup::CodeRowCount() const {
    return 0;
}
void TFormSetup::SetNameEdit(const QString&) {}
void TFormSetup::SelectMacro(int) {}
void TFormSetup::FillCodeList(bool) {}
void TFormSetup::UpdateMacroButtons(bool) {}
void TFormSetup::UpdateNewImport(bool) {}
bool TFormSetup::UpdateRowControls(bool) {
    return false;
}
void TFormSetup::EnableMainControls(bool) {}
void TFormSetup::BuildMacroManager() {}
void TFormSetup::MacroManagerEvent(TSkin*, TSkinButton*) {}
void TFormSetup::SetUpLists() {}
bool TFormSetup::BuildMacroAction(bool) {
    return false;
}
void TFormSetup::MacroNameChanged(QLineEdit*) {}
bool TFormSetup::MacroNameKey(QLineEdit*, QKeyEvent*) {
    return false;
}
bool TFormSetup::DelayEditKey(QLineEdit*, QKeyEvent*) {
    return false;
}
void TFormSetup::RowMenuCommand(const QString&) {}
bool TFormSetup::MacroFieldsMousePress(QObject*, QMouseEvent*) {
    return false;
}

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
