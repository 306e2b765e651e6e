// Reading the keyboard and applying a whole profile file: the two transfers rv57ctl's `read`
// and `apply` ask for, run on the program's model or on rv57ctl's own.

#include <QTemporaryDir>
#include <algorithm>

#include "common/savefile.h"
#include "dbus/keyboardops.h"
#include "dbus/opsteps.h"
#include "keyboard/profile.h"
#include "keyboard/profilecheck.h"
#include "keyboard/profilekeys.h"
#include "keyboard/rv57device.h"

namespace rv57::remote {

namespace {

QByteArray Bytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

Result<KeyboardBlocks> ReadKeyboard(TClassDeviceRV57& model) {
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable.Err();
    // Reading starts from the active profile's file; what the window shows of it, saved or
    // not, stays.
    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    const ProfileRecord kept = *model.Profile(active);
    const bool read = model.ReadKeyboardData();
    *model.Profile(active) = kept;
    if (!read)
        return Error(ErrorKind::ReadFailed,
                     "the keyboard did not answer while its memory was read");
    return KeyboardBlocks{Bytes(model.KeyboardSettings()), Bytes(model.KeyboardLighting()),
                          Bytes(model.KeyboardKeys())};
}

Result<void> ApplyProfileBytes(TClassDeviceRV57& model, const QByteArray& bytes, int profile,
                               const QString& name, bool trustKeys, OperationHost* host) {
    if (profile < -1 || profile >= kProfileCount)
        return Error(ErrorKind::Invalid, "the profile number must be 0 to 4");
    // What the caller checked is what is imported: its bytes, never its file again.
    const Result<ProfileRecord> parsed = ParseProfileBytes(bytes);
    if (parsed.IsError()) return parsed.Err().In(name.toStdString() + " is refused");
    if (const Result<void> ranged = CheckProfileRanges(parsed.Value()); ranged.IsError())
        return ranged.Err().In(name.toStdString() + " is refused");
    // Keys that start programs or type text come only from a file the user vouched for.
    if (!trustKeys && !LaunchAndTextKeys(parsed.Value()).empty())
        return Error(ErrorKind::Refused, name.toStdString() +
                                             " is refused: it has keys that start programs or type "
                                             "text, and they were not accepted");
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("import.RV57"));
    if (!scratch.isValid() || WriteFileAtomic(copy, bytes).IsError())
        return Error(ErrorKind::WriteFailed,
                     name.toStdString() + " could not be imported: no private copy");
    const int target =
        profile >= 0 ? profile : std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    if (const Result<void> imported = model.TransferProfile(true, target, copy); imported.IsError())
        return imported.Err().In(name.toStdString() + " could not be imported");
    Show(model, target, host);
    return ApplyShown(model, host);
}

}  // namespace rv57::remote
