#pragma once
// What the launch-program and type-text keys do on the computer: the keyboard reports the
// press, the model posts it to the main window, and this runner starts the key's program
// (detached; documents through the desktop's opener) or types the key's text into the
// focused window. Failures are told to the user once per press, through `Notify`.

#include <QString>
#include <functional>
#include <memory>

#include "common/result.h"

namespace rv57 {

class TClassDevice;
class X11Typist;

// Whether the desktop entry at `path` may run, as desktop environments decide for launchers: it
// lies in a folder of desktop entries ($XDG_DATA_HOME/applications, applications/ of each
// $XDG_DATA_DIRS folder; links resolved) or it is executable.
bool MayRunDesktopEntry(const QString& path);

class KeyActionRunner {
public:
    // `notify` shows a message to the user.
    explicit KeyActionRunner(std::function<void(const QString&)> notify);
    ~KeyActionRunner();

    // Runs the key event `code` (bit 6: text, low 6 bits: key slot) of `device`'s active
    // profile.
    void Run(TClassDevice& device, std::uint8_t code);

    // Starts `path`: executables directly, anything else through the desktop's opener. Fails
    // (with the sentence to show) when it does not exist or cannot be started.
    Result<void> Launch(const QString& path);
    // Types `text` into the focused window; fails when some or all of it could not be typed:
    // NotFound when typing is not possible here at all, Invalid for characters no key types.
    Result<void> TypeText(const QString& text);

private:
    std::function<void(const QString&)> notify_;
    std::unique_ptr<X11Typist> typist_;
    bool typingUnavailableTold_ = false;
};

}  // namespace rv57
