#include "x11/x11typing.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/savefile.h"
#include "platform/instance.h"

// Xlib's macros clash with Qt names and ours (Success): include it after them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace rv57 {

namespace {

// Xlib's default answer to a protocol error ends the process; a key that could not be mapped
// only leaves its character untyped.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The note of borrowed keys: one line a key, "CODE KEYSYM" in hexadecimal, the keysym the key
// was given on its first level.
QByteArray BorrowedKeysText(const std::vector<std::pair<KeyCode, KeySym>>& keys) {
    QByteArray text;
    for (const auto& [code, sym] : keys)
        text += QByteArray::number(code, 16) + ' ' +
                QByteArray::number(static_cast<qulonglong>(sym), 16) + '\n';
    return text;
}

std::vector<std::pair<KeyCode, KeySym>> ParseBorrowedKeys(const QByteArray& text) {
    std::vector<std::pair<KeyCode, KeySym>> keys;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2) continue;
        bool codeOk = false, symOk = false;
        const uint code = parts[0].toUInt(&codeOk, 16);
        const qulonglong sym = parts[1].toULongLong(&symOk, 16);
        if (codeOk && symOk && code >= 8 && code <= 255 && sym != NoSymbol)
            keys.emplace_back(static_cast<KeyCode>(code), static_cast<KeySym>(sym));
    }
    return keys;
}

// Clears each noted key that still has its noted keysym (another program may have mapped it
// since); answers how many.
int GiveBack(Display* dpy, const std::vector<std::pair<KeyCode, KeySym>>& keys) {
    int given = 0;
    for (const auto& [code, sym] : keys) {
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(dpy, code, 1, &perCode);
        const bool ours = map && perCode > 0 && map[0] == sym;
        if (map) XFree(map);
        if (!ours) continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(dpy, code, 2, none, 1);
        ++given;
    }
    XSync(dpy, False);
    return given;
}

}  // namespace

struct X11Typist::Impl {
    Display* dpy = nullptr;
    QString journal;  // where the borrowed keys are noted
    int minCode = 0, maxCode = 0;
    // Keys borrowed for missing characters: the key code and the keysym it got.
    std::vector<std::pair<KeyCode, KeySym>> borrowed;
    QTimer restore;

    ~Impl() {
        if (!dpy) return;
        ForgetKeyboard();
        Restore();
        XCloseDisplay(dpy);
    }

    // The first of `count` neighbouring key codes without any keysym, 0 when there are none.
    // Neighbours: one mapping change covers them all, so every client reads them at once.
    KeyCode SpareRun(int count) {
        int perCode = 0;
        const int codes = maxCode - minCode + 1;
        KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), codes, &perCode);
        if (!map) return 0;
        auto empty = [&](int code) {
            for (const auto& b : borrowed)
                if (b.first == code) return false;
            for (int i = 0; i < perCode; ++i)
                if (map[(code - minCode) * perCode + i] != NoSymbol) return false;
            return true;
        };
        KeyCode found = 0;
        int run = 0;
        // From the top: the low codes are the ones real keyboards use.
        for (int code = maxCode; code >= minCode && found == 0; --code) {
            run = empty(code) ? run + 1 : 0;
            if (run == count) found = static_cast<KeyCode>(code);
        }
        XFree(map);
        return found;
    }

    // The keyboard as it is now: its map, the layout group in use and the locked modifiers
    // (Caps Lock, Num Lock), so characters come out as written whichever layout is chosen.
    XkbDescPtr keyboard = nullptr;
    unsigned group = 0;
    unsigned locked = 0;

    void ReadKeyboard() {
        ForgetKeyboard();
        keyboard = XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
        XkbStateRec state{};
        if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
            group = state.group;
            locked = state.locked_mods;
        }
        MapKeys();
    }
    void ForgetKeyboard() {
        if (keyboard) XkbFreeKeyboard(keyboard, 0, True);
        keyboard = nullptr;
        group = 0;
        locked = 0;
        bySym.clear();
        byCharacter.clear();
    }

    // What `code` types in the current group with the locked modifiers, Shift held or not.
    KeySym Types(KeyCode code, bool shift) const {
        if (!keyboard) return XkbKeycodeToKeysym(dpy, code, 0, shift ? 1 : 0);
        const unsigned mods = locked | (shift ? ShiftMask : 0);
        unsigned used = 0;
        KeySym sym = NoSymbol;
        if (!XkbTranslateKeyCode(keyboard, code, XkbBuildCoreState(mods, group), &used, &sym))
            return NoSymbol;
        // Caps Lock that the key's type leaves alone still gives the capital, as clients
        // read it.
        if ((mods & LockMask) && !(used & LockMask)) {
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(sym, &lower, &upper);
            sym = upper;
        }
        return sym;
    }

    // Where each keysym and each character is typed in the keyboard as read: the first key,
    // without Shift before with it.
    struct Place {
        KeyCode code = 0;
        bool shift = false;
    };
    std::unordered_map<KeySym, Place> bySym;
    std::unordered_map<std::uint32_t, Place> byCharacter;

    void MapKeys() {
        bySym.clear();
        byCharacter.clear();
        for (int c = minCode; c <= maxCode; ++c)
            for (bool s : {false, true}) {
                const KeySym t = Types(static_cast<KeyCode>(c), s);
                if (t == NoSymbol) continue;
                const Place place{static_cast<KeyCode>(c), s};
                bySym.try_emplace(t, place);
                if (const std::uint32_t ch = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(t)))
                    byCharacter.try_emplace(ch, place);
            }
    }

    // The key that types `sym` and whether it needs Shift; false when the map lacks it. A
    // printable character is found under any keysym that gives it (a layout may use the
    // Unicode form of a character that has a keysym of its own, or the other way round).
    bool Find(KeySym sym, KeyCode& code, bool& shift) const {
        const Place* place = nullptr;
        if (const auto s = bySym.find(sym); s != bySym.end()) {
            place = &s->second;
        } else {
            const std::uint32_t ch = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
            const auto c = byCharacter.find(ch);
            if (ch < 0x20 || ch == 0x7F || c == byCharacter.end()) return false;
            place = &c->second;
        }
        code = place->code, shift = place->shift;
        return true;
    }

    // Gives the missing keysyms keys of their own, in one change; false when too few spare
    // keys lie together. A letter gets both its cases, so Caps Lock and Shift act on it as on
    // any letter key; other keysyms stand on both levels.
    bool Borrow(const std::vector<KeySym>& missing) {
        if (missing.empty()) return true;
        const int n = static_cast<int>(missing.size());
        const KeyCode first = SpareRun(n);
        if (first == 0) return false;
        std::vector<KeySym> syms;
        for (KeySym sym : missing) {
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(sym, &lower, &upper);
            if (lower != upper)
                syms.insert(syms.end(), {lower, upper});
            else
                syms.insert(syms.end(), {sym, sym});
        }
        std::vector<std::pair<KeyCode, KeySym>> noted = borrowed;
        for (int i = 0; i < n; ++i)
            noted.emplace_back(static_cast<KeyCode>(first + i),
                               syms[2 * static_cast<std::size_t>(i)]);
        // Noted before the map changes: a run killed from here on leaves the note behind.
        if (journal.isEmpty() || WriteFileAtomic(journal, BorrowedKeysText(noted)).IsError())
            return false;
        XChangeKeyboardMapping(dpy, first, 2, syms.data(), n);
        borrowed = std::move(noted);
        // The new mapping reaches every client before the key events do.
        XSync(dpy, False);
        return true;
    }

    void SetKey(KeyCode code, KeySym sym) {
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, syms, 1);
    }

    void Restore() {
        restore.stop();
        if (borrowed.empty()) return;
        for (const auto& b : borrowed) SetKey(b.first, NoSymbol);
        borrowed.clear();
        XSync(dpy, False);
        QFile::remove(journal);
    }

    // The modifier keys held now (Shift, Control, Alt, Super, AltGr, ...), the locks apart.
    std::vector<KeyCode> HeldModifiers() {
        std::vector<KeyCode> held;
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        XModifierKeymap* mods = XGetModifierMapping(dpy);
        if (!mods) return held;
        for (int m = 0; m < 8; ++m) {
            if (m == LockMapIndex) continue;
            for (int k = 0; k < mods->max_keypermod; ++k) {
                const KeyCode code = mods->modifiermap[m * mods->max_keypermod + k];
                if (code == 0 || !(keys[code / 8] & (1 << (code % 8)))) continue;
                const KeySym sym = XkbKeycodeToKeysym(dpy, code, 0, 0);
                if (sym == XK_Num_Lock || sym == XK_Caps_Lock || sym == XK_Shift_Lock) continue;
                if (std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
            }
        }
        XFreeModifiermap(mods);
        return held;
    }

    void Press(KeyCode code, bool shift) {
        const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
        if (shift && shiftCode) XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (shift && shiftCode) XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
    }
};

X11Typist::X11Typist(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    impl_->restore.setSingleShot(true);
    impl_->restore.callOnTimeout([impl = impl_.get()] { impl->Restore(); });
}

X11Typist::~X11Typist() = default;

Result<std::unique_ptr<X11Typist>> X11Typist::Open() {
    auto fail = [](const char* reason) { return Error(ErrorKind::NotFound, reason); };
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return fail("no X11 display");
    XSetErrorHandler(IgnoreErrors);
    auto impl = std::make_unique<Impl>();
    impl->dpy = dpy;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor))
        return fail("the X server lacks the XTest extension");
    XDisplayKeycodes(dpy, &impl->minCode, &impl->maxCode);
    impl->journal = BorrowedKeysFile(QByteArray(DisplayString(dpy)));
    if (const auto left = ReadWholeFile(impl->journal, 64 * 1024)) {
        GiveBack(dpy, ParseBorrowedKeys(*left));
        QFile::remove(impl->journal);
    }
    return std::unique_ptr<X11Typist>(new X11Typist(std::move(impl)));
}

unsigned long X11Typist::KeysymFor(char32_t c) {
    if (c == U'\n' || c == U'\r') return XK_Return;
    if (c == U'\t') return XK_Tab;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    // The keysym layouts use for it (Cyrillic_zhe rather than the Unicode form, for example),
    // so that a layout with the character types it without a borrowed key.
    return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

X11Typist::Typed X11Typist::Type(const QString& text) {
    Typed r;
    std::u32string chars = text.toStdU32String();
    // A Windows line end is one Return.
    for (std::size_t i = 1; i < chars.size(); ++i)
        if (chars[i] == U'\n' && chars[i - 1] == U'\r') chars.erase(--i, 1);
    Impl& x = *impl_;
    x.ReadKeyboard();
    // One borrowed key serves both cases of a letter.
    auto caseless = [](KeySym sym) {
        KeySym lower = NoSymbol, upper = NoSymbol;
        XConvertCase(sym, &lower, &upper);
        return lower;
    };
    std::vector<KeySym> missing;
    for (char32_t c : chars) {
        const KeySym sym = KeysymFor(c);
        KeyCode code = 0;
        bool shift = false;
        if (sym == 0 || x.Find(sym, code, shift)) continue;
        if (std::none_of(missing.begin(), missing.end(),
                         [&](KeySym m) { return caseless(m) == caseless(sym); }))
            missing.push_back(sym);
    }
    // Without enough neighbouring spare keys, as many as there are, one at a time.
    if (!x.Borrow(missing))
        for (KeySym sym : missing) x.Borrow({sym});
    // The borrowed keys are looked up like any other, with their types as the server set them.
    if (!missing.empty()) x.ReadKeyboard();
    // Held modifiers would turn the text into shortcuts: let go for the typing.
    const std::vector<KeyCode> held = x.HeldModifiers();
    for (KeyCode code : held) XTestFakeKeyEvent(x.dpy, code, False, CurrentTime);
    for (char32_t c : chars) {
        const KeySym sym = KeysymFor(c);
        KeyCode code = 0;
        bool shift = false;
        if (sym != 0 && x.Find(sym, code, shift)) {
            x.Press(code, shift);
            ++r.typed;
            continue;
        }
        const QString one = QString::fromStdU32String(std::u32string(1, c));
        if (!r.untypable.contains(one)) r.untypable += one;
    }
    for (KeyCode code : held) XTestFakeKeyEvent(x.dpy, code, True, CurrentTime);
    XFlush(x.dpy);
    x.ForgetKeyboard();
    if (!x.borrowed.empty()) x.restore.start(kRestoreDelayMs);
    return r;
}

void X11Typist::RestoreKeyMap() {
    impl_->Restore();
}

QString X11Typist::BorrowedKeysFile(const QByteArray& display) {
    const ::rv57::Result<QString> folder = UserRuntimeFolder();
    if (folder.IsError() || display.isEmpty()) return {};
    QString name;
    for (const char c : display)
        name += QChar::fromLatin1(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return folder.Value() + QStringLiteral("rv57-borrowed-keys-") + name;
}

int X11Typist::RestoreLeftoverKeys() {
    const QByteArray display = qgetenv("DISPLAY");
    const QString journal = BorrowedKeysFile(display);
    const auto left = journal.isEmpty() ? std::nullopt : ReadWholeFile(journal, 64 * 1024);
    if (!left) return 0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 0;
    XSetErrorHandler(IgnoreErrors);
    const int given = GiveBack(dpy, ParseBorrowedKeys(*left));
    XCloseDisplay(dpy);
    QFile::remove(journal);
    return given;
}

}  // namespace rv57
