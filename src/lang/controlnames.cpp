#include "lang/controlnames.h"

#include <array>
#include <utility>

namespace rv57 {

QString PictureControlName(std::string_view look) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 23> kNames{{
        {"glyph:close", "Close"},      {"glyph:min", "Minimise"},
        {"glyph:help", "Help"},        {"glyph:prev", "Previous device"},
        {"glyph:next", "Next device"}, {"glyph:up", "Up"},
        {"glyph:down", "Down"},        {"glyph:record", "Record"},
        {"glyph:stop", "Stop"},        {"button:clear", "Clear"},
        {"button:copy", "Copy"},       {"button:delay", "Delay"},
        {"button:delete", "Delete"},   {"button:export", "Export"},
        {"button:folder", "Browse"},   {"button:import", "Import"},
        {"button:insert", "Insert"},   {"button:new", "New"},
        {"button:rgb", "Colour"},      {"button:single", "Single colour"},
        {"swatch", "Colour"},          {"updatetool", "Updates"},
        {"led", "Indicator"},
    }};
    for (const auto& [l, name] : kNames)
        if (l == look) return QString::fromLatin1(name);
    return {};
}

}  // namespace rv57
