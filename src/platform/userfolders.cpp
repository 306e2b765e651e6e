/*
 * Finds the program's folder and the place for the user's settings, and creates folders for the
 * user alone. UserConfigFolder gathers the facts from disk and environment, and ChooseConfigFolder
 * turns them into a path by text work only. ExistingFoldersOnce stands apart and reduces a list of
 * candidate paths to real folders.
 */
#include "platform/userfolders.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace rv57 {

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

}  // namespace

QString ProgramFolderOf(const QString& executablePath) {
    const QFileInfo info(QDir::fromNativeSeparators(executablePath));
    // A missing file has no real path; its folder as written is the best answer.
    const QString real = info.canonicalFilePath();
    const QString path = real.isEmpty() ? info.filePath() : real;
    const auto cut = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the slash: "/opt/rv57/rv57" gives "/opt/rv57/". A bare name that matches no file has
    // no slash and gives "./".
    return cut >= 0 ? path.left(cut + 1) : QStringLiteral("./");
}

QString ChooseConfigFolder(const QString& programFolder, bool programFolderWritable,
                           const QString& xdgConfigHome, const QString& home) {
    if (programFolderWritable) return WithSlash(programFolder) + QStringLiteral("config/");
    // The XDG rule: a relative value is invalid and ignored.
    const QString base = !xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome)
                             ? xdgConfigHome
                             : WithSlash(home) + QStringLiteral(".config");
    return WithSlash(QDir::cleanPath(base)) + QStringLiteral("rv57/");
}

QString UserConfigFolder(const QString& programFolder) {
    const QByteArray folder = QFile::encodeName(programFolder);
    // Creating a file in a folder needs both write and search rights, hence the two flags. Root
    // usually passes this test anywhere, so the marker file has the last word.
    const bool writable =
        !programFolder.isEmpty() && ::access(folder.constData(), W_OK | X_OK) == 0 &&
        !QFileInfo::exists(WithSlash(programFolder) + QLatin1String(kInstalledFolderMarker));
    return ChooseConfigFolder(programFolder, writable, qEnvironmentVariable("XDG_CONFIG_HOME"),
                              QDir::homePath());
}

bool MakeConfigFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    // An existing folder is accepted as it is, with its rights unchanged. This also ends the
    // recursion into the parents.
    if (QFileInfo(clean).isDir()) return true;
    const QString parent = QFileInfo(clean).path();
    constexpr auto kUserOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFileInfo(parent).isDir()) {
        // Missing parents (a fresh ~/.config) get the same rights, as the XDG rule asks.
        if (!MakeConfigFolder(parent)) return false;
    }
    // mkdir also fails when another process has just made the folder, so the second test decides.
    // A plain file of that name gives false.
    return QDir().mkdir(clean, kUserOnly) || QFileInfo(clean).isDir();
}

QStringList ExistingFoldersOnce(const QStringList& candidates) {
    QStringList folders;
    for (const QString& c : candidates) {
        const QString real = QFileInfo(c).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isDir() && !folders.contains(real))
            folders.append(real);
    }
    return folders;
}

}  // namespace rv57
