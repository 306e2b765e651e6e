// Steam's text files of any content: parsed or refused with a reason, never both; a game read
// from one has a valid id and a name, and a library list holds absolute folders only.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "platform/processinfo.h"
#include "platform/steamlibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto nodes = rv57::ParseVdf(bytes);
    if (nodes.IsError() && nodes.Err().Reason().empty()) std::abort();
    const auto game = rv57::GameOfAppManifest(bytes, QStringLiteral("/s"));
    if (game.IsOk() && (!rv57::IsSteamAppId(game.Value().appId) || game.Value().name.isEmpty()))
        std::abort();
    if (game.IsOk() && nodes.IsError()) std::abort();
    const auto folders = rv57::LibraryFoldersOf(bytes);
    if (folders.IsOk())
        for (const QString& f : folders.Value())
            if (!f.startsWith(QLatin1Char('/'))) std::abort();
    return 0;
}
