/*
 * Holds the menu of key functions as one compile-time table and uses it both to assign a function
 * to a key and to recognise the function a key already has. Each row joins a menu item to the
 * leading bytes of its action; BuildItems and BuildTemplates split the rows into two arrays that
 * share the item's id as index. The assigning functions copy a template into an action, while
 * FindMenuTemplate goes the other way and finds the item whose template fits. Captions are looked
 * up by the function code stored in the action.
 */
#include "keyfunc/keyfunctions.h"

#include <QFileInfo>
#include <algorithm>
#include <initializer_list>

#include "common/utf16.h"

namespace rv57 {

namespace {

using Id = MenuItemId;
using Vis = MenuVisibility;
using Kind = MenuItemKind;

// Leading bytes of a template: type, function code, play count, event count, then the words
// that are stored. The dialog templates store the word 0xC00A while their count stays 0.
struct TemplateHead {
    // Needed as a flag of its own: KeyDisabled has a template without a single word, so an empty
    // word list does not mean that there is no template.
    bool present = false;
    std::uint8_t type = 0, code = 0, play = 0, count = 0;
    // Nine is the length of the longest rows, Max and Min. The table is constexpr, so a row with a
    // tenth word fails to compile instead of writing past the array.
    std::array<std::uint16_t, 9> words{};
    // How many words are copied into the template. It differs from count in the dialog rows, which
    // store one word and count none.
    std::uint8_t stored = 0;
};

// Keeping item and template in one row means that inserting or moving a row cannot pair an item
// with its neighbour's template.
struct Row {
    MenuItem item;
    TemplateHead tmpl;
};

// A submenu has no dialog mode (-1), no skin and no template. The false and the empty TemplateHead
// must agree, which TableInOrder checks.
constexpr Row Sub(Id id, std::string_view name, Id parent, Vis v, std::uint16_t caption) {
    return Row{MenuItem{id, name, parent, v, caption, Kind::Submenu, -1, {}, false}, {}};
}

constexpr TemplateHead Tmpl(std::uint8_t type, std::uint8_t code, std::uint8_t play,
                            std::initializer_list<std::uint16_t> words, bool countWords = true) {
    // With countWords, Tmpl(5, 28, 0, {0x10E9}) gives stored 1 and count 1. Without it, {kMark}
    // gives stored 1 and count 0.
    TemplateHead s;
    s.present = true;
    s.type = type;
    s.code = code;
    s.play = play;
    std::uint8_t n = 0;
    for (auto w : words) s.words[n++] = w;
    s.stored = n;
    s.count = countWords ? n : 0;
    return s;
}

// Everything that can be assigned is built here. The defaults describe a plain item, one that
// AssignKeyFunction can copy straight away; dialog and text items name their kind and skin.
constexpr Row Item(Id id, std::string_view name, Id parent, Vis v, std::uint16_t caption,
                   TemplateHead tmpl, Kind kind = Kind::Plain, std::int8_t mode = -1,
                   std::string_view skin = {}) {
    return Row{MenuItem{id, name, parent, v, caption, kind, mode, skin, true}, tmpl};
}

constexpr std::uint16_t kMark = kTemplateMarkerWord;
// The parent of the top-level items. It is not a valid id itself, so it has no row, but
// FindMenuTemplate accepts it as the place to start.
constexpr Id kTop = Id::None;

// clang-format off
constexpr std::array<Row, kMenuItemCount> kMenu = {{
    Sub(Id::Macro, "Macro", kTop, Vis::Hidden, 7),
    Item(Id::MacroSelect, "MacroSelect", Id::Macro, Vis::Hidden, 55, Tmpl(8, 7, 1, {kMark}, false),
         Kind::Dialog, 4, "skin_select_macro.ini"),
    Item(Id::MacroManagement, "MacroManagement", kTop, Vis::Shown, 54, Tmpl(8, 7, 1, {kMark}, false),
         Kind::Dialog, 3, "skin_macro_manager.ini"),
    Item(Id::AssignLaunch, "AssignLaunch", kTop, Vis::Shown, 76, Tmpl(9, 76, 1, {0x3080}),
         Kind::Text, -1, "skin_lanuch_program.ini"),
    Item(Id::AssignString, "AssignString", kTop, Vis::Shown, 101, Tmpl(9, 101, 1, {0x30C0}),
         Kind::Text, -1, "skin_send_string.ini"),
    Sub(Id::MultiMedia, "MultiMedia", kTop, Vis::Shown, 8),
    Item(Id::MediaCenter, "MediaCenter", Id::MultiMedia, Vis::Shown, 22, Tmpl(5, 22, 0, {0x1183})),
    Item(Id::PreviousTrack, "PreviousTrack", Id::MultiMedia, Vis::Shown, 23, Tmpl(5, 23, 0, {0x10B6})),
    Item(Id::NextTrack, "NextTrack", Id::MultiMedia, Vis::Shown, 24, Tmpl(5, 24, 0, {0x10B5})),
    Item(Id::PlayPause, "PlayPause", Id::MultiMedia, Vis::Shown, 25, Tmpl(5, 25, 0, {0x10CD})),
    Item(Id::Stop, "Stop", Id::MultiMedia, Vis::Shown, 26, Tmpl(5, 26, 0, {0x10B7})),
    Item(Id::Mute, "Mute", Id::MultiMedia, Vis::Shown, 27, Tmpl(5, 27, 0, {0x10E2})),
    Item(Id::VolInc, "VolInc", Id::MultiMedia, Vis::Shown, 28, Tmpl(5, 28, 0, {0x10E9})),
    Item(Id::VolDec, "VolDec", Id::MultiMedia, Vis::Shown, 29, Tmpl(5, 29, 0, {0x10EA})),
    Sub(Id::Profile, "Profile", kTop, Vis::Hidden, 72),
    Item(Id::ProfileCycle, "ProfileCycle", Id::Profile, Vis::Hidden, 73, Tmpl(9, 73, 1, {0x30F1})),
    Item(Id::ProfileUp, "ProfileUp", Id::Profile, Vis::Hidden, 74, Tmpl(9, 74, 1, {0x30F2})),
    Item(Id::ProfileDown, "ProfileDown", Id::Profile, Vis::Hidden, 75, Tmpl(9, 75, 1, {0x30F3})),
    Sub(Id::Dpi, "Dpi", kTop, Vis::MouseDpi, 9),
    Item(Id::DpiCycle, "DpiCycle", Id::Dpi, Vis::Shown, 30, Tmpl(9, 30, 1, {0x3004})),
    Item(Id::DpiInc, "DpiInc", Id::Dpi, Vis::Shown, 31, Tmpl(9, 31, 1, {0x3005})),
    Item(Id::DpiDec, "DpiDec", Id::Dpi, Vis::Shown, 32, Tmpl(9, 32, 1, {0x3006})),
    Sub(Id::ReportRate, "ReportRate", kTop, Vis::MouseReportRate, 10),
    Item(Id::ReportRateCycle, "ReportRateCycle", Id::ReportRate, Vis::Shown, 33, Tmpl(9, 33, 1, {0x3001})),
    Item(Id::ReportRateInc, "ReportRateInc", Id::ReportRate, Vis::Shown, 34, Tmpl(9, 34, 1, {0x3002})),
    Item(Id::ReportRateDec, "ReportRateDec", Id::ReportRate, Vis::Shown, 35, Tmpl(9, 35, 1, {0x3003})),
    Sub(Id::Window, "Window", kTop, Vis::Shown, 12),
    Item(Id::Calculator, "Calculator", Id::Window, Vis::Shown, 63, Tmpl(7, 63, 0, {0x1192})),
    Item(Id::Email, "Email", Id::Window, Vis::Shown, 64, Tmpl(7, 64, 0, {0x118A})),
    Item(Id::Favorites, "Favorites", Id::Window, Vis::Shown, 65, Tmpl(7, 65, 0, {0x122A})),
    Item(Id::WebForward, "WebForward", Id::Window, Vis::Shown, 66, Tmpl(7, 66, 0, {0x1225})),
    Item(Id::WebBackward, "WebBackward", Id::Window, Vis::Shown, 67, Tmpl(7, 67, 0, {0x1224})),
    Item(Id::WebStop, "WebStop", Id::Window, Vis::Shown, 68, Tmpl(7, 68, 0, {0x1226})),
    Item(Id::MyComputer, "MyComputer", Id::Window, Vis::Shown, 46, Tmpl(7, 46, 0, {0x1194})),
    Item(Id::WebRefresh, "WebRefresh", Id::Window, Vis::Shown, 69, Tmpl(7, 69, 0, {0x1227})),
    Item(Id::ACHome, "ACHome", Id::Window, Vis::Shown, 47, Tmpl(7, 47, 0, {0x1223})),
    Item(Id::WebSearch, "WebSearch", Id::Window, Vis::Shown, 70, Tmpl(7, 70, 0, {0x1221})),
    Item(Id::Desktop, "Desktop", Id::Window, Vis::Shown, 52, Tmpl(7, 52, 0, {0x0800, 0x0007})),
    Item(Id::Execute, "Execute", Id::Window, Vis::Hidden, 53, Tmpl(7, 53, 0, {0x0800, 0x0015})),
    Item(Id::CloseWindow, "CloseWindow", Id::Window, Vis::Hidden, 48,
         Tmpl(7, 48, 1, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400})),
    Item(Id::Max, "Max", Id::Window, Vis::Hidden, 50,
         Tmpl(7, 50, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B})),
    Item(Id::Min, "Min", Id::Window, Vis::Hidden, 51,
         Tmpl(7, 51, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011})),
    Sub(Id::Editor, "Editor", kTop, Vis::Shown, 11),
    Item(Id::Cut, "Cut", Id::Editor, Vis::Shown, 37, Tmpl(6, 37, 0, {0x0100, 0x001B})),
    Item(Id::Copy, "Copy", Id::Editor, Vis::Shown, 36, Tmpl(6, 36, 0, {0x0100, 0x0006})),
    Item(Id::Paste, "Paste", Id::Editor, Vis::Shown, 40, Tmpl(6, 40, 0, {0x0100, 0x0019})),
    Item(Id::Cancel, "Cancel", Id::Editor, Vis::Shown, 45, Tmpl(6, 45, 0, {0x0100, 0x001D})),
    Item(Id::Repeat, "Repeat", Id::Editor, Vis::Hidden, 42, Tmpl(6, 42, 0, {0x0100, 0x001C})),
    Item(Id::SelectAll, "SelectAll", Id::Editor, Vis::Shown, 44, Tmpl(6, 44, 0, {0x0100, 0x0004})),
    Item(Id::Search, "Search", Id::Editor, Vis::Shown, 49, Tmpl(7, 49, 0, {0x0100, 0x0009})),
    Item(Id::New, "New", Id::Editor, Vis::Shown, 38, Tmpl(6, 38, 0, {0x0100, 0x0011})),
    Item(Id::Save, "Save", Id::Editor, Vis::Shown, 43, Tmpl(6, 43, 0, {0x0100, 0x0016})),
    Item(Id::Open, "Open", Id::Editor, Vis::Shown, 39, Tmpl(6, 39, 0, {0x0100, 0x0012})),
    Item(Id::Print, "Print", Id::Editor, Vis::Hidden, 41, Tmpl(6, 41, 0, {0x0100, 0x0013})),
    Item(Id::MouseBtnLeft, "MouseBtnLeft", kTop, Vis::MouseOnly, 13, Tmpl(0, 13, 0, {0x2001})),
    Item(Id::MouseBtnRight, "MouseBtnRight", kTop, Vis::MouseOnly, 14, Tmpl(0, 14, 0, {0x2002})),
    Item(Id::MouseBtnMid, "MouseBtnMid", kTop, Vis::MouseOnly, 15, Tmpl(0, 15, 0, {0x2004})),
    Item(Id::MouseBtn4B, "MouseBtn4B", kTop, Vis::MouseOnly, 20, Tmpl(0, 20, 0, {0x2008})),
    Item(Id::MouseBtn5F, "MouseBtn5F", kTop, Vis::MouseOnly, 21, Tmpl(0, 21, 0, {0x2010})),
    Item(Id::MouseBtnLDBClick, "MouseBtnLDBClick", kTop, Vis::MouseOnly, 16,
         Tmpl(0, 16, 2, {0x2001, 0xC014, 0x6001, 0xC014})),
    Item(Id::FireButton, "FireButton", kTop, Vis::MouseOnly, 61, Tmpl(0, 61, 0, {0x2001, 0x6001})),
    Item(Id::MouseBtnRepeat, "MouseBtnRepeat", kTop, Vis::MouseOnly, 18, Tmpl(2, 18, 0, {kMark}, false),
         Kind::Dialog, 1, "skin_fire_button.ini"),
    Item(Id::KeyboardRepeat, "KeyboardRepeat", kTop, Vis::Shown, 17, Tmpl(4, 17, 0, {kMark}, false),
         Kind::Dialog, 2, "skin_fire_keyboard.ini"),
    Item(Id::HotKey, "HotKey", kTop, Vis::Shown, 19, Tmpl(3, 19, 0, {kMark}, false),
         Kind::Dialog, 0, "skin_shortcut.ini"),
    Item(Id::ScrollUp, "ScrollUp", kTop, Vis::Hidden, 59, Tmpl(0, 59, 1, {0x2100})),
    Item(Id::ScrollDown, "ScrollDown", kTop, Vis::Hidden, 60, Tmpl(0, 60, 1, {0x2F00})),
    Item(Id::TiltLeft, "TiltLeft", kTop, Vis::Hidden, 57, Tmpl(0, 57, 0, {0x2080})),
    Item(Id::TiltRight, "TiltRight", kTop, Vis::Hidden, 58, Tmpl(0, 58, 0, {0x2040})),
    Item(Id::WindowsKey, "WindowsKey", kTop, Vis::Hidden, 62, Tmpl(7, 62, 0, {0x0800})),
    Item(Id::Shift, "Shift", kTop, Vis::MouseShift, 56, Tmpl(9, 56, 1, {0x3007})),
    Item(Id::OpenDriver, "OpenDriver", kTop, Vis::Hidden, 71, Tmpl(9, 71, 1, {0x30F0})),
    Item(Id::KeyDisabled, "KeyDisabled", kTop, Vis::Shown, 77, Tmpl(7, 77, 1, {})),
}};
// clang-format on

constexpr bool TableInOrder() {
    // Runs at compile time through the static_assert below, so a misplaced row stops the build.
    for (std::size_t i = 0; i < kMenu.size(); ++i) {
        const auto& it = kMenu[i].item;
        // Index turns an id straight into an array position, so every row must stand at the
        // position of its id. A new item needs its row and its enumerator at the same place.
        if (static_cast<std::size_t>(it.id) != i) return false;
        // A parent comes before its children and is a submenu.
        if (it.parent != Id::None) {
            const auto p = static_cast<std::size_t>(it.parent);
            // Since a parent's id is smaller than its child's, the tree has no cycles and the
            // recursion in FindMenuTemplate comes to an end.
            if (p >= i || kMenu[p].item.kind != Kind::Submenu) return false;
        }
        // hasTemplate is what the lookups test and present is what BuildTemplates tests; if they
        // differed, a submenu's filler could be matched as a real function.
        if (it.hasTemplate != kMenu[i].tmpl.present) return false;
        // Function codes are the captions' ids, except for the macro items (code 7).
        if (it.hasTemplate && kMenu[i].tmpl.type != kActionMacro &&
            kMenu[i].tmpl.code != it.caption)
            return false;
    }
    return true;
}
// The arrays below and each lookup by id rely on this order.
static_assert(TableInOrder(), "menu table out of order");

using Action = std::array<std::uint8_t, kKeyActionSize>;

// Lays each head out as the bytes of a whole action. The array starts zeroed, so whatever a row
// does not set, such as the words after the last stored one, stays zero.
constexpr std::array<Action, kMenuItemCount> BuildTemplates() {
    std::array<Action, kMenuItemCount> out{};
    for (std::size_t i = 0; i < kMenu.size(); ++i) {
        const auto& s = kMenu[i].tmpl;
        auto& a = out[i];
        if (!s.present) {  // never handed out as such; "Button off" keeps callers safe
            // The event count and words keep their zeros here, so this action carries no events.
            a[ActionLayout::TypeByte::offset] = kActionSystem;
            a[ActionLayout::FunctionCode::offset] = kFunctionButtonOff;
            a[ActionLayout::PlayCount::offset] = 1;
            continue;
        }
        a[ActionLayout::TypeByte::offset] = s.type;
        a[ActionLayout::FunctionCode::offset] = s.code;
        a[ActionLayout::PlayCount::offset] = s.play;
        a[ActionLayout::EventCount::offset] = s.count;
        // Runs to stored, not count, so that the marker word of a dialog template is written
        // although its event count is 0. Words go low byte first: 0x10E9 becomes E9, then 10.
        for (std::size_t w = 0; w < s.stored; ++w) {
            a[ActionLayout::EventWords::offset + 2 * w] =
                static_cast<std::uint8_t>(s.words[w] & 0xFF);
            a[ActionLayout::EventWords::offset + 2 * w + 1] =
                static_cast<std::uint8_t>(s.words[w] >> 8);
        }
    }
    return out;
}
constexpr std::array<Action, kMenuItemCount> kTemplates = BuildTemplates();

constexpr std::array<MenuItem, kMenuItemCount> BuildItems() {
    std::array<MenuItem, kMenuItemCount> out{};
    for (std::size_t i = 0; i < kMenu.size(); ++i) out[i] = kMenu[i].item;
    return out;
}
// A separate array without the templates, so that KeyFunctionMenu can hand out a contiguous span
// of items.
constexpr std::array<MenuItem, kMenuItemCount> kItems = BuildItems();

// Does no range check: pass ids that ValidId accepted or that come from kItems.
std::size_t Index(Id id) {
    return static_cast<std::size_t>(id);
}

// Both ends are excluded: None stands for the top level and Count lies one past the last item.
bool ValidId(Id id) {
    return id > Id::None && id < Id::Count;
}

// Leaves the function code out of the comparison, because the lookup serves actions whose code is
// still 0. An action of type 5 with play count 0 and the single event 0x10E9 fits VolInc whatever
// its code says.
bool TemplateMatches(ConstActionSpan tmpl, ConstActionSpan action) {
    if (ActionTypeOf(tmpl) != ActionTypeOf(action)) return false;
    // A macro's events and play count are its own content and differ from key to key, so the type
    // alone decides.
    if (ActionTypeOf(tmpl) == kActionMacro) return true;
    return PlayCountOf(tmpl) == PlayCountOf(action) && SameEvents(tmpl, action);
}

// Copies as many bytes as the source has, so the target must be at least as long.
void CopyAction(ConstActionSpan from, ActionSpan to) {
    std::copy(from.begin(), from.end(), to.begin());
}

// English captions of the function names (string ids 7 to 77 and 101).
constexpr std::array<std::string_view, 71> kCaptions7to77 = {"Assign Macro",
                                                             "Multimedia",
                                                             "DPI switch",
                                                             "Report rate",
                                                             "Basic commands",
                                                             "Windows",
                                                             "Left Click",
                                                             "Right Click",
                                                             "Middle Click",
                                                             "Double Click",
                                                             "Keyboard keys",
                                                             "Mouse click",
                                                             "Combo Key",
                                                             "Browser backward",
                                                             "Browser forward",
                                                             "Open player",
                                                             "Pre Track",
                                                             "Next Track",
                                                             "Play / pause",
                                                             "Stop",
                                                             "Mute",
                                                             "Volume +",
                                                             "Volume -",
                                                             "DPI cycle",
                                                             "DPI up",
                                                             "DPI down",
                                                             "Report rate cycle",
                                                             "Report rate +",
                                                             "Report rate -",
                                                             "Copy",
                                                             "Cut",
                                                             "New",
                                                             "Open",
                                                             "Paste",
                                                             "Print",
                                                             "Redo",
                                                             "Save",
                                                             "Select All",
                                                             "Undo",
                                                             "My computer",
                                                             "www Home",
                                                             "Close windows",
                                                             "Find",
                                                             "Maximized",
                                                             "Minimized",
                                                             "Show Desktop",
                                                             "Run",
                                                             "Macro manager",
                                                             "Select a macro",
                                                             "SHIFT",
                                                             "Tilt wheel Left click",
                                                             "Tilt wheel Right click",
                                                             "Scroll up",
                                                             "Scroll down",
                                                             "Fire button",
                                                             "Windows key",
                                                             "Calculator",
                                                             "E-Mail",
                                                             "www Favorites",
                                                             "www Forward",
                                                             "www Back",
                                                             "www Stop",
                                                             "www Refresh",
                                                             "www Search",
                                                             "Open Driver",
                                                             "Profile",
                                                             "Profile cycle",
                                                             "Profile up",
                                                             "Profile down",
                                                             "Launch Program",
                                                             "Button off"};

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it
// and the pointers into it.
std::span<const MenuItem, kMenuItemCount> KeyFunctionMenu() {
    return kItems;
}

// An id out of range gives the KeyDisabled item, so there is something to refer to for any
// argument. Callers that must refuse a bad id have to call ValidId themselves, as
// AssignKeyFunction does.
const MenuItem& GetMenuItem(MenuItemId id) {
    return ValidId(id) ? kItems[Index(id)] : kItems[Index(Id::KeyDisabled)];
}

// Compares the internal name exactly, including case, and not the caption shown to the user:
// "VolInc" is found, "Volume +" is not.
const MenuItem* FindMenuItemByName(std::string_view name) {
    for (const auto& it : kItems)
        if (it.name == name) return &it;
    return nullptr;
}

// For a submenu this returns the "Button off" filler, so a result here does not prove that the
// item can be assigned; hasTemplate or the kind tells that.
ConstActionSpan MenuTemplate(MenuItemId id) {
    return ValidId(id) ? kTemplates[Index(id)] : kTemplates[Index(Id::KeyDisabled)];
}

// Judges the item alone, not its parent. DpiCycle is Shown in its own right, yet its submenu Dpi
// needs a mouse with the dpi function, so a caller drawing the tree must test the parent too.
bool IsMenuItemShown(const MenuItem& item, const MenuDeviceFunctions& device) {
    switch (item.visibility) {
        case Vis::Shown:
            return true;
        case Vis::Hidden:
            return false;
        case Vis::MouseOnly:
            return device.mouse;
        case Vis::MouseDpi:
            // The dpi, reportRate and shift flags count only together with mouse; on a device that
            // is not a mouse they change nothing.
            return device.mouse && device.dpi;
        case Vis::MouseReportRate:
            return device.mouse && device.reportRate;
        case Vis::MouseShift:
            return device.mouse && device.shift;
    }
    // Reached only by a value that none of the cases covers, which is treated as hidden.
    return false;
}

// Searches the tree below parent depth first in table order, and the first match wins. Visibility
// plays no part, so hidden functions are recognised as well. A macro action therefore ends at
// MacroSelect, inside the first submenu, before MacroManagement is reached; both carry function
// code 7, so the name comes out the same.
const MenuItem* FindMenuTemplate(MenuItemId parent, ConstActionSpan action) {
    for (const auto& child : kItems) {
        if (child.parent != parent) continue;
        // A submenu without a match inside falls through to the next test, which it fails for lack
        // of a template, and the search goes on with its siblings.
        if (child.kind == Kind::Submenu)
            if (const MenuItem* inner = FindMenuTemplate(child.id, action)) return inner;
        if (child.hasTemplate && TemplateMatches(kTemplates[Index(child.id)], action))
            return &child;
    }
    return nullptr;
}

// Fills in the function code of an action that has none and tells whether the action was changed.
// On a match only the code is written and the events stay. Without one the whole action is
// replaced by "Button off", so its former events are lost.
bool CompleteActionName(ActionSpan action) {
    // A code that is already there is trusted as it stands and not compared with the events.
    if (FunctionCodeOf(action) != 0) return false;
    if (const MenuItem* m = FindMenuTemplate(Id::None, action))
        SetFunctionCode(action, FunctionCodeOf(MenuTemplate(m->id)));
    else
        CopyAction(MenuTemplate(Id::KeyDisabled), action);
    return true;
}

// MacroManagement and MacroSelect have the same template: type 8, code 7, play count 1 and the
// marker word with an event count of 0.
ConstActionSpan GetMacroTemplate() {
    return MenuTemplate(Id::MacroManagement);
}

// Assigns functions that need no further input. Dialog and text items are refused because their
// templates are incomplete, submenus because they are no function; on refusal the action is left
// untouched.
bool AssignKeyFunction(MenuItemId item, ActionSpan action) {
    // The id has to be tested first: GetMenuItem answers a bad id with KeyDisabled, which is
    // Plain, and the key would be switched off instead of the call failing.
    if (!ValidId(item) || GetMenuItem(item).kind != Kind::Plain) return false;
    CopyAction(MenuTemplate(item), action);
    return true;
}

// Changes only the action part of the record; whatever else the record holds stays as it was.
bool AssignKeyFunction(MenuItemId item, KeyRecord* record) {
    return record != nullptr && AssignKeyFunction(item, record->Action());
}

// Assigns a program launch or a string, whose text lives in a buffer outside the action. The
// action refers to it only by slot, so the caller must store the buffer under that same slot.
bool AssignTextFunction(MenuItemId item, ActionSpan action,
                        std::span<std::uint8_t, kKeyTextBufferSize> textBuffer, const QString& text,
                        std::uint8_t slot) {
    // Both refusals come before the first write, so a false result leaves the buffer and the
    // action as they were.
    if (item != Id::AssignLaunch && item != Id::AssignString) return false;
    if (text.isEmpty()) return false;
    WriteUtf16Buffer(textBuffer, text);  // cut to 520 units and terminated
    // The copy must come before the slot is merged in: it brings the bare base word and clears the
    // slot of an earlier assignment, which the OR would otherwise mix with the new one.
    CopyAction(MenuTemplate(item), action);
    // Slot 5 turns 0x3080 into 0x3085 for a launch and 0x30C0 into 0x30C5 for a string. Slots
    // below 0x30 keep the two ranges apart and clear of 0x30F0, the word of OpenDriver.
    SetEventWordAt(action, 0, static_cast<std::uint16_t>(EventWordAt(action, 0) | slot));
    return true;
}

// Builds the record a dialog starts from, as a copy, so the key itself does not change while the
// user edits. Items that open no dialog give nullopt.
std::optional<KeyRecord> PrepareDialogRecord(MenuItemId item, const KeyRecord* key) {
    if (!ValidId(item)) return std::nullopt;
    const MenuItem& m = GetMenuItem(item);
    if (m.kind != Kind::Dialog) return std::nullopt;
    KeyRecord scratch;
    if (key) {
        // Modes 1 and 2, the repeated mouse button and keyboard key, take over the action alone.
        // The hot key and macro dialogs also get the rest of the record, such as the name.
        if (m.dialogMode == 1 || m.dialogMode == 2)
            scratch.SetAction(key->Action());
        else
            scratch = *key;
    }
    const ConstActionSpan tmpl = MenuTemplate(item);
    // A key that already has this function keeps its settings for editing; any other starts from
    // the template. Only the action is replaced, so the other fields copied above remain.
    if (FunctionCodeOf(tmpl) != scratch.FunctionCode()) scratch.SetAction(tmpl);
    return scratch;
}

QString EnglishFunctionCaption(int id) {
    // Id 7 is entry 0 and id 77 entry 70, so 28 reads entry 21, "Volume +". The array must keep
    // its 71 entries in id order.
    if (id >= 7 && id <= 77) {
        const auto s = kCaptions7to77[static_cast<std::size_t>(id - 7)];
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
    if (id == kFunctionString) return QStringLiteral("Assign a string");
    // An id without a caption stays visible as its number: 5 gives "[5]".
    return QStringLiteral("[%1]").arg(id);
}

// Gives the text shown for a key: the function's caption, made more specific where the key has a
// macro name, a program or a string of its own. An empty extra leaves the plain caption in place.
QString KeyFunctionName(const KeyRecord& record, const QString& programPath,
                        const QString& sendString) {
    int code = record.FunctionCode();
    // Looks the function up as CompleteActionName does, but leaves the record unchanged. Without a
    // match the code stays 0 and the caption becomes "[0]".
    if (code == 0) {
        const MenuItem* m = FindMenuTemplate(Id::None, record.Action());
        code = m ? FunctionCodeOf(MenuTemplate(m->id)) : 0;
    }
    QString caption = EnglishFunctionCaption(code);
    // A macro keeps its caption and adds the name, as in "Assign Macro: Jump". The read is limited
    // to the kMacroNameUnits units of the name field.
    if (record.IsMacro()) {
        const QString name =
            ReadUtf16Buffer(record.Span<KeyRecordLayout::Name>().first<2 * kMacroNameUnits>());
        if (!name.isEmpty()) caption += QStringLiteral(": ") + name;
    } else if (code == kFunctionLaunch && !programPath.isEmpty()) {
        // Qt takes a backslash for a separator only on Windows, so the path is converted first:
        // C:\Tools\edit.exe then gives edit.exe on any platform. Only the text is examined; the
        // program need not exist.
        caption =
            QFileInfo(QString(programPath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    } else if (code == kFunctionString && !sendString.isEmpty()) {
        // The string replaces the caption completely and is not shortened here.
        caption = sendString;
    }
    return caption;
}

}  // namespace rv57
