#pragma once
// The caption list of the default skins (data/skins/captions.txt): per window, which text each
// named control shows and in which style, so that previews can carry the texts and the checks can
// measure them in every language. Shared by rv57-skinview and the skin-set tests.
//
// Format: one statement a line, "#" starts a comment line.
//   window FILE                         the description file (as the program names it)
//   NAME | ALIGN SIZE [bold] [wrap] [#RRGGBB] | TEXT
// ALIGN is -1 left, 0 centre, 1 right; SIZE in points. TEXT is a sequence of pieces joined without
// spaces: a number is a row of the active string table, "..." a literal (a sample of a variable
// text such as a profile name or a version).

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "app/lang/languagefont.h"
#include "app/lang/stringtable.h"

namespace rv57::captions {

struct Piece {
    int id = -1;      // a string-table row, or -1 for a literal
    QString literal;
};

struct Entry {
    std::string name;
    int align = 0;
    int size = 10;
    bool bold = false;
    bool wrap = false;
    std::uint32_t color = 0x808080;
    std::vector<Piece> pieces;
    int line = 0;
};

struct Window {
    QString file;
    std::vector<Entry> entries;
};

struct Parse {
    std::vector<Window> windows;
    QString error;  // empty on success; else what is wrong and on which line
    bool ok() const { return error.isEmpty(); }
};

inline bool ParsePieces(const QString& text, std::vector<Piece>& out) {
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text[i];
        if (ch.isSpace()) {
            ++i;
        } else if (ch == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) return false;
            out.push_back({-1, text.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (ch.isDigit()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isDigit()) ++j;
            const int id = text.mid(i, j - i).toInt();
            if (id >= kStringRowCount) return false;
            out.push_back({id, {}});
            i = j;
        } else {
            return false;
        }
    }
    return !out.empty();
}

inline Parse ParseCaptionList(const QString& text) {
    Parse result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto fail = [&](int line, const QString& what) {
        result.windows.clear();
        result.error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return result;
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n) + 1;
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("window "))) {
            result.windows.push_back({line.mid(7).trimmed(), {}});
            continue;
        }
        if (result.windows.empty()) return fail(lineNo, QStringLiteral("a control before the first window"));
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 3) return fail(lineNo, QStringLiteral("expected NAME | STYLE | TEXT"));
        Entry e;
        e.line = lineNo;
        e.name = parts[0].trimmed().toStdString();
        const QStringList style = parts[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okAlign = false, okSize = false;
        if (style.size() >= 2) {
            e.align = style[0].toInt(&okAlign);
            e.size = style[1].toInt(&okSize);
        }
        if (e.name.empty() || !okAlign || !okSize || e.align < -1 || e.align > 1 || e.size < 1 || e.size > 72)
            return fail(lineNo, QStringLiteral("bad name, alignment or size"));
        for (qsizetype s = 2; s < style.size(); ++s) {
            const QString& word = style[s];
            bool okColor = false;
            if (word == QLatin1String("bold"))
                e.bold = true;
            else if (word == QLatin1String("wrap"))
                e.wrap = true;
            else if (word.startsWith(QLatin1Char('#')) && word.size() == 7)
                e.color = word.mid(1).toUInt(&okColor, 16);
            if (!okColor && word != QLatin1String("bold") && word != QLatin1String("wrap"))
                return fail(lineNo, QStringLiteral("unknown style word \"%1\"").arg(word));
        }
        if (!ParsePieces(parts[2], e.pieces)) return fail(lineNo, QStringLiteral("bad text"));
        result.windows.back().entries.push_back(std::move(e));
    }
    return result;
}

// The text an entry shows with `table` active.
inline QString CaptionText(const Entry& e, const StringTable* table) {
    QString text;
    for (const Piece& p : e.pieces) text += p.id >= 0 ? GetText(table, p.id) : p.literal;
    return text;
}

// The face the windows get with `table` active, chosen among the installed families as the
// program chooses it (no private font file: the default set brings none).
inline QString CaptionFontFace(const StringTable& table) {
    return ChooseFontFace(table, nullptr, QFontDatabase::families(), false);
}

// Table index of a language code as the previews name them ("en", "zh-cn", "zh-tw"); -1 else.
inline int TableOfCode(const QString& code) {
    for (int i = 0; i < kStringTableCount; ++i)
        if (code.compare(LanguageCode(i), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace rv57::captions
