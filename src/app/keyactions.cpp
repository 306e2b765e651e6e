#include "app/keyactions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include "common/utf16.h"
#include "device/classdevice.h"
#include "keyfunc/keyrecord.h"
#include "shell/programlink.h"
#include "x11/x11typing.h"

namespace rv57 {

namespace {

constexpr std::uint8_t kTextBit = 0x40;
constexpr std::uint8_t kSlotMask = 0x3F;

// A text from a key's UTF-16 buffer: up to the first 0, and never past the buffer (an imported
// profile's buffer need not hold a 0).
QString BufferText(const char16_t* buffer) {
    if (!buffer) return {};
    return ReadUtf16Buffer(
        std::span(reinterpret_cast<const std::uint8_t*>(buffer), kKeyTextBufferSize));
}

}  // namespace

KeyActionRunner::KeyActionRunner(std::function<void(const QString&)> notify)
    : notify_(std::move(notify)) {}

KeyActionRunner::~KeyActionRunner() = default;

void KeyActionRunner::Run(TClassDevice& device, std::uint8_t code) {
    const int slot = code & kSlotMask;
    const int profile = device.ActiveProfile;
    std::uint8_t keyCode = 0;
    QString why;
    if (code & kTextBit) {
        const QString text = BufferText(device.GetKeyString(slot, keyCode, profile));
        if (!text.isEmpty() && !TypeText(text, &why) && notify_ && !why.isEmpty()) notify_(why);
    } else {
        const QString path = BufferText(device.GetKeyProgramPath(slot, keyCode, profile));
        if (!path.isEmpty() && !Launch(path, &why) && notify_) notify_(why);
    }
}

bool KeyActionRunner::Launch(const QString& path, QString* why) {
    const QFileInfo file(path);
    if (!file.exists()) {
        *why = QStringLiteral("The program of this key no longer exists: %1").arg(path);
        return false;
    }
    bool started = false;
    if (file.isFile() && IsDesktopEntryPath(path)) {
        // A desktop entry runs the command of its Exec line, as the desktop's menu would.
        const DesktopCommand command = CommandOfDesktopEntryFile(file.absoluteFilePath());
        if (command.program.isEmpty()) {
            *why = QStringLiteral("The program of this key could not be started: %1")
                       .arg(command.error);
            return false;
        }
        const QString folder = command.folder.isEmpty() ? QDir::homePath() : command.folder;
        started = QProcess::startDetached(command.program, command.arguments, folder);
    } else if (file.isFile() && file.isExecutable())
        started = QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
    else
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!started)
        *why = QStringLiteral("The program of this key could not be started: %1").arg(path);
    return started;
}

bool KeyActionRunner::TypeText(const QString& text, QString* why) {
    if (!typist_) {
        QString reason;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            typist_ = X11Typist::Open(&reason);
        if (!typist_) {
            // Said once: every further press would only repeat it.
            if (!typingUnavailableTold_)
                *why = reason.isEmpty()
                           ? QStringLiteral("Typing the text of a key needs an X11 session.")
                           : QStringLiteral("Typing the text of a key needs an X11 session (%1).")
                                 .arg(reason);
            typingUnavailableTold_ = true;
            return false;
        }
    }
    const X11Typist::Result r = typist_->Type(text);
    if (r.untypable.isEmpty()) return true;
    *why =
        QStringLiteral("These characters of the key's text cannot be typed: %1").arg(r.untypable);
    return false;
}

}  // namespace rv57
