// Key combinations of any text, as a script sends them over the bus: each is refused with a
// reason or taken, and a taken one names a key or a modifier, its key a keyboard or consumer
// press.

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "dbus/keyfunctionops.h"
#include "keyfunc/keyrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const rv57::Result<rv57::remote::Combination> parsed = rv57::remote::ParseCombination(text);
    if (parsed.IsError()) {
        if (parsed.Err().Reason().empty()) std::abort();
        return 0;
    }
    const rv57::remote::Combination& c = parsed.Value();
    bool any = c.key != 0;
    for (const bool m : c.modifiers) any = any || m;
    if (!any) std::abort();
    if (c.key != 0) {
        const rv57::DecodedEvent e = rv57::DecodeEventWord(c.key);
        if (e.kind != rv57::EventKind::Press ||
            (e.source != rv57::EventSource::Keyboard && e.source != rv57::EventSource::Consumer))
            std::abort();
    }
    return 0;
}
