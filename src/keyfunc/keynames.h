#pragma once
// The key name table: for each PC scan code (set 1, 0x00..0x7F) the key's name and code in three
// columns (plain, extended, extended and injected). Codes below 0x100 are USB HID keyboard
// usages; a code with bit 15 set holds a consumer usage in bits 11-0. The recorder turns key
// events into names and codes through it, the dialogs turn stored codes back into names.
//
// The desktop may name keys itself (its keyboard layout); a provider handed in through
// SetSystemKeyNames supplies those names, the table's own names stand in where it has none.

#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/keyevent.h"

namespace rv57 {

enum class KeyColumn : std::uint8_t { Plain = 0, Extended = 1, ExtendedInjected = 2 };

struct KeyNameCell {
    std::string_view name;   // may be empty
    std::uint16_t code = 0;  // 0: no key
};

// The table's cell; an empty cell for scan codes outside 0..127.
const KeyNameCell& KeyNameTableCell(int scan, KeyColumn column);

// The desktop's key names (common/keyevent.h); null members remove them.
void SetSystemKeyNames(SystemKeyNames names);

struct KeyLookup {
    QString name;
    std::uint16_t code = 0;  // 0: no key
};
// The key of an event (flags as above).
KeyLookup KeyFromEvent(std::uint32_t vk, std::uint16_t scan, std::uint8_t flags);
// The display name of a stored code (keyboard usage 1..255, or bit 15 + consumer usage).
QString KeyName(std::uint16_t code);

}  // namespace rv57
