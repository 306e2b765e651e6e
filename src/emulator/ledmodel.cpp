/*
 * Computes what the keyboard's LEDs show from settings, lighting, lock lamps and time. RenderFrame
 * colours the key LEDs from a user matrix or an effect, applies brightness, lays the lock states
 * over that, then fills in the state lamps and the side LEDs. Positions come from two tables built
 * on first use: the key-to-LED map, which stores the address plus one so that 0 can mean no LED,
 * and its inverse, which is derived from it.
 */
#include "emulator/ledmodel.h"

#include <algorithm>

namespace rv57::emu {

const std::array<std::string_view, kKeyCount>& kKeyNames = kKeyboardKeyNames;

int KeyIndex(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<int>(i);
    return -1;
}

namespace {

// The keys whose LED also shows a lock state sit at fixed addresses the host knows, in the
// order of the state bits: Num Lock, Caps Lock, Scroll Lock, Windows lock (shown on the left
// Windows key, the key the lock disables).
struct StateKey {
    std::string_view name;
    std::uint8_t led;
};
// The order must match the StateLed indices and the locks array in RenderFrame, which are used
// with the same bit number. The names must be in the key list, as BuildKeyLedMap uses their index
// unchecked.
constexpr std::array<StateKey, 4> kStateKeys = {
    {{"KEY_NUMLOCK", 88}, {"KEY_CAPSLOCK", 4}, {"KEY_SCROLLLOCK", 86}, {"KEY_LWIN", 1}}};

// The main block, the navigation keys and the number pad (the first 105 keys) are lit, except
// Fn; the extra keys at the end of the list (ISO keys, locks, media and G keys) have no LED.
constexpr std::size_t kLitKeyRange = 105;
constexpr std::string_view kUnlitMainKey = "KEY_FN";

// Reserves the four fixed addresses first, so that the sequential fill cannot hand them to another
// key. With 1 and 4 reserved, the fill gives out addresses 0, 2, 3, 5 and so on, stored as 1, 3,
// 4, 6.
KeyLedMap BuildKeyLedMap() {
    KeyLedMap map{};
    std::array<bool, lighting::kMatrixSize> used{};
    for (const auto& sk : kStateKeys) {
        map[static_cast<std::size_t>(KeyIndex(sk.name))] = static_cast<std::uint8_t>(sk.led + 1);
        used[sk.led] = true;
    }
    // The other lit keys take the remaining addresses of the 8 × 13 matrix in key order, so that
    // every lit key can be painted in user mode.
    std::uint8_t next = 0;
    for (std::size_t k = 0; k < kLitKeyRange; ++k) {
        if (map[k] != 0 || kKeyNames[k] == kUnlitMainKey) continue;
        while (next < used.size() && used[next]) ++next;
        if (next >= used.size()) break;
        used[next] = true;
        map[k] = static_cast<std::uint8_t>(next + 1);
    }
    return map;
}

std::array<std::uint8_t, kLedCount> BuildLedKeyTable() {
    std::array<std::uint8_t, kLedCount> table;
    table.fill(0xFF);
    const auto& map = KeyboardKeyLedMap();
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (map[k] == 0) continue;
        const auto led = static_cast<std::uint8_t>(map[k] - 1);
        // The table is indexed by row and column, not by address: address 86 is row 6, column 10,
        // so its key goes to entry 6 × 32 + 10 = 202.
        table[LedRow(led) * kLedColumns + LedColumn(led)] = static_cast<std::uint8_t>(k);
    }
    return table;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb ToRgb(std::uint32_t c) {
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
            static_cast<int>(c & 0xFF)};
}

// Scales a colour by intensity/255 and by num/den.
Rgb Scale(Rgb c, int intensity, int num, int den) {
    // Integer steps run left to right, each rounding down: 85 at intensity 128 gives 42, and 3/5
    // of that gives 25.
    auto s = [&](int v) { return v * intensity / 255 * num / den; };
    return {s(c.r), s(c.g), s(c.b)};
}

// 0 to 255 position within a period of `periodMs` at time `t`.
int Phase(std::int64_t t, int periodMs) {
    // The second modulo keeps negative times in range: -100 with a period of 1000 becomes 900,
    // which is phase 230.
    const auto m = ((t % periodMs) + periodMs) % periodMs;
    return static_cast<int>(m * 256 / periodMs);
}

// A triangle wave: 255 at phase 0, 0 at 128.
int Triangle(int phase) {
    // The mask wraps differences that went negative, so -64 counts as 192 and gives 129. The
    // lowest value reached is 1, at 127 and 128.
    phase &= 255;
    return phase < 128 ? 255 - phase * 2 : (phase - 128) * 2 + 1;
}

// The moving effects never go fully dark.
int WaveIntensity(int phase) {
    return 48 + Triangle(phase) * (255 - 48) / 255;
}

constexpr std::uint8_t kEffectTrail = 4, kEffectSpeedPassion = 11, kEffectFlowers = 12;
constexpr std::uint8_t kEffectStatic = 2, kEffectBreathe = 3, kEffectLast = 17;
constexpr std::uint8_t kMaxBrightness = 5, kMaxSpeed = 5;
constexpr std::uint8_t kSideOff = 0, kSideStreamer = 1, kSideCycle = 2, kSideStatic = 3,
                       kSideBreathe = 4;
constexpr std::uint8_t kMaxSideLevel = 4;

void Put(LedFrame& f, std::size_t index, Rgb c) {
    f.Span<frame::Red>()[index] = static_cast<std::uint8_t>(c.r);
    f.Span<frame::Green>()[index] = static_cast<std::uint8_t>(c.g);
    f.Span<frame::Blue>()[index] = static_cast<std::uint8_t>(c.b);
}

void PutSide(LedFrame& f, std::size_t index, Rgb c) {
    f.Span<frame::SideRed>()[index] = static_cast<std::uint8_t>(c.r);
    f.Span<frame::SideGreen>()[index] = static_cast<std::uint8_t>(c.g);
    f.Span<frame::SideBlue>()[index] = static_cast<std::uint8_t>(c.b);
}

// Colour of one key LED under an effect (before brightness).
Rgb EffectColour(std::uint8_t effect, std::uint8_t colourIndex, int speed, std::size_t column,
                 std::int64_t t) {
    // Speed 0 takes 3000 ms and speed 5 takes 1000 ms. The caller limits speed to 5, which keeps
    // the period positive for the division in Phase.
    const int period = 3000 - 400 * speed;
    const int columns = static_cast<int>(lighting::kMatrixColumns);
    const int col = static_cast<int>(column);
    // The palette has entries 0 to 7 only, so index 8 has to take the hue path. Three effects take
    // it whatever colour is set.
    const bool multi = colourIndex >= kMulticolour || effect == kEffectTrail ||
                       effect == kEffectSpeedPassion || effect == kEffectFlowers;
    int intensity = 255;
    int hue = col * 360 / columns;
    if (effect == kEffectStatic) {
        // still
    } else if (effect == kEffectBreathe) {
        intensity = Triangle(Phase(t, period));
        // The hue goes round once in four breaths, and all columns share it.
        hue = Phase(t, period * 4) * 360 / 256;
    } else {
        const int phase = Phase(t, period);
        // The crest lies where the column's share of 256 equals the phase: column 3 of 13 has 59,
        // so it peaks at phase 59, and the wave moves towards higher columns.
        intensity = WaveIntensity(col * 256 / columns - phase);
        hue = (hue + phase * 360 / 256) % 360;
    }
    const Rgb base = multi ? ToRgb(HueColour(hue)) : ToRgb(kBasicPalette[colourIndex]);
    return Scale(base, intensity, 1, 1);
}

}  // namespace

// Built once, at the first call; later calls return the same map. LedKeyTable works the same way
// and builds this map first if it has to.
const KeyLedMap& KeyboardKeyLedMap() {
    static const KeyLedMap map = BuildKeyLedMap();
    return map;
}

const std::array<std::uint8_t, kLedCount>& LedKeyTable() {
    static const auto table = BuildLedKeyTable();
    return table;
}

std::uint32_t HueColour(int hue) {
    hue = ((hue % 360) + 360) % 360;
    const int sector = hue / 60;
    // Within each 60-degree sector one channel stays at 255, one is 0 and the third ramps. Hue 90
    // is halfway through sector 1, where red has fallen to 128, giving 0x80FF00.
    const int rise = (hue % 60) * 255 / 60;
    const int fall = 255 - rise;
    int r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = 255, g = rise;
            break;
        case 1:
            r = fall, g = 255;
            break;
        case 2:
            g = 255, b = rise;
            break;
        case 3:
            g = fall, b = 255;
            break;
        case 4:
            r = rise, b = 255;
            break;
        default:
            r = 255, b = fall;
            break;
    }
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Out-of-range settings are limited or replaced here before use, because the palette lookups,
// matrix slice and periods below rely on the ranges. An effect above 17 is drawn as effect 0, and
// an unknown matrix index selects matrix 0.
LedFrame RenderFrame(const SettingsBlock& s, const LightingBlock& lighting, const LedInputs& in) {
    LedFrame f;
    const int brightness = std::min(s.Get<settings::Brightness>(), kMaxBrightness);
    const bool userMode = s.Get<settings::UserMode>() == 1;
    std::size_t matrix = s.Get<settings::UserModeIndex>();
    if (matrix >= lighting::kMatrixCount) matrix = 0;
    const auto cells = lighting.Span<lighting::Matrices>().subspan(matrix * lighting::kMatrixSize,
                                                                   lighting::kMatrixSize);
    std::uint8_t effect = s.Get<settings::Effect>();
    if (effect > kEffectLast) effect = 0;
    const std::uint8_t colour = std::min(s.Get<settings::EffectColour>(), kMulticolour);
    const int speed = std::min(s.Get<settings::EffectSpeed>(), kMaxSpeed);

    // Windows lock comes from the settings, unlike the other three, which the computer sets.
    const bool locks[4] = {in.numLock, in.capsLock, in.scrollLock,
                           s.Get<settings::GameMode>() != 0};
    const auto& map = KeyboardKeyLedMap();
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (map[k] == 0) continue;
        const auto led = static_cast<std::uint8_t>(map[k] - 1);
        const std::size_t index = LedRow(led) * kLedColumns + LedColumn(led);
        Rgb c;
        if (userMode) {
            const auto cell = lighting::CellOfLed(led);
            const std::uint8_t v = cell ? cells[*cell] : 0;
            // Cell values 1 to 8 pick palette entries 0 to 7; 0 or a larger value leaves the LED
            // black.
            if (v >= 1 && v <= kBasicPalette.size()) c = ToRgb(kBasicPalette[v - 1]);
        } else {
            c = EffectColour(effect, colour, speed, LedColumn(led), in.timeMs);
        }
        // Brightness 3 turns 255 into 153, and 0 turns the LED off. This comes before the lock
        // overlay, so lock white stays at full strength at every brightness.
        c = Scale(c, 255, brightness, kMaxBrightness);
        // A lock key shows its lock state in white, unless the user painted it in user mode.
        for (std::size_t bit = 0; bit < 4; ++bit) {
            if (map[k] == kStateKeys[bit].led + 1 && locks[bit] &&
                !(userMode && (in.stateOverrides >> bit & 1)))
                c = {255, 255, 255};
        }
        Put(f, index, c);
    }

    auto state = f.Span<frame::StateLeds>();
    state[kNumLock] = in.numLock ? 1 : 0;
    state[kCapsLock] = in.capsLock ? 1 : 0;
    state[kScrollLock] = in.scrollLock ? 1 : 0;
    state[kWinLock] = locks[kWinLock] ? 1 : 0;
    state[kBtl] = in.btl ? 1 : 0;

    const std::uint8_t side = s.Get<settings::SideEffect>();
    // Off and unknown side effects return early, with the side planes unwritten but the keys and
    // state lamps complete.
    if (side == kSideOff || side > kSideBreathe) return f;
    const int sideSpeed = std::min(s.Get<settings::SideSpeed>(), kMaxSideLevel);
    // The lowest side level still lights the LEDs at 1/5, so 255 becomes 51; only the off effect
    // darkens them.
    const int sideLevel = std::min(s.Get<settings::SideBrightness>(), kMaxSideLevel) + 1;
    std::uint8_t sideColour = std::min(s.Get<settings::SideColour>(), kMulticolour);
    if (side == kSideStatic && sideColour == kMulticolour) sideColour = 0;  // no multicolour here
    const int period = 3000 - 500 * sideSpeed;
    const int phase = Phase(in.timeMs, period);
    const int n = static_cast<int>(kSideLedCount);
    for (int j = 0; j < n; ++j) {
        int intensity = 255;
        int hue = j * 360 / n;
        if (side == kSideStreamer) {
            intensity = WaveIntensity(j * 256 / n - phase);
            hue = (hue + phase * 360 / 256) % 360;
        } else if (side == kSideCycle) {
            // Every side LED has the same hue at full intensity, and the chosen side colour is
            // ignored.
            hue = phase * 360 / 256;
        } else if (side == kSideBreathe) {
            intensity = Triangle(phase);
        }
        const bool multi = side == kSideCycle || sideColour == kMulticolour;
        const Rgb base = multi ? ToRgb(HueColour(hue)) : ToRgb(kBasicPalette[sideColour]);
        PutSide(f, static_cast<std::size_t>(j),
                Scale(base, intensity, sideLevel, kMaxSideLevel + 1));
    }
    return f;
}

}  // namespace rv57::emu
