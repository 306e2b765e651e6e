#include "lightsync/lightsync.h"

#include <QDir>

#include "common/appservices.h"
#include "common/savefile.h"
#include "device/classdevice.h"

namespace rv57 {

LightSyncFile LightSyncFile::From(const LightSyncData& data) {
    LightSyncFile f;
    std::copy(data.bytes.begin(), data.bytes.end(), f.bytes.begin());
    f.Set<Sum>(LightSyncSum(data.span()));
    return f;
}

LightSyncData LightSyncFile::Setting() const {
    LightSyncData d;
    d.Assign(Span<Data>());
    return d;
}

Result<LightSyncData> ParseLightSyncFile(const QByteArray& content) {
    if (content.size() != static_cast<qsizetype>(LightSyncFile::kSize))
        return Error(ErrorKind::Invalid, QStringLiteral("the file is %1 bytes long, not %2")
                                             .arg(content.size())
                                             .arg(LightSyncFile::kSize)
                                             .toStdString());
    LightSyncFile f;
    f.Assign(std::span(reinterpret_cast<const std::uint8_t*>(content.constData()),
                       static_cast<std::size_t>(content.size())));
    const LightSyncData data = f.Setting();
    const std::uint16_t sum = LightSyncSum(data.span());
    if (f.Get<LightSyncFile::Sum>() != sum)
        return Error(ErrorKind::Invalid,
                     QStringLiteral("the stored sum %1 is not the data's sum %2")
                         .arg(f.Get<LightSyncFile::Sum>(), 4, 16, QLatin1Char('0'))
                         .arg(sum, 4, 16, QLatin1Char('0'))
                         .toStdString());
    return data;
}

bool LoadLightSync(const QString& configFolder, LightSyncState& state) {
    const QString path = QDir(configFolder).filePath(QLatin1String(kLightSyncFileName));
    // Read a little more than a valid file so that a longer one is seen as too long.
    const auto content = ReadWholeFile(path, LightSyncFile::kSize + 1);
    const Result<LightSyncData> parsed =
        content ? ParseLightSyncFile(*content) : Error(ErrorKind::NotFound, "no file");
    const bool valid = parsed.IsOk();
    if (valid) {
        state.saved = parsed.Value();
    } else {
        state.saved = LightSyncData::Default();
        const QString why = QString::fromStdString(parsed.Err().Reason());
        if (SetDamagedFileAside(path, why, QStringLiteral("light sync is back to its defaults")))
            if (const auto saved = SaveLightSync(configFolder, state); saved.IsError())
                TellUser(QString::fromStdString(saved.Err().Reason()));
    }
    state.working = state.saved;
    return valid;
}

Result<void> SaveLightSync(const QString& configFolder, const LightSyncState& state) {
    const QString path = QDir(configFolder).filePath(QLatin1String(kLightSyncFileName));
    if (!QDir(configFolder).exists())
        return Error(ErrorKind::NotFound, "the configuration folder is missing")
            .In(path.toStdString());
    const LightSyncFile f = LightSyncFile::From(state.saved);
    return WriteFileAtomic(path, f.span());
}

int ApplyLightSync(const std::function<TClassDevice*(int)>& device, int deviceCount,
                   const LightSyncData* data, bool commit, bool preview, int type) {
    int asked = 0;
    for (int i = 0; i < deviceCount; ++i) {
        TClassDevice* d = device(i);
        if (d == nullptr || !d->IsAvailable(false) || !d->SupportsLightSync()) continue;
        const int mask = d->LightSyncMask();
        if (type < 0 && mask == 0) continue;
        if (type >= 0 && (mask & (1 << type)) == 0) continue;
        ++asked;
        if (data == nullptr ||
            (static_cast<std::uint32_t>(mask) & data->Get<LightSyncData::DeviceTypes>()) != 0)
            d->LightSyncUpdate(data, commit, preview);
        else
            d->LightSyncUpdate(nullptr, false, false);
    }
    return asked;
}

}  // namespace rv57
