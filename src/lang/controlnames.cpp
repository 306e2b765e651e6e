/*
 * Turns the identifiers of skin controls into short English names by looking them up in fixed
 * tables. Each of the three functions scans its own table from the top and returns the text of the
 * first row whose key is exactly equal, case included. The functions share no state and the tables
 * are compile-time constants, so calls may come in any order. The lookups for pictures and
 * overlays answer an empty text on a miss, while the key lookup goes on to build a name from the
 * identifier itself.
 */
#include "lang/controlnames.h"

#include <array>
#include <utility>

namespace rv57 {

QString PictureControlName(std::string_view look) {
    // The row count is part of the type: a new row needs the number raised with it, since too many
    // rows do not compile and too few leave blank entries at the end.
    static constexpr std::array<std::pair<std::string_view, const char*>, 23> kNames{{
        {"glyph:close", "Close"},      {"glyph:min", "Minimise"},
        {"glyph:help", "Help"},        {"glyph:prev", "Previous device"},
        {"glyph:next", "Next device"}, {"glyph:up", "Up"},
        {"glyph:down", "Down"},        {"glyph:record", "Record"},
        {"glyph:stop", "Stop"},        {"button:clear", "Clear"},
        {"button:copy", "Copy"},       {"button:delay", "Delay"},
        {"button:delete", "Delete"},   {"button:export", "Export"},
        {"button:folder", "Browse"},   {"button:import", "Import"},
        {"button:insert", "Insert"},   {"button:new", "New"},
        {"button:rgb", "Colour"},      {"button:single", "Single colour"},
        {"swatch", "Colour"},          {"updatetool", "Updates"},
        {"led", "Indicator"},
    }};
    // The whole look has to match, so "glyph:close" is found but "close" is not. Names are read as
    // Latin-1, so a character outside that set would come out garbled.
    for (const auto& [l, name] : kNames)
        if (l == look) return QString::fromLatin1(name);
    return {};
}

QString OverlayControlName(std::string_view control) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 6> kNames{{
        {"BUTTON_List_MacroName", "Macros"},
        {"red_edit", "Red"},
        {"green_edit", "Green"},
        {"blue_edit", "Blue"},
        {"color_select", "Colour field"},
        {"color_select_bar", "Brightness"},
    }};
    for (const auto& [c, name] : kNames)
        if (c == control) return QString::fromLatin1(name);
    return {};
}

QString PictureKeyName(std::string_view control) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 52> kKeys{{
        {"ESC", "Escape"},
        {"PRINTSCREEN", "Print Screen"},
        {"SCROLLLOCK", "Scroll Lock"},
        {"PAUSEBREAK", "Pause"},
        {"GRAVE_ACCENT", "Grave accent"},
        {"DASH", "Minus"},
        {"EQU", "Equals"},
        {"BACKSPACE", "Backspace"},
        {"PAGEUP", "Page Up"},
        {"PAGEDOWN", "Page Down"},
        {"NUMLOCK", "Num Lock"},
        {"NDIV", "Keypad Divide"},
        {"NMUL", "Keypad Multiply"},
        {"NSUB", "Keypad Minus"},
        {"NADD", "Keypad Plus"},
        {"NENTER", "Keypad Enter"},
        {"NDOT", "Keypad Decimal"},
        {"LBRACKETS", "Left bracket"},
        {"RBRACKETS", "Right bracket"},
        {"BACK_OBLIQUELINE", "Backslash"},
        {"BACK_OBLIQUELINE1", "Second backslash"},
        {"NONUS_BACK_OBLIQUELINE", "ISO backslash"},
        {"BACK_NONUS_PRIME", "Yen"},
        {"K56", "Ro"},
        {"CAPSLOCK", "Caps Lock"},
        {"SEMICOLON", "Semicolon"},
        {"QUOTATION_MARK", "Apostrophe"},
        {"COMMA", "Comma"},
        {"DOT", "Period"},
        {"OBLIQUELINE", "Slash"},
        {"LSHIFT", "Left Shift"},
        {"RSHIFT", "Right Shift"},
        {"LCTRL", "Left Ctrl"},
        {"RCTRL", "Right Ctrl"},
        {"LALT", "Left Alt"},
        {"RALT", "Right Alt"},
        {"LWIN", "Left Windows"},
        {"RWIN", "Right Windows"},
        {"APP", "Menu"},
        {"FN", "Fn"},
        {"UP", "Up arrow"},
        {"DOWN", "Down arrow"},
        {"LEFT", "Left arrow"},
        {"RIGHT", "Right arrow"},
        {"WIN_LOCK", "Windows Lock"},
        {"KEY_LOCK", "Key Lock"},
        {"SCROLL_FUNC", "Scroll function"},
        {"PREV_TRACK", "Previous track"},
        {"PLAY_PAUSE", "Play/Pause"},
        {"NEXT_TRACK", "Next track"},
        {"MUTE", "Mute"},
        {"SPACE", "Space"},
    }};
    constexpr std::string_view kPrefix = "KEY_";
    // Taken off once at most, so the table keys are written without it: "KEY_LSHIFT" is looked up
    // as "LSHIFT", and "KEY_KEY_LOCK" reaches the "KEY_LOCK" row.
    if (control.starts_with(kPrefix)) control.remove_prefix(kPrefix.size());
    // The table goes first because the rules below would also accept these keys and give poorer
    // names, "Lshift" for "LSHIFT" or "Down" for "DOWN".
    for (const auto& [key, name] : kKeys)
        if (key == control) return QString::fromLatin1(name);
    // Letters, digits, function keys and G keys read as they are written; the keypad's digits
    // are "N7".
    QString name = QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
    // Exactly two characters, so the letter key "N" is left alone and "N7" becomes "Keypad 7".
    if (name.size() == 2 && name.startsWith(QLatin1Char('N')) && name.at(1).isDigit())
        return QStringLiteral("Keypad ") + name.at(1);
    // Keeps the first character and lowers the rest: "F5" stays "F5", "HOME" becomes "Home".
    // Underscores then turn into spaces, and an empty control gives an empty name.
    QString plain = name.left(1) + name.mid(1).toLower();
    return plain.replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace rv57
