/*
 * Turns the table of key functions into a tree of popup menu actions and writes a picked item into
 * a key's record. The constructor makes the actions in table order and files them by item id;
 * captions and visibility are then set by looking actions up through that index, so both can be
 * refreshed without rebuilding the menu. An assignment branches on the item's kind: plain items
 * write the action bytes at once, while text and dialog items first need an accepting answer from
 * the dialogs handed in, and change nothing otherwise.
 */
#include "app/keyfunctionmenu.h"

#include <algorithm>

#include "app/mainwindow.h"
#include "common/utf16.h"
#include "device/classdevice.h"

namespace rv57 {

MenuDeviceFunctions DeviceMenuFunctions(const TClassDevice& device) {
    MenuDeviceFunctions f;
    f.mouse = device.SupportsMouseFunctions();
    f.dpi = device.SupportsDpiFunction();
    f.reportRate = device.SupportsReportRateFunction();
    f.shift = device.SupportsShiftFunction();
    return f;
}

KeyFunctionPopup::KeyFunctionPopup(std::function<QString(int)> text)
    : text_(std::move(text)), actions_(kMenuItemCount, nullptr) {
    root_.setObjectName(QStringLiteral("TntPopupMenuButtonConfig"));
    // Parents come before their children in the table, so each item finds its menu made.
    std::vector<QMenu*> menuOf(kMenuItemCount, nullptr);
    for (const MenuItem& item : KeyFunctionMenu()) {
        QMenu* parent = item.parent == MenuItemId::None
                            ? &root_
                            : menuOf[static_cast<std::size_t>(item.parent)];
        QAction* action = nullptr;
        if (item.kind == MenuItemKind::Submenu) {
            QMenu* sub = parent->addMenu(QString());
            sub->setObjectName(
                QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size())));
            // Only submenus are entered here, so a row may name nothing but a submenu as its
            // parent; other ids would give a null menu.
            menuOf[static_cast<std::size_t>(item.id)] = sub;
            submenus_.push_back(sub);
            action = sub->menuAction();
        } else {
            action = parent->addAction(QString());
        }
        // The id travels as the action's data, so the code that runs the menu can hand it back to
        // AssignKeyFunction as a number.
        action->setData(static_cast<int>(item.id));
        action->setObjectName(
            QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size())));
        actions_[static_cast<std::size_t>(item.id)] = action;
    }
    ApplyTexts();
    UpdateVisibility({});
}

QAction* KeyFunctionPopup::Action(MenuItemId id) const {
    // A negative id becomes a huge unsigned index, so the one bound check below refuses it as
    // well.
    const auto i = static_cast<std::size_t>(id);
    return i < actions_.size() ? actions_[i] : nullptr;
}

void KeyFunctionPopup::ApplyTexts() {
    for (const MenuItem& item : KeyFunctionMenu())
        Action(item.id)->setText(EscapeMenuCaption(text_ ? text_(item.caption) : QString()));
}

void KeyFunctionPopup::UpdateVisibility(const MenuDeviceFunctions& functions) {
    for (const MenuItem& item : KeyFunctionMenu())
        Action(item.id)->setVisible(IsMenuItemShown(item, functions));
}

bool KeyFunctionPopup::AssignKeyFunction(MenuItemId item, int keyIndex, TClassDevice* device) {
    if (item <= MenuItemId::None || item >= MenuItemId::Count) return false;
    // A missing record is not refused here but per kind below, since dialog items accept one.
    std::uint8_t* record =
        device != nullptr && keyIndex >= 0 ? device->GetKeyAction(keyIndex, -1) : nullptr;
    const MenuItem& m = GetMenuItem(item);
    switch (m.kind) {
        case MenuItemKind::Submenu:
            return false;
        case MenuItemKind::Text:
            return record != nullptr && AssignText(m, keyIndex, *device, record);
        case MenuItemKind::Dialog:
            return AssignThroughDialog(m, record);
        case MenuItemKind::Plain:
            return record != nullptr &&
                   rv57::AssignKeyFunction(item, ActionSpan(record + kKeyHeadSize, kKeyActionSize));
    }
    return false;
}

bool KeyFunctionPopup::AssignText(const MenuItem& item, int keyIndex, TClassDevice& device,
                                  std::uint8_t* record) {
    std::uint8_t slot = 0;
    // Programs and strings have separate buffers; the slot goes into the key's action together
    // with the text.
    char16_t* buffer = item.id == MenuItemId::AssignLaunch
                           ? device.GetKeyProgramPath(keyIndex, slot, -1)
                           : device.GetKeyString(keyIndex, slot, -1);
    if (buffer == nullptr) return false;
    // The buffer is the profile's bytes: 520 UTF-16 units and the terminating 0.
    const std::span<std::uint8_t, kKeyTextBufferSize> bytes(reinterpret_cast<std::uint8_t*>(buffer),
                                                            kKeyTextBufferSize);
    // Editing works on this copy, so a refused entry leaves the profile's buffer as it was.
    QString text = ReadUtf16Buffer(bytes);
    // The text entry window is the place where the user gives the path or the text.
    if (dialogs_ == nullptr || dialogs_->EnterKeyText(item, text) != 1) return false;
    return AssignTextFunction(item.id, ActionSpan(record + kKeyHeadSize, kKeyActionSize), bytes,
                              text, slot);
}

bool KeyFunctionPopup::AssignThroughDialog(const MenuItem& item, std::uint8_t* record) {
    std::optional<KeyRecord> key;
    // Without a record `key` stays empty and PrepareDialogRecord gets a null pointer instead of
    // the key's present function.
    if (record != nullptr)
        key = KeyRecord::FromBytes(std::span<const std::uint8_t>(record, kKeyRecordSize));
    std::optional<KeyRecord> scratch = PrepareDialogRecord(item.id, key ? &*key : nullptr);
    if (!scratch) return false;
    // The key function dialogs complete the scratch record; the key changes only when one
    // answers 1.
    if (dialogs_ == nullptr || dialogs_->ShowKeyFunctionDialog(item, *scratch) != 1) return false;
    if (record != nullptr) std::copy(scratch->bytes.begin(), scratch->bytes.end(), record);
    return true;
}

}  // namespace rv57
