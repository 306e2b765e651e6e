#pragma once
// The three built-in string tables (English, Simplified and Traditional Chinese). Every text
// the program shows is a row of the active table, named by its row number (string id). The
// tables are kept as text files under data/lang/ and compiled in as Qt resources.

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "common/result.h"

namespace rv57 {

inline constexpr int kStringRowCount = 289;  // ids 0 .. 288 in every table
inline constexpr int kStringTableCount = 3;

// Table index: also the language menu item's tag and the stored language setting.
enum TableIndex : int {
    kEnglishTable = 0,
    kSimplifiedChineseTable = 1,
    kTraditionalChineseTable = 2,
};

// Rows 0 to 4 describe the table rather than hold texts.
enum TableRow : int {
    kRowTableLabel = 0,
    kRowLanguageName = 1,  // caption of the language menu item and of the "Language" button
    kRowFontFile = 2,      // a font file in the font folder; may be empty
    kRowFontFace = 3,      // preferred font face
    kRowSecondFontFace = 4,
};

// Character set a table asks of its font, in the numbering skins and pages take.
enum FontCharset : int {
    kDefaultCharset = 1,
    kGb2312Charset = 134,
    kBig5Charset = 136,
};

// "EN", "ZH-CN", "ZH-TW" for tables 0, 1, 2; "EN" for any other index.
QString LanguageCode(int tableIndex);

struct StringTable {
    StringTable() = default;
    StringTable(int index, std::vector<QString> rows) : index_(index), rows_(std::move(rows)) {}

    int Index() const { return index_; }
    QString Code() const { return LanguageCode(index_); }
    FontCharset Charset() const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // The row as stored; an empty text for an id the table does not have.
    QString Row(int id) const;
    // A table is offered to the user only when it holds every row.
    bool Usable() const { return RowCount() == kStringRowCount; }

private:
    int index_ = -1;
    std::vector<QString> rows_;
};

// Reads the text form of a table: UTF-8; one row a line, "ID TEXT" with the ids counting up
// from 0 without gaps and exactly `expectedRows` of them; "\n", "\t" and "\\" escapes in the
// text; blank lines and lines starting with "#" skipped. The rows, or what is wrong and on
// which line.
Result<std::vector<QString>> ParseStringTable(const QByteArray& text,
                                              int expectedRows = kStringRowCount);

// The built-in table of `index` (0, 1, 2), loaded on first use; null for any other index.
// A table whose resource failed to load has no rows and is not usable.
const StringTable* BuiltInTable(int index);

// Index (0, 1, 2) of a table, or -1 without one.
int StringTableIndex(const StringTable* table);

// Resource path of the text form of built-in table `index`.
QString BuiltInTableResource(int index);

// The text of row `id` of `table`: empty without a table, "[???]" for a negative id and
// "[id]" for an id beyond the table.
QString GetText(const StringTable* table, int id);

}  // namespace rv57
