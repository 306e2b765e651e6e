// Feeds arbitrary bytes to the exported-macro check, and any record that passes to the key
// function matching and the event word decoder. Every input is tried once more fitted to the
// file's size with its checksum set right.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/checksum.h"
#include "fitted.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

namespace {

void Exercise(std::span<const std::uint8_t> bytes) {
    const rv57::Result<rv57::KeyRecord> loose = rv57::CheckMacroFile(bytes, false);
    const rv57::Result<rv57::KeyRecord> strict = rv57::CheckMacroFile(bytes, true);
    if (strict.IsOk() && loose.IsError()) std::abort();
    if (strict.IsError() && strict.Err().Reason().empty()) std::abort();
    if (loose.IsError()) return;
    rv57::KeyRecord r = loose.Value();
    if (strict.IsOk() &&
        (r.ActionType() != rv57::kActionMacro || r.EventCount() > rv57::kMaxEventWords))
        std::abort();
    for (std::size_t i = 0; i < rv57::ValidEventCount(r.Action()); ++i)
        (void)rv57::DecodeEventWord(r.EventWord(i));
    (void)rv57::KeyFunctionName(r);
    const bool hadCode = r.FunctionCode() != 0;
    const bool changed = rv57::CompleteActionName(r.Action());
    if (changed == hadCode || r.FunctionCode() == 0) std::abort();
    // The file written back for the record is the input itself.
    const auto again = rv57::MakeMacroFile(loose.Value());
    if (!std::equal(again.bytes.begin(), again.bytes.end(), bytes.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    Exercise(in);
    // The same bytes fitted to the file's size and sealed with a matching sum, so that damaged
    // contents reach past the size and the checksum.
    auto fixed = rv57::fuzz::Fitted<rv57::MacroFileImage>(in);
    fixed.Set<rv57::MacroFileLayout::Sum>(
        rv57::AddSum16(fixed.Span<rv57::Bytes<0, rv57::MacroFileLayout::Sum::offset>>(),
                       rv57::kMacroFileSumStart));
    Exercise(fixed.span());
    return 0;
}
