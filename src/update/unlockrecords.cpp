/*
 * Turns the text form of the unlock records into a fixed table of nine rows of eight bytes, and
 * keeps one parsed copy of the compiled-in text for the whole process. Parsing ends at the first
 * bad line, and a failure hands out no partly filled table. The accessor drops the parser's reason
 * and reports a failure only as an empty optional.
 */
#include "update/unlockrecords.h"

#include <QFile>
#include <QList>

namespace rv57::fw {

Result<UnlockRecords> ParseUnlockRecords(const QByteArray& text) {
    UnlockRecords records{};
    std::size_t count = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        auto fail = [&](const QString& what) {
            return Error(ErrorKind::Invalid,
                         QStringLiteral("line %1: %2").arg(n + 1).arg(what).toStdString());
        };
        // Tested before the row is written, so a tenth data line fails here and does not index
        // past the table.
        if (count == kUnlockRecordCount) return fail(QStringLiteral("more than nine records"));
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < static_cast<qsizetype>(kUnlockRecordSize))
            return fail(QStringLiteral("fewer than eight bytes"));
        for (std::size_t i = 0; i < kUnlockRecordSize; ++i) {
            bool ok = false;
            const QByteArray& f = fields[static_cast<qsizetype>(i)];
            const uint v = f.toUInt(&ok, 16);
            // The length test keeps every byte at two digits: "1F" gives 31, while "F" and "01F"
            // are refused although both parse as numbers.
            if (!ok || f.size() != 2 || v > 0xFF)
                return fail(QStringLiteral("\"%1\" is not a byte").arg(QString::fromLatin1(f)));
            records[count][i] = static_cast<std::uint8_t>(v);
        }
        ++count;
    }
    if (count != kUnlockRecordCount)
        return Error(ErrorKind::Invalid,
                     QStringLiteral("%1 records instead of nine").arg(count).toStdString());
    return records;
}

const std::optional<UnlockRecords>& Rv57UnlockRecords() {
    // Built on the first call and kept, an empty result included, so a failed load is not tried
    // again.
    static const std::optional<UnlockRecords> records = [] {
        QFile f(QStringLiteral(":/model/unlock.txt"));
        if (!f.open(QIODevice::ReadOnly)) return std::optional<UnlockRecords>();
        const Result<UnlockRecords> parsed = ParseUnlockRecords(f.readAll());
        return parsed.IsOk() ? std::optional(parsed.Value()) : std::nullopt;
    }();
    return records;
}

}  // namespace rv57::fw
