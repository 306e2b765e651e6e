// Feeds arbitrary bytes to the emulator's state loader: it must refuse or accept cleanly, and
// an accepted state must encode back to exactly the bytes it came from.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "emulator/statefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    QString why;
    const auto state = rv57::emu::DecodeEmulatorState(input, &why);
    if (state) {
        const auto again = rv57::emu::EncodeEmulatorState(*state);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }
    return 0;
}
