#pragma once
// The light-sync file and the push of the setting to the devices. "lightSyncData.bin" holds the
// 48 bytes of the setting and their 16-bit sum; a file that is missing, of another size or with
// a wrong sum is replaced by the default setting.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/result.h"
#include "device/lightsyncdata.h"

namespace rv57 {

class TClassDevice;

inline constexpr char kLightSyncFileName[] = "lightSyncData.bin";

// The file's record: the setting, then its sum.
struct LightSyncFile : Record<50> {
    using Data = Bytes<0, 48>;
    using Sum = Field<std::uint16_t, 48>;

    static LightSyncFile From(const LightSyncData& data);
    LightSyncData Setting() const;
};
static_assert(LightSyncFile::kSize == 50);
static_assert(LightSyncFile::Sum::offset == LightSyncData::kSize);

// The setting of a file's content, or why it is refused (size, sum).
Result<LightSyncData> ParseLightSyncFile(const QByteArray& content);

// The shell's copies: what the file holds and what was last pushed.
struct LightSyncState {
    LightSyncData saved = LightSyncData::Default();
    LightSyncData working = LightSyncData::Default();
};

// Reads the file of `configFolder`; an invalid one is replaced by the default setting, written
// back. The working copy becomes the saved one. Answers whether the file was valid.
bool LoadLightSync(const QString& configFolder, LightSyncState& state);
// Writes the saved setting with its sum, whole, over the file; the error names the file (or
// the missing folder, which is not created here) and says why it could not be saved.
Result<void> SaveLightSync(const QString& configFolder, const LightSyncState& state);

// Pushes `data` (null: the devices leave light sync) to every available device that takes part
// in light sync and matches `type` (a device-type bit, or -1 for every device with a mask).
// A device whose mask shares no type with the data's types leaves light sync. Answers how many
// devices were asked.
int ApplyLightSync(const std::function<TClassDevice*(int)>& device, int deviceCount,
                   const LightSyncData* data, bool commit, bool preview, int type);

}  // namespace rv57
