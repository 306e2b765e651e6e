#pragma once
// The range checks of a profile that comes from outside (an imported file, rv57ctl apply or
// profile check): besides its size and sum, every field with a range holds a value the pages
// can set, so that nothing the keyboard cannot take reaches it.

#include <QString>

#include "common/result.h"
#include "keyboard/profile.h"

namespace rv57 {

// Success, or an Invalid error naming the first field out of range and its value.
Result<void> CheckProfileRanges(const ProfileRecord& profile);

// Reads `path` as a profile file and checks it whole: size, sum and ranges. The error names
// the file and says what is wrong.
Result<ProfileRecord> ReadCheckedProfile(const QString& path);

// A profile file as Import takes it: the bytes read once (what is checked is what is imported,
// whatever happens to the file meanwhile) and the record they hold.
struct ImportedProfile {
    QByteArray bytes;
    ProfileRecord record;
};
// Reads `path` for an import. The error's reason is why the file is refused, in the words the
// window and the command line show after the file's name: "too large (...)", "not a profile
// file (...)", "damaged (checksum)", "damaged (FIELD ...)", or why it could not be read.
Result<ImportedProfile> ReadProfileForImport(const QString& path);

}  // namespace rv57
