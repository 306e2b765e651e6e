/*
 * Keeps the five profile records in memory and mirrors each to its own file in the configuration
 * folder. Loading replaces a record by its file's content or by the default, so it is complete
 * even when there is no folder. Saving first refreshes the profile sum, then compares with the
 * disk and writes only what differs. Load and Save share one helper that turns an index into a run
 * of profiles.
 */
#include "keyboard/profilestore.h"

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

bool ProfileStore::IsOwnPath(const QString& path) const {
    // Both sides are made absolute and cleaned, so a relative path or one containing ".." still
    // matches.
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < kProfileCount; ++i) {
        const QString own = Path(i);
        if (!own.isEmpty() && QDir::cleanPath(QFileInfo(own).absoluteFilePath()) == wanted)
            return true;
    }
    return false;
}

void ProfileStore::Load(int index) {
    int first = 0, last = 0;
    if (!Range(index, first, last)) return;
    for (int i = first; i <= last; ++i) {
        const QString path = Path(i);
        ProfileParse parsed = path.isEmpty() ? ProfileParse{} : ReadProfileFile(path);
        if (parsed.record) {
            *Record(i) = *parsed.record;
        } else {
            *Record(i) = ProfileRecord::Default(i);
            Save(i);
        }
    }
}

void ProfileStore::Save(int index) {
    int first = 0, last = 0;
    if (!Range(index, first, last)) return;
    const QString folder = KeyboardConfigFolder();
    if (!folder.isEmpty()) QDir().mkpath(folder);
    for (int i = first; i <= last; ++i) {
        ProfileRecord& p = *Record(i);
        // Comes before the comparison because the sum is among the compared bytes, and before the
        // path check so that memory is updated even without a folder.
        p.UpdateSum();
        const QString path = Path(i);
        if (path.isEmpty()) continue;
        // A synchronised write costs more than the comparison.
        const auto current = ReadWholeFile(path, static_cast<qint64>(kProfileSize));
        // The size is tested first, as `memcmp` reads a whole record from the buffer.
        if (current && current->size() == static_cast<qsizetype>(kProfileSize) &&
            std::memcmp(current->constData(), p.data(), kProfileSize) == 0)
            continue;
        WriteFileAtomic(path, p.span());
    }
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
