#include "keyboard/profilecheck.h"

#include <QFileInfo>
#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "common/savefile.h"

namespace rv57 {

namespace {

struct Range {
    const char* name;
    int value;
    int low, high;
};

// The settings fields the pages set, with the values they can take.
std::array<Range, 13> SettingsRanges(const SettingsBlock& s) {
    using S = SettingsBlock;
    return {{
        {"game mode", s.Get<S::GameMode>(), 0, 1},
        {"brightness", s.Get<S::Brightness>(), 0, 5},
        {"user-changed flag", s.Get<S::UserChanged>(), 0, 1},
        {"effect colour", s.Get<S::EffectColour>(), 0, 8},
        {"effect speed", s.Get<S::EffectSpeed>(), 0, 5},
        {"backlight effect", s.Get<S::Effect>(), 0, 17},
        {"user mode", s.Get<S::UserMode>(), 0, 1},
        {"user mode number", s.Get<S::UserModeIndex>(), 0, 4},
        {"side light effect", s.Get<S::SideEffect>(), 0, 4},
        {"side light colour", s.Get<S::SideColour>(), 0, 8},
        {"side light speed", s.Get<S::SideSpeed>(), 0, 4},
        {"side light brightness", s.Get<S::SideBrightness>(), 0, 4},
        {"key mode", s.Get<S::KeyMode>(), 0, 1},
    }};
}

// Game mode options: Shift+Tab, Alt+Tab, Alt+F4 off and the WASD swap.
constexpr std::uint8_t kGameOptionBits = 0x01 | 0x02 | 0x04 | 0x40;
// A painted cell holds a basic colour 1 to 8, or 0 for off.
constexpr std::uint8_t kMaxCellValue = 8;

bool IsActionType(std::uint8_t type) {
    switch (type) {
        case kActionMouse:
        case kActionMouseRepeat:
        case kActionKeyCombination:
        case kActionKeyRepeat:
        case kActionMultimedia:
        case kActionEditing:
        case kActionSystem:
        case kActionMacro:
        case kActionDevice:
            return true;
        default:
            return false;
    }
}

// Whether the wide text in `buffer` ends with a zero inside it.
bool Terminated(std::span<const std::uint8_t> buffer) {
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2)
        if (LoadLE<std::uint16_t>(buffer.data() + i) == 0) return true;
    return false;
}

Error OutOfRange(const std::string& field, long long value) {
    return Error(ErrorKind::Invalid, field + " is out of range (" + std::to_string(value) + ")");
}

}  // namespace

Result<void> CheckProfileRanges(const ProfileRecord& p) {
    if (!Terminated(p.Span<ProfileRecord::Name>()))
        return Error(ErrorKind::Invalid, "the profile name has no end");
    if (!Terminated(p.Span<ProfileRecord::Link>()))
        return Error(ErrorKind::Invalid, "the linked application has no end");
    const SettingsBlock s = p.SettingsCopy();
    for (const Range& r : SettingsRanges(s))
        if (r.value < r.low || r.value > r.high) return OutOfRange(r.name, r.value);
    if ((s.Get<SettingsBlock::GameModeOptions>() & ~kGameOptionBits) != 0)
        return OutOfRange("game mode options", s.Get<SettingsBlock::GameModeOptions>());
    const LightingBlock l = p.LightingCopy();
    for (std::size_t m = 0; m < kMatrixCount; ++m) {
        const auto cells = l.Matrix(m);
        const auto bad =
            std::ranges::find_if(cells, [](std::uint8_t v) { return v > kMaxCellValue; });
        if (bad != cells.end())
            return OutOfRange("user matrix " + std::to_string(m + 1) + " cell " +
                                  std::to_string(bad - cells.begin()),
                              *bad);
    }
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const std::string key = "key " + std::to_string(k + 1);
        const auto action = p.KeyActionPart(k);
        const std::uint8_t type = action[ActionLayout::TypeByte::offset] & kActionTypeMask;
        if (!IsActionType(type)) return OutOfRange(key + " action type", type);
        const std::uint8_t count = action[ActionLayout::EventCount::offset];
        if (count > kMaxEventWords) return OutOfRange(key + " code count", count);
        if (!Terminated(p.ProgramPath(k)))
            return Error(ErrorKind::Invalid, key + " program path has no end");
        if (!Terminated(p.SendString(k)))
            return Error(ErrorKind::Invalid, key + " text has no end");
    }
    const int delay = p.Get<ProfileRecord::RepeatDelay>();
    if (delay < 0 || delay > 3) return OutOfRange("repeat delay", delay);
    const int speed = p.Get<ProfileRecord::RepeatSpeed>();
    if (speed < 0 || speed > 31) return OutOfRange("repeat speed", speed);
    const int paint = p.Get<ProfileRecord::PaintColour>();
    if (paint > 8) return OutOfRange("paint colour", paint);
    return Success();
}

Result<ProfileRecord> ReadCheckedProfile(const QString& path) {
    // One byte more than a record is enough to tell a long file from a good one.
    auto content = ReadRegularFile(path, static_cast<qint64>(kProfileSize) + 1);
    if (content.IsError()) return content.Err();
    auto parsed = ParseProfileBytes(content.Value());
    if (parsed.IsError()) return parsed.Err().In(path.toStdString());
    if (auto ranged = CheckProfileRanges(parsed.Value()); ranged.IsError())
        return ranged.Err().In(path.toStdString());
    return parsed;
}

Result<ImportedProfile> ReadProfileForImport(const QString& path) {
    // A file somewhat off in size is told apart from one far too large to be read at all.
    constexpr qint64 kImportReadLimit = 64 * 1024;
    const Result<QByteArray> content = ReadRegularFile(path, kImportReadLimit);
    if (content.IsError()) {
        if (content.Err().Kind() == ErrorKind::TooLarge)
            return Error(ErrorKind::TooLarge, "too large (" +
                                                  std::to_string(QFileInfo(path).size()) +
                                                  " bytes; a profile file is " +
                                                  std::to_string(kProfileSize) + " bytes)");
        const Error& e = content.Err();
        return e.Reason().empty() ? Error(e.Kind(), ErrorKindName(e.Kind())) : e;
    }
    const Result<ProfileRecord> parsed = ParseProfileBytes(content.Value());
    if (parsed.IsError()) {
        if (ProfileErrorOf(parsed.Err()) == ProfileFileError::BadSum)
            return Error(ErrorKind::Invalid, "damaged (checksum)");
        return Error(ErrorKind::Invalid, "not a profile file (it is " +
                                             std::to_string(content.Value().size()) +
                                             " bytes long; a profile file is " +
                                             std::to_string(kProfileSize) + " bytes)");
    }
    if (const auto ranged = CheckProfileRanges(parsed.Value()); ranged.IsError())
        return Error(ErrorKind::Invalid, "damaged (" + ranged.Err().Reason() + ")");
    return ImportedProfile{content.Value(), parsed.Value()};
}

}  // namespace rv57
