#pragma once
// The changes a script may ask of a keyboard, as the main window makes them: the profile is
// shown, edited, then applied as SAVE applies it (files and keyboard). The program's D-Bus
// service runs them on its model with the window as host; rv57ctl runs them on a model of its
// own when the program is not running. Both check the same ranges and give the same reasons.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "common/result.h"

namespace rv57 {

class TClassDeviceRV57;

namespace remote {

// What the window does around an operation; the command line has no window (null host).
class OperationHost {
public:
    virtual ~OperationHost() = default;
    // The model shows another profile: the window's profile caption and menu follow.
    virtual void ProfileShown(TClassDeviceRV57& model) = 0;
    // The model applied the shown profile as SAVE does: what follows a SAVE follows.
    virtual void Applied(TClassDeviceRV57& model) = 0;
};

struct ProfileEntry {
    QString name;
    QString link;  // the application the profile is linked to; empty: none
    bool active = false;
};

std::vector<ProfileEntry> ListProfiles(const TClassDeviceRV57& model);

// Makes profile `index` (0 to 4) the active one, on the keyboard and in the files.
Result<void> ActivateProfile(TClassDeviceRV57& model, int index, OperationHost* host);

// A change of the backlight effect of the active profile; -1 leaves a value as it is.
struct EffectChange {
    int effect = -1;
    int colour = -1;
    int speed = -1;
    int brightness = -1;
};
// Leaves the user maps for the effect, with the page's checks: a colour only for effects that
// have one, a speed only for those that move.
Result<void> SetLightEffect(TClassDeviceRV57& model, const EffectChange& change,
                            OperationHost* host);

// The backlight effects by the names scripts use ("breathe"), in the keyboard's order.
struct ScriptEffect {
    const char* name;
    bool usesSpeed;
    bool usesColour;
};
const std::vector<ScriptEffect>& ScriptEffects();
// The basic colours by name, 0 to 7, then "multicolour" (8).
const std::vector<const char*>& ScriptColours();
// A name of the table or its number; nothing otherwise.
std::optional<int> EffectByName(const QString& text);
std::optional<int> ColourByName(const QString& text);

// The key functions a script may assign by name: "button-off" and "media NAME" (the key
// function menu's multimedia items), each a plain item of the menu.
std::optional<int> KeyFunctionByName(const QString& function);
QStringList KeyFunctionNames();
// The programmable keys by name: "M1" to "M3" (0 to 2).
std::optional<int> ProgrammableKeyByName(const QString& name);
// Gives key `key` (0 to 2) of the active profile the function a script names (as above), as
// the key function menu would, and applies it.
Result<void> AssignKey(TClassDeviceRV57& model, int key, const QString& function,
                       OperationHost* host);

// The side light of the active profile, as the page sets it; -1 leaves a value. A colour only
// for side effects that have one (no multicolour for all-light), a speed only for those that
// move.
Result<void> SetSideLight(TClassDeviceRV57& model, const EffectChange& change, OperationHost* host);
// The side light effects by name ("off", "streamer", ...).
const std::vector<ScriptEffect>& ScriptSideEffects();
std::optional<int> SideEffectByName(const QString& text);

// 16-key (false) or full-key (true) rollover of the active profile.
Result<void> SetRollover(TClassDeviceRV57& model, bool full, OperationHost* host);
// Game mode of the active profile, with its options (`kGameOption...` bits; -1 leaves them).
Result<void> SetGameMode(TClassDeviceRV57& model, bool on, int options, OperationHost* host);
inline constexpr int kGameOptionNoShiftTab = 0x01;
inline constexpr int kGameOptionNoAltTab = 0x02;
inline constexpr int kGameOptionNoAltF4 = 0x04;
inline constexpr int kGameOptionSwapWasd = 0x40;
inline constexpr int kGameOptionMask = 0x47;
// The key repeat of the active profile: delay 0 to 3 (0.25 s steps from 0.25 s), rate 0 to 31
// (the Performance page's sliders); -1 leaves one.
Result<void> SetRepeat(TClassDeviceRV57& model, int delay, int rate, OperationHost* host);
inline constexpr int kMaxRepeatDelay = 3;
inline constexpr int kMaxRepeatRate = 31;

// Profile names (1 to 20 characters) and links (the application that switches to the profile,
// at most 520 characters; empty: none), as the profile manager keeps them. Only the profile's
// file changes; the keyboard holds neither.
Result<void> RenameProfile(TClassDeviceRV57& model, int index, const QString& name,
                           OperationHost* host);
Result<void> LinkProfile(TClassDeviceRV57& model, int index, const QString& target,
                         OperationHost* host);
inline constexpr int kMaxProfileName = 20;
inline constexpr int kMaxProfileLink = 520;
// Writes profile `index` to `file` (an absolute path outside the configuration folder) as
// Export does.
Result<void> ExportProfile(TClassDeviceRV57& model, int index, const QString& file);

// What the keyboard holds, read now: its settings and lighting blocks and its key records as it
// stores them. The profiles in memory stay as they are (a window's unsaved edits too).
struct KeyboardBlocks {
    QByteArray settings, lighting, keys;
};
Result<KeyboardBlocks> ReadKeyboard(TClassDeviceRV57& model);

// The keyboard synchronised as when it arrives: every profile taken from its file, the keyboard
// read and merged into the active profile and written back where it must be, then read again.
// `failure` is a file that could not be saved or a write-back the keyboard did not take (the
// user was told); the blocks are what the keyboard holds after it either way.
struct SyncOutcome {
    KeyboardBlocks blocks;
    std::optional<Error> failure;
};
Result<SyncOutcome> SyncKeyboard(TClassDeviceRV57& model, OperationHost* host);
// After a synchronisation and a read: why the keyboard does not hold the active profile's blocks
// (a transfer of the sequence failed, so nothing or only part went back); nothing when it does.
std::optional<Error> OutOfStep(const TClassDeviceRV57& model);

// Imports `bytes` (a profile file's) into profile `profile` (-1: the active one) as Import
// does, makes it the active one and applies it as SAVE does; `name` names the file in the
// reasons. A damaged file is refused, and so is one with launch or text keys unless
// `trustKeys`.
Result<void> ApplyProfileBytes(TClassDeviceRV57& model, const QByteArray& bytes, int profile,
                               const QString& name, bool trustKeys, OperationHost* host);

inline constexpr int kMaxBrightness = 5;
inline constexpr int kMaxSpeed = 5;
inline constexpr int kMaxSideSpeed = 4;
inline constexpr int kMaxSideBrightness = 4;

}  // namespace remote
}  // namespace rv57
