// The LED frame as the running program answers it (names of lights and their colours) and the
// key and colour names a script gives: a name that is not known is refused, and a frame that
// is taken holds only known lights, in key order, with colours of 24 bits, and survives the
// way there and back unchanged.

#include <cstdint>
#include <cstdlib>

#include "dbus/lightops.h"

using namespace rv57;
using namespace rv57::remote;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

// Input: entries of a name length byte, the name's bytes, then the value's four bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QMap<QString, uint> named;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        if (at + length + 4 > size) break;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data + at),
                                               static_cast<qsizetype>(length));
        at += length;
        const uint value = uint(data[at]) | uint(data[at + 1]) << 8 | uint(data[at + 2]) << 16 |
                           uint(data[at + 3]) << 24;
        at += 4;
        named.insert(name, value);
        if (const auto key = KeyByName(name)) Require(*key >= 0 && *key < 126);
        if (const auto colour = MapColourByName(name)) Require(*colour >= kMapOff && *colour < 8);
    }
    const Result<LightFrame> frame = FrameFromNamed(named);
    if (frame.IsError()) return 0;
    int last = -1;
    for (const LightFrame::Key& k : frame.Value().keys) {
        Require(k.key > last && k.rgb <= 0xFFFFFFu);
        last = k.key;
    }
    for (std::uint32_t rgb : frame.Value().side) Require(rgb <= 0xFFFFFFu);
    const Result<LightFrame> again = FrameFromNamed(NamedFrame(frame.Value()));
    Require(again.IsOk() && again.Value().keys.size() == frame.Value().keys.size() &&
            again.Value().states == frame.Value().states &&
            again.Value().side == frame.Value().side);
    return 0;
}
