#pragma once
// The desktop's keyboard repeat: delay and speed as the keyboard model counts them (delay index
// 0 to 3, speed index 0 to 31), read and set on the X server through XKB, and with "persist"
// also in the desktop's own settings (GNOME's keyboard schema, KDE's kcminputrc) so that they
// survive the session. Without an X server or a known desktop the values are unavailable and
// nothing is changed.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct _XDisplay;

namespace rv57 {

// The operating system's keyboard repeat delay (index 0 to 3) and speed (index 0 to 31).
class RepeatControl {
public:
    virtual ~RepeatControl() = default;
    virtual std::optional<int> Delay() const = 0;
    virtual std::optional<int> Speed() const = 0;
    // `persist`: save to the user's desktop settings as well.
    virtual bool SetDelay(int index, bool persist) = 0;
    virtual bool SetSpeed(int index, bool persist) = 0;
};

inline constexpr int kRepeatDelayCount = 4;
inline constexpr int kRepeatSpeedCount = 32;

// Delay index i waits 250 × (i + 1) ms before the first repeat.
int RepeatDelayMs(int index);
// Speed index s repeats 2.5 + s × 27.5 / 31 times a second ...
double RepeatRatePerSecond(int index);
// ... that is, every round(1000 / rate) ms.
int RepeatIntervalMs(int index);
// The index whose value is nearest (the lower index on a tie).
int NearestRepeatDelay(int delayMs);
int NearestRepeatSpeed(int intervalMs);

// kcminputrc with RepeatDelay and RepeatRate of its [Keyboard] group set, every other line
// kept as it was; the group is added when missing.
QString UpdateKcmInputRc(const QString& content, int delayMs, double ratePerSecond);
// Rewrites the file at `path` whole (temporary file and rename); a missing file is created.
bool WriteKcmInputRc(const QString& path, int delayMs, double ratePerSecond);

enum class RepeatDesktop { Other, Gnome, Kde };
// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list).
RepeatDesktop DetectRepeatDesktop(const QString& currentDesktop);

class DesktopKeyboardRepeat : public RepeatControl {
public:
    // `x11Display`: the X server to use (empty: none); `desktop` and `kdeConfigPath` say where
    // persisted values go.
    DesktopKeyboardRepeat(const QByteArray& x11Display, RepeatDesktop desktop,
                          QString kdeConfigPath);
    ~DesktopKeyboardRepeat() override;
    DesktopKeyboardRepeat(const DesktopKeyboardRepeat&) = delete;
    DesktopKeyboardRepeat& operator=(const DesktopKeyboardRepeat&) = delete;

    // The session's repeat for an application on the Qt platform `platform`: on X11 ("xcb")
    // the X server of $DISPLAY, on X11 and Wayland the desktop of $XDG_CURRENT_DESKTOP (KDE's
    // file in the user's config folder); on any other platform (offscreen) nothing.
    static std::unique_ptr<DesktopKeyboardRepeat> ForSession(const QString& platform);

    // The X server answered with XKB.
    bool HasX11() const { return display_ != nullptr; }

    std::optional<int> Delay() const override;
    std::optional<int> Speed() const override;
    bool SetDelay(int index, bool persist) override;
    bool SetSpeed(int index, bool persist) override;

private:
    struct Millis {
        int delay = 0, interval = 0;
    };
    std::optional<Millis> Read() const;
    bool Write(const Millis& values, bool persist);
    std::optional<Millis> ReadGnome() const;
    bool WriteGnome(const Millis& values) const;

    _XDisplay* display_ = nullptr;
    RepeatDesktop desktop_;
    QString kdeConfigPath_;
    QString gsettings_;  // the gsettings program, when GNOME's settings are used
};

}  // namespace rv57
