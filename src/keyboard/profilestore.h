#pragma once
// The five profiles in memory and their files in the configuration folder.

#include <QString>
#include <array>

#include "common/result.h"
#include "device/classdevice.h"
#include "keyboard/profile.h"

namespace rv57 {

class ProfileStore {
public:
    // Profile `index` (0 to 4), or null.
    ProfileRecord* Record(int index);
    const ProfileRecord* Record(int index) const;

    // The file of profile `index`; empty without a configuration folder.
    QString Path(int index) const;
    // Whether `path` names one of the five profile files, through links or not.
    bool IsOwnPath(const QString& path) const;

    // Reads profile `index` (-1: all five; other values: nothing). A missing file gives the
    // default record, which is saved. A damaged one (not exactly one record with a matching
    // sum) is moved aside first, and the user is told where it went.
    void Load(int index);
    // Writes profile `index` (-1: all five; other values: nothing) with a fresh profile sum,
    // creating the folder when needed. A file that already holds the record is left alone.
    // Stops at the first file that cannot be written: the error names it and says why, and
    // that file keeps its old content.
    Result<void> Save(int index);
    // Every keyboard-side checksum and the profile sum of all five.
    void UpdateChecksums();
    void DeleteFiles() const;

private:
    // Aligned so that the wide buffers handed out as char16_t* are aligned too.
    alignas(8) std::array<ProfileRecord, kProfileCount> records_{};
};

}  // namespace rv57
