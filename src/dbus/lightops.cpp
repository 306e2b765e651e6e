/*
 * Paints user light maps into the active profile and reads the live LED frame, translating between
 * key names, key table indexes and LED addresses. SetLightMap checks all cells, then edits copies
 * of the profile's lighting and settings blocks, stores them and applies the profile.
 * ReadLightFrame turns the model's raw frame bytes into a LightFrame, which NamedFrame and
 * FrameFromNamed carry to and from a map of names. The model's KeyLedAddress decides which keys
 * have an LED, and both painting and reading depend on valid geometry for it.
 */
#include "dbus/lightops.h"

#include <algorithm>
#include <map>

#include "common/keyboardkeys.h"
#include "dbus/keyboardops.h"
#include "dbus/opsteps.h"
#include "keyboard/profile.h"
#include "keyboard/rv57device.h"

namespace rv57::remote {

namespace {

// An array rather than a pointer, because ShortKeyName takes its length with sizeof: 5 with the
// terminator, so 4 characters are cut.
constexpr char kKeyPrefix[] = "KEY_";
// The ninth colour: multicolour for effects, no colour a key can be painted with.
constexpr int kMulticolour = 8;
constexpr char kSidePrefix[] = "SIDE_LED";
// The picture's state light controls, in frame order.
constexpr std::array<const char*, kStateLedCount> kStateControls{
    "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK", "STATE_LED_WIN_LOCK",
    "STATE_LED_BTL"};

}  // namespace

// Upper-cases the name and compares it both as given and with the prefix in front, so "esc" and
// "key_esc" both find "KEY_ESC". This works only while the table's names are in upper case.
std::optional<int> KeyByName(const QString& name) {
    const QString upper = name.toUpper();
    for (std::size_t k = 0; k < kKeyboardKeyNames.size(); ++k) {
        const QString full = QString::fromLatin1(
            kKeyboardKeyNames[k].data(), static_cast<qsizetype>(kKeyboardKeyNames[k].size()));
        if (upper == full || QLatin1String(kKeyPrefix) + upper == full) return static_cast<int>(k);
    }
    return std::nullopt;
}

// Cuts the prefix by length without looking at it, so it relies on the table's names starting with
// it. An index outside the table gives an empty string.
QString ShortKeyName(int key) {
    if (key < 0 || key >= static_cast<int>(kKeyboardKeyNames.size())) return {};
    const std::string_view name = kKeyboardKeyNames[static_cast<std::size_t>(key)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
        .mid(static_cast<qsizetype>(sizeof(kKeyPrefix) - 1));
}

std::optional<int> MapColourByName(const QString& text) {
    if (text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) return kMapOff;
    const std::optional<int> colour = ColourByName(text);
    if (!colour || *colour >= kMulticolour) return std::nullopt;
    return colour;
}

// Nothing is written until the map number, the cells, the model and the LED addresses have all
// passed, so a refusal leaves the profile unchanged.
Result<void> SetLightMap(TClassDeviceRV57& model, int map, bool clear,
                         const std::vector<MapCell>& cells, OperationHost* host) {
    if (map < kFirstUserMap || map > kLastUserMap)
        return Error(ErrorKind::Invalid, "the user map number must be 1 to 5");
    // By key, the last colour given for a key winning: the answer does not depend on the order
    // in which the keys came (the bus carries them as a dictionary).
    std::map<int, int> byKey;
    for (const MapCell& c : cells) byKey[c.key] = c.colour;
    // Goes through the list and not byKey, so a bad colour is refused even if a later cell for the
    // same key replaces it.
    for (const MapCell& c : cells) {
        if (c.key < 0 || c.key >= static_cast<int>(kKeyboardKeyNames.size()))
            return Error(ErrorKind::Invalid, "unknown key");
        if (c.colour < kMapOff || c.colour >= kMulticolour)
            return Error(ErrorKind::Invalid, "a key's colour must be 0 to 7 or off");
    }
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable;
    // The keyboard's own map says which keys have an LED; without it no key can be painted.
    if (!byKey.empty() && !model.GeometryValid())
        return Error(ErrorKind::Failed, "the keyboard did not tell which keys have LEDs");
    // Checked for each key here, so that the painting loop below can dereference the address
    // without a test.
    for (const auto& [key, colour] : byKey)
        if (!model.KeyLedAddress(key))
            return Error(ErrorKind::Invalid,
                         "the key " + ShortKeyName(key).toStdString() + " has no LED");

    const int active = std::clamp(model.ActiveProfile, 0, kProfileCount - 1);
    ProfileRecord& p = *model.Profile(active);
    // Matrices count from 0: map 3 is matrix 2. The same index is stored as UserModeIndex below.
    const auto index = static_cast<std::size_t>(map - kFirstUserMap);
    LightingBlock lighting = p.LightingCopy();
    // Without clear, keys that are not in the list keep the colours the map already had.
    if (clear) std::ranges::fill(lighting.Matrix(index), std::uint8_t{0});
    for (const auto& [key, colour] : byKey)
        lighting.Matrix(index)[MatrixCell(*model.KeyLedAddress(key))] =
            static_cast<std::uint8_t>(colour + 1);  // 0 off, 1 to 8 the basic colours
    // Must follow the last change to the matrix and precede the store; until StoreLighting the
    // edits exist only in the copy.
    lighting.UpdateChecksum();
    p.StoreLighting(lighting);
    SettingsBlock s = p.SettingsCopy();
    // Painting does not select a map, so the settings block is changed as well to switch the user
    // mode on and point it at this map.
    s.Set<SettingsBlock::UserMode>(1);
    s.Set<SettingsBlock::UserModeIndex>(static_cast<std::uint8_t>(index));
    s.UpdateChecksum();
    p.StoreSettings(s);
    Show(model, active, host);
    return ApplyShown(model, host);
}

// In the same order as kStateControls and LightFrame::states, so one index means the same light in
// all three. The array is static, which keeps the returned reference valid.
const std::array<const char*, kStateLedCount>& StateLightNames() {
    static const std::array<const char*, kStateLedCount> names{
        "num-lock", "caps-lock", "scroll-lock", "windows-lock", "btl"};
    return names;
}

Result<LightFrame> ReadLightFrame(TClassDeviceRV57& model) {
    if (const Result<void> usable = Usable(model); usable.IsError()) return usable.Err();
    if (!model.GeometryValid())
        return Error(ErrorKind::Failed, "the keyboard did not tell where its LEDs are");
    // Has to succeed before LedFrame is looked at, since the colours below are taken from those
    // bytes.
    if (!model.ReadLedFrame())
        return Error(ErrorKind::ReadFailed, "the keyboard did not answer while its LEDs were read");
    const std::size_t columns = model.LedColumns();
    const LedFrameLayout layout{model.LedRows() * columns};
    const auto& bytes = model.LedFrame();
    // Takes three positions because the colour parts of one LED are looked up separately. The
    // bytes 0x12, 0x34 and 0x56 give 0x123456.
    auto rgb = [&](std::size_t red, std::size_t green, std::size_t blue) {
        return std::uint32_t(bytes[red]) << 16 | std::uint32_t(bytes[green]) << 8 |
               std::uint32_t(bytes[blue]);
    };
    LightFrame frame;
    // Ascending indexes leave frame.keys in key table order; keys without an LED are left out
    // rather than reported as black.
    for (int k = 0; k < static_cast<int>(kPictureKeyCount); ++k) {
        const auto address = model.KeyLedAddress(k);
        if (!address) continue;
        // LEDs are numbered row by row: with 20 columns, row 2 and column 3 would be LED 43.
        const std::size_t led = LedRow(*address) * columns + LedColumn(*address);
        frame.keys.push_back({k, rgb(layout.Key(0, led), layout.Key(1, led), layout.Key(2, led))});
    }
    for (std::size_t j = 0; j < kStateLedCount; ++j) frame.states[j] = bytes[layout.StateLed(j)];
    for (std::size_t j = 0; j < kSideLedCount; ++j)
        frame.side[j] = rgb(layout.SideLed(0, j), layout.SideLed(1, j), layout.SideLed(2, j));
    return frame;
}

QMap<QString, uint> NamedFrame(const LightFrame& frame) {
    QMap<QString, uint> named;
    for (const LightFrame::Key& k : frame.keys)
        named.insert(QLatin1String(kKeyPrefix) + ShortKeyName(k.key), k.rgb);
    for (std::size_t j = 0; j < kStateLedCount; ++j)
        named.insert(QLatin1String(kStateControls[j]), frame.states[j] ? 1 : 0);
    // Side lights are named from 1 but stored from 0, so side[0] becomes SIDE_LED1.
    for (std::size_t j = 0; j < kSideLedCount; ++j)
        named.insert(QLatin1String(kSidePrefix) + QString::number(j + 1), frame.side[j]);
    return named;
}

// Tries each name as a state light, then a side light, then a key, and refuses the whole frame at
// the first that is none of these. State and side lights that are not named stay off.
Result<LightFrame> FrameFromNamed(const QMap<QString, uint>& named) {
    LightFrame frame;
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        const QString& name = it.key();
        const auto state = std::ranges::find_if(
            kStateControls, [&](const char* c) { return name == QLatin1String(c); });
        bool number = false;
        // number turns true only if all that follows the prefix is a number. "SIDE_LED3" gives 3
        // and fills side[2], while "SIDE_LED" alone is no side light.
        const int side =
            name.startsWith(QLatin1String(kSidePrefix))
                ? name.mid(static_cast<qsizetype>(sizeof(kSidePrefix) - 1)).toInt(&number)
                : 0;
        if (state != kStateControls.end()) {
            frame.states[static_cast<std::size_t>(state - kStateControls.begin())] =
                it.value() != 0;
        } else if (number && side >= 1 && side <= static_cast<int>(kSideLedCount)) {
            // Keeps the 24 colour bits: 0xFF123456 becomes 0x123456.
            frame.side[static_cast<std::size_t>(side - 1)] = it.value() & 0xFFFFFFu;
        } else if (const auto key = KeyByName(name);
                   key && name.startsWith(QLatin1String(kKeyPrefix))) {
            // KeyByName would also accept a bare "ESC"; the test for the prefix keeps such names
            // out of a frame.
            frame.keys.push_back({*key, it.value() & 0xFFFFFFu});
        } else {
            return Error(ErrorKind::Invalid,
                         "the LED frame names an unknown light " + name.toStdString());
        }
    }
    // The map hands the keys over in name order; sorting by index restores the order
    // ReadLightFrame gives.
    std::ranges::sort(frame.keys, {}, &LightFrame::Key::key);
    return frame;
}

}  // namespace rv57::remote
