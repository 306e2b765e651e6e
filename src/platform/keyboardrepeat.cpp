/*
 * Turns repeat indices into milliseconds and back, and carries them to the X server, GNOME's
 * gsettings program or KDE's ini file. Both getters go through Read, which takes the current pair
 * from X when a display is open and from GNOME otherwise, and then pick the nearest index. Both
 * setters read that pair, replace one half and hand the whole to Write, so a failed read means
 * nothing is written. The constructor settles which routes exist by filling display_ and
 * gsettings_; later calls just test them. The calls block while the X server or a gsettings
 * process answers.
 */
#include "platform/keyboardrepeat.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <cstdlib>

#include "common/savefile.h"

// Xlib last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace rv57 {

namespace {

// The longest wait for one gsettings run. Reading or writing the pair takes two runs, so a call
// can block for about twice this.
constexpr int kDesktopCommandMs = 3000;
const char* const kGnomeSchema = "org.gnome.desktop.peripherals.keyboard";

// Below zero becomes 0 and anything past the end becomes the last index: with a count of 32, -5
// gives 0 and 40 gives 31. The conversions below therefore accept any int, while the setters
// refuse a bad index before they get there.
int ClampIndex(int index, int count) {
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

// The key of an INI line ("Key=value", "Key[$i]=value"), trimmed; empty when none.
QString LineKey(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // An '=' in first place leaves no key, so such a line is treated like one without '='.
    if (eq <= 0) return {};
    QString key = line.left(eq).trimmed();
    // The bracketed suffix is cut off so that "RepeatDelay[$i]" compares equal to "RepeatDelay".
    const qsizetype bracket = key.indexOf(QLatin1Char('['));
    if (bracket > 0) key = key.left(bracket).trimmed();
    return key;
}

// Spaces around the brackets are ignored. A nested header such as "[A][B]" also passes, so it ends
// the group before it.
bool IsGroupHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// Rounds to two decimals and lets QString::number drop trailing zeros, with a '.' whatever the
// locale: 1000 / 33 becomes "30.3" and 2.5 stays "2.5".
QString FormatRate(double rate) {
    return QString::number(std::round(rate * 100.0) / 100.0);
}

}  // namespace

int RepeatDelayMs(int index) {
    return 250 * (ClampIndex(index, kRepeatDelayCount) + 1);
}

// Index 0 gives 2.5 repeats a second and index 31 gives 2.5 + 27.5 = 30. The literal 31.0 is
// kRepeatSpeedCount - 1, so the two must change together.
double RepeatRatePerSecond(int index) {
    return 2.5 + ClampIndex(index, kRepeatSpeedCount) * 27.5 / 31.0;
}

// Runs from 400 ms at index 0 to 33 ms at index 31. Neighbouring indices differ by more than 1 ms
// before rounding, so no two share an interval and NearestRepeatSpeed gives back the index that
// was set.
int RepeatIntervalMs(int index) {
    return static_cast<int>(std::lround(1000.0 / RepeatRatePerSecond(index)));
}

// The strict comparison keeps the earlier index on a tie: 375 is 125 away from both 250 and 500
// and gives index 0. A value between the steps is rounded, so 660 gives index 2 (750 ms).
int NearestRepeatDelay(int delayMs) {
    int best = 0;
    for (int i = 1; i < kRepeatDelayCount; ++i)
        if (std::abs(RepeatDelayMs(i) - delayMs) < std::abs(RepeatDelayMs(best) - delayMs))
            best = i;
    return best;
}

// Distances are measured in milliseconds, not in repeats a second. For 40 ms, index 25 (41 ms) and
// index 26 (39 ms) are equally near, and 25 wins.
int NearestRepeatSpeed(int intervalMs) {
    int best = 0;
    for (int s = 1; s < kRepeatSpeedCount; ++s)
        if (std::abs(RepeatIntervalMs(s) - intervalMs) <
            std::abs(RepeatIntervalMs(best) - intervalMs))
            best = s;
    return best;
}

QString UpdateKcmInputRc(const QString& content, int delayMs, double ratePerSecond) {
    QStringList lines = content.split(QLatin1Char('\n'));
    // A file ending in a newline splits into a last empty piece: it stays the ending.
    const bool endsWithNewline = !lines.isEmpty() && lines.back().isEmpty();
    // The empty piece is taken off so that appended lines do not land after a blank one; both
    // returns put the final newline back. Empty content leaves no lines at all here and yields
    // just the new group.
    if (endsWithNewline) lines.removeLast();
    const QString delay = QStringLiteral("RepeatDelay=%1").arg(delayMs);
    const QString rate = QStringLiteral("RepeatRate=%1").arg(FormatRate(ratePerSecond));

    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == QLatin1String("[Keyboard]")) {
            group = i;
            break;
        }
    if (group < 0) {
        // A blank line separates the new group from what stands before it, unless the text already
        // ends in one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines.push_back(QString());
        lines << QStringLiteral("[Keyboard]") << delay << rate;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    bool delaySet = false, rateSet = false;
    // Starts at the header itself, so that in a group without entries the new lines go directly
    // below it.
    qsizetype lastEntry = group;
    qsizetype i = group + 1;
    for (; i < lines.size() && !IsGroupHeader(lines[i]); ++i) {
        const QString key = LineKey(lines[i]);
        if (key.isEmpty()) continue;
        // Remembers the last line that has a key, so missing entries are added before any blank
        // lines that separate this group from the next.
        lastEntry = i;
        if (key == QLatin1String("RepeatDelay")) {
            lines[i] = delay;
            delaySet = true;
        } else if (key == QLatin1String("RepeatRate")) {
            lines[i] = rate;
            rateSet = true;
        }
    }
    // Both inserts use the same position, and the later one pushes the earlier down. Adding the
    // rate first therefore leaves the delay above it when both are missing.
    if (!rateSet) lines.insert(lastEntry + 1, rate);
    if (!delaySet) lines.insert(lastEntry + 1, delay);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool WriteKcmInputRc(const QString& path, int delayMs, double ratePerSecond) {
    QString content;
    if (auto bytes = ReadWholeFile(path)) content = QString::fromUtf8(*bytes);
    return WriteFileAtomic(path, UpdateKcmInputRc(content, delayMs, ratePerSecond).toUtf8()).IsOk();
}

RepeatDesktop DetectRepeatDesktop(const QString& currentDesktop) {
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The first name that matches decides, whatever its case: "ubuntu:GNOME" gives Gnome.
    for (const QString& n : names) {
        if (n.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) return RepeatDesktop::Kde;
        if (n.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return RepeatDesktop::Gnome;
    }
    return RepeatDesktop::Other;
}

DesktopKeyboardRepeat::DesktopKeyboardRepeat(const QByteArray& x11Display, RepeatDesktop desktop,
                                             QString kdeConfigPath)
    : desktop_(desktop), kdeConfigPath_(std::move(kdeConfigPath)) {
    if (!x11Display.isEmpty()) {
        int major = XkbMajorVersion, minor = XkbMinorVersion;
        int opcode = 0, event = 0, error = 0;
        // XKB's client library is checked before connecting and the server's extension after it.
        // If either fails, display_ stays null and the object behaves as if there were no X
        // server.
        if (XkbLibraryVersion(&major, &minor)) display_ = XOpenDisplay(x11Display.constData());
        if (display_ && !XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
    if (desktop_ == RepeatDesktop::Gnome)
        gsettings_ = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
}

DesktopKeyboardRepeat::~DesktopKeyboardRepeat() {
    if (display_) XCloseDisplay(display_);
}

std::unique_ptr<DesktopKeyboardRepeat> DesktopKeyboardRepeat::ForSession(const QString& platform) {
    // DISPLAY is used on "xcb" alone: a Wayland session often sets it too, for Xwayland, but the
    // repeat there is the compositor's.
    const bool x11 = platform == QLatin1String("xcb");
    const bool desktop = x11 || platform.startsWith(QLatin1String("wayland"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<DesktopKeyboardRepeat>(
        x11 ? qgetenv("DISPLAY") : QByteArray(),
        desktop ? DetectRepeatDesktop(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")))
                : RepeatDesktop::Other,
        config.isEmpty() ? QString() : config + QStringLiteral("/kcminputrc"));
}

std::optional<DesktopKeyboardRepeat::Millis> DesktopKeyboardRepeat::Read() const {
    if (display_) {
        unsigned delay = 0, interval = 0;
        // A failed XKB query ends the read; GNOME's settings are not asked instead while a display
        // is open.
        if (!XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay, &interval)) return std::nullopt;
        return Millis{static_cast<int>(delay), static_cast<int>(interval)};
    }
    // Without X11 GNOME's settings are the session's own (its compositor follows them).
    return ReadGnome();
}

bool DesktopKeyboardRepeat::Write(const Millis& values, bool persist) {
    // The X server refuses zero with an error that Xlib's default handler ends the program on;
    // a value read back from elsewhere could be one.
    if (values.delay <= 0 || values.interval <= 0) return false;
    bool done = false;
    if (display_) {
        done = XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(values.delay),
                                    static_cast<unsigned>(values.interval));
        // Waits until the server has handled the request, so the new rate is in force when this
        // returns.
        XSync(display_, False);
    }
    // Without a display GNOME's settings are the only place the values can go, so they are written
    // even when persist is false. The write stands before "|| done" because the other order would
    // skip it once X had succeeded.
    if ((persist || !display_) && desktop_ == RepeatDesktop::Gnome)
        done = WriteGnome(values) || done;
    if (persist && desktop_ == RepeatDesktop::Kde && !kdeConfigPath_.isEmpty())
        done = WriteKcmInputRc(kdeConfigPath_, values.delay, 1000.0 / values.interval) || done;
    return done;
}

std::optional<DesktopKeyboardRepeat::Millis> DesktopKeyboardRepeat::ReadGnome() const {
    if (gsettings_.isEmpty()) return std::nullopt;
    Millis m;
    for (auto [key, target] :
         {std::pair{"delay", &m.delay}, std::pair{"repeat-interval", &m.interval}}) {
        QProcess p;
        p.start(gsettings_,
                {QStringLiteral("get"), QLatin1String(kGnomeSchema), QLatin1String(key)});
        // A program that cannot be started also makes waitForFinished return false, so it ends
        // here like a timeout or a non-zero exit.
        if (!p.waitForFinished(kDesktopCommandMs) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return std::nullopt;
        // The answer is a typed value such as "uint32 500".
        const QStringList words = QString::fromUtf8(p.readAllStandardOutput())
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        // The last word is the number whether or not a type name precedes it, and trimming removes
        // the newline: "uint32 500\n" gives 500.
        const int value = words.isEmpty() ? 0 : words.back().trimmed().toInt(&ok);
        if (!ok || value <= 0) return std::nullopt;
        *target = value;
    }
    return m;
}

bool DesktopKeyboardRepeat::WriteGnome(const Millis& values) const {
    if (gsettings_.isEmpty()) return false;
    for (auto [key, value] :
         {std::pair{"delay", values.delay}, std::pair{"repeat-interval", values.interval}}) {
        QProcess p;
        // The value carries its type in GVariant text form, so 500 is passed as the single
        // argument "uint32 500".
        p.start(gsettings_, {QStringLiteral("set"), QLatin1String(kGnomeSchema), QLatin1String(key),
                             QStringLiteral("uint32 %1").arg(value)});
        if (!p.waitForFinished(kDesktopCommandMs) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return false;
    }
    return true;
}

std::optional<int> DesktopKeyboardRepeat::Delay() const {
    const auto m = Read();
    if (!m) return std::nullopt;
    return NearestRepeatDelay(m->delay);
}

std::optional<int> DesktopKeyboardRepeat::Speed() const {
    const auto m = Read();
    if (!m) return std::nullopt;
    return NearestRepeatSpeed(m->interval);
}

// Write sends delay and interval together, so the current interval is read first and passed back
// as it is. An index out of range is refused, not clamped.
bool DesktopKeyboardRepeat::SetDelay(int index, bool persist) {
    if (index < 0 || index >= kRepeatDelayCount) return false;
    auto m = Read();
    if (!m) return false;
    m->delay = RepeatDelayMs(index);
    return Write(*m, persist);
}

bool DesktopKeyboardRepeat::SetSpeed(int index, bool persist) {
    if (index < 0 || index >= kRepeatSpeedCount) return false;
    auto m = Read();
    if (!m) return false;
    // The delay keeps the exact milliseconds Read returned and is not rounded to one of the four
    // steps.
    m->interval = RepeatIntervalMs(index);
    return Write(*m, persist);
}

}  // namespace rv57
