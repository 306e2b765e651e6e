#pragma once
// What the keyboard core, the device layer and the skin engine need from the application
// shell, as one interface. The main window implements it; tests and rv57ctl use
// PlainAppServices. Subsystems never include window classes to reach the shell.

#include <QEvent>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

namespace rv57 {

class TClassDevice;

// Private messages of the main window.
enum PrivateMessage : unsigned {
    UM_CLOSE_INSTANCE = 1135,
    UM_SELECT_PROFILE = 1136,
    UM_SHOW_CONFIG = 1137,
    UM_RUN_KEY_ACTION = 1138,
    UM_SKIN_MOVED = 1224,
};

// Guard and codes carried by the private messages; sender and receiver share them.
inline constexpr std::uint32_t kInstanceGuard = 0x52563537u;  // "RV57"
inline constexpr std::uint16_t kKeepCode = 0x4B45;            // "KE"
inline constexpr std::uint16_t kDeleteCode = 0x444C;          // "DL"

// A private message as a posted event: the one form in which every sender (the shell, the skin
// engine, the instance channel) delivers the number, wParam and lParam to the main window.
class PrivateMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PrivateMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class AppServices {
public:
    virtual ~AppServices() = default;

    virtual QString SkinsFolder() const = 0;
    virtual QString ConfigFolder() const = 0;

    // Text of the active string table; "[???]"-style answers for unknown ids are the
    // table's business.
    virtual QString GetText(int id) const { return QStringLiteral("[%1]").arg(id); }

    // Posts a private message to the main window (delivered later through the event loop).
    // `lParam` carries the instance guard or the application-window handle.
    virtual void PostPrivateMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        (void)message, (void)wParam, (void)lParam;
    }
    // The value that stands for the program's own application-window handle in messages.
    virtual std::intptr_t ApplicationHandle() const { return 0; }

    // Busy state of the main window (nested).
    virtual void BeginBusy() {}
    virtual void EndBusy() {}

    // A plain (unskinned) message box, for faults in the program's own definitions.
    virtual void ShowPlainMessage(const QString& text) { (void)text; }
    // Something the user must learn although no window asked: a file that could not be saved
    // and why, a damaged file kept aside, a keyboard that did not take a profile. The window
    // shows it in a message box once the current operation is over; rv57ctl prints it.
    virtual void TellUser(const QString& text) { (void)text; }

    // The device object whose firmware is being replaced now, or null.
    virtual const TClassDevice* DeviceBeingUpdated() const { return nullptr; }
    // The device object a firmware update runs for, from the start of its download until the
    // update has ended either way (its restart and return included), or null. It stays
    // available meanwhile, so that the main window keeps it while it is off the bus.
    virtual const TClassDevice* DeviceUnderUpdate() const { return DeviceBeingUpdated(); }

    // The main window's rectangle on the screen; dialogs and message boxes centre over it.
    virtual QRect MainWindowBounds() const { return {}; }
    // Face name of the main window's font; new skins paint their captions with it (empty:
    // the application's default face).
    virtual QString MainFontFace() const { return {}; }
    // Character set of the current language, as a Windows character-set number (1: default).
    virtual int FontCharset() const { return 1; }
};

// A plain implementation for tests and command-line tools.
class PlainAppServices : public AppServices {
public:
    PlainAppServices(QString skins, QString config)
        : skins_(std::move(skins)), config_(std::move(config)) {}
    QString SkinsFolder() const override { return skins_; }
    QString ConfigFolder() const override { return config_; }
    void TellUser(const QString& text) override {
        if (onTellUser) onTellUser(text);
    }
    std::function<void(const QString&)> onTellUser;

private:
    QString skins_, config_;
};

// The process-wide services; null until the shell (or a test) installs one.
AppServices* Services();
void SetServices(AppServices* services);
// The language text of a string id; "[id]" while no services are installed.
QString ServiceText(int id);
// Tells the user through the installed services; nothing without them.
void TellUser(const QString& text);
// A file that failed its checks (`why`) is kept beside the good one as
// "NAME.damaged-YYYYMMDD-HHMMSS" and the user is told once, with `then` (what happens instead,
// "the defaults are used"). False when it could not be moved aside: it must not be
// overwritten then (the user is told that too). A missing file is not damaged: true.
bool SetDamagedFileAside(const QString& path, const QString& why, const QString& then);

// A page skin as the device layer sees it: the model's pages are skins, but the device layer
// only brings them to front, redraws them and gives them a font.
class PageSkin {
public:
    virtual ~PageSkin() = default;
    virtual void BringToFront() = 0;
    // Shows or hides the page (hidden while a tab without a page of its own is selected).
    virtual void SetShown(bool shown) = 0;
    virtual void Redraw() = 0;
    // Gives the skin a font; true when that changed it (it is then redrawn).
    virtual bool SetSkinFont(const QString& name, int charset) = 0;
};

}  // namespace rv57
