#pragma once
// The caption list of the default skins (data/skins/captions.txt): per window, which text each
// named control shows and in which style, so that previews can carry the texts and the checks can
// measure them in every language. Read by rv57-skinview and the skin-set tests.
//
// Format: one statement a line, "#" starts a comment line.
//   window FILE                         the description file (as the program names it)
//   NAME | ALIGN SIZE [bold] [wrap] [#RRGGBB] | TEXT
// ALIGN is -1 left, 0 centre, 1 right; SIZE in points. TEXT is a sequence of pieces joined without
// spaces: a number is a row of the active string table, "..." a literal (a sample of a variable
// text such as a profile name or a version).

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/stringtable.h"
#include "skin/colours.h"

namespace rv57::captions {

struct Piece {
    int id = -1;  // a string-table row, or -1 for a literal
    QString literal;
};

struct Entry {
    std::string name;
    int align = 0;
    int size = 10;
    bool bold = false;
    bool wrap = false;
    std::uint32_t color = kGrey;
    std::vector<Piece> pieces;
    int line = 0;
};

struct Window {
    QString file;
    std::vector<Entry> entries;
};

// Reads a caption list; a malformed line gives no windows and an error naming the line.
Result<std::vector<Window>> ParseCaptionList(const QString& text);

// The text an entry shows with `table` active.
QString CaptionText(const Entry& e, const StringTable* table);

// The face the windows get with `table` active, chosen among the installed families as the
// program chooses it (no private font file: the default set brings none).
QString CaptionFontFace(const StringTable& table);

// Table index of a language code as the previews name them ("en", "zh-cn", "zh-tw"); -1 else.
int TableOfCode(const QString& code);

}  // namespace rv57::captions
