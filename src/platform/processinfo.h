#pragma once
// What a running process tells about the game it is, read from /proc once when the process is
// first seen: the program (/proc/PID/exe), the command line, the few environment variables that
// name a Wine prefix or a Steam game, the working folder, and the Flatpak application id of a
// sandboxed process. Everything is read from files the process' owner may read; what cannot be
// read stays empty. The parsers take any bytes and never fail on them: they keep what is well
// formed and drop the rest.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/result.h"

namespace rv57 {

struct ProcessFacts {
    QString program;        // the target of /proc/PID/exe; empty when unreadable
    QStringList arguments;  // the command line's words
    QString folder;         // the working folder (/proc/PID/cwd)
    QString home;           // HOME
    QString winePrefix;     // WINEPREFIX
    QString compatData;     // STEAM_COMPAT_DATA_PATH (Proton's prefix is its "pfx")
    QString steamAppId;     // SteamAppId, else SteamGameId: digits only
    QString flatpakId;      // the application of a Flatpak sandbox
};

// The words of /proc/PID/cmdline: separated by zero bytes; the empty words a process leaves
// at the end when it rewrites its command line are dropped.
QStringList ParseCommandLine(const QByteArray& bytes);

// The variables of /proc/PID/environ ("NAME=value" separated by zero bytes) that `facts`
// keeps; a Steam id that is not a positive decimal number is left out.
void ParseEnvironment(const QByteArray& bytes, ProcessFacts& facts);

// The application id of a sandbox's .flatpak-info (its [Application] group's "name"); refused
// with a reason when there is none or it is not a well-formed application id.
Result<QString> ParseFlatpakInfo(const QByteArray& bytes);

// Whether `id` is a well-formed Flatpak application id (reverse-DNS: at least three parts of
// letters, digits, '_' and '-', none starting with a digit, at most 255 characters).
bool IsFlatpakAppId(const QString& id);

// Whether `id` is a Steam application id: a positive decimal number of at most 10 digits.
bool IsSteamAppId(const QString& id);

// When a process started, in clock ticks after boot: field 22 of /proc/PID/stat, read after the
// command name's closing parenthesis (the name itself may hold any character). Refused with a
// reason when the line is not one.
Result<quint64> ParseStatStartTime(const QByteArray& bytes);

// The same for a process; 0 when it cannot be read.
quint64 ProcessStartTime(const QString& procRoot, int pid);

// The program a process runs, or empty when it cannot be read.
QString ProcessProgram(const QString& procRoot, int pid);

// Everything above for one process; `program` is its program when already read.
ProcessFacts ReadProcessFacts(const QString& procRoot, int pid, const QString& program = {});

}  // namespace rv57
