// TO BE WRITTEN: the macro manager.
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
void TFormSetup::RebuildMacroMenu() {}
void TFormSetup::SelectMacro(int) {}
void TFormSetup::FillCodeList() {}
void TFormSetup::UpdateMacroButtons(bool) {}
void TFormSetup::UpdateNewImport(bool) {}
bool TFormSetup::UpdateRowControls(bool) {
    return false;
}
void TFormSetup::EnableMainControls(bool) {}
void TFormSetup::BuildMacroManager() {}
void TFormSetup::MacroManagerEvent(TSkin*, TSkinButton*) {}
void TFormSetup::CodeListRowEvent() {}

}  // namespace rv57
