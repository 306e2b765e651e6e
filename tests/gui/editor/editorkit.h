#pragma once
// The editor's dialogs driven from the main window: steps run once a dialog is open, then a
// button closes it.

#include <functional>
#include <string>

#include "../../support/mainwindowkit.h"
#include "editor/formedit.h"

namespace rv57::test {

// Runs `steps` once the editor's dialog is open, then presses `closeWith` in it (none when empty).
inline void WhenEditorOpen(MainWindowRig& rig, std::function<void(TFormEdit&)> steps,
                           std::string closeWith) {
    TFormEdit* form = rig.form->EditForm();
    MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                            [&rig, form, steps, closeWith] {
                                steps(*form);
                                if (!closeWith.empty() && form->Skin() && IsInModalLoop(form))
                                    rig.ClickOn(form->Skin(), closeWith);
                            });
}

}  // namespace rv57::test
