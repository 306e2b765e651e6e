/*
 * Turns the text of a caption list into windows with styled entries and resolves entries to
 * displayed strings. ParseCaptionList goes line by line, leaves the third field to ParsePieces and
 * stops at the first malformed line, dropping what it had gathered. CaptionText later joins the
 * pieces, looking up row numbers in whichever table it is handed, so one parsed list serves
 * several languages.
 */
#include "skincaptions/captionlist.h"

#include <QFontDatabase>
#include <QStringList>

#include "lang/languagefont.h"

namespace rv57::captions {

namespace {

// Spaces between pieces count for nothing, while those inside quotes stay: 12 "a b" 7 gives row
// 12, the literal a b and row 7. A literal cannot hold a quote, as the next one ends it. Text
// without a piece gives false; after a failure out may hold the pieces read so far.
bool ParsePieces(const QString& text, std::vector<Piece>& out) {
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
            bool ok = false;
            const int id = text.mid(i, j - i).toInt(&ok);
            // toInt fails for a number too large for int; the second test keeps row numbers below
            // the table's end.
            if (!ok || id >= kStringRowCount) return false;
            out.push_back({id, {}});
            i = j;
        } else {
            return false;
        }
    }
    return !out.empty();
}

}  // namespace

Result<std::vector<Window>> ParseCaptionList(const QString& text) {
    std::vector<Window> windows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto fail = [](int line, const QString& what) {
        return Error(ErrorKind::Invalid,
                     QStringLiteral("line %1: %2").arg(line).arg(what).toStdString());
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n) + 1;
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("window "))) {
            windows.push_back({line.mid(7).trimmed(), {}});
            continue;
        }
        if (windows.empty())
            return fail(lineNo, QStringLiteral("a control before the first window"));
        // The split does not look at quotes, so a | inside a literal gives a fourth part and the
        // line is refused.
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
        // With fewer than two style words both flags are still false, so that case ends here too.
        if (e.name.empty() || !okAlign || !okSize || e.align < -1 || e.align > 1 || e.size < 1 ||
            e.size > 72)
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
            // okColor is true only after a hex value was read, so #12345 and #GGGGGG both end here
            // as unknown words.
            if (!okColor && word != QLatin1String("bold") && word != QLatin1String("wrap"))
                return fail(lineNo, QStringLiteral("unknown style word \"%1\"").arg(word));
        }
        if (!ParsePieces(parts[2], e.pieces)) return fail(lineNo, QStringLiteral("bad text"));
        windows.back().entries.push_back(std::move(e));
    }
    return windows;
}

QString CaptionText(const Entry& e, const StringTable* table) {
    QString text;
    for (const Piece& p : e.pieces) text += p.id >= 0 ? GetText(table, p.id) : p.literal;
    return text;
}

QString CaptionFontFace(const StringTable& table) {
    return ChooseFontFace(table, nullptr, QFontDatabase::families(), false);
}

int TableOfCode(const QString& code) {
    // Case does not matter: ZH-CN finds the same table as zh-cn.
    for (int i = 0; i < kStringTableCount; ++i)
        if (code.compare(LanguageCode(i), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace rv57::captions
