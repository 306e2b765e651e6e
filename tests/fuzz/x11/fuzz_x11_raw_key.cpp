// Any bytes from the X connection: a raw key event is recognised only with its fixed fields
// right, and its key code is always one X can have.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "x11/x11rawkey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto e = rv57::ParseRawKeyEvent(std::span(data, size), 131);
    if (!e) return 0;
    if (size < 32 || (data[0] & 0x7F) != 35 || data[1] != 131) std::abort();
    if (e->keycode < 8 || e->keycode > 255) std::abort();
    return 0;
}
