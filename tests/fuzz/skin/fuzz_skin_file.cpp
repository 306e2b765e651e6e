// Skin description files from outside: the control scanner over every line, and the control list
// of the data read as a description file, placed on a picture whose size and offsets the input's
// first bytes choose.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ini.h"
#include "skin/skinfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        const rv57::SkinLineScan scan = rv57::ScanSkinLine(line);
        if (scan.fieldsRead < 0 || scan.fieldsRead > 10) __builtin_trap();
        if (scan.name.size() > rv57::kSkinMaxText || scan.kindText.size() > rv57::kSkinMaxText)
            __builtin_trap();
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    // A skin's picture is small, but offsets can be anything the file says.
    const int width = size > 0 ? data[0] : 64;
    const int height = size > 1 ? data[1] : 48;
    const int offsetX = size > 2 ? static_cast<std::int8_t>(data[2]) : -3;
    const int offsetY = size > 3 ? static_cast<std::int8_t>(data[3]) : 5;
    const auto ini = rv57::IniDocument::Parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const auto& c : rv57::ReadSkinControls(ini, width, height, offsetX, offsetY)) {
        if (c.name.empty() || c.name.size() > rv57::kSkinMaxText) __builtin_trap();
    }
    return 0;
}
