#include "keyboard/pendingmark.h"

#include <QFile>
#include <QFileInfo>

#include "common/savefile.h"
#include "keyboard/configfolder.h"

namespace rv57 {

QString PendingWriteMark::Path() const {
    return InKeyboardConfigFolder(QString::fromLatin1(kFileName));
}

bool PendingWriteMark::IsSet() const {
    const QString path = Path();
    return !path.isEmpty() && QFileInfo::exists(path);
}

Result<void> PendingWriteMark::Set() const {
    const QString path = Path();
    if (path.isEmpty() || QFileInfo::exists(path)) return Success();
    // Empty: it takes no data block, so on a full disk the profile save that follows is the
    // one that fails, and the user learns which profile could not be saved.
    return WriteFileAtomic(path, QByteArray());
}

void PendingWriteMark::Clear() const {
    const QString path = Path();
    if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace rv57
