// Feeds arbitrary bytes to the exported-macro check, and any record that passes to the key
// function matching and the event word decoder. A 302-byte input is tried once more with its
// checksum set right.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/checksum.h"
#include "keyboard/keyfunc/keyfunctions.h"
#include "keyboard/keyfunc/macrostore.h"

namespace {

void Exercise(std::span<const std::uint8_t> bytes) {
    const rv57::MacroFileCheck loose = rv57::CheckMacroFile(bytes, false);
    const rv57::MacroFileCheck strict = rv57::CheckMacroFile(bytes, true);
    if (strict.ok && !loose.ok) std::abort();
    if (!strict.ok && strict.reason.isEmpty()) std::abort();
    if (!loose.ok) return;
    rv57::KeyRecord r = loose.record;
    if (strict.ok && (r.ActionType() != rv57::kActionMacro || r.EventCount() > rv57::kMaxEventWords))
        std::abort();
    for (std::size_t i = 0; i < rv57::ValidEventCount(r.Action()); ++i)
        (void)rv57::DecodeEventWord(r.EventWord(i));
    (void)rv57::KeyFunctionName(r);
    const bool hadCode = r.FunctionCode() != 0;
    const bool changed = rv57::CompleteActionName(r.Action());
    if (changed == hadCode || r.FunctionCode() == 0) std::abort();
    // The file written back for the record is the input itself.
    const auto again = rv57::MakeMacroFile(loose.record);
    if (!std::equal(again.bytes.begin(), again.bytes.end(), bytes.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    Exercise(in);
    if (size == rv57::MacroFileLayout::kSize) {
        std::vector<std::uint8_t> fixed(in.begin(), in.end());
        const std::uint16_t sum =
            rv57::AddSum16(std::span<const std::uint8_t>(fixed).first(300), rv57::kMacroFileSumStart);
        fixed[300] = static_cast<std::uint8_t>(sum);
        fixed[301] = static_cast<std::uint8_t>(sum >> 8);
        Exercise(fixed);
    }
    return 0;
}
