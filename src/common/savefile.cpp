#include "common/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace rv57 {

namespace {

// ".NAME.saving-PID-RANDOM": hidden, and the process that owns it can be told.
constexpr char kSaveInfix[] = ".saving-";

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

Result<void> WriteAll(int fd, const std::uint8_t* data, std::size_t size, const QString& name) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno, name);
        }
        if (n == 0) return ErrorFromErrno(ENOSPC, name);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Success();
}

}  // namespace

Error ErrorFromErrno(int error, const QString& what) {
    ErrorKind kind = ErrorKind::Failed;
    std::string why;
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            kind = ErrorKind::NoSpace;
            why = "no space left on the device";
            break;
        case EROFS:
            kind = ErrorKind::ReadOnly;
            why = "the file system is read-only";
            break;
        case EACCES:
        case EPERM:
            kind = ErrorKind::Permission;
            why = "permission denied";
            break;
        case ENOENT:
        case ENOTDIR:
            kind = ErrorKind::NotFound;
            why = "no such file or folder";
            break;
        default:
            why = std::strerror(error);
            break;
    }
    return Error(kind, why).In(what.toStdString());
}

Result<void> WriteFileAtomic(const QString& pathIn, std::span<const std::uint8_t> data) {
    // Links are followed to the end of their chain: the last target gets the new content and
    // every link stays (a link left in the chain would be replaced by the file instead). A loop
    // ends the walk; the save then fails on the link it stopped at.
    QString path = pathIn;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo link(path);
        if (!link.isSymLink()) break;
        path = link.symLinkTarget();
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    struct stat old {};
    const bool exists = ::stat(Native(path).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return Error(ErrorKind::Invalid, "not a regular file").In(pathIn.toStdString());

    const QString temp = info.absoluteDir().filePath(
        QStringLiteral(".%1%2%3-%4")
            .arg(name, QLatin1String(kSaveInfix))
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const int fd = ::open(Native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorFromErrno(errno, path);
    auto fail = [&](const Error& e) -> Result<void> {
        ::unlink(Native(temp).constData());
        return e;
    };
    // The file keeps its permissions when it is replaced.
    if (exists) (void)::fchmod(fd, old.st_mode & 07777);
    Result<void> written = WriteAll(fd, data.data(), data.size(), path);
    // Delayed allocation reports a full disk at the flush, not at the write.
    if (written.IsOk() && ::fsync(fd) != 0) written = ErrorFromErrno(errno, path);
    if (::close(fd) != 0 && written.IsOk()) written = ErrorFromErrno(errno, path);
    if (written.IsError()) return fail(written.Err());
    if (::rename(Native(temp).constData(), Native(path).constData()) != 0)
        return fail(ErrorFromErrno(errno, path));
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(Native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return Success();
}

Result<void> WriteFileAtomic(const QString& path, const QByteArray& data) {
    return WriteFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            static_cast<std::size_t>(data.size())));
}

Result<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize) {
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrorFromErrno(errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ErrorFromErrno(errno, path);
    if (!S_ISREG(st.st_mode))
        return Error(ErrorKind::Invalid, "not a regular file").In(path.toStdString());
    const auto tooLarge = [&] {
        return Error(ErrorKind::TooLarge, "larger than " + std::to_string(maxSize) + " bytes")
            .In(path.toStdString());
    };
    if (st.st_size > maxSize) return tooLarge();
    QByteArray data;
    // Files of the kernel's own folders report no size; they are read to their end.
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno, path);
        }
        if (n == 0) break;
        data.append(buffer, n);
        if (data.size() > maxSize) return tooLarge();
    }
    return data;
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize) {
    auto r = ReadRegularFile(path, maxSize);
    if (r.IsError()) return std::nullopt;
    return std::move(r).Value();
}

Result<QString> KeepDamagedFile(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (::rename(Native(path).constData(), Native(aside).constData()) != 0)
        return ErrorFromErrno(errno, path);
    return aside;
}

int RemoveStaleSaveFiles(const QString& folder) {
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(kSaveInfix) + QStringLiteral("*")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names) {
        const qsizetype at = n.lastIndexOf(QLatin1String(kSaveInfix));
        const QStringList parts = n.mid(at + qsizetype(sizeof kSaveInfix) - 1).split('-');
        bool ok = false;
        const qint64 pid = parts.size() == 2 ? parts[0].toLongLong(&ok) : 0;
        if (!ok || pid <= 0) continue;
        // A live process may be saving right now; only files of processes that are gone go.
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
            QFile::remove(dir.filePath(n)))
            ++removed;
    }
    return removed;
}

}  // namespace rv57
