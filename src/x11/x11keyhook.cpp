#include "x11/x11keyhook.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <span>

#include "x11/x11rawkey.h"

// Xlib's macros clash with Qt names: include it after Qt.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xkbcommon/xkbcommon.h>
// Xlib's event type names hide QEvent's.
#undef KeyPress
#undef KeyRelease

namespace rv57 {

namespace {

constexpr std::uint8_t kExt = kKeyEventExtended;
constexpr std::uint8_t kConsumerKey = kKeyEventExtended | kKeyEventInjected;

struct EvdevKey {
    std::uint16_t evdev;
    std::uint16_t scan;
    std::uint8_t flags;
};

// Linux input event codes of the keys the key name table knows, with their set 1 scan codes.
// Codes 1 to 83 are the scan codes themselves except right shift and NumLock.
constexpr EvdevKey kKeys[] = {
    {54, 0x36, kExt},           // right shift
    {69, 0x45, kExt},           // NumLock (plain 0x45 is Pause)
    {85, 0x29, 0},              // Zenkaku/Hankaku, the grave key's place
    {86, 0x56, 0},              // the non-US backslash
    {87, 0x57, 0},              // F11
    {88, 0x58, 0},              // F12
    {89, 0x73, 0},              // Ro
    {92, 0x79, 0},              // Henkan (convert)
    {93, 0x70, 0},              // Katakana/Hiragana
    {94, 0x7B, 0},              // Muhenkan (non-convert)
    {96, 0x1C, kExt},           // keypad Enter
    {97, 0x1D, kExt},           // right Ctrl
    {98, 0x35, kExt},           // keypad /
    {99, 0x37, kExt},           // Print Screen
    {100, 0x38, kExt},          // right Alt
    {102, 0x47, kExt},          // Home
    {103, 0x48, kExt},          // Up
    {104, 0x49, kExt},          // Page Up
    {105, 0x4B, kExt},          // Left
    {106, 0x4D, kExt},          // Right
    {107, 0x4F, kExt},          // End
    {108, 0x50, kExt},          // Down
    {109, 0x51, kExt},          // Page Down
    {110, 0x52, kExt},          // Insert
    {111, 0x53, kExt},          // Delete
    {113, 0x20, kConsumerKey},  // mute
    {114, 0x2E, kConsumerKey},  // volume down
    {115, 0x30, kConsumerKey},  // volume up
    {119, 0x45, 0},             // Pause
    {122, 0xF2, kExt},          // Hangul
    {123, 0xF1, kExt},          // Hanja
    {124, 0x7D, 0},             // Yen
    {125, 0x5B, kExt},          // left Windows/Super
    {126, 0x5C, kExt},          // right Windows/Super
    {127, 0x5D, kExt},          // Menu
    {128, 0x68, kConsumerKey},  // browser stop (AC Stop)
    {140, 0x21, kConsumerKey},  // calculator
    {155, 0x6C, kConsumerKey},  // mail
    {156, 0x66, kConsumerKey},  // bookmarks (AC Bookmarks)
    {157, 0x6B, kConsumerKey},  // my computer (AL Local Machine Browser)
    {158, 0x6A, kConsumerKey},  // browser back
    {159, 0x69, kConsumerKey},  // browser forward
    {163, 0x19, kConsumerKey},  // next track
    {164, 0x22, kConsumerKey},  // play/pause
    {165, 0x10, kConsumerKey},  // previous track
    {166, 0x24, kConsumerKey},  // stop
    {171, 0x6D, kConsumerKey},  // media select (the USB usage's kernel code)
    {172, 0x32, kConsumerKey},  // browser home
    {173, 0x67, kConsumerKey},  // browser refresh
    {183, 0x64, 0},             // F13 .. F23
    {184, 0x65, 0},
    {185, 0x66, 0},
    {186, 0x67, 0},
    {187, 0x68, 0},
    {188, 0x69, 0},
    {189, 0x6A, 0},
    {190, 0x6B, 0},
    {191, 0x6C, 0},
    {192, 0x6D, 0},
    {193, 0x6E, 0},
    {194, 0x76, 0},             // F24
    {217, 0x65, kConsumerKey},  // browser search
    {226, 0x6D, kConsumerKey},  // media select (PC keyboards' code)
};

// The character a keysym types: character keysyms (Latin-1, the other scripts' own keysyms, the
// Unicode forms). Keypad, function and dead keys' keysyms give none.
QString CharacterOf(KeySym sym) {
    char32_t c = 0;
    if (sym < 0xFE00 || (sym & 0xFF000000UL) == 0x01000000UL)
        c = static_cast<char32_t>(xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym)));
    if (c == 0 || c > 0x10FFFF) return {};
    const QString text = QString::fromUcs4(&c, 1);
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return {};
    return text.toUpper();
}

Display* QtDisplay() {
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool gInstalled = false;

}  // namespace

ScanCodeOfKey ScanCodeForEvdev(int evdevCode) {
    if (evdevCode >= 1 && evdevCode <= 83 && evdevCode != 54 && evdevCode != 69)
        return {static_cast<std::uint16_t>(evdevCode), 0};
    for (const auto& k : kKeys)
        if (k.evdev == evdevCode) return {k.scan, k.flags};
    return {};
}

int EvdevForScanCode(int scan, bool extended) {
    if (scan <= 0) return 0;
    const std::uint8_t flags = extended ? kExt : 0;
    const ScanCodeOfKey same = ScanCodeForEvdev(scan);
    if (same.scan == scan && same.flags == flags) return scan;
    for (const auto& k : kKeys)
        if (k.scan == scan && k.flags == flags) return k.evdev;
    return 0;
}

// Reads the raw key events on Qt's connection and eats the QKeyEvents of swallowed keys.
struct X11KeyHook::Impl : QAbstractNativeEventFilter, QObject {
    Display* dpy = nullptr;
    Window root = 0;
    int xiOpcode = 0;
    Handler handler;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Source devices and whether they are XTest's.
    std::map<int, bool> injectedSource;

    // Swallowed keys whose QKeyEvent is still to come: X key code, press, server time.
    struct Pending {
        std::uint32_t keycode;
        bool press;
        std::uint32_t time;
    };
    std::deque<Pending> pending;
    std::set<std::uint32_t> held;  // swallowed keys held down (their repeats are eaten too)

    ~Impl() override {
        *alive = false;
        gInstalled = false;
        // Qt's connection closes with the application.
        if (QtDisplay() != dpy) return;
        qApp->removeEventFilter(this);
        // No events from here on: deselect them on the server.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(dpy, root, &mask, 1);
        XFlush(dpy);
    }

    bool IsInjected(int source) {
        auto it = injectedSource.find(source);
        if (it != injectedSource.end()) return it->second;
        bool xtest = false;
        int count = 0;
        if (XIDeviceInfo* info = XIQueryDevice(dpy, source, &count)) {
            // The server names its XTest devices "<master> XTEST keyboard".
            xtest = count > 0 && info->name && std::strstr(info->name, "XTEST") != nullptr;
            XIFreeDeviceInfo(info);
        }
        injectedSource[source] = xtest;
        return xtest;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message) return false;
        const auto raw = ParseRawKeyEvent(
            std::span(static_cast<const std::uint8_t*>(message), RawKeyEventLayout::kSize),
            xiOpcode);
        if (!raw) return false;
        const int evdev = static_cast<int>(raw->keycode) - 8;
        const ScanCodeOfKey key = ScanCodeForEvdev(evdev);
        if (key.scan == 0) return true;  // not a key we know: ours to drop, Qt ignores it anyway
        HookKeyEvent e;
        e.vk = raw->keycode;
        e.scan = key.scan;
        e.flags = key.flags;
        if (IsInjected(raw->sourceId)) e.flags |= kKeyEventInjected;
        if (!raw->press) e.flags |= kKeyEventRelease;
        e.time = raw->time;

        const std::shared_ptr<bool> living = alive;
        const bool swallow = handler && handler(e);
        if (!*living) return true;  // the handler removed the hook
        if (!raw->press) held.erase(raw->keycode);
        if (swallow) {
            pending.push_back({raw->keycode, raw->press, raw->time});
            if (pending.size() > 64) pending.pop_front();
            if (raw->press) held.insert(raw->keycode);
        }
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::uint32_t code = key->nativeScanCode();
        const bool press = t != QEvent::KeyRelease;
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->keycode == code && it->press == press &&
                it->time == static_cast<std::uint32_t>(key->timestamp())) {
                // The shortcut check comes before the key itself: keep the entry for the key, and
                // take the key from the shortcuts by accepting the override.
                if (t == QEvent::ShortcutOverride)
                    event->accept();
                else
                    pending.erase(it);
                return true;
            }
        if (press && key->isAutoRepeat() && held.count(code)) return true;
        return QObject::eventFilter(watched, event);
    }
};

X11KeyHook::X11KeyHook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11KeyHook::~X11KeyHook() = default;

bool X11KeyHook::Available() {
    return QtDisplay() != nullptr;
}

Result<std::unique_ptr<X11KeyHook>> X11KeyHook::Install(Handler handler) {
    auto fail = [](ErrorKind kind, const char* reason) { return Error(kind, reason); };
    if (gInstalled) return fail(ErrorKind::Busy, "a keyboard hook is already installed");
    Display* dpy = QtDisplay();
    if (!dpy) return fail(ErrorKind::NotFound, "the keyboard hook needs an X11 session");
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error))
        return fail(ErrorKind::NotFound, "the X server lacks the XInput extension");
    // Qt has announced its XInput 2 version on this connection already; a server without
    // XInput 2 answers BadRequest, one that takes Qt's version only may refuse ours otherwise.
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy, &major, &minor) == BadRequest)
        return fail(ErrorKind::NotFound, "the X server lacks XInput 2");

    auto impl = std::make_unique<Impl>();
    impl->dpy = dpy;
    impl->root = DefaultRootWindow(dpy);
    impl->xiOpcode = opcode;
    impl->handler = std::move(handler);
    // Raw events of the master keyboards name the device that made them (XTest or real).
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, impl->root, &mask, 1);
    XSync(dpy, False);
    gInstalled = true;
    QAbstractEventDispatcher::instance(qGuiApp->thread())->installNativeEventFilter(impl.get());
    qGuiApp->installEventFilter(impl.get());
    return std::unique_ptr<X11KeyHook>(new X11KeyHook(std::move(impl)));
}

SystemKeyNames X11SystemKeyNames() {
    SystemKeyNames names;
    names.name = [](int scan, bool extended) -> QString {
        Display* dpy = QtDisplay();
        const int evdev = EvdevForScanCode(scan, extended);
        if (!dpy || evdev == 0) return {};
        // Asked of the server each time: the layout may have changed since.
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(evdev + 8), 1, &perCode);
        if (!syms) return {};
        // The layout in use: the core map holds the first level of the first two groups in
        // its columns 0 and 2; a key without the group falls back to the first.
        XkbStateRec state{};
        const int group = XkbGetState(dpy, XkbUseCoreKbd, &state) == Success ? state.group : 0;
        const int column = group == 1 ? 2 : 0;
        KeySym sym = column < perCode ? syms[column] : NoSymbol;
        if (sym == NoSymbol && perCode > 0) sym = syms[0];
        XFree(syms);
        return CharacterOf(sym);
    };
    names.scanForVirtualKey = [](std::uint32_t vk) {
        return static_cast<int>(ScanCodeForEvdev(static_cast<int>(vk) - 8).scan);
    };
    return names;
}

}  // namespace rv57
