// TO BE WRITTEN: the key name table and its lookups.
#include "keyboard/keyfunc/keynames.h"

namespace rv57 {

const KeyNameCell& KeyNameTableCell(int, KeyColumn) {
    static const KeyNameCell empty{};
    return empty;
}
void SetSystemKeyNames(SystemKeyNames) {}
KeyLookup KeyFromEvent(std::uint32_t, std::uint16_t, std::uint8_t) {
    return {};
}
QString KeyName(std::uint16_t) {
    return {};
}

}  // namespace rv57
