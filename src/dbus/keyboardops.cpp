/*
 * Checks a requested change, edits the profile record in memory, and then makes files and keyboard
 * follow. Arguments are checked before the keyboard's state, so a bad value gets the same reason
 * whether or not a keyboard is there. Edits of the active profile end in Show and then ApplyShown,
 * which reads the keyboard back and compares it with the record. Renaming and linking only save
 * the profile, and exporting only writes a file. The name tables also define the numbers stored in
 * the settings, so their order matters as much as their spelling.
 */
#include "dbus/keyboardops.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "common/utf16.h"
#include "dbus/opsteps.h"
#include "keyboard/profile.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"

namespace rv57::remote {

namespace {

// Text that parses as a number is taken as an index only and never looked up as a name. With a
// count of 9, "8" gives 8 and "9" gives nothing. toInt tolerates spaces around the digits, so the
// comparison with the trimmed text is what turns " 3" away. Names match in either case but must be
// complete.
std::optional<int> ByName(const QString& text, int count, const auto& nameOf) {
    bool isNumber = false;
    const int n = text.toInt(&isNumber, 10);
    if (isNumber)
        return n >= 0 && n < count && text.trimmed() == text ? std::optional(n) : std::nullopt;
    for (int i = 0; i < count; ++i)
        if (text.compare(QLatin1String(nameOf(i)), Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

// A script's spelling and the menu item it stands for. The name must be in lower case with single
// spaces, because KeyFunctionByName normalises the input that way and then compares exactly.
struct NamedFunction {
    const char* name;
    MenuItemId item;
};

const std::vector<NamedFunction>& NamedFunctions() {
    static const std::vector<NamedFunction> functions{
        {"button-off", MenuItemId::KeyDisabled},
        {"media media-center", MenuItemId::MediaCenter},
        {"media previous-track", MenuItemId::PreviousTrack},
        {"media next-track", MenuItemId::NextTrack},
        {"media play-pause", MenuItemId::PlayPause},
        {"media stop", MenuItemId::Stop},
        {"media mute", MenuItemId::Mute},
        {"media volume-up", MenuItemId::VolInc},
        {"media volume-down", MenuItemId::VolDec},
    };
    return functions;
}

// Guards the calls that take a profile number from outside, before that number is used to fetch a
// record. The reason spells out the range, so it has to change along with kProfileCount.
Result<void> ProfileIndexOk(int index) {
    if (index < 0 || index >= kProfileCount)
        return Error(ErrorKind::Invalid, "the profile number must be 0 to 4");
    return Success();
}

// Edits the active profile and applies it as SAVE does.
Result<void> EditActiveProfile(TClassDeviceRV57& model, OperationHost* host,
                               const std::function<void(ProfileRecord&)>& edit) {
    // Checked before the edit, so a refused operation leaves the record in memory as it was.
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // Keeps the index valid for Profile() even if ActiveProfile is out of range: -1 would edit
    // profile 0.
    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    edit(*model.Profile(active));
    // Shown after the edit, so that the model shows the record with its new values; ApplyShown
    // then works on whichever profile is shown.
    Show(model, active, host);
    return ApplyShown(model, host);
}

// Edits the settings of the active profile and applies them as SAVE does.
Result<void> EditActiveSettings(TClassDeviceRV57& model, OperationHost* host,
                                const std::function<void(SettingsBlock&)>& edit) {
    return EditActiveProfile(model, host, [&](ProfileRecord& p) {
        // The edit runs on a copy that is stored only after its checksum is recomputed, so the
        // record never holds new settings under an old checksum. The edit callbacks therefore need
        // not deal with the checksum themselves.
        SettingsBlock s = p.SettingsCopy();
        edit(s);
        s.UpdateChecksum();
        p.StoreSettings(s);
    });
}

}  // namespace

// Expects the profile to be shown already (see Show). ApplyChanges gives no result that is used
// here, so success is worked out afterwards, from the most specific reason to the least: a failure
// the model recorded, a keyboard that left, a read that failed, and last a content that differs.
Result<void> ApplyShown(TClassDeviceRV57& model, OperationHost* host) {
    (void)model.TakeFailure();  // one of an earlier operation is not this one's
    model.ApplyChanges(true);
    // The host is told before the outcome is known, so it hears of an apply that fails as well.
    if (host) host->Applied(model);
    // A file that could not be saved or a write the keyboard did not take; the user was
    // told where the model tells them.
    if (std::optional<Error> failure = model.TakeFailure()) return *failure;
    if (!model.IsConnected())
        return Error(ErrorKind::Unplugged, "the keyboard left while it was written");
    // Refreshes the model's copy of the keyboard's memory; without it the comparison below would
    // not test what the keyboard holds now.
    if (!model.ReadKeyboardData())
        return Error(ErrorKind::ReadFailed,
                     "the keyboard did not answer while its memory was read");
    // Settings, lighting and key records must all match the shown profile. A difference in length
    // counts as a mismatch too, not only a differing byte.
    const ProfileRecord& p = *model.Profile(model.ShownProfile);
    if (!std::ranges::equal(model.KeyboardSettings(), p.Span<ProfileRecord::Settings>()) ||
        !std::ranges::equal(model.KeyboardLighting(), p.Span<ProfileRecord::Lighting>()) ||
        !std::ranges::equal(model.KeyboardKeys(), p.Span<ProfileRecord::DeviceKeys>()))
        return Error(ErrorKind::WriteFailed, "the keyboard did not take the profile");
    return Success();
}

// Only changes what the model shows: device writes are suppressed meanwhile, leaving the write to
// ApplyShown. The flag returns to its earlier value rather than to false, so a caller that had
// already suppressed writes keeps them suppressed. The host is called once the flag is restored.
void Show(TClassDeviceRV57& model, int index, OperationHost* host) {
    const bool suppressed = model.SuppressDeviceWrite;
    model.SuppressDeviceWrite = true;
    model.ShowProfile(index);
    model.SuppressDeviceWrite = suppressed;
    if (host) host->ProfileShown(model);
}

// Connection comes first, so a missing keyboard is reported as not found and not as one with
// unsupported firmware.
Result<void> Usable(const TClassDeviceRV57& model) {
    if (!model.IsConnected()) return Error(ErrorKind::NotFound, "no RV57 keyboard found");
    if (!model.FirmwareSupported)
        return Error(ErrorKind::Refused, "the keyboard's firmware is not supported");
    return Success();
}

std::optional<int> KeyFunctionByName(const QString& function) {
    // Trims the text and folds inner runs of white space into one space: "  Media   Volume-Up "
    // becomes "media volume-up" and matches. Numbers are not accepted here, unlike for effects and
    // colours.
    const QString spelled = function.simplified().toLower();
    for (const NamedFunction& f : NamedFunctions())
        if (spelled == QLatin1String(f.name)) return static_cast<int>(f.item);
    return std::nullopt;
}

QStringList KeyFunctionNames() {
    QStringList names;
    for (const NamedFunction& f : NamedFunctions()) names << QLatin1String(f.name);
    return names;
}

// Compares with each generated name in turn, so "m2" gives 1, while "M4", "M02" and a bare "2"
// give nothing.
std::optional<int> ProgrammableKeyByName(const QString& name) {
    for (int k = 0; k < static_cast<int>(kDeviceKeyCount); ++k)
        if (name.compare(QStringLiteral("M%1").arg(k + 1), Qt::CaseInsensitive) == 0) return k;
    return std::nullopt;
}

Result<void> AssignKey(TClassDeviceRV57& model, int key, const QString& function,
                       OperationHost* host) {
    if (key < 0 || key >= static_cast<int>(kDeviceKeyCount))
        return Error(ErrorKind::Invalid, "the key must be M1, M2 or M3");
    // The reason for an unknown name lists the spellings from the same table that is searched, so
    // the two cannot drift apart.
    const std::optional<int> item = KeyFunctionByName(function);
    if (!item)
        return Error(ErrorKind::Invalid,
                     "unknown key function \"" + function.toStdString() + "\"; the functions are " +
                         KeyFunctionNames().join(QStringLiteral(", ")).toStdString());
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    // Points at the key's record inside the active profile, so the assignment edits the profile in
    // place. Only the kKeyActionSize bytes after the head are handed over; the head keeps its
    // content.
    std::uint8_t* record = model.GetKeyAction(key, active);
    if (record == nullptr) return Error(ErrorKind::Failed, "the key has no record");
    // As the menu assigns a plain item: its template over the key's action.
    if (!rv57::AssignKeyFunction(static_cast<MenuItemId>(*item),
                                 ActionSpan(record + kKeyHeadSize, kKeyActionSize)))
        return Error(ErrorKind::Failed, "the function could not be assigned");
    Show(model, active, host);
    return ApplyShown(model, host);
}

// An entry's position is the number SetLightEffect stores as the effect: "breathe" is 3 and the
// last entry is 17. Inserting or reordering entries would change which effect a name selects. The
// first flag is for speed, the second for colour, so "constantly-bright" takes a colour but no
// speed.
const std::vector<ScriptEffect>& ScriptEffects() {
    static const std::vector<ScriptEffect> effects{
        {"no-trace-of-snow", true, true},     {"drip", true, true},
        {"constantly-bright", false, true},   {"breathe", true, true},
        {"trial-of-light", true, false},      {"flow-by-direction", true, true},
        {"colourful-clouds", true, true},     {"meteor", true, true},
        {"peak-circuit", true, true},         {"starry", true, true},
        {"running-away", true, true},         {"speed-passion", true, false},
        {"hundreds-of-flowers", true, false}, {"dapeng-wings", true, true},
        {"right-and-left", true, true},       {"digital-age", true, true},
        {"thick-and-thin-hair", true, true},  {"zhongzhichengcheng", true, true},
    };
    return effects;
}

// Shared by backlight and side light, and again stored by position. SetSideLight tests multicolour
// as the literal 8, and the range reasons say 0 to 8, so a change in length has to reach those
// places too.
const std::vector<const char*>& ScriptColours() {
    static const std::vector<const char*> colours{"red",  "orange", "yellow", "green",      "cyan",
                                                  "blue", "purple", "white",  "multicolour"};
    return colours;
}

// "Breathe" and "3" both give 3; "18" is past the table and gives nothing.
std::optional<int> EffectByName(const QString& text) {
    const auto& effects = ScriptEffects();
    return ByName(text, static_cast<int>(effects.size()),
                  [&](int i) { return effects[static_cast<std::size_t>(i)].name; });
}

std::optional<int> ColourByName(const QString& text) {
    const auto& colours = ScriptColours();
    return ByName(text, static_cast<int>(colours.size()),
                  [&](int i) { return colours[static_cast<std::size_t>(i)]; });
}

// Reads the model's memory only and does not ask for a connected keyboard. ActiveProfile is
// compared unclamped, so if it were out of range no entry would be marked active.
std::vector<ProfileEntry> ListProfiles(const TClassDeviceRV57& model) {
    std::vector<ProfileEntry> list;
    for (int i = 0; i < kProfileCount; ++i) {
        const ProfileRecord* p = model.Profile(i);
        list.push_back({p->NameText(), p->LinkText(), i == model.ActiveProfile});
    }
    return list;
}

// No record is edited: showing the other profile and applying it is the whole change.
Result<void> ActivateProfile(TClassDeviceRV57& model, int index, OperationHost* host) {
    if (const Result<void> ok = ProfileIndexOk(index); ok.IsError()) return ok;
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    Show(model, index, host);
    return ApplyShown(model, host);
}

// Every value is checked before the first one is set, so a refused request changes nothing. The
// effect itself is required: -1, which leaves the other values alone, is refused for it.
Result<void> SetLightEffect(TClassDeviceRV57& model, const EffectChange& change,
                            OperationHost* host) {
    const auto& effects = ScriptEffects();
    if (change.effect < 0 || change.effect >= static_cast<int>(effects.size()))
        return Error(ErrorKind::Invalid, "the effect must be a name or a number from 0 to " +
                                             std::to_string(effects.size() - 1));
    const ScriptEffect& effect = effects[static_cast<std::size_t>(change.effect)];
    // Tested before the range, so any colour from 0 up on "trial-of-light" is answered with "has
    // no colour", even 20. A colour of -1 passes, as it asks for no change.
    if (change.colour >= 0 && !effect.usesColour)
        return Error(ErrorKind::Invalid,
                     std::string("the effect ") + effect.name + " has no colour");
    if (change.speed >= 0 && !effect.usesSpeed)
        return Error(ErrorKind::Invalid,
                     std::string("the effect ") + effect.name + " has no speed");
    // The lower bound is -1 and not 0, because -1 means "leave it"; -2 is refused.
    if (change.colour >= static_cast<int>(ScriptColours().size()) || change.colour < -1)
        return Error(ErrorKind::Invalid, "the colour must be a name or a number from 0 to 8");
    if (change.speed > kMaxSpeed || change.speed < -1)
        return Error(ErrorKind::Invalid, "the speed must be 0 to " + std::to_string(kMaxSpeed));
    if (change.brightness > kMaxBrightness || change.brightness < -1)
        return Error(ErrorKind::Invalid,
                     "the brightness must be 0 to " + std::to_string(kMaxBrightness));
    return EditActiveSettings(model, host, [&](SettingsBlock& s) {
        using S = SettingsBlock;
        // Switches from the user maps to the built-in effects; without it the chosen effect would
        // be stored while a user map stayed selected.
        s.Set<S::UserMode>(0);
        s.Set<S::Effect>(static_cast<std::uint8_t>(change.effect));
        // The test for 0 or more is needed here and below: a -1 cast to a byte would be stored as
        // 255.
        if (change.colour >= 0) s.Set<S::EffectColour>(static_cast<std::uint8_t>(change.colour));
        if (change.speed >= 0) s.Set<S::EffectSpeed>(static_cast<std::uint8_t>(change.speed));
        if (change.brightness >= 0)
            s.Set<S::Brightness>(static_cast<std::uint8_t>(change.brightness));
    });
}

// Numbered by position like the backlight effects, but separately: "breathe" is 4 here and 3
// there. SetSideLight refers to "all-light" by its number 3, so that entry must keep its place.
const std::vector<ScriptEffect>& ScriptSideEffects() {
    static const std::vector<ScriptEffect> effects{{"off", false, false},
                                                   {"streamer", true, true},
                                                   {"colourful-cycle", true, false},
                                                   {"all-light", false, true},
                                                   {"breathe", true, true}};
    return effects;
}

std::optional<int> SideEffectByName(const QString& text) {
    const auto& effects = ScriptSideEffects();
    return ByName(text, static_cast<int>(effects.size()),
                  [&](int i) { return effects[static_cast<std::size_t>(i)].name; });
}

// Follows the same order of checks as SetLightEffect, with the side light's own table and its
// lower limits of 4 for speed and brightness.
Result<void> SetSideLight(TClassDeviceRV57& model, const EffectChange& change,
                          OperationHost* host) {
    const auto& effects = ScriptSideEffects();
    if (change.effect < 0 || change.effect >= static_cast<int>(effects.size()))
        return Error(ErrorKind::Invalid,
                     "the side light effect must be a name or a number from 0 to 4");
    const ScriptEffect& effect = effects[static_cast<std::size_t>(change.effect)];
    const std::string named = std::string("the side light effect ") + effect.name;
    if (change.colour >= 0 && !effect.usesColour)
        return Error(ErrorKind::Invalid, named + " has no colour");
    if (change.speed >= 0 && !effect.usesSpeed)
        return Error(ErrorKind::Invalid, named + " has no speed");
    if (change.colour >= static_cast<int>(ScriptColours().size()) || change.colour < -1)
        return Error(ErrorKind::Invalid, "the colour must be a name or a number from 0 to 8");
    // All-light lights every side LED in one colour: there is no multicolour.
    if (change.effect == 3 && change.colour == 8)
        return Error(ErrorKind::Invalid, named + " has no multicolour");
    if (change.speed > kMaxSideSpeed || change.speed < -1)
        return Error(ErrorKind::Invalid, "the speed must be 0 to " + std::to_string(kMaxSideSpeed));
    if (change.brightness > kMaxSideBrightness || change.brightness < -1)
        return Error(ErrorKind::Invalid,
                     "the brightness must be 0 to " + std::to_string(kMaxSideBrightness));
    // UserMode is left alone, so changing the side light does not take the backlight off a user
    // map.
    return EditActiveSettings(model, host, [&](SettingsBlock& s) {
        using S = SettingsBlock;
        s.Set<S::SideEffect>(static_cast<std::uint8_t>(change.effect));
        if (change.colour >= 0) s.Set<S::SideColour>(static_cast<std::uint8_t>(change.colour));
        if (change.speed >= 0) s.Set<S::SideSpeed>(static_cast<std::uint8_t>(change.speed));
        if (change.brightness >= 0)
            s.Set<S::SideBrightness>(static_cast<std::uint8_t>(change.brightness));
    });
}

// Both values of the flag are valid, so there is no range to check; it fails only for reasons
// found by Usable or ApplyShown.
Result<void> SetRollover(TClassDeviceRV57& model, bool full, OperationHost* host) {
    return EditActiveSettings(
        model, host, [&](SettingsBlock& s) { s.Set<SettingsBlock::KeyMode>(full ? 1 : 0); });
}

Result<void> SetGameMode(TClassDeviceRV57& model, bool on, int options, OperationHost* host) {
    // The mask 0x47 is 0x01, 0x02, 0x04 and 0x40 together: 0x41 passes, 0x08 is refused. The mask
    // is only applied above 0, because -1 has every bit set and would otherwise be refused instead
    // of meaning "leave them".
    if (options < -1 || (options > 0 && (options & ~kGameOptionMask) != 0))
        return Error(ErrorKind::Invalid, "unknown game mode options");
    return EditActiveSettings(model, host, [&](SettingsBlock& s) {
        // The options are stored independently of the switch: they can be set while game mode is
        // turned off, and 0 clears them all.
        s.Set<SettingsBlock::GameMode>(on ? 1 : 0);
        if (options >= 0) s.Set<SettingsBlock::GameModeOptions>(static_cast<std::uint8_t>(options));
    });
}

Result<void> SetRepeat(TClassDeviceRV57& model, int delay, int rate, OperationHost* host) {
    // The delay is a step number, not a time: 0 stands for 0.25 s and 3 for 1 s.
    if (delay < -1 || delay > kMaxRepeatDelay)
        return Error(ErrorKind::Invalid, "the repeat delay must be 0.25, 0.5, 0.75 or 1 s");
    if (rate < -1 || rate > kMaxRepeatRate)
        return Error(ErrorKind::Invalid, "the repeat rate must be 0 to 31");
    // The repeat values are fields of the profile record, not of its settings block, hence
    // EditActiveProfile without the checksum step. With both at -1 the profile is still applied,
    // just unchanged.
    return EditActiveProfile(model, host, [&](ProfileRecord& p) {
        if (delay >= 0) p.Set<ProfileRecord::RepeatDelay>(static_cast<std::uint8_t>(delay));
        if (rate >= 0) p.Set<ProfileRecord::RepeatSpeed>(static_cast<std::uint8_t>(rate));
    });
}

Result<void> RenameProfile(TClassDeviceRV57& model, int index, const QString& name,
                           OperationHost*) {
    if (const Result<void> ok = ProfileIndexOk(index); ok.IsError()) return ok;
    // Trimming serves only to refuse a name made of blanks; an accepted name is stored with its
    // spaces. The length counts UTF-16 units, so a character outside the basic plane, such as an
    // emoji, takes two of the 20.
    if (name.trimmed().isEmpty() || name.size() > kMaxProfileName)
        return Error(ErrorKind::Invalid, "the profile name must be 1 to 20 characters");
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // Changes the given profile, active or not, without showing it or writing to the keyboard; the
    // result of saving is the result of the call.
    WriteUtf16Buffer(model.Profile(index)->Span<ProfileRecord::Name>(), name);
    return model.SaveProfiles(index);
}

Result<void> LinkProfile(TClassDeviceRV57& model, int index, const QString& target,
                         OperationHost*) {
    if (const Result<void> ok = ProfileIndexOk(index); ok.IsError()) return ok;
    // Only the length is checked. An empty target is valid, unlike an empty name, and removes the
    // link; whether the application exists is not looked at.
    if (target.size() > kMaxProfileLink)
        return Error(ErrorKind::Invalid,
                     "the linked application's path must be at most 520 "
                     "characters");
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    WriteUtf16Buffer(model.Profile(index)->Span<ProfileRecord::Link>(), target);
    // Saving lets game switching follow the links at once.
    return model.SaveProfiles(index);
}

Result<void> ExportProfile(TClassDeviceRV57& model, int index, const QString& file) {
    if (const Result<void> ok = ProfileIndexOk(index); ok.IsError()) return ok;
    // A relative path would be resolved against the working directory of the process running this,
    // which for the service need not be the caller's.
    if (!QFileInfo(file).isAbsolute())
        return Error(ErrorKind::Invalid, "the file must be given as an absolute path");
    if (!model.IsExternalProfilePath(file))
        return Error(ErrorKind::Refused, "the profile's own files are not exported to");
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // The false selects the direction: the profile goes out to the file instead of being taken
    // from it.
    return model.TransferProfile(false, index, file);
}

}  // namespace rv57::remote
