/*
 * Collects what /proc shows about one process into a ProcessFacts. ReadProcessFacts drives it:
 * small readers fetch raw bytes or link targets, and the parsers, which touch no files, turn those
 * into fields. A reader answers with an empty value on failure, and a parser's error is turned
 * into an empty or zero value by its caller here, so a process that ends halfway leaves some
 * fields empty and does not fail the whole. The proc root is a parameter throughout, so a folder
 * of the same shape can stand in for /proc.
 */
#include "platform/processinfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <climits>

namespace rv57 {

namespace {

// A command line or environment longer than this is cut there: what a game is named by comes
// first, and the kernel's own limit is far above what any of these needs.
constexpr qsizetype kMaxProcFile = 256 * 1024;
// A .flatpak-info is a few hundred bytes.
constexpr qsizetype kMaxFlatpakInfo = 64 * 1024;

// Reads a /proc file (their size shows as 0) up to `limit` bytes; empty when unreadable.
QByteArray ReadProcFile(const QByteArray& path, qsizetype limit) {
    // Close-on-exec keeps the descriptor out of programs this one starts.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray data;
    std::array<char, 4096> buffer{};
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal can interrupt the read before any byte arrives, so it is tried again. Any other
        // error ends the loop like the end of the file, and what was read so far is returned.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Reads may return any length, so the last piece is cut to keep the result within the
        // limit.
        data.append(buffer.data(), std::min<qsizetype>(n, limit - data.size()));
    }
    ::close(fd);
    return data;
}

QString ReadLink(const QByteArray& path) {
    std::array<char, PATH_MAX> target{};
    // readlink writes no terminating zero, so the returned length alone marks the end of the
    // target.
    const ssize_t n = ::readlink(path.constData(), target.data(), target.size() - 1);
    if (n <= 0) return {};
    return QFile::decodeName(QByteArray(target.data(), static_cast<qsizetype>(n)));
}

// The test against 128 limits isLetterOrNumber to ASCII, since it accepts letters of every script.
bool IsIdPart(const QString& part) {
    if (part.isEmpty() || part[0].isDigit()) return false;
    for (const QChar c : part)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') &&
            c != QLatin1Char('-'))
            return false;
    return true;
}

}  // namespace

QStringList ParseCommandLine(const QByteArray& bytes) {
    // Only trailing empty words are dropped; one in the middle is a real empty argument:
    // "a\0\0b\0" gives "a", "" and "b". Empty input gives no words.
    QList<QByteArray> parts = bytes.split('\0');
    while (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    QStringList words;
    words.reserve(parts.size());
    for (const QByteArray& part : parts) words.append(QFile::decodeName(part));
    return words;
}

bool IsSteamAppId(const QString& id) {
    if (id.isEmpty() || id.size() > 10) return false;
    // The digits are checked one by one because toULongLong also accepts a sign or surrounding
    // spaces. Ten digits cannot overflow 64 bits, and the final test refuses zero.
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    return id.toULongLong(&ok) > 0 && ok;
}

void ParseEnvironment(const QByteArray& bytes, ProcessFacts& facts) {
    QString gameId;
    for (const QByteArray& entry : bytes.split('\0')) {
        // Splits at the first '=', so a value may contain more of them. An entry without a name is
        // skipped.
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray name = entry.left(eq);
        const QString value = QFile::decodeName(entry.mid(eq + 1));
        if (name == "HOME") {
            facts.home = value;
        } else if (name == "WINEPREFIX") {
            facts.winePrefix = value;
        } else if (name == "STEAM_COMPAT_DATA_PATH") {
            facts.compatData = value;
        } else if (name == "SteamAppId") {
            if (IsSteamAppId(value)) facts.steamAppId = value;
        } else if (name == "SteamGameId") {
            // Held aside because the variables come in any order: SteamAppId must win even when it
            // stands later. With SteamAppId=0 and SteamGameId=620 the first is refused and 620 is
            // used.
            if (IsSteamAppId(value)) gameId = value;
        }
    }
    if (facts.steamAppId.isEmpty()) facts.steamAppId = gameId;
}

bool IsFlatpakAppId(const QString& id) {
    if (id.size() > 255) return false;
    // Empty parts are kept by the split and then refused by IsIdPart, so "org..Game" fails
    // although it has three parts.
    const QStringList parts = id.split(QLatin1Char('.'));
    if (parts.size() < 3) return false;
    for (const QString& part : parts)
        if (!IsIdPart(part)) return false;
    return true;
}

Result<QString> ParseFlatpakInfo(const QByteArray& bytes) {
    bool inApplication = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Each header switches the flag on or off, so a "name" in another group is not taken
            // for the application's.
            inApplication = line == "[Application]";
            continue;
        }
        if (!inApplication) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed() != "name") continue;
        const QString id = QString::fromUtf8(line.mid(eq + 1).trimmed());
        // The first "name" in the group decides: a malformed one is an error, and no later line is
        // tried.
        if (!IsFlatpakAppId(id))
            return Error(ErrorKind::Invalid, "The sandbox names no valid application id.");
        return id;
    }
    return Error(ErrorKind::NotFound, "The sandbox names no application.");
}

Result<quint64> ParseStatStartTime(const QByteArray& bytes) {
    // The last ')' ends the name, since the name may contain some itself: in "42 (a) b) S 1" the
    // fields start at "S".
    const qsizetype close = bytes.lastIndexOf(')');
    if (close < 0 || bytes.indexOf('(') < 0 || bytes.indexOf('(') > close)
        return Error(ErrorKind::Invalid, "The process status names no command.");
    // Fields 3 onwards follow the name: the start time is the 20th of them.
    const QList<QByteArray> fields = bytes.mid(close + 1).simplified().split(' ');
    // The list starts at field 3, so field 22 has index 19 and at least 20 fields are needed.
    constexpr qsizetype kStartField = 22 - 3;
    if (fields.size() <= kStartField)
        return Error(ErrorKind::Invalid, "The process status is cut short.");
    bool ok = false;
    const quint64 start = fields[kStartField].toULongLong(&ok);
    if (!ok) return Error(ErrorKind::Invalid, "The process status has no start time.");
    return start;
}

quint64 ProcessStartTime(const QString& procRoot, int pid) {
    const QByteArray path = QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/stat";
    return ParseStatStartTime(ReadProcFile(path, 4096)).ValueOr(0);
}

QString ProcessProgram(const QString& procRoot, int pid) {
    QString program =
        ReadLink(QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/exe");
    // A program replaced while it runs is named with this mark.
    const QLatin1String deleted(" (deleted)");
    // The mark is cut off so that "/opt/game (deleted)" still compares equal to "/opt/game".
    if (program.endsWith(deleted)) program.chop(deleted.size());
    return program;
}

ProcessFacts ReadProcessFacts(const QString& procRoot, int pid, const QString& program) {
    ProcessFacts facts;
    facts.program = program.isEmpty() ? ProcessProgram(procRoot, pid) : program;
    const QByteArray base = QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + '/';
    facts.arguments = ParseCommandLine(ReadProcFile(base + "cmdline", kMaxProcFile));
    facts.folder = ReadLink(base + "cwd");
    ParseEnvironment(ReadProcFile(base + "environ", kMaxProcFile), facts);
    // The path goes through the process's own root, so a sandboxed process shows the file inside
    // its sandbox. Outside one the file is normally absent and flatpakId stays empty.
    const QByteArray info = ReadProcFile(base + "root/.flatpak-info", kMaxFlatpakInfo);
    if (!info.isEmpty()) facts.flatpakId = ParseFlatpakInfo(info).ValueOr({});
    return facts;
}

}  // namespace rv57
