#pragma once
// The key function menu of the main window: the tree of the key functions table as a popup
// menu, labelled in the current language, with the items a device cannot use hidden. A picked
// item is assigned to a key of the current device's shown profile.

#include <QMenu>
#include <QString>
#include <functional>
#include <vector>

#include "keyfunc/keyfunctions.h"

namespace rv57 {

class TClassDevice;

// The windows some items open before they change a key. The text entry and the key function
// dialogs come with the macro windows; until one is handed in, those items change nothing.
class KeyFunctionDialogs {
public:
    virtual ~KeyFunctionDialogs() = default;
    // Text entry for AssignLaunch / AssignString; `text` holds the key's current text and gets
    // the answer. Answers the dialog's result (1: accepted).
    virtual int EnterKeyText(const MenuItem& item, QString& text) = 0;
    // The key function dialog of a dialog item (its skin file and mode) over `scratch`.
    virtual int ShowKeyFunctionDialog(const MenuItem& item, KeyRecord& scratch) = 0;
};

// Which optional functions the device offers, for the visibility of the mouse items.
MenuDeviceFunctions DeviceMenuFunctions(const TClassDevice& device);

class KeyFunctionPopup {
public:
    // `text`: the language text of a string id.
    explicit KeyFunctionPopup(std::function<QString(int)> text);
    KeyFunctionPopup(const KeyFunctionPopup&) = delete;
    KeyFunctionPopup& operator=(const KeyFunctionPopup&) = delete;

    // TntPopupMenuButtonConfig: every action's data is its MenuItemId.
    QMenu* Menu() { return &root_; }
    // The action of an item (a submenu's own action for a submenu).
    QAction* Action(MenuItemId id) const;

    // Captions from the string table (after a language change).
    void ApplyTexts();
    // Shows and hides the items for a device with `functions`.
    void UpdateVisibility(const MenuDeviceFunctions& functions);

    // The key the menu was opened for.
    int Tag = -1;

    void SetDialogs(KeyFunctionDialogs* dialogs) { dialogs_ = dialogs; }

    // Assigns `item` to key `keyIndex` of `device`'s shown profile; true when the key's record
    // was changed. Keys without a record (and a missing device) change nothing.
    bool AssignKeyFunction(MenuItemId item, int keyIndex, TClassDevice* device);

private:
    bool AssignText(const MenuItem& item, int keyIndex, TClassDevice& device, std::uint8_t* record);
    bool AssignThroughDialog(const MenuItem& item, std::uint8_t* record);

    std::function<QString(int)> text_;
    QMenu root_;
    std::vector<QMenu*> submenus_;
    std::vector<QAction*> actions_;  // indexed by MenuItemId
    KeyFunctionDialogs* dialogs_ = nullptr;
};

}  // namespace rv57
