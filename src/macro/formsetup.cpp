// TO BE WRITTEN (common part): construction, opening, closing, number fields.
#include "macro/formsetup.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include "app/runtimecontrols.h"

namespace rv57 {

TFormSetup::TFormSetup(RuntimeControls& controls, FileDialogs& dialogs, MacroStore& store,
                       Host host)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      controls_(controls),
      dialogs_(dialogs),
      store_(store),
      host_(std::move(host)) {}

TFormSetup::~TFormSetup() = default;

int TFormSetup::ShowKeyFunctionDialog(const QString&, int, KeyRecord&) {
    return 2;
}
void TFormSetup::RefreshMacroWindow(bool) {}
QLineEdit* TFormSetup::NumberEdit(std::string_view) const {
    return nullptr;
}
void TFormSetup::FillDialog(bool) {}
bool TFormSetup::BuildAction(bool) {
    return false;
}
void TFormSetup::SwitchRecorderHook(bool, bool) {}
bool TFormSetup::eventFilter(QObject* watched, QEvent* e) {
    return QWidget::eventFilter(watched, e);
}
void TFormSetup::SkinEvent(TSkin*, TSkinButton*) {}
void TFormSetup::CloseDialog(int) {}
void TFormSetup::FillChoiceMenu() {}
void TFormSetup::NumberFieldChanged(QLineEdit*) {}
void TFormSetup::PlaceNumberField(TSkin&, std::string_view, std::string_view, const QString&,
                                  QLineEdit*, bool) {}
void TFormSetup::StyleOkCancel() {}

}  // namespace rv57
