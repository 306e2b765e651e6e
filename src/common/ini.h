#pragma once
// INI files with the rules the program's files rely on: sections and keys compared without
// regard to letter case; a value is the text after the first "=" with surrounding blanks
// removed, at most 2047 characters; the first section or key of a name wins; the keys of a
// section are listed in file order; writing one key keeps the rest of the file.
// Texts are 8-bit: names and values are byte strings.

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace rv57 {

class IniDocument {
public:
    static constexpr std::size_t kMaxValue = 2047;

    IniDocument() = default;
    static IniDocument Parse(const QByteArray& text);

    bool HasSection(std::string_view section) const;
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal (optionally signed) or hexadecimal with "$" or "0x"; `def` when missing, empty,
    // malformed or out of range.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    std::vector<std::string> Keys(std::string_view section) const;
    std::vector<std::string> Sections() const;

    // Sets key=value, keeping every other line; adds the key at the end of its section, and
    // the section at the end of the document, when missing.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    QByteArray Serialize() const;

private:
    struct Line {
        std::string text;  // the line as stored, without its end of line
        int section = -1;  // index of the section header it belongs to (-1: before any)
        bool header = false;
    };
    // Index of the first header line of `section`, or -1.
    int FindHeader(std::string_view section) const;
    int FindKeyLine(int header, std::string_view key) const;

    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool finalEol_ = true;
};

// Parses a decimal or hexadecimal integer the way INI integers are read; nothing on error.
std::optional<int> ParseIniInteger(std::string_view text);

// The whole INI file at `path`; an empty document when the file is missing or unreadable.
IniDocument ReadIniFile(const QString& path);

// Writes one key of the INI file at `path` (created when missing) through an atomic
// rename. An existing file that cannot be read is kept as it is; the error names the file and
// says why.
Result<void> WriteIniValue(const QString& path, std::string_view section, std::string_view key,
                           std::string_view value);

// The same for several keys of one section, in one save.
using IniKeyValue = std::pair<std::string_view, std::string_view>;
Result<void> WriteIniValues(const QString& path, std::string_view section,
                            std::initializer_list<IniKeyValue> values);

}  // namespace rv57
