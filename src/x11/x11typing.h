#pragma once
// Typing text into the window that has the keyboard focus, as key presses the X server
// injects (XTest) on a connection of our own. A character the keyboard map lacks gets a
// keysym on a spare key code for the time of the typing; the map is restored a moment later,
// once the receiving programs have read their key events. The borrowed codes are noted in the
// runtime folder first, so that a run killed before it gave them back has them given back at
// the next start. Modifiers the user holds are let go for the typing and pressed again after,
// so that a text cannot fire shortcuts.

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
    // Gives back the keys an earlier run noted as borrowed on this display and did not give
    // back (it was killed): each that still has the keysym it was given. The program calls it
    // when it starts; Open does too. Answers how many keys were given back.
    static int RestoreLeftoverKeys();
    // The file that notes the borrowed keys of the display named `display`; empty without a
    // runtime folder.
    static QString BorrowedKeysFile(const QByteArray& display);
    // The keysym that types code point `c`, 0 for none.
    static unsigned long KeysymFor(char32_t c);

    static constexpr int kRestoreDelayMs = 500;

private:
    struct Impl;
    explicit X11Typist(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rv57
