/*
 * Checks a profile file, loads it into one profile of the model, then saves or applies that
 * profile. The checks run from cheap to costly and come before anything is changed, so a refused
 * file leaves the profile and the macro store as they were. After the transfer the key records are
 * walked in the model's own memory to merge their macros. The last step depends on whether the
 * imported profile is the active one.
 */
#include "dbus/profileimport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "common/appservices.h"
#include "common/savefile.h"
#include "dbus/opsteps.h"
#include "keyboard/profilecheck.h"
#include "keyboard/profilekeys.h"
#include "keyboard/rv57device.h"
#include "keyfunc/macrostore.h"

namespace rv57::remote {

Result<void> ImportProfile(TClassDeviceRV57& model, int index, const QString& file, bool trustKeys,
                           OperationHost* host) {
    if (index < 0 || index >= kProfileCount)
        return Error(ErrorKind::Invalid, "the profile number must be 0 to 4");
    if (!QFileInfo(file).isAbsolute())
        return Error(ErrorKind::Invalid, "the file must be given as an absolute path");
    if (!model.IsExternalProfilePath(file))
        return Error(ErrorKind::Refused, "the profile's own files are not imported from");
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // Failures from here on carry this prefix with the bare file name, for example "not imported:
    // game.RV57: " and then the reason.
    const std::string named = "not imported: " + QFileInfo(file).fileName().toStdString() + ": ";
    const Result<ImportedProfile> read = ReadProfileForImport(file);
    if (read.IsError()) return Error(read.Err().Kind(), named + read.Err().Reason());
    const QStringList keys = DescribeLaunchAndTextKeys(LaunchAndTextKeys(read.Value().record));
    if (!keys.isEmpty() && !trustKeys)
        return Error(ErrorKind::Refused,
                     named + "it has keys that start programs or type text (" +
                         keys.join(QStringLiteral("; ")).toStdString() +
                         "); they are taken only when trusted (rv57ctl: --trust-keys)");

    // The checked bytes, not the file again: it may have changed since.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("import.RV57"));
    if (!scratch.isValid() || WriteFileAtomic(copy, read.Value().bytes).IsError())
        return Error(ErrorKind::Failed, named + "no private copy could be made");
    if (const Result<void> taken = model.TransferProfile(true, index, copy); taken.IsError())
        return Error(taken.Err().Kind(), named + taken.Err().Reason());

    // Macros carried in the imported keys join the macro store, as the window's Import does.
    const AppServices* services = Services();
    MacroStore store(services ? services->ConfigFolder() : QString());
    // The key count is not known here: the walk ends at the first key for which the model returns
    // null.
    for (int key = 0;; ++key) {
        std::uint8_t* bytes = model.GetKeyAction(key, index);
        if (bytes == nullptr) break;
        auto record = KeyRecord::FromBytes(std::span<const std::uint8_t>(bytes, kKeyRecordSize));
        if (!record || !record->IsMacro()) continue;
        store.MergeProfileMacro(*record);
        // The merge worked on a local copy, so the record is written back before the profile is
        // saved or applied below; otherwise a change the merge made would be lost.
        std::memcpy(bytes, record->data(), kKeyRecordSize);
    }

    // An active number out of range is clamped first: 7 counts as profile 4, -1 as profile 0.
    if (index == std::clamp(model.ActiveProfile, 0, kProfileCount - 1)) {
        Show(model, index, host);
        return ApplyShown(model, host);
    }
    return model.SaveProfiles(index);
}

}  // namespace rv57::remote
