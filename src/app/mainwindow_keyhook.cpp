// The main window's desktop-wide keyboard hook: its key events go to the key function dialogs'
// recorder on the GUI thread.
#include "app/mainwindow.h"
#include "app/tray.h"
#include "macro/formsetup.h"
#include "skin/errortext.h"
#include "x11/x11keyhook.h"

namespace rv57 {

bool TForm1::SetKeyboardHook(bool on) {
    if (!on) {
        keyboardHook_.reset();
        return false;
    }
    if (keyboardHook_) return true;
    Result<std::unique_ptr<X11KeyHook>> installed =
        X11KeyHook::Install([this](const HookKeyEvent& e) {
            TFormSetup* form = SetupForm();
            return form && form->RecordKeyEvent(e.vk, e.scan, e.flags, e.time);
        });
    if (installed.IsOk()) {
        keyboardHook_ = std::move(installed).Value();
        return true;
    }
    if (!keyboardHookFailureShown_) {
        keyboardHookFailureShown_ = true;
        // Without an X11 session the plain sentence says it all; on one, the server's reason.
        const QString text =
            X11KeyHook::Available()
                ? ErrorMessage(QStringLiteral("Recording keys is not possible: %1."),
                               installed.Err())
                : QStringLiteral("Recording keys needs an X11 session.");
        if (tray_) tray_->Notify(text);
    }
    return false;
}

}  // namespace rv57
