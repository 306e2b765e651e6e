// Reading the keyboard, synchronising it and applying a whole profile file: the transfers
// rv57ctl's `read`, `sync` and `apply` ask for, run on the program's model or on rv57ctl's own.

#include <QTemporaryDir>
#include <algorithm>
#include <string>

#include "common/appservices.h"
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

Result<SyncOutcome> SyncKeyboard(TClassDeviceRV57& model, OperationHost* host) {
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable.Err();
    (void)model.TakeFailure();  // one of an earlier operation is not this one's
    // The window takes no click meanwhile: the sequence waits for replies in the event loop.
    AppServices* services = Services();
    if (services) services->BeginBusy();
    // The files are what the keyboard is brought in line with, as at the keyboard's arrival;
    // what the window showed unsaved goes, as when it is closed.
    model.LoadProfiles(-1);
    model.DeviceAttached();
    std::optional<Error> failure = model.TakeFailure();
    const bool connected = model.IsConnected();
    const bool read = connected && model.ReadKeyboardData();
    if (services) services->EndBusy();
    if (connected) Show(model, model.ActiveProfile, host);
    if (!connected)
        return Error(ErrorKind::Unplugged, "the keyboard left while it was synchronised");
    if (!read)
        return Error(ErrorKind::ReadFailed,
                     "the keyboard did not answer while its memory was read");
    if (!failure) failure = OutOfStep(model);
    return SyncOutcome{KeyboardBlocks{Bytes(model.KeyboardSettings()),
                                      Bytes(model.KeyboardLighting()), Bytes(model.KeyboardKeys())},
                       std::move(failure)};
}

std::optional<Error> OutOfStep(const TClassDeviceRV57& model) {
    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    // The file, not the profile in memory: a status reply puts the keyboard's settings there.
    const Result<ProfileRecord> file = ReadProfileFile(model.ProfilePath(active));
    if (file.IsError())
        return Error(ErrorKind::ReadFailed, "the file of profile " + std::to_string(active) +
                                                " cannot be read: " + file.Err().Reason());
    const ProfileRecord& p = file.Value();
    if (std::ranges::equal(model.KeyboardSettings(), p.Span<ProfileRecord::Settings>()) &&
        std::ranges::equal(model.KeyboardLighting(), p.Span<ProfileRecord::Lighting>()) &&
        std::ranges::equal(model.KeyboardKeys(), p.Span<ProfileRecord::DeviceKeys>()))
        return std::nullopt;
    return Error(ErrorKind::WriteFailed, "the keyboard was not brought in line with profile " +
                                             std::to_string(active) +
                                             ": a transfer failed; sync again");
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
