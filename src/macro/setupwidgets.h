#pragma once
// The controls of the key function form, shared by the parts of its modes. The form creates
// them as its children; the names are their object names, which the skins and tests find.

class QLineEdit;
class QListWidget;
class QMenu;

namespace rv57 {

class TSkinImage;

struct SetupWidgets {
    TSkinImage* Image1 = nullptr;
    QListWidget* TntListBoxMacro = nullptr;
    QListWidget* TntListBoxMacroData = nullptr;
    QLineEdit* TntEditMacroName = nullptr;
    QLineEdit* TntEditDelayTime = nullptr;
    QLineEdit* CenterEditSpeed = nullptr;
    QLineEdit* CenterEditRepeat = nullptr;
    QLineEdit* CenterEditFixedDelay = nullptr;
    QLineEdit* CenterEditSmartKey = nullptr;
    QLineEdit* CenterEditInsertDelay = nullptr;
    QLineEdit* CenterEditFixedDelay1 = nullptr;
    QLineEdit* TntCenterEditKeyboard = nullptr;
    QMenu* TntPopupMenu = nullptr;
    QMenu* TntPopupMenuMacroEdit = nullptr;
    QMenu* TntPopupMenuMacroInsert = nullptr;
};

}  // namespace rv57
