#pragma once
// Typing text into the window that has the keyboard focus, as key presses the X server
// injects (XTest) on a connection of our own. A character the keyboard map lacks gets a
// keysym on a spare key code for the time of the typing; the map is restored a moment later,
// once the receiving programs have read their key events.

#include <QString>
#include <memory>

#include "common/result.h"

namespace rv57 {

class X11Typist {
public:
    // Opens the connection; fails without an X server or XTest.
    static rv57::Result<std::unique_ptr<X11Typist>> Open();
    ~X11Typist();
    X11Typist(const X11Typist&) = delete;
    X11Typist& operator=(const X11Typist&) = delete;

    struct Typed {
        int typed = 0;      // characters typed
        QString untypable;  // characters no keysym gives (each once)
    };
    // Types `text` (UTF-16, surrogate pairs as one character). Line feeds press Return, tabs
    // Tab; other control characters cannot be typed.
    Typed Type(const QString& text);

    // Puts back the keys borrowed for missing characters (also done on its own shortly after
    // typing and on destruction).
    void RestoreKeyMap();
    // The keysym that types code point `c`, 0 for none.
    static unsigned long KeysymFor(char32_t c);

    static constexpr int kRestoreDelayMs = 500;

private:
    struct Impl;
    explicit X11Typist(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rv57
