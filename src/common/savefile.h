#pragma once
// Whole-file writes through a temporary file beside the target, flushed to the disk and
// checked before an atomic rename, so that a crash, a full disk or a read-only folder never
// leaves a half-written file behind: the target holds its old content or the new one. Reads
// open regular files only, so that a FIFO or a device given as a file cannot block the caller.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "common/result.h"

namespace rv57 {

// Writes `data` as the whole content of `path`. On failure the old file is left as it was and
// the error names the file and says why (no space left, read-only file system, permission...).
Result<void> WriteFileAtomic(const QString& path, std::span<const std::uint8_t> data);
Result<void> WriteFileAtomic(const QString& path, const QByteArray& data);

// Reads a whole regular file of at most `maxSize` bytes; the error says why not (missing,
// not a regular file, unreadable, larger).
Result<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize = 64 * 1024 * 1024);
// The same without the reason: nothing when missing, not a regular file, unreadable or larger.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize = 64 * 1024 * 1024);

// The temporary files a save leaves in `folder` when its process is killed before the rename
// (those of processes that are gone): removed. Answers how many were removed.
int RemoveStaleSaveFiles(const QString& folder);

// Moves a damaged file aside, to "NAME.damaged-YYYYMMDD-HHMMSS" beside it (with "-2", "-3"...
// when that name is taken), so that writing the default in its place loses nothing. Answers
// the new path.
Result<QString> KeepDamagedFile(const QString& path);

// An errno value as an error kind and the words for the user.
Error ErrorFromErrno(int error, const QString& what);

}  // namespace rv57
