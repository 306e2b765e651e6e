#pragma once
// The names a screen reader gives the skin controls that show a picture and no text, by the
// look the skin description gives them ("glyph:close"). The string tables have no row for
// these; the names are short English words kept here, in one table.

#include <QString>
#include <string_view>

namespace rv57 {

// The name of a picture-only control of look `look`; empty when the table has none.
QString PictureControlName(std::string_view look);

// The name of an edit or list the program lays over skin control `control` when no label of the
// skin names it ("red_edit": "Red"); empty when the table has none.
QString OverlayControlName(std::string_view control);

// The name of the key drawn by keyboard-picture control `control` ("KEY_LSHIFT": "Left Shift");
// keys the table does not list are named from the control ("KEY_F5": "F5").
QString PictureKeyName(std::string_view control);

}  // namespace rv57
