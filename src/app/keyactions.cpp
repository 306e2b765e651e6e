/*
 * Carries out a key event on the computer: Run splits the event code into kind and slot, reads the
 * text or path from the device's active profile, and hands it to TypeText or Launch. Both return a
 * Result whose error is already a sentence for the user, and Run passes it to the notify callback.
 * Launch chooses between a desktop entry's command, a direct start and the desktop's opener.
 * TypeText opens its X11 connection on first use and keeps it for later presses.
 */
#include "app/keyactions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <utility>

#include "common/utf16.h"
#include "device/classdevice.h"
#include "keyfunc/keyrecord.h"
#include "shell/programlink.h"
#include "skin/errortext.h"
#include "x11/x11typing.h"

namespace rv57 {

namespace {

// The two masks split one code: 0x45 has the text bit and slot 5, so it types the text of slot 5,
// while 0x05 starts the program of slot 5. Bit 7 belongs to neither mask and is ignored.
constexpr std::uint8_t kTextBit = 0x40;
constexpr std::uint8_t kSlotMask = 0x3F;

// A text from a key's UTF-16 buffer: up to the first 0, and never past the buffer (an imported
// profile's buffer need not hold a 0).
QString BufferText(const char16_t* buffer) {
    if (!buffer) return {};
    // The span is over bytes, so kKeyTextBufferSize is taken as a size in bytes, not in UTF-16
    // units.
    return ReadUtf16Buffer(
        std::span(reinterpret_cast<const std::uint8_t*>(buffer), kKeyTextBufferSize));
}

// Where desktop entries live: $XDG_DATA_HOME/applications and applications/ of every folder of
// $XDG_DATA_DIRS (the XDG defaults when unset; relative entries are ignored).
QStringList DesktopEntryFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable gives an empty string, which is not absolute, so unset and relative values
    // both end in the default.
    if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + QStringLiteral("/.local/share");
    folders.push_back(home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // The defaults replace only an empty list. A list holding nothing but relative entries adds no
    // folder, which leaves just the one from the data home.
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) folders.push_back(d);
    for (QString& f : folders) f = QDir::cleanPath(f + QStringLiteral("/applications"));
    return folders;
}

}  // namespace

bool MayRunDesktopEntry(const QString& path) {
    const QFileInfo file(path);
    if (file.isExecutable()) return true;
    // Links are resolved on both sides before comparing, so a link inside an applications folder
    // does not count when its target lies elsewhere. The result is empty when the file does not
    // exist.
    const QString real = file.canonicalFilePath();
    if (real.isEmpty()) return false;
    for (const QString& folder : DesktopEntryFolders()) {
        const QString base = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps the match to whole folder names:
        // /usr/share/applications-old/a.desktop does not pass for /usr/share/applications, but an
        // entry in a subfolder does.
        if (!base.isEmpty() && real.startsWith(base + QLatin1Char('/'))) return true;
    }
    return false;
}

KeyActionRunner::KeyActionRunner(std::function<void(const QString&)> notify)
    : notify_(std::move(notify)) {}

// Defined here because the header only declares X11Typist, and destroying the unique_ptr needs the
// complete type.
KeyActionRunner::~KeyActionRunner() = default;

// An empty text or path leaves the result at success, so a key without content does nothing and
// shows nothing. The flag for unavailable typing is exchanged last in its condition, so only a
// NotFound from typing sets it; the first such failure is still shown and later ones return early.
// Other failures, such as untypable characters, are shown at every press.
void KeyActionRunner::Run(TClassDevice& device, std::uint8_t code) {
    const int slot = code & kSlotMask;
    const int profile = device.ActiveProfile;
    std::uint8_t keyCode = 0;
    Result<void> done = Success();
    if (code & kTextBit) {
        const QString text = BufferText(device.GetKeyString(slot, keyCode, profile));
        if (!text.isEmpty()) done = TypeText(text);
        // That typing is not possible here is said once: every further press would repeat it.
        if (done.IsError() && done.Err().Kind() == ErrorKind::NotFound &&
            std::exchange(typingUnavailableTold_, true))
            return;
    } else {
        const QString path = BufferText(device.GetKeyProgramPath(slot, keyCode, profile));
        if (!path.isEmpty()) done = Launch(path);
    }
    if (done.IsError() && notify_) notify_(ErrorText(done.Err()));
}

namespace {
Error NotStarted(ErrorKind kind, const QString& why) {
    return Error(
        kind,
        QStringLiteral("The program of this key could not be started: %1").arg(why).toStdString());
}
}  // namespace

Result<void> KeyActionRunner::Launch(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return Error(
            ErrorKind::NotFound,
            QStringLiteral("The program of this key no longer exists: %1").arg(path).toStdString());
    bool started = false;
    // Tested before the executable case: an entry file marked executable would otherwise be
    // started as if it were a program itself, instead of the command it names.
    if (file.isFile() && IsDesktopEntryPath(path)) {
        // A desktop entry runs the command of its Exec line, as the desktop's menu would, and
        // under the same condition: it is installed where entries live, or marked executable.
        if (!MayRunDesktopEntry(file.absoluteFilePath()))
            return Error(ErrorKind::Permission,
                         QStringLiteral("The program of this key was not started: %1 is a desktop "
                                        "entry outside the folders of desktop entries and is not "
                                        "executable.")
                             .arg(path)
                             .toStdString());
        const Result<DesktopCommand> found = CommandOfDesktopEntryFile(file.absoluteFilePath());
        if (found.IsError())
            return NotStarted(found.Err().Kind(), QString::fromStdString(found.Err().Reason()));
        const DesktopCommand& command = found.Value();
        // An entry that names no working folder starts in the home folder, whereas a plain
        // executable starts in the folder it lies in.
        const QString folder = command.folder.isEmpty() ? QDir::homePath() : command.folder;
        started = QProcess::startDetached(command.program, command.arguments, folder);
    } else if (file.isFile() && file.isExecutable())
        started = QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
    else
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Reports only that the start or the opener was refused; the program runs detached, so how it
    // ends later is not seen here.
    if (!started) return NotStarted(ErrorKind::Failed, path);
    return Success();
}

// The typist is stored only once opening succeeds. After a failure the pointer stays null, and the
// next press tries to open it again.
Result<void> KeyActionRunner::TypeText(const QString& text) {
    if (!typist_) {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return Error(ErrorKind::NotFound, "Typing the text of a key needs an X11 session.");
        Result<std::unique_ptr<X11Typist>> opened = X11Typist::Open();
        if (opened.IsError())
            return Error(
                ErrorKind::NotFound,
                ErrorMessage(QStringLiteral("Typing the text of a key needs an X11 session (%1)."),
                             opened.Err())
                    .toStdString());
        typist_ = std::move(opened).Value();
    }
    const X11Typist::Typed r = typist_->Type(text);
    if (r.untypable.isEmpty()) return Success();
    return Error(ErrorKind::Invalid,
                 QStringLiteral("These characters of the key's text cannot be typed: %1")
                     .arg(r.untypable)
                     .toStdString());
}

}  // namespace rv57
