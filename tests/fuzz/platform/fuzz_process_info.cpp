// What a process' /proc files hold, whatever bytes they are: the command line keeps no empty
// last word, a Steam id kept from an environment is a valid id, and a sandbox's application id
// is either refused with a reason or well formed; a status line gives a start time or a reason.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "platform/processinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList words = rv57::ParseCommandLine(bytes);
    if (!words.isEmpty() && words.back().isEmpty()) std::abort();
    rv57::ProcessFacts facts;
    rv57::ParseEnvironment(bytes, facts);
    if (!facts.steamAppId.isEmpty() && !rv57::IsSteamAppId(facts.steamAppId)) std::abort();
    const rv57::Result<QString> id = rv57::ParseFlatpakInfo(bytes);
    if (id.IsOk() ? !rv57::IsFlatpakAppId(id.Value()) : id.Err().Reason().empty()) std::abort();
    const rv57::Result<quint64> start = rv57::ParseStatStartTime(bytes);
    if (start.IsError() && start.Err().Reason().empty()) std::abort();
    return 0;
}
