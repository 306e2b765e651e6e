// Feeds arbitrary bytes to the "macro.kov" loader, and the store's lookups, naming and template
// matching to whatever a store that loads holds. Every input is tried once more fitted to the
// store's size with its checksum set right.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/checksum.h"
#include "fitted.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

namespace {

void Exercise(std::span<const std::uint8_t> bytes) {
    rv57::MacroStore store(QStringLiteral("/nonexistent-rv57-fuzz"));
    if (!store.LoadFromBytes(bytes)) {
        if (store.Count() != 0) std::abort();  // a refused image changes nothing
        return;
    }
    // What loads saves back byte for byte.
    const auto image = store.Image();
    if (!std::equal(image.bytes.begin(), image.bytes.end(), bytes.begin())) std::abort();

    for (int i = 0; i < store.Count(); ++i) {
        const rv57::KeyRecord& m = store.Macro(i);
        const int byName = store.FindMacroByName(store.MacroName(i));
        if (byName < 0 || byName > i) std::abort();
        const int byCodes = store.FindMacroByCodes(m.Action(), i);
        if (byCodes != i) std::abort();
        rv57::KeyRecord copy = m;
        rv57::CompleteActionName(copy.Action());
        (void)rv57::KeyFunctionName(m);
    }
    store.NameUnnamedMacros(true);
    for (int i = 0; i < store.Count(); ++i)
        if (store.MacroName(i).isEmpty() &&
            store.FindFreeName(QStringLiteral("New-"), 1, 100).size() != 0)
            std::abort();  // every unnamed macro got a name while names were free
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    Exercise(in);
    // The same bytes fitted to the store's size and sealed with a matching sum, so that damaged
    // contents reach past the size and the checksum.
    auto fixed = rv57::fuzz::Fitted<rv57::MacroStoreImage>(in);
    fixed.Set<rv57::MacroStoreLayout::Sum>(
        rv57::AddSum16(fixed.Span<rv57::Bytes<0, rv57::MacroStoreLayout::Sum::offset>>(),
                       rv57::kMacroStoreSumStart));
    Exercise(fixed.span());
    return 0;
}
