// Skin description values and Mask files from outside: the control scanner over every line, the
// control list of the data read as a description file, and the Mask reader with its runs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ini.h"
#include "skin/bmpmask.h"
#include "skin/skinfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        (void)rv57::ScanSkinLine(line);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    const auto ini = rv57::IniDocument::Parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const auto& c : rv57::ReadSkinControls(ini, 64, 48, -3, 5)) {
        if (c.name.empty() || c.name.size() > rv57::kSkinMaxText) __builtin_trap();
    }
    const rv57::MaskReadResult mask = rv57::ReadMaskBmp({data, size});
    if (mask.bitmap) {
        for (const rv57::SkinRect& r : rv57::MaskRuns(*mask.bitmap, 0xFFFFFF))
            if (r.Left < 0 || r.Right > mask.bitmap->width || r.Bottom > mask.bitmap->height) __builtin_trap();
    }
    return 0;
}
