/*
 * Collects a few keys from the main group of a desktop entry file in one pass over its lines.
 * ReadDesktopEntryKeys tracks whether the current line belongs to that group, and TakeFirst makes
 * the first of repeated keys win.
 */
#include "shell/desktopentry.h"

#include <QList>

namespace rv57 {

namespace {

// Reads a\sb as "a b". Both characters of an escape are consumed together, so an escaped backslash
// followed by s stays a backslash and an s. A lone backslash at the end is kept.
QString Unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += c;
    }
    return out;
}

// Sets `to` from the first of a key's values only.
void TakeFirst(QString& to, bool& taken, const QString& value) {
    // A separate flag is needed because an empty first value, as in "Name=", still counts as
    // taken.
    if (taken) return;
    to = value;
    taken = true;
}

}  // namespace

DesktopEntryKeys ReadDesktopEntryKeys(const QByteArray& content) {
    DesktopEntryKeys keys;
    bool inEntry = false, seenEntry = false;
    bool hasPath = false, hasName = false, hasType = false, hasHidden = false, hasFlatpak = false;
    QString hidden;
    for (const QByteArray& raw : content.left(kMaxDesktopEntry).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first such group is the entry; a second one is another group's name.
            inEntry = line == QLatin1String("[Desktop Entry]") && !seenEntry;
            seenEntry = seenEntry || inEntry;
            keys.hasGroup = keys.hasGroup || inEntry;
            continue;
        }
        if (!inEntry) continue;
        // Splits at the first "=" only, so "Exec=env A=1 app" keeps "env A=1 app" whole. Keys must
        // match exactly: "#Name" and "Name[de]" are ignored.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Exec is stored with its escapes intact, unlike Path and Name.
        if (key == QLatin1String("Exec"))
            TakeFirst(keys.exec, keys.hasExec, line.mid(eq + 1));
        else if (key == QLatin1String("Path"))
            TakeFirst(keys.path, hasPath, Unescaped(value));
        else if (key == QLatin1String("Name"))
            TakeFirst(keys.name, hasName, Unescaped(value));
        else if (key == QLatin1String("Type"))
            TakeFirst(keys.type, hasType, value);
        else if (key == QLatin1String("Hidden"))
            TakeFirst(hidden, hasHidden, value);
        else if (key == QLatin1String("X-Flatpak"))
            TakeFirst(keys.flatpakId, hasFlatpak, value);
    }
    // Only the exact text "true" hides the entry; a missing key or "True" does not.
    keys.hidden = hidden == QLatin1String("true");
    return keys;
}

}  // namespace rv57
