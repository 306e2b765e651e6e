#include "x11/x11rawkey.h"

namespace rv57 {

namespace {
template <typename F>
typename F::type Get(std::span<const std::uint8_t> bytes) {
    return LoadLE<typename F::type>(bytes.data() + F::offset);
}
}  // namespace

std::optional<RawKeyEvent> ParseRawKeyEvent(std::span<const std::uint8_t> bytes, int xiOpcode) {
    namespace L = RawKeyEventLayout;
    if (bytes.size() < L::kSize) return std::nullopt;
    // Bit 7 of the type marks events sent by other clients.
    if ((Get<L::ResponseType>(bytes) & 0x7F) != L::kGenericEvent) return std::nullopt;
    if (Get<L::Extension>(bytes) != xiOpcode) return std::nullopt;
    const std::uint16_t type = Get<L::EventType>(bytes);
    if (type != L::kRawKeyPress && type != L::kRawKeyRelease) return std::nullopt;
    const std::uint32_t keycode = Get<L::Detail>(bytes);
    if (keycode < 8 || keycode > 255) return std::nullopt;
    RawKeyEvent e;
    e.press = type == L::kRawKeyPress;
    e.keycode = keycode;
    e.sourceId = Get<L::SourceId>(bytes);
    e.time = Get<L::Time>(bytes);
    return e;
}

}  // namespace rv57
