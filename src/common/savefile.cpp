/*
 * Replaces files through QSaveFile, which writes beside the target and puts the new content in
 * place only at commit, and reads files into memory under a size limit.
 */
#include "common/savefile.h"

#include <QFile>
#include <QSaveFile>

namespace rv57 {

bool WriteFileAtomic(const QString& path, std::span<const std::uint8_t> data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const auto n =
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
    if (n != static_cast<qint64>(data.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool WriteFileAtomic(const QString& path, const QByteArray& data) {
    return WriteFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            static_cast<std::size_t>(data.size())));
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    if (f.size() > maxSize) return std::nullopt;
    // Asks for one byte more than allowed, because the file may have grown since its size was
    // checked: with a limit of 100, getting 101 bytes means refusal.
    QByteArray data = f.read(maxSize + 1);
    if (data.size() > maxSize || f.error() != QFile::NoError) return std::nullopt;
    return data;
}

}  // namespace rv57
