// The form's operations handed to the part of the mode that owns them, and the keyboard hook's
// events handed to key capture or to recording.
#include <QLineEdit>
#include <QListWidget>

#include "keyfunc/keynames.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/keydialogs.h"
#include "macro/macromanager.h"
#include "macro/macropage.h"
#include "macro/macrorecorder.h"

namespace rv57 {

bool TFormSetup::RecordKeyEvent(std::uint32_t vk, std::uint16_t scan, std::uint8_t flags,
                                std::uint32_t time) {
    const bool active = isActiveWindow();
    QLineEdit* capture = ui_.TntCenterEditKeyboard;
    const bool capturing = capture && capture->isVisible() && capture->hasFocus();
    const KeyLookup key = KeyFromEvent(vk, scan, flags);

    if (const std::optional<RecordedKey> taken = hookKeys_.Take(key.code, flags, time)) {
        if (capturing) {
            if (taken->down) keys_->ShowCapturedKey(key.name, taken->word);
        } else if (recorder_->Recording()) {
            recorder_->AddKey(*taken, key.name);
        }
    }
    return active && (capturing || recorder_->Recording());
}

void TFormSetup::SwitchRecorderHook(bool on, bool remember) {
    hookKeys_.Reset();
    if (remember) hookWanted_ = on;
    if (host_.setKeyboardHook) host_.setKeyboardHook(on);
}

bool TFormSetup::Recording() const {
    return recorder_->Recording();
}
bool TFormSetup::InsertRecording() const {
    return recorder_->InsertRecording();
}
int TFormSetup::InsertPosition() const {
    return recorder_->InsertPosition();
}
TSkin* TFormSetup::InsertSkin() const {
    return recorder_->InsertSkin();
}
TSkin* TFormSetup::InsertDelaySkin() const {
    return recorder_->InsertDelaySkin();
}

// --- MacroList

int TFormSetup::RowCount() const {
    return manager_->RowCount();
}
void TFormSetup::ClearRows() {
    manager_->ClearRows();
}
bool TFormSetup::AppendRow(const QString& name) {
    return manager_->AppendRow(name);
}
void TFormSetup::SetRowText(int row, const QString& name) {
    manager_->SetRowText(row, name);
}
void TFormSetup::RemoveRow(int row) {
    manager_->RemoveRow(row);
}
int TFormSetup::SelectedRow() const {
    return manager_->SelectedRow();
}
void TFormSetup::SelectRow(int row) {
    SelectMacro(row);
}
int TFormSetup::CodeRowCount() const {
    return ui_.TntListBoxMacroData->count();
}
void TFormSetup::SetNameEdit(const QString& name) {
    ui_.TntEditMacroName->setText(name);
}

// --- Operations shared by the modes

void TFormSetup::SelectMacro(int index) {
    manager_->SelectMacro(index);
}
void TFormSetup::FillCodeList(bool dialogToo) {
    page_->Fill(dialogToo);
}
void TFormSetup::UpdateMacroButtons(bool enable) {
    manager_->UpdateMacroButtons(enable);
}
void TFormSetup::UpdateNewImport(bool enable) {
    manager_->UpdateNewImport(enable);
}
bool TFormSetup::UpdateRowControls(bool allowed) {
    return codeList_->UpdateControls(allowed);
}
void TFormSetup::EnableMainControls(bool flag) {
    manager_->EnableMainControls(flag);
}
void TFormSetup::SetRecording(bool on, bool apply) {
    recorder_->SetRecording(on, apply);
}
void TFormSetup::OpenInsertPage(int page) {
    recorder_->OpenInsertPage(page);
}
void TFormSetup::UpdateInsertControls(bool flag) {
    recorder_->UpdateInsertControls(flag);
}

// --- The code list's rows

bool TFormSetup::InsertCodeRow(int position, const QString& text, std::uint32_t value) {
    return codeList_->InsertRow(position, text, value);
}
std::uint32_t TFormSetup::CodeRowValueAt(int row) const {
    return codeList_->ValueAt(row);
}
QString TFormSetup::DelayRowText(int ms) {
    return CodeListEditor::DelayRowText(ms);
}

}  // namespace rv57
