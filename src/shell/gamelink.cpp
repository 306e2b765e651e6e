/*
 * Sorts a profile's link text into a kind and decides whether a running process fits it. A process
 * is identified once: its command line is searched for a Windows program, whose path is resolved
 * through the process's own Wine prefix. Matching then compares that stored result with the link,
 * so one identified process can be tested against many links. Files are compared by canonical path
 * where both sides resolve, and by their Windows text otherwise.
 */
#include "shell/gamelink.h"

#include <QDir>
#include <QFileInfo>

namespace rv57 {

namespace {

const QLatin1String kExe(".exe");

// The file names of Wine's loader and preloader (Proton ships the same names).
bool IsWineLoader(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name == QLatin1String("wine") || name == QLatin1String("wine64") ||
           name == QLatin1String("wine-preloader") || name == QLatin1String("wine64-preloader");
}

bool EndsWithExe(const QString& word) {
    // The length test keeps a bare ".exe" from counting as a program name.
    return word.size() > kExe.size() && word.endsWith(kExe, Qt::CaseInsensitive);
}

// The last part of a path of either kind.
QString FileNameOf(const QString& path) {
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString ExistingFile(const QString& path) {
    const QFileInfo info(path);
    // The canonical path has symbolic links resolved, so two routes to one file compare equal; an
    // empty result means no such file.
    return info.isFile() ? info.canonicalFilePath() : QString();
}

// The process's own settings decide, since two processes may use different prefixes. This
// program's home folder is used only when the process's home is not known.
QString PrefixOf(const ProcessFacts& facts) {
    if (!facts.compatData.isEmpty()) return facts.compatData + QStringLiteral("/pfx");
    if (!facts.winePrefix.isEmpty()) return facts.winePrefix;
    const QString home = facts.home.isEmpty() ? QDir::homePath() : facts.home;
    return home + QStringLiteral("/.wine");
}

// The word of a Wine process' command line that names its Windows program: the first word when
// it is one (Wine names its processes so), else the first after the loader's own words.
std::optional<QString> WindowsWord(const ProcessFacts& facts) {
    const QStringList& words = facts.arguments;
    if (words.isEmpty()) return std::nullopt;
    if (EndsWithExe(words.front())) return words.front();
    // Without a loader as program or first word the process is not taken for Wine, even if a later
    // argument ends in ".exe".
    if (!IsWineLoader(facts.program) && !IsWineLoader(words.front())) return std::nullopt;
    // Only the first word that is not a loader is considered: "wine64 C:\G\x.exe" gives the path,
    // while "wine64 start x.exe" gives nothing, as "start" ends the search.
    for (const QString& word : words) {
        if (IsWineLoader(word)) continue;
        if (EndsWithExe(word)) return word;
        break;
    }
    return std::nullopt;
}

bool SameWindowsPath(const QString& a, const QString& b) {
    QString x = a, y = b;
    x.replace(QLatin1Char('/'), QLatin1Char('\\'));
    y.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

bool MatchesWindows(const QString& link, const RunningProcess& process) {
    if (!process.windows) return false;
    const WindowsProgram& running = *process.windows;
    // A link beginning with "/" is a file on this system; another is resolved with the facts of
    // this process, so the same "C:\" link may lead to different files for different processes.
    const QString linked = link.startsWith(QLatin1Char('/'))
                               ? ExistingFile(link)
                               : ResolveWindowsPath(link, process.facts);
    // When both files are known their comparison is final, and equal names in different folders do
    // not match.
    if (!linked.isEmpty() && !running.file.isEmpty())
        return linked.compare(running.file, Qt::CaseInsensitive) == 0;
    // One side cannot be found here: the same Windows path, else the same file name.
    if (IsWindowsDrivePath(link) && IsWindowsDrivePath(running.word))
        return SameWindowsPath(link, running.word);
    // With the link "/games/a/Game.exe" and an unresolved word "D:\game.exe", only "Game.exe" and
    // "game.exe" are compared, and they match.
    return FileNameOf(link).compare(FileNameOf(running.word), Qt::CaseInsensitive) == 0;
}

bool MatchesSteam(const QString& appId, const ProcessFacts& facts) {
    if (facts.steamAppId == appId) return true;
    // Steam's reaper starts every game: "reaper SteamLaunch AppId=APPID -- ...".
    if (QFileInfo(facts.program).fileName() != QLatin1String("reaper")) return false;
    // The whole word must be equal, so a wanted "AppId=12" does not match "AppId=123".
    const QString wanted = QStringLiteral("AppId=") + appId;
    for (const QString& word : facts.arguments) {
        // What follows "--" is the game's own command, whose arguments must not be read as the
        // reaper's.
        if (word == QLatin1String("--")) break;
        if (word == wanted) return true;
    }
    return false;
}

}  // namespace

bool IsWindowsDrivePath(const QString& text) {
    // The size test comes first because the indexing below needs three characters. Letters outside
    // ASCII are no drive letters.
    return text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 128 &&
           text[1] == QLatin1Char(':') &&
           (text[2] == QLatin1Char('\\') || text[2] == QLatin1Char('/'));
}

GameLink ParseGameLink(const QString& text) {
    if (text.isEmpty()) return {};
    const QLatin1String steam(kSteamLinkPrefix), flatpak(kFlatpakLinkPrefix);
    // A prefix followed by an invalid id is not an error: the text falls through and is kept
    // whole, prefix included, as a program link.
    if (text.startsWith(steam) && IsSteamAppId(text.mid(steam.size())))
        return {LinkKind::Steam, text.mid(steam.size())};
    if (text.startsWith(flatpak) && IsFlatpakAppId(text.mid(flatpak.size())))
        return {LinkKind::Flatpak, text.mid(flatpak.size())};
    // A bare "x.exe" has neither a root nor a drive, so it stays a program link.
    if (EndsWithExe(text) && (text.startsWith(QLatin1Char('/')) || IsWindowsDrivePath(text)))
        return {LinkKind::Windows, text};
    return {LinkKind::Program, text};
}

QString SteamLink(const QString& appId) {
    return QLatin1String(kSteamLinkPrefix) + appId;
}

QString FlatpakLink(const QString& appId) {
    return QLatin1String(kFlatpakLinkPrefix) + appId;
}

QString ResolveWindowsPath(const QString& path, const ProcessFacts& facts) {
    if (path.isEmpty()) return {};
    QString rest = path;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (IsWindowsDrivePath(path)) {
        // Wine names its drive links in lower case, so "C:\Games\x.exe" is looked up under
        // "dosdevices/c:" and "Games/x.exe" is appended to that link's target.
        const QChar drive = path[0].toLower();
        QString base;
        if (drive == QLatin1Char('z')) {
            base = QStringLiteral("/");
        } else {
            base = QFileInfo(PrefixOf(facts) + QStringLiteral("/dosdevices/") + drive +
                             QLatin1Char(':'))
                       .canonicalFilePath();
            // Going on with an empty base would look for the rest of the path under the root
            // folder.
            if (base.isEmpty()) return {};
        }
        return ExistingFile(base + QLatin1Char('/') + rest.mid(3));
    }
    if (rest.startsWith(QLatin1Char('/'))) {
        // "\Games\x.exe" is on the current drive, which is not known here.
        return path.startsWith(QLatin1Char('/')) ? ExistingFile(rest) : QString();
    }
    // An empty folder would likewise turn a relative path into one from the root.
    if (facts.folder.isEmpty()) return {};
    return ExistingFile(facts.folder + QLatin1Char('/') + rest);
}

RunningProcess IdentifyProcess(ProcessFacts facts) {
    RunningProcess process;
    if (const std::optional<QString> word = WindowsWord(facts))
        process.windows = WindowsProgram{*word, ResolveWindowsPath(*word, facts)};
    // The facts are moved only after the word and its file have been worked out from them;
    // earlier, both would be read from a moved-from object.
    process.facts = std::move(facts);
    return process;
}

bool LinkMatchesProcess(const GameLink& link, const RunningProcess& process) {
    switch (link.kind) {
        case LinkKind::Windows:
            return MatchesWindows(link.value, process);
        case LinkKind::Steam:
            return MatchesSteam(link.value, process.facts);
        case LinkKind::Flatpak:
            // The empty test keeps a process outside a sandbox from matching a link whose value is
            // empty.
            return !process.facts.flatpakId.isEmpty() && process.facts.flatpakId == link.value;
        case LinkKind::None:
        case LinkKind::Program:
            return false;
    }
    return false;
}

}  // namespace rv57
