/*
 * Parses a line-based text description of a skinned window into a WindowDesc, or stops at the
 * first error with a message that names the file and line. ReadWindowDesc strips each line and
 * hands it to one of three Reader methods: KeyRow or Control when it contains a "|", Directive
 * otherwise. These append to the shared desc, and each returns false through Fail, which ends the
 * loop. Key positions depend on the key unit and origin set so far, so those lines must precede
 * the keys that use them. Checks that need the whole file, such as controls fitting the window and
 * having unique names, run after the last line.
 */
#include "windowdesc.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cmath>

namespace rv57::skingen {

namespace {

struct Reader {
    WindowDesc desc;
    // Zero means no keyunit line has been read yet; key and keys lines are refused until then.
    double keyUnit = 0;
    double keyOriginX = 0, keyOriginY = 0;
    QString error;
    int line = 0;

    // Returns false so that a parser can record the message and give up in one return statement.
    bool Fail(const QString& what) {
        error = QStringLiteral("%1:%2: %3").arg(desc.sourceFile).arg(line).arg(what);
        return false;
    }

    // Converts count tokens starting at index from. It requires at least that many tokens and
    // ignores further ones, so callers that need an exact count test the list size themselves. On
    // failure out may be empty or partly filled, which is why callers read it only after a true
    // result.
    static bool Numbers(const QStringList& parts, int from, int count, std::vector<double>& out) {
        out.clear();
        if (parts.size() < from + count) return false;
        for (int i = from; i < from + count; ++i) {
            bool ok = false;
            const double v = parts[i].toDouble(&ok);
            if (!ok) return false;
            out.push_back(v);
        }
        return true;
    }

    // Legends are single tokens in a line split at whitespace, so "_" stands for a space and "^"
    // for a line break: "Page^Up" becomes two lines.
    static QString Legend(const QString& token) {
        QString s = token;
        s.replace(QLatin1Char('_'), QLatin1Char(' '));
        s.replace(QLatin1Char('^'), QLatin1Char('\n'));
        return s;
    }

    // A key in key units from the key origin; the cap keeps a one-pixel gap to its neighbours.
    QRect KeyRect(double x, double y, double w, double h) const {
        // Both edges are rounded, rather than position and width, so neighbouring keys agree on
        // their shared edge and rounding errors don't add up along a row. With origin 10 and unit
        // 40, x = 1 and w = 1.5 give left 50 and right 110; the width of 58 covers pixels 50 to
        // 107, and the next key starts at 110.
        const int left = static_cast<int>(std::lround(keyOriginX + x * keyUnit));
        const int top = static_cast<int>(std::lround(keyOriginY + y * keyUnit));
        const int right = static_cast<int>(std::lround(keyOriginX + (x + w) * keyUnit));
        const int bottom = static_cast<int>(std::lround(keyOriginY + (y + h) * keyUnit));
        return QRect(left, top, right - left - 2, bottom - top - 2);
    }

    void AddKey(const QString& name, const QString& legendToken, QRect rect) {
        ControlDesc c;
        // The token "~" makes a ghost, which gets no legend. For other keys a leading "!" is cut
        // off after it has cleared lit, so "!Esc" gives an unlit key with the legend "Esc".
        c.look =
            legendToken == QLatin1String("~") ? QStringLiteral("ghost") : QStringLiteral("key");
        c.name = name;
        // A legend beginning with "!" belongs to a key without a light of its own.
        c.lit = !legendToken.startsWith(QLatin1Char('!'));
        c.legend = c.look == QLatin1String("key") ? Legend(c.lit ? legendToken : legendToken.mid(1))
                                                  : QString();
        c.rect = rect;
        c.line = line;
        desc.controls.push_back(c);
    }

    bool Directive(const QString& text) {
        const QStringList parts =
            text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The caller passes only trimmed, non-empty text, so there is a first token.
        const QString& word = parts[0];
        std::vector<double> n;
        if (word == QLatin1String("file")) {
            if (parts.size() != 2) return Fail(QStringLiteral("file takes one name"));
            desc.skinFile = parts[1];
        } else if (word == QLatin1String("size")) {
            // Numbers has to come first in the condition: n[0] and n[1] exist only once it has
            // succeeded.
            if (!Numbers(parts, 1, 2, n) || n[0] < 16 || n[1] < 16)
                return Fail(QStringLiteral("size W H"));
            desc.width = static_cast<int>(n[0]);
            desc.height = static_cast<int>(n[1]);
        } else if (word == QLatin1String("corners")) {
            if (!Numbers(parts, 1, 1, n) || n[0] < 0) return Fail(QStringLiteral("corners R"));
            desc.corners = static_cast<int>(n[0]);
        } else if (word == QLatin1String("surface")) {
            if (parts.size() != 6 || !Numbers(parts, 2, 4, n))
                return Fail(QStringLiteral("surface STYLE X Y W H"));
            desc.surfaces.push_back({QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3])), parts[1]});
        } else if (word == QLatin1String("keyunit")) {
            if (!Numbers(parts, 1, 1, n) || n[0] < 8) return Fail(QStringLiteral("keyunit U"));
            // Rectangles are computed as keys are read, so a later keyunit or keyorigin line
            // affects only the keys after it.
            keyUnit = n[0];
        } else if (word == QLatin1String("keyorigin")) {
            if (!Numbers(parts, 1, 2, n)) return Fail(QStringLiteral("keyorigin X Y"));
            keyOriginX = n[0];
            keyOriginY = n[1];
        } else if (word == QLatin1String("key")) {
            if (keyUnit <= 0) return Fail(QStringLiteral("key before keyunit"));
            if (parts.size() != 7 || !Numbers(parts, 3, 4, n))
                return Fail(QStringLiteral("key NAME LEGEND X Y W H"));
            AddKey(parts[1], parts[2], KeyRect(n[0], n[1], n[2], n[3]));
        } else if (word == QLatin1String("sidelights")) {
            // sidelights FIRST COUNT X Y W H: COUNT lights stacked top to bottom, each made of four
            // parts (the light itself and its "-1", "-2", "-3" segments).
            if (parts.size() != 7 || !Numbers(parts, 1, 6, n) || n[1] < 1)
                return Fail(QStringLiteral("sidelights FIRST COUNT X Y W H"));
            const int first = int(n[0]), count = int(n[1]);
            const double x = n[2], y = n[3], w = n[4], h = n[5];
            // With Y 100, H 80 and COUNT 2, step is 40 and part is 10. The second part of the
            // first light then runs from 110 to 120 and gets height 9, leaving one pixel free
            // below it.
            const double step = h / count, part = step / 4.0;
            for (int i = 0; i < count; ++i) {
                for (int p = 0; p < 4; ++p) {
                    ControlDesc c;
                    c.look = QStringLiteral("sidelight");
                    c.name = QStringLiteral("SIDE_LED%1").arg(first + i);
                    // The first part keeps the plain name; with FIRST 5 the first light yields
                    // SIDE_LED5, SIDE_LED5-1, SIDE_LED5-2 and SIDE_LED5-3.
                    if (p > 0) c.name += QStringLiteral("-%1").arg(p);
                    const int top = static_cast<int>(std::lround(y + i * step + p * part));
                    const int bottom = static_cast<int>(std::lround(y + i * step + (p + 1) * part));
                    c.rect = QRect(int(x), top, int(w), bottom - top - 1);
                    c.line = line;
                    desc.controls.push_back(c);
                }
            }
        } else {
            return Fail(QStringLiteral("unknown line \"%1\"").arg(word));
        }
        return true;
    }

    // keys X Y | NAME LEGEND W | gap W | ...  (a row of keys in key units)
    bool KeyRow(const QStringList& cells) {
        if (keyUnit <= 0) return Fail(QStringLiteral("keys before keyunit"));
        std::vector<double> n;
        const QStringList head =
            cells[0].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (head.size() != 3 || !Numbers(head, 1, 2, n))
            return Fail(QStringLiteral("keys X Y | ..."));
        // The start position is copied out because the loop below reuses n for each cell.
        double x = n[0];
        const double y = n[1];
        for (int i = 1; i < cells.size(); ++i) {
            const QStringList k =
                cells[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // The token count tells a gap from a key, so a three-token cell whose name is "gap" is
            // still read as a key.
            if (k.size() == 2 && k[0] == QLatin1String("gap")) {
                if (!Numbers(k, 1, 1, n)) return Fail(QStringLiteral("gap W"));
                x += n[0];
                continue;
            }
            if (k.size() != 3 || !Numbers(k, 2, 1, n))
                return Fail(QStringLiteral("key cell NAME LEGEND W"));
            // Keys in a row are one unit high. After "keys 0 1 | A a 1.5 | gap 0.5 | B b 1", A
            // sits at x = 0 and B at x = 2, both at y = 1.
            AddKey(k[0], k[1], KeyRect(x, y, n[0], 1));
            x += n[0];
        }
        return true;
    }

    // LOOK | NAME | X Y W H [| once]
    bool Control(const QStringList& cells) {
        if (cells.size() < 3) return Fail(QStringLiteral("control LOOK | NAME | X Y W H"));
        ControlDesc c;
        c.look = cells[0].trimmed();
        c.name = cells[1].trimmed();
        c.line = line;
        std::vector<double> n;
        const QStringList r =
            cells[2].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Negative positions and empty sizes are rejected here; whether the rectangle fits the
        // window is tested once the whole file is read.
        if (r.size() != 4 || !Numbers(r, 0, 4, n) || n[2] <= 0 || n[3] <= 0 || n[0] < 0 || n[1] < 0)
            return Fail(QStringLiteral("control rectangle X Y W H"));
        c.rect = QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3]));
        for (int i = 3; i < cells.size(); ++i) {
            const QString opt = cells[i].trimmed();
            if (opt == QLatin1String("once"))
                c.once = true;
            else
                return Fail(QStringLiteral("unknown option \"%1\"").arg(opt));
        }
        if (c.name.isEmpty() || c.name.contains(QLatin1Char(',')))
            return Fail(QStringLiteral("bad control name"));
        desc.controls.push_back(c);
        return true;
    }
};

}  // namespace

std::optional<WindowDesc> ReadWindowDesc(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("%1: cannot read").arg(path);
        return std::nullopt;
    }
    Reader r;
    r.desc.sourceFile = path;
    QTextStream in(&file);
    bool ok = true;
    while (ok && !in.atEnd()) {
        // Counted before blank and comment lines are skipped, so that messages match the line
        // numbers in the file.
        ++r.line;
        QString text = in.readLine();
        // A "#" starts a comment anywhere in a line, so it can't be part of a name or legend.
        const auto hash = text.indexOf(QLatin1Char('#'));
        if (hash >= 0) text.truncate(hash);
        text = text.trimmed();
        if (text.isEmpty()) continue;
        if (text.contains(QLatin1Char('|'))) {
            const QStringList cells = text.split(QLatin1Char('|'));
            ok = cells[0].trimmed().startsWith(QLatin1String("keys ")) ? r.KeyRow(cells)
                                                                       : r.Control(cells);
        } else {
            ok = r.Directive(text);
        }
    }
    // A size line demands at least 16, so a width of 0 means none was read. Testing ok first keeps
    // an earlier error message from being overwritten.
    if (ok && (r.desc.skinFile.isEmpty() || r.desc.width <= 0)) {
        r.line = 0;
        ok = r.Fail(QStringLiteral("needs file and size lines"));
    }
    if (ok) {
        const QRect frame(0, 0, r.desc.width, r.desc.height);
        QSet<QString> names;
        // Done after reading because the size line may follow the controls. Keys and side lights
        // are in the same list, so their names must also differ from those of ordinary controls.
        for (const ControlDesc& c : r.desc.controls) {
            // Fail reports the current line, so it is set back to the one that produced this
            // control.
            r.line = c.line;
            if (!frame.contains(c.rect)) {
                ok = r.Fail(QStringLiteral("\"%1\" lies outside the window").arg(c.name));
                break;
            }
            if (names.contains(c.name)) {
                ok = r.Fail(QStringLiteral("\"%1\" is given twice").arg(c.name));
                break;
            }
            names.insert(c.name);
        }
    }
    if (!ok) {
        // Callers may pass a null error when they don't need the message.
        if (error) *error = r.error;
        return std::nullopt;
    }
    // desc is a member of r, not a local variable itself, so without std::move it would be copied
    // into the optional.
    return std::move(r.desc);
}

}  // namespace rv57::skingen
