#pragma once
// The key functions of the key function menu that need more than a menu choice, as a script
// gives them: a program to launch, a text to type, a key combination, a repeated key and a
// macro of the macro file. Each is built into the key's record as the menu's text entry or key
// function dialog would build it, then applied as SAVE does.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "common/result.h"
#include "dbus/keyboardops.h"

namespace rv57::remote {

struct KeyFunctionRequest {
    QString kind;      // "launch", "text", "combo", "repeat" or "macro"
    QString argument;  // the program's path, the text, the combination, the key or the macro
    int speed = -1;    // repeat: 1 to 255 ms between press and release (-1: 1, as the dialog)
    int count = -1;    // repeat: 0 to 255 presses, 0 while the key is held (-1: 0)
    int loop = -1;     // macro: played 1 to 255 times
    QString until;     // macro: "press" or "release"; neither with loop: the key's own setting
};

// The kinds above, for usage texts.
QStringList KeyFunctionKinds();

inline constexpr int kMaxKeyText = 520;  // units of a program path or a text
inline constexpr int kMaxRepeatSpeed = 255;
inline constexpr int kMaxRepeatCount = 255;
inline constexpr int kMaxMacroLoop = 255;

// The code word of a press of the key the key table names `name` (case does not matter);
// nothing for a name the table does not hold.
std::optional<std::uint16_t> KeyPressByName(const QString& name);

// A key combination as the hot key dialog keeps it: the modifiers ticked (Ctrl, Shift, Alt,
// Win) and the key's press word (0: modifiers only).
struct Combination {
    std::array<bool, 4> modifiers{};
    std::uint16_t key = 0;
};
// "Ctrl+Alt+Delete": modifiers by their captions, each followed by "+", then at most one key by
// the key table's name (which may itself hold a "+", as "=+" does). Refused with the reason
// when it names something else, a modifier twice, or nothing.
Result<Combination> ParseCombination(const QString& text);

// Gives key `key` (0 to 2) of the active profile the function of `request`, with the checks of
// the windows, and applies it.
Result<void> AssignKeyFunction(TClassDeviceRV57& model, int key, const KeyFunctionRequest& request,
                               OperationHost* host);

}  // namespace rv57::remote
