/*
 * Turns the desktop entries that Flatpak exports into a list of applications with one row per id.
 * A folder list is built first, from the session's environment or from given values, and the scan
 * then passes each file it can read through the single-entry check. A refused entry is left out
 * without ending the scan. Nothing is kept between calls, so each scan reads the folders afresh.
 */
#include "shell/flatpakapps.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/savefile.h"
#include "platform/processinfo.h"
#include "platform/userfolders.h"
#include "shell/desktopentry.h"

namespace rv57 {

namespace {

constexpr QLatin1String kDesktopSuffix(".desktop");

Error Refused(ErrorKind kind, const QString& why) {
    return Error(kind, why.toStdString());
}

// A name fit for one line of a menu: no control characters, no surrounding space, not too long.
QString MenuName(const QString& name) {
    QString out;
    // Turning control characters into spaces first lets simplified() merge them with their
    // neighbours, so "My\t\nGame" becomes "My Game".
    for (const QChar c : name) out += c.category() == QChar::Other_Control ? QLatin1Char(' ') : c;
    out = out.simplified();
    // The cut can fall just after a space, hence the second trim; the result may be shorter than
    // the limit.
    if (out.size() > kMaxFlatpakAppName) out = out.left(kMaxFlatpakAppName).trimmed();
    return out;
}

}  // namespace

Result<FlatpakApp> FlatpakAppOfDesktopEntry(const QByteArray& content, const QString& fileName) {
    // The reader looks at nothing past the limit, so a larger entry would otherwise be judged by
    // its first part alone.
    if (content.size() > kMaxDesktopEntry)
        return Refused(ErrorKind::TooLarge, QStringLiteral("The desktop entry is too large."));
    const DesktopEntryKeys keys = ReadDesktopEntryKeys(content);
    if (!keys.hasGroup)
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("The file is not a desktop entry (no [Desktop Entry])."));
    if (keys.hidden)
        return Refused(ErrorKind::NotFound, QStringLiteral("The desktop entry is hidden."));
    // An entry without a Type is let through; only a different type is refused.
    if (!keys.type.isEmpty() && keys.type != QLatin1String("Application"))
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("The desktop entry is not an application."));
    // This must come before the id is derived, because chopped() removes eight characters whatever
    // they are: "org.example.Game.desktop" gives "org.example.Game".
    if (!fileName.endsWith(kDesktopSuffix))
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("\"%1\" is not a desktop entry's name.").arg(fileName));
    // An application may export several entries, each named after its id with a tail; the
    // X-Flatpak key Flatpak writes into exported entries names the application itself.
    const QString id =
        keys.flatpakId.isEmpty() ? fileName.chopped(kDesktopSuffix.size()) : keys.flatpakId;
    // The id is checked whichever source it came from, the key or the file name.
    if (!IsFlatpakAppId(id))
        return Refused(ErrorKind::Invalid,
                       QStringLiteral("\"%1\" is not a Flatpak application id.").arg(id));
    const QString name = MenuName(keys.name);
    // Tested after cleaning, so a name made only of spaces or control characters is refused too.
    if (name.isEmpty())
        return Refused(ErrorKind::Invalid, QStringLiteral("The desktop entry has no name."));
    return FlatpakApp{id, name};
}

QStringList FlatpakExportFolders(const QString& home, const QString& userDir,
                                 const QString& systemDir, const QString& xdgDataDirs) {
    const QString applications = QStringLiteral("/applications");
    QStringList candidates{
        (userDir.isEmpty() ? home + QStringLiteral("/.local/share/flatpak") : userDir) +
            QStringLiteral("/exports/share") + applications,
        (systemDir.isEmpty() ? QStringLiteral("/var/lib/flatpak") : systemDir) +
            QStringLiteral("/exports/share") + applications};
    for (QString dir : xdgDataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
        if (dir.endsWith(QLatin1String("flatpak/exports/share")))
            candidates.append(dir + applications);
    }
    return ExistingFoldersOnce(candidates);
}

QStringList SessionFlatpakExportFolders() {
    // An unset variable reads as an empty string, which selects the default folder for that
    // installation.
    return FlatpakExportFolders(QDir::homePath(), qEnvironmentVariable("FLATPAK_USER_DIR"),
                                qEnvironmentVariable("FLATPAK_SYSTEM_DIR"),
                                qEnvironmentVariable("XDG_DATA_DIRS"));
}

std::vector<FlatpakApp> InstalledFlatpakApps(const QStringList& folders) {
    std::vector<FlatpakApp> apps;
    std::map<QString, std::size_t> byId;  // index in `apps`
    std::set<QString> named;              // ids whose entry bears the id as its file name
    for (const QString& folder : folders) {
        const QStringList entries =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        int read = 0;
        for (const QString& file : entries) {
            // The count restarts in each folder and includes entries that are later skipped.
            if (++read > kMaxFlatpakEntries) break;
            const std::optional<QByteArray> bytes =
                ReadWholeFile(folder + QLatin1Char('/') + file, kMaxDesktopEntry);
            if (!bytes) continue;
            Result<FlatpakApp> app = FlatpakAppOfDesktopEntry(*bytes, file);
            // Once an id's main entry has been taken, its further entries are ignored, so the
            // first main entry stays.
            if (app.IsError() || named.contains(app.Value().id)) continue;
            // The application's main entry (named by its id) names it better than its others.
            const bool main = file.chopped(kDesktopSuffix.size()) == app.Value().id;
            if (main) named.insert(app.Value().id);
            const auto found = byId.find(app.Value().id);
            if (found == byId.end()) {
                // The index is stored before the push, when apps.size() is still the position the
                // new element will get.
                byId.emplace(app.Value().id, apps.size());
                apps.push_back(std::move(app).Value());
            } else if (main) {
                // Overwriting in place keeps the index in byId valid; a side entry
                // "org.example.Game.Editor.desktop" read first thus gives way to
                // "org.example.Game.desktop".
                apps[found->second] = std::move(app).Value();
            }
        }
    }
    // Sorting comes last because it invalidates the indexes in byId. Equal names fall back to the
    // id, which is unique here, so the order does not depend on the folders.
    std::sort(apps.begin(), apps.end(), [](const FlatpakApp& a, const FlatpakApp& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return apps;
}

}  // namespace rv57
