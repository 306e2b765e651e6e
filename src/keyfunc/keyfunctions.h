#pragma once
// The key function menu as one table: every item with its place in the tree, its visibility,
// its caption (a string id) and, for the items that assign a function, the 254-byte action
// template that is copied into a key. The same templates recognise the function of a key record
// read back from the keyboard.
//
// The popup menu itself and the dialogs belong to the windows; this unit holds the table and
// the record handling they share with the keyboard model and rv57ctl.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "keyfunc/keyrecord.h"

namespace rv57 {

// Items of the key function menu, in menu order (depth first).
enum class MenuItemId : std::int8_t {
    None = -1,  // the menu itself (the parent of the top-level items)
    Macro,
    MacroSelect,
    MacroManagement,
    AssignLaunch,
    AssignString,
    MultiMedia,
    MediaCenter,
    PreviousTrack,
    NextTrack,
    PlayPause,
    Stop,
    Mute,
    VolInc,
    VolDec,
    Profile,
    ProfileCycle,
    ProfileUp,
    ProfileDown,
    Dpi,
    DpiCycle,
    DpiInc,
    DpiDec,
    ReportRate,
    ReportRateCycle,
    ReportRateInc,
    ReportRateDec,
    Window,
    Calculator,
    Email,
    Favorites,
    WebForward,
    WebBackward,
    WebStop,
    MyComputer,
    WebRefresh,
    ACHome,
    WebSearch,
    Desktop,
    Execute,
    CloseWindow,
    Max,
    Min,
    Editor,
    Cut,
    Copy,
    Paste,
    Cancel,
    Repeat,
    SelectAll,
    Search,
    New,
    Save,
    Open,
    Print,
    MouseBtnLeft,
    MouseBtnRight,
    MouseBtnMid,
    MouseBtn4B,
    MouseBtn5F,
    MouseBtnLDBClick,
    FireButton,
    MouseBtnRepeat,
    KeyboardRepeat,
    HotKey,
    ScrollUp,
    ScrollDown,
    TiltLeft,
    TiltRight,
    WindowsKey,
    Shift,
    OpenDriver,
    KeyDisabled,
    Count
};
inline constexpr std::size_t kMenuItemCount = static_cast<std::size_t>(MenuItemId::Count);

enum class MenuVisibility : std::uint8_t {
    Shown,
    Hidden,
    MouseOnly,        // only for a device with mouse functions
    MouseDpi,         // ... that also switches DPI
    MouseReportRate,  // ... that also switches the report rate
    MouseShift,       // ... that also has a shift function
};

// What choosing the item does.
enum class MenuItemKind : std::uint8_t {
    Submenu,  // opens its children; no template
    Plain,    // copies its template into the key
    Text,     // asks for a program path or a text first (AssignLaunch, AssignString)
    Dialog,   // completes a scratch copy of the record in a key function dialog first
};

struct MenuItem {
    MenuItemId id;
    std::string_view name;  // the item's name, as the windows address it
    MenuItemId parent;      // MenuItemId::None at the top level
    MenuVisibility visibility;
    std::uint16_t caption;  // string id
    MenuItemKind kind;
    std::int8_t dialogMode;     // 0..4 for Dialog items, else -1
    std::string_view skinFile;  // skin description of the dialog (Text and Dialog items)
    bool hasTemplate;
};

// The device's optional functions that decide the visibility of the mouse items.
struct MenuDeviceFunctions {
    bool mouse = false;
    bool dpi = false;
    bool reportRate = false;
    bool shift = false;
};

// The whole table, indexed by MenuItemId.
std::span<const MenuItem, kMenuItemCount> KeyFunctionMenu();
const MenuItem& GetMenuItem(MenuItemId id);
const MenuItem* FindMenuItemByName(std::string_view name);
// The item's template; the "Button off" action for an item without one.
ConstActionSpan MenuTemplate(MenuItemId id);
// Whether the item itself is shown for a device with the given functions (its parent's
// visibility is the menu's business).
bool IsMenuItemShown(const MenuItem& item, const MenuDeviceFunctions& device);

// The template of the menu tree below `parent` (None: the whole menu) that matches `action`:
// the item is returned, its template is MenuTemplate(item->id). Depth first, first match wins.
const MenuItem* FindMenuTemplate(MenuItemId parent, ConstActionSpan action);

// Fills in a missing function code (0) from the matching template, or turns the action into
// "Button off" when none matches. True when the action was changed.
bool CompleteActionName(ActionSpan action);

// The macro template handed to the macro windows (MacroManagement's).
ConstActionSpan GetMacroTemplate();

// Record handling of a chosen menu item.
//
// Plain items: writes the item's template over the key's action; false (nothing changed) for
// an item that is not plain or when there is no record.
bool AssignKeyFunction(MenuItemId item, ActionSpan action);
bool AssignKeyFunction(MenuItemId item, KeyRecord* record);

// AssignLaunch / AssignString after the text entry: an empty text changes nothing (false);
// otherwise the key's 1042-byte text buffer gets at most 520 units of `text`, the template goes
// over the action and the key's slot is ORed into the first event word (0x3080 + slot,
// 0x30C0 + slot).
bool AssignTextFunction(MenuItemId item, ActionSpan action,
                        std::span<std::uint8_t, kKeyTextBufferSize> textBuffer, const QString& text,
                        std::uint8_t slot);

// The scratch record a key function dialog edits for a Dialog item: the key's action (modes 1
// and 2) or whole record (0, 3, 4), with the item's template written over the action when the
// function codes differ. Nothing for items that are not dialog items. The caller copies the
// scratch record back over the key's record only when the dialog answers 1.
std::optional<KeyRecord> PrepareDialogRecord(MenuItemId item, const KeyRecord* key);

// English caption of a string id used by the key functions ("[id]" when not one of them).
QString EnglishFunctionCaption(int id);

// Readable name of a key's function, in English: the caption of its function code (of the
// matching template when the code is 0), the macro's name for a macro, the program's file name
// for a launch key and the text for a send-string key.
QString KeyFunctionName(const KeyRecord& record, const QString& programPath = {},
                        const QString& sendString = {});

}  // namespace rv57
