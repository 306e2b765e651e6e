// The desktop-wide keyboard hook of the key function dialogs.
#include "app/mainwindow.h"

namespace rv57 {

// Not yet connected to the desktop's key events: no hook is ever installed, so the key
// capture fields only get what is handed to the form directly.
bool TForm1::SetKeyboardHook(bool on) {
    (void)on;
    return false;
}

}  // namespace rv57
