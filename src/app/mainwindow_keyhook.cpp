// The main window's desktop-wide keyboard hook: its key events go to the key function dialogs'
// recorder on the GUI thread.
#include <QApplication>
#include <QWidget>

#include "app/mainwindow.h"
#include "app/tray.h"
#include "macro/formsetup.h"
#include "platform/x11keyhook.h"

namespace rv57 {

namespace {

// The key function dialogs' form, wherever it lives.
TFormSetup* KeyFunctionForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormSetup*>(w)) return form;
    return nullptr;
}

}  // namespace

bool TForm1::SetKeyboardHook(bool on) {
    if (!on) {
        keyboardHook_.reset();
        return false;
    }
    if (keyboardHook_) return true;
    keyboardHook_ = X11KeyHook::Install([](const HookKeyEvent& e) {
        TFormSetup* form = KeyFunctionForm();
        return form && form->RecordKeyEvent(e.vk, e.scan, e.flags, e.time);
    });
    if (keyboardHook_) {
        // The desktop's key names follow its keyboard layout.
        SetSystemKeyNames(X11SystemKeyNames());
        return true;
    }
    if (!keyboardHookFailureShown_) {
        keyboardHookFailureShown_ = true;
        const QString text = QStringLiteral("Recording keys needs an X11 session.");
        if (tray_) tray_->Notify(text);
    }
    return false;
}

}  // namespace rv57
