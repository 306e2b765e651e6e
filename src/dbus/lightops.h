#pragma once
// The user light maps and the live LED frame as scripts reach them: a map is painted key by key
// as the Backlight page paints it, and the frame is what the keyboard picture shows, by the
// names of the picture's controls.

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"
#include "keyboard/protocol.h"

namespace rv57 {

class TClassDeviceRV57;

namespace remote {

class OperationHost;

// User maps are numbered 1 to 5, as the Backlight page's "Customize" menu numbers them.
inline constexpr int kFirstUserMap = 1;
inline constexpr int kLastUserMap = 5;
// The colour of a map cell that is off.
inline constexpr int kMapOff = -1;

// A key of the key table: its picture name ("KEY_ESC") or that name without "KEY_" ("esc"),
// in any letter case; its index, or nothing.
std::optional<int> KeyByName(const QString& name);
// The picture name of key `key` without "KEY_" ("ESC").
QString ShortKeyName(int key);
// A user map colour: one of the eight basic colours by name or number (0 to 7), or "off"
// (kMapOff); nothing otherwise (multicolour is an effect's, not a key's).
std::optional<int> MapColourByName(const QString& text);

struct MapCell {
    int key = 0;     // index in the key table
    int colour = 0;  // 0 to 7, or kMapOff
};
// Makes user map `map` (1 to 5) the backlight of the active profile, as choosing it in the
// "Customize" menu does; switches all its keys off first when `clear`; paints `cells` in order
// (a key given twice takes the last colour), and applies the profile as SAVE does. A key
// without an LED cannot be painted: refused, nothing changed.
Result<void> SetLightMap(TClassDeviceRV57& model, int map, bool clear,
                         const std::vector<MapCell>& cells, OperationHost* host);

// What the LEDs show now.
struct LightFrame {
    struct Key {
        int key = 0;        // index in the key table
        std::uint32_t rgb;  // 0xRRGGBB
    };
    std::vector<Key> keys;                            // the keys with an LED, in key table order
    std::array<bool, kStateLedCount> states{};        // num, caps, scroll, Windows lock, BTL
    std::array<std::uint32_t, kSideLedCount> side{};  // side lights 1 to 16
};
// The names of the state lights as scripts read them, in frame order.
const std::array<const char*, kStateLedCount>& StateLightNames();
// Reads the LED frame from the keyboard (it changes nothing).
Result<LightFrame> ReadLightFrame(TClassDeviceRV57& model);

// The frame as the D-Bus service carries it (a{su}): the picture's control names, KEY_... and
// SIDE_LED1 to SIDE_LED16 with 0xRRGGBB, STATE_LED_... with 1 (on) or 0; and back. The way back
// refuses a name it does not know.
QMap<QString, uint> NamedFrame(const LightFrame& frame);
Result<LightFrame> FrameFromNamed(const QMap<QString, uint>& named);

}  // namespace remote
}  // namespace rv57
