// Light-sync file contents of any size: a content is taken only when it is 50 bytes whose sum
// fits, and a taken setting written again gives the same bytes back.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "lightsync/lightsync.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const rv57::Result<rv57::LightSyncData> parsed = rv57::ParseLightSyncFile(content);
    if (parsed.IsError()) {
        if (parsed.Err().Reason().empty()) std::abort();
        return 0;
    }
    if (size != rv57::LightSyncFile::kSize) std::abort();
    const rv57::LightSyncFile again = rv57::LightSyncFile::From(parsed.Value());
    const QByteArray bytes(reinterpret_cast<const char*>(again.data()),
                           static_cast<qsizetype>(again.size()));
    if (bytes != content) std::abort();
    return 0;
}
