#include "lighting/programlink.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "common/savefile.h"

namespace rv57 {

namespace {

// Desktop entries are small; anything larger is not one.
constexpr qint64 kMaxDesktopEntry = 256 * 1024;

// The first word of an Exec value: a quoted word keeps its spaces, backslash escapes inside
// quotes are undone, field codes (%f, %U, ...) end nothing since the first word is the program.
QString FirstExecWord(const QString& value) {
    QString word;
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace()) ++i;
    if (i < value.size() && value[i] == QLatin1Char('"')) {
        for (++i; i < value.size(); ++i) {
            const QChar c = value[i];
            // The character after a backslash is taken as it is, so "a\"b" in quotes gives a"b and
            // the inner quote does not end the word. A backslash at the very end has nothing to
            // escape and is kept as text.
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                word += value[++i];
                continue;
            }
            if (c == QLatin1Char('"')) return word;
            word += c;
        }
        return {};  // an unterminated quote
    }
    // Outside quotes, backslashes and quote characters are ordinary text, and the word ends at the
    // first space. A blank value gives an empty word.
    for (; i < value.size() && !value[i].isSpace(); ++i) word += value[i];
    return word;
}

// Programs that run other programs: a process of one of them is seldom the game, and a link to
// one would switch the profile at every shell, sandboxed application or snap that starts.
bool IsLauncher(const QString& fileName) {
    static const QStringList launchers{
        QStringLiteral("sh"),   QStringLiteral("bash"),    QStringLiteral("dash"),
        QStringLiteral("zsh"),  QStringLiteral("ksh"),     QStringLiteral("mksh"),
        QStringLiteral("fish"), QStringLiteral("csh"),     QStringLiteral("tcsh"),
        QStringLiteral("env"),  QStringLiteral("flatpak"), QStringLiteral("snap")};
    return launchers.contains(fileName);
}

ProgramLink CheckExecutable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {{}, QStringLiteral("The program \"%1\" does not exist.").arg(path)};
    if (!info.isFile() || !info.isExecutable())
        return {{}, QStringLiteral("\"%1\" is not a program that can be run.").arg(path)};
    const QString real = info.canonicalFilePath();
    if (IsLauncher(info.fileName()) || IsLauncher(QFileInfo(real).fileName()))
        return {
            {},
            QStringLiteral("\"%1\" starts other programs; link the game's own program.").arg(path)};
    // A running script is its interpreter's process, so a script's path never matches.
    QFile file(real);
    if (file.open(QIODevice::ReadOnly) && file.read(2) == "#!")
        return {{}, QStringLiteral("\"%1\" is a script; link the program it starts.").arg(path)};
    return {info.absoluteFilePath(), {}};
}

}  // namespace

ProgramLink ProgramOfDesktopEntry(const QByteArray& content) {
    bool inEntry = false;
    QString exec;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Another group header switches the flag off again, so the Exec lines of groups such
            // as [Desktop Action ...] are passed over.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec"))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The key must be exactly Exec once spaces are trimmed: "Exec = game" is accepted, while
        // "ExecOther=game" got past the prefix test and is dropped here.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec")) continue;
        exec = line.mid(eq + 1);
        break;
    }
    if (exec.trimmed().isEmpty())
        return {{}, QStringLiteral("The desktop entry names no program (no Exec line).")};
    QString word = FirstExecWord(exec);
    // "env NAME=value ... program" starts the program with a changed environment.
    if (word == QLatin1String("env")) {
        // Takes one assignment off per round. With "env A=1 B=2 game %f", rest goes from " A=1 B=2
        // game %f" to " B=2 game %f" to " game %f", and word ends as "game". A word starting with
        // a slash is the program even if its path contains an equals sign.
        QString rest = exec.trimmed().mid(3);
        for (;;) {
            word = FirstExecWord(rest);
            if (!word.contains(QLatin1Char('=')) || word.startsWith(QLatin1Char('/'))) break;
            rest = rest.trimmed().mid(word.size());
        }
    }
    if (word.isEmpty() || word.startsWith(QLatin1Char('%')))
        return {{}, QStringLiteral("The desktop entry's Exec line names no program.")};
    // A word with a slash is returned without touching the disk; ResolveProgramLink does the
    // existence and permission checks afterwards.
    if (word.contains(QLatin1Char('/'))) return {word, {}};
    const QString found = QStandardPaths::findExecutable(word);
    if (found.isEmpty())
        return {{},
                QStringLiteral("The program \"%1\" of the desktop entry is not on the path.")
                    .arg(word)};
    return {found, {}};
}

ProgramLink ResolveProgramLink(const QString& path) {
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        const auto content = ReadWholeFile(path, kMaxDesktopEntry);
        if (!content)
            return {{}, QStringLiteral("The desktop entry \"%1\" cannot be read.").arg(path)};
        const ProgramLink link = ProgramOfDesktopEntry(*content);
        if (link.program.isEmpty()) return link;
        return CheckExecutable(link.program);
    }
    return CheckExecutable(path);
}

}  // namespace rv57
