// TO BE WRITTEN (common part): construction, opening, closing, number fields.
#include "macro/formsetup.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <algorithm>

#include "app/runtimecontrols.h"
#include "skin/skinruntime.h"

namespace rv57 {

TFormSetup::TFormSetup(RuntimeControls& controls, FileDialogs& dialogs, MacroStore& store,
                       Host host)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      controls_(controls),
      dialogs_(dialogs),
      store_(store),
      host_(std::move(host)) {
    setObjectName(QStringLiteral("FormSetup"));
    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    TntListBoxMacro = new QListWidget(this);
    TntListBoxMacro->setObjectName(QStringLiteral("TntListBoxMacro"));
    TntListBoxMacroData = new QListWidget(this);
    TntListBoxMacroData->setObjectName(QStringLiteral("TntListBoxMacroData"));
    TntListBoxMacroData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {TntListBoxMacro, TntListBoxMacroData}) list->hide();

    const auto named = [](QWidget* w, const char* name) {
        if (w) w->setObjectName(QLatin1String(name));
    };
    controls_.CreateTextEdit(
        TntEditMacroName, false, this, [this](QLineEdit* e) { MacroNameChanged(e); },
        [this](QLineEdit* e, QKeyEvent* k) { return MacroNameKey(e, k); }, kMacroNameUnits);
    named(TntEditMacroName, "TntEditMacroName");
    controls_.CreateTextEdit(
        TntEditDelayTime, false, this, {},
        [this](QLineEdit* e, QKeyEvent* k) { return DelayEditKey(e, k); }, 0);
    named(TntEditDelayTime, "TntEditDelayTime");
    const auto number = [this](QLineEdit* e) { NumberFieldChanged(e); };
    struct NumberField {
        QLineEdit*& edit;
        const char* name;
        int maxLength;
    };
    for (NumberField f : {NumberField{CenterEditSpeed, "CenterEditSpeed", 3},
                          NumberField{CenterEditRepeat, "CenterEditRepeat", 3},
                          NumberField{CenterEditFixedDelay, "CenterEditFixedDelay", 4},
                          NumberField{CenterEditSmartKey, "CenterEditSmartKey", 3},
                          NumberField{CenterEditInsertDelay, "CenterEditInsertDelay", 4},
                          NumberField{CenterEditFixedDelay1, "CenterEditFixedDelay1", 4}}) {
        controls_.CreateDigitEdit(f.edit, false, this, number, f.maxLength);
        named(f.edit, f.name);
    }
    if (CenterEditInsertDelay) CenterEditInsertDelay->setText(QStringLiteral("20"));
    // The key capture field shows what the keyboard hook caught; typing goes nowhere.
    controls_.CreateNumberEdit(TntCenterEditKeyboard, true, this, {}, {}, 0);
    named(TntCenterEditKeyboard, "TntCenterEditKeyboard");

    controls_.CreatePopupMenu(TntPopupMenu, this);
    named(TntPopupMenu, "TntPopupMenu");
    controls_.CreatePopupMenu(TntPopupMenuMacroEdit, this);
    named(TntPopupMenuMacroEdit, "TntPopupMenuMacroEdit");
    controls_.CreatePopupMenu(TntPopupMenuMacroInsert, this);
    named(TntPopupMenuMacroInsert, "TntPopupMenuMacroInsert");
    // Row menu items by name; their captions come from the language at every opening.
    for (const char* item : {"StartRecordBefore", "StartRecordAfter", "InsertDelay", "InsertDelay1",
                             "EditDelay", "Delete"}) {
        QAction* a = TntPopupMenuMacroEdit->addAction(QLatin1String(item));
        a->setObjectName(QLatin1String(item));
        connect(a, &QAction::triggered, this,
                [this, name = QString::fromLatin1(item)] { RowMenuCommand(name); });
    }
    // Insert modes: the item's Tag is the mode (0 record before .. 3 delay after).
    int tag = 0;
    for (const char* item :
         {"InsertRecordBefore", "InsertRecordAfter", "InsertDelayBefore", "InsertDelayAfter"}) {
        QAction* a = TntPopupMenuMacroInsert->addAction(QLatin1String(item));
        a->setObjectName(QLatin1String(item));
        a->setData(tag++);
    }

    store_.ResetRecord();
    std::copy_n(store_.EditRecord().bytes.begin(), kKeyHeadSize, insertSettings_.bytes.begin());
    SetUpLists();
    HideEditControls(this);
}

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
void TFormSetup::RebuildMacroMenu() {}

}  // namespace rv57
