#include "shell/programlink.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

#include "common/savefile.h"
#include "shell/desktopentry.h"
#include "shell/gamelink.h"
#include "shell/profileblock.h"

namespace rv57 {

namespace {

// The words of an Exec value: a quoted word keeps its spaces and has its backslash escapes
// undone; in the others field codes are dropped ("%%" is a percent sign), and a word that was
// only field codes goes with them. Nothing when a quote is not closed.
std::optional<QStringList> ExecWords(const QString& value) {
    QStringList words;
    qsizetype i = 0;
    for (;;) {
        while (i < value.size() && value[i].isSpace()) ++i;
        if (i >= value.size()) return words;
        if (value[i] == QLatin1Char('"')) {
            QString word;
            for (++i;; ++i) {
                if (i >= value.size()) return std::nullopt;
                const QChar c = value[i];
                if (c == QLatin1Char('"')) break;
                if (c == QLatin1Char('\\') && i + 1 < value.size()) ++i;
                word += value[i];
            }
            ++i;
            words.append(word);
            continue;
        }
        QString word;
        bool kept = false;  // the word has more than field codes
        for (; i < value.size() && !value[i].isSpace(); ++i) {
            if (value[i] == QLatin1Char('%') && i + 1 < value.size() && !value[i + 1].isSpace()) {
                if (value[++i] != QLatin1Char('%')) continue;
            }
            word += value[i];
            kept = true;
        }
        if (kept) words.append(word);
    }
}

// The path of a program named by an Exec word: as it is with a folder, else found on PATH.
Error Refused(ErrorKind kind, const QString& why) {
    return Error(kind, why.toStdString());
}

Result<QString> FindProgram(const QString& word) {
    if (word.contains(QLatin1Char('/'))) return word;
    const QString found = QStandardPaths::findExecutable(word);
    if (found.isEmpty())
        return Refused(ErrorKind::NotFound,
                       QStringLiteral("The program \"%1\" of the desktop entry is not on the path.")
                           .arg(word));
    return found;
}

}  // namespace

// Programs that run other programs: a process of one of them is seldom the game, and a link to
// one would switch the profile at every shell, sandboxed application or snap that starts.
bool IsLauncherName(const QString& fileName) {
    static const QStringList launchers{
        QStringLiteral("sh"),   QStringLiteral("bash"),    QStringLiteral("dash"),
        QStringLiteral("zsh"),  QStringLiteral("ksh"),     QStringLiteral("mksh"),
        QStringLiteral("fish"), QStringLiteral("csh"),     QStringLiteral("tcsh"),
        QStringLiteral("env"),  QStringLiteral("flatpak"), QStringLiteral("snap")};
    return launchers.contains(fileName);
}

namespace {

Result<QString> CheckExecutable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Refused(ErrorKind::NotFound,
                       QStringLiteral("The program \"%1\" does not exist.").arg(path));
    if (!info.isFile() || !info.isExecutable())
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("\"%1\" is not a program that can be run.").arg(path));
    const QString real = info.canonicalFilePath();
    if (IsLauncherName(info.fileName()) || IsLauncherName(QFileInfo(real).fileName()))
        return Refused(
            ErrorKind::Invalid,
            QStringLiteral("\"%1\" starts other programs; link the game's own program.").arg(path));
    // A running script is its interpreter's process, so a script's path never matches.
    QFile file(real);
    if (file.open(QIODevice::ReadOnly) && file.read(2) == "#!")
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("\"%1\" is a script; link the program it starts.").arg(path));
    return info.absoluteFilePath();
}

// A desktop entry file's content, or the reason it cannot be had.
Result<QByteArray> ReadEntryFile(const QString& path) {
    auto content = ReadWholeFile(path, kMaxDesktopEntry);
    if (!content)
        return Refused(ErrorKind::NotFound,
                       QStringLiteral("The desktop entry \"%1\" cannot be read.").arg(path));
    return *content;
}

// The words of the entry's Exec line (at least one), or the reason there are none.
Result<QStringList> EntryCommandWords(const DesktopEntryKeys& entry) {
    if (entry.exec.trimmed().isEmpty())
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("The desktop entry names no program (no Exec line)."));
    std::optional<QStringList> words = ExecWords(entry.exec);
    if (!words || words->isEmpty())
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("The desktop entry's Exec line names no program."));
    return *words;
}

}  // namespace

Result<DesktopCommand> CommandOfDesktopEntry(const QByteArray& content) {
    const DesktopEntryKeys entry = ReadDesktopEntryKeys(content);
    Result<QStringList> words = EntryCommandWords(entry);
    if (words.IsError()) return words.Err();
    const Result<QString> program = FindProgram(words.Value().takeFirst());
    if (program.IsError()) return program.Err();
    return DesktopCommand{program.Value(), words.Value(), entry.path};
}

bool IsDesktopEntryPath(const QString& path) {
    return path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

Result<DesktopCommand> CommandOfDesktopEntryFile(const QString& path) {
    const Result<QByteArray> content = ReadEntryFile(path);
    if (content.IsError()) return content.Err();
    return CommandOfDesktopEntry(content.Value());
}

Result<QString> ProgramOfDesktopEntry(const QByteArray& content) {
    Result<QStringList> found = EntryCommandWords(ReadDesktopEntryKeys(content));
    if (found.IsError()) return found.Err();
    QStringList& words = found.Value();
    // "env NAME=value ... program" starts the program with a changed environment: the program
    // is the first word that is not an assignment.
    if (words.front() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.front().contains(QLatin1Char('=')) &&
               !words.front().startsWith(QLatin1Char('/')))
            words.removeFirst();
        if (words.isEmpty())
            return Refused(ErrorKind::Invalid,
                           QStringLiteral("The desktop entry's Exec line names no program."));
    }
    return FindProgram(words.front());
}

std::optional<QString> GameOfDesktopEntry(const QByteArray& content) {
    const std::optional<QStringList> found = ExecWords(ReadDesktopEntryKeys(content).exec);
    if (!found || found->size() < 2) return std::nullopt;
    const QStringList& words = *found;
    const QString program = QFileInfo(words.front()).fileName();
    if (program == QLatin1String("flatpak") && words[1] == QLatin1String("run")) {
        // "flatpak run [--option ...] ID [arguments]": the first word that is no option.
        for (qsizetype i = 2; i < words.size(); ++i) {
            if (words[i].startsWith(QLatin1Char('-'))) continue;
            if (!IsFlatpakAppId(words[i])) return std::nullopt;
            return FlatpakLink(words[i]);
        }
        return std::nullopt;
    }
    if (program == QLatin1String("steam")) {
        const QLatin1String run("steam://rungameid/");
        for (const QString& word : words.mid(1))
            if (word.startsWith(run) && IsSteamAppId(word.mid(run.size())))
                return SteamLink(word.mid(run.size()));
    }
    return std::nullopt;
}

namespace {

Result<QString> ResolveLinkText(const QString& path) {
    switch (ParseGameLink(path).kind) {
        case LinkKind::Steam:
        case LinkKind::Flatpak:
            return path;
        case LinkKind::Windows:
            // A Windows path names a file only inside the prefix of the process that runs it.
            if (IsWindowsDrivePath(path)) return path;
            if (!QFileInfo(path).isFile())
                return Refused(ErrorKind::NotFound,
                               QStringLiteral("The program \"%1\" does not exist.").arg(path));
            return QFileInfo(path).absoluteFilePath();
        case LinkKind::None:
        case LinkKind::Program:
            break;
    }
    if (IsDesktopEntryPath(path)) {
        const Result<QByteArray> content = ReadEntryFile(path);
        if (content.IsError()) return content.Err();
        if (std::optional<QString> game = GameOfDesktopEntry(content.Value())) return *game;
        const Result<QString> program = ProgramOfDesktopEntry(content.Value());
        if (program.IsError()) return program;
        return CheckExecutable(program.Value());
    }
    return CheckExecutable(path);
}

}  // namespace

Result<QString> ResolveProgramLink(const QString& path) {
    Result<QString> link = ResolveLinkText(path);
    // Cut, a link would name another file; it must fit the profile's field whole.
    if (link.IsOk() && link.Value().size() > ProfileBlock::kPathChars)
        return Refused(ErrorKind::TooLarge,
                       QStringLiteral("The link to \"%1\" is longer than %2 characters.")
                           .arg(path)
                           .arg(ProfileBlock::kPathChars));
    return link;
}

}  // namespace rv57
