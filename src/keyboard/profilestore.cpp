#include "keyboard/profilestore.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "common/savefile.h"
#include "keyboard/configfolder.h"

namespace rv57 {

namespace {
// The profiles that `index` asks for as [first, last], or nothing.
bool Range(int index, int& first, int& last) {
    // -1 becomes 0 to 4 and 3 becomes 3 to 3, while -2 and 5 are refused, so callers can
    // dereference `Record(i)` unchecked.
    if (index < -1 || index >= kProfileCount) return false;
    first = index < 0 ? 0 : index;
    last = index < 0 ? kProfileCount - 1 : index;
    return true;
}
}  // namespace

ProfileRecord* ProfileStore::Record(int index) {
    if (index < 0 || index >= kProfileCount) return nullptr;
    return &records_[static_cast<std::size_t>(index)];
}

const ProfileRecord* ProfileStore::Record(int index) const {
    if (index < 0 || index >= kProfileCount) return nullptr;
    return &records_[static_cast<std::size_t>(index)];
}

QString ProfileStore::Path(int index) const {
    return InKeyboardConfigFolder(ProfileFileName(index));
}

namespace {
// The path with every link resolved, in the folder and in the file itself; a file that does
// not exist yet is named inside its resolved folder.
QString Resolved(const QString& path) {
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty()) return file;
    const QString folder = info.absoluteDir().canonicalPath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
                           info.fileName());
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
}  // namespace

bool ProfileStore::IsOwnPath(const QString& path) const {
    const QString wanted = Resolved(path);
    for (int i = 0; i < kProfileCount; ++i) {
        const QString own = Path(i);
        if (own.isEmpty()) continue;
        // A hard link to an own file is the same file under another name.
        if (Resolved(own) == wanted || SameFile(own, path)) return true;
    }
    return false;
}

void ProfileStore::Load(int index) {
    int first = 0, last = 0;
    if (!Range(index, first, last)) return;
    for (int i = first; i <= last; ++i) {
        const QString path = Path(i);
        *Record(i) = ProfileRecord::Default(i);
        if (!path.isEmpty()) {
            const auto parsed = ReadProfileFile(path);
            if (parsed.IsOk()) {
                *Record(i) = parsed.Value();
                continue;
            }
            // A damaged file that cannot be moved aside stays rather than be overwritten.
            if (!SetDamagedFileAside(
                    path, QString::fromStdString(parsed.Err().Reason()),
                    QStringLiteral("profile %1 is back to its defaults").arg(i + 1)))
                continue;
        }
        if (const auto saved = Save(i); saved.IsError())
            TellUser(QString::fromStdString(saved.Err().Reason()));
    }
}

Result<void> ProfileStore::Save(int index) {
    int first = 0, last = 0;
    if (!Range(index, first, last)) return Success();
    const QString folder = KeyboardConfigFolder();
    if (!folder.isEmpty()) QDir().mkpath(folder);
    for (int i = first; i <= last; ++i) {
        ProfileRecord& p = *Record(i);
        p.UpdateSum();
        const QString path = Path(i);
        if (path.isEmpty()) continue;
        // A synchronised write costs more than the comparison.
        const auto current = ReadWholeFile(path, static_cast<qint64>(kProfileSize));
        if (current && current->size() == static_cast<qsizetype>(kProfileSize) &&
            std::memcmp(current->constData(), p.data(), kProfileSize) == 0)
            continue;
        if (auto written = WriteFileAtomic(path, p.span()); written.IsError()) return written;
    }
    return Success();
}

void ProfileStore::UpdateChecksums() {
    for (auto& p : records_) p.UpdateChecksums();
}

void ProfileStore::DeleteFiles() const {
    for (int i = 0; i < kProfileCount; ++i) {
        const QString path = Path(i);
        if (!path.isEmpty()) QFile::remove(path);
    }
}

}  // namespace rv57
