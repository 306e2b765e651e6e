#pragma once
// Whole-file writes through a temporary file and an atomic rename, so that a crash or a full
// disk never leaves a half-written file behind.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace rv57 {

bool WriteFileAtomic(const QString& path, std::span<const std::uint8_t> data);
bool WriteFileAtomic(const QString& path, const QByteArray& data);

// Reads a whole file of at most `maxSize` bytes; nothing when missing, unreadable or larger.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize = 64 * 1024 * 1024);

}  // namespace rv57
