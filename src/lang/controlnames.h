#pragma once
// The names a screen reader gives the skin controls that show a picture and no text, by the
// look the skin description gives them ("glyph:close"). The string tables have no row for
// these; the names are short English words kept here, in one table.

#include <QString>
#include <string_view>

namespace rv57 {

// The name of a picture-only control of look `look`; empty when the table has none.
QString PictureControlName(std::string_view look);

}  // namespace rv57
