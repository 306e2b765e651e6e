#pragma once
// What a key completed by one of the key function dialogs does, in words: the text the
// assignment page shows for a hot key, a repeated mouse button or keyboard key, or a macro. The
// dialogs fill their fields from the same pieces, so the page and the dialog always agree.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "keyfunc/keyrecord.h"
#include "lang/textids.h"

namespace rv57 {

// The modifiers of a hot key, in their fixed order: skin section, caption, head byte, code word.
struct HotKeyModifier {
    std::string_view section;
    std::string_view caption;
    std::size_t headByte;
    std::uint16_t code;
};
inline constexpr std::array<HotKeyModifier, 4> kHotKeyModifiers{{
    {"Ctrl", "Ctrl", KeyRecordLayout::HotKeyModifiers::offset + 0, kModCtrl},
    {"Shift", "Shift", KeyRecordLayout::HotKeyModifiers::offset + 1, kModShift},
    {"Alt", "Alt", KeyRecordLayout::HotKeyModifiers::offset + 2, kModAlt},
    {"Win+", "Win", KeyRecordLayout::HotKeyModifiers::offset + 3, kModWin},
}};

// Where the dialogs keep their key: the hot key's key is its fifth code, the repeated key's its
// first.
inline constexpr std::size_t kHotKeyKeyIndex = 4;
inline constexpr std::size_t kFireKeyIndex = 0;

// A stored key code and its name; word 0 and an empty name when the code names no key.
struct CapturedKey {
    QString name;
    std::uint16_t word = 0;
};
CapturedKey CapturedKeyOf(std::uint16_t word);
// The key at code `index` of the record; none when the record holds no codes.
CapturedKey RecordKeyAt(const KeyRecord& record, std::size_t index);

// The mouse button of a repeated click: 0 left, 1 right, 2 middle (0 when the record holds no
// codes), and the language texts of the three choices.
int MouseChoiceOf(const KeyRecord& record);
inline constexpr std::array<int, 3> kMouseChoiceTexts{
    text::kLeftButtonClick, text::kRightButtonClick, text::kMiddleButtonClick};

// The description of `record` as dialog `mode` shows it: 0 hot key ("Ctrl+Alt+Delete"), 1 the
// mouse button's text, 2 the key's name, 3 and 4 the macro's name. `text` gives language texts.
QString DescribeKeyAction(int mode, const KeyRecord& record,
                          const std::function<QString(int)>& text);

}  // namespace rv57
