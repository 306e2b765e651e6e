// The main window's side of firmware updates: the update count on "Update Tool", the states of
// "Update Tool" and "Update Button", and opening the update window from them.

#include <QTimer>

#include "app/mainskinnames.h"
#include "app/mainwindow.h"
#include "common/wait.h"
#include "lang/textids.h"
#include "skin/skinruntime.h"
#include "updatewindow/updatewindow.h"

namespace rv57 {

void TForm1::SetUpdateCount(int count) {
    if (timerAutoUpdateHint_) timerAutoUpdateHint_->stop();
    St().updateCount = count;
    if (mainSkin_) {
        TSkin& s = *mainSkin_;
        // The pictures are the size of the control.
        const QString base = count <= 0 ? QStringLiteral("Main_UpdateToolButton")
                                        : QStringLiteral("Main_UpdateToolButton-1");
        s.SetButtonImages(mainskin::kUpdateTool, SkinsFolder(),
                          base + QStringLiteral("_normal.bmp"), base + QStringLiteral("_over.bmp"),
                          base + QStringLiteral("_down.bmp"), base + QStringLiteral("_normal.bmp"),
                          false);
        if (count <= 0) {
            s.SetButtonCaption(mainskin::kUpdateTool, QString());
        } else {
            s.SetButtonCaption(mainskin::kUpdateTool, QString::number(count));
            s.SetButtonEnabled(mainskin::kUpdateTool, true);
        }
    }
    UpdateUpdateButtons();
    // A new offer: the window shows itself, and the update window follows once the user is
    // at the program.
    if (St().updateNoticePending && count > 0) {
        if (timerAutoUpdateHint_) timerAutoUpdateHint_->start();
        PostPrivateMessage(UM_SHOW_CONFIG, kKeepCode, static_cast<std::intptr_t>(kInstanceGuard));
    }
}

void TForm1::TimerAutoUpdateHintTimer() {
    if (!timerAutoUpdateHint_ || !timerAutoUpdateHint_->isActive() || ApplicationEnding() ||
        shell_.Ending())
        return;
    timerAutoUpdateHint_->stop();
    AppState& st = St();
    const bool dialogOpen =
        SkinDialogDepth() > 0 || (updateForm_ && updateForm_->IsUpdateWindowVisible());
    if (!updateDriver_.UpdateBusy() && SkinEventDepth() == 0 && !dialogOpen) {
        const bool atProgram =
            (isVisible() && CurrentSkinInput().IsForeground(this)) ||
            (updateForm_ && updateForm_->HasSoftwareUpdate() && !IsAnyDeviceAvailable(true));
        if (atProgram) {
            if (st.updateCount > 0 && st.updateNoticePending) {
                st.updateNoticePending = false;
                st.showOnFirstPlug = false;
                if (updateForm_) updateForm_->ShowUpdateWindow(true, false);
            }
            return;
        }
    }
    timerAutoUpdateHint_->start();
}

void TForm1::CheckUpdateClick() {
    if ((updateForm_ && updateForm_->IsUpdateWindowVisible()) ||
        (timerAutoUpdateHint_ && timerAutoUpdateHint_->isActive()))
        return;
    St().updateNoticePending = false;
    if (updateForm_) updateForm_->CheckForUpdates();
}

void TForm1::UpdateUpdateButtons() {
    if (!mainSkin_) return;
    TSkin& s = *mainSkin_;
    const AppState& st = St();
    QString hint = GetText(text::kVersionUpdate);
    if (st.updateCount > 0 && updateForm_) {
        const QString list = updateForm_->GetUpdateList();
        if (!list.isEmpty()) hint += QLatin1Char('\n') + list;
    }
    s.SetButtonHint(mainskin::kUpdateTool, hint, true, false);
    s.SetButtonCaption(mainskin::kUpdateButton, GetText(text::kUpdate));
    const TClassDevice* d = st.GetCurrentDevice();
    const bool connected = d != nullptr && d->IsConnected();
    s.SetButtonEnabled(mainskin::kUpdateTool, st.updateCount > 0 || connected);
    s.SetButtonEnabled(mainskin::kUpdateButton, d != nullptr && d->UpdateAvailable && connected);
}

void TForm1::OpenUpdateWindow(bool firmwareSide) {
    AppState& st = St();
    st.updateNoticePending = false;
    if (!updateForm_) return;
    // "Update Tool" is enabled for a connected keyboard without an offer too: it opens the
    // window on its local-file view, the only way to write a chosen file.
    const TClassDevice* d = st.GetCurrentDevice();
    const bool connected = d != nullptr && d->IsConnected();
    if (st.updateCount > 0 || (!firmwareSide && connected))
        updateForm_->ShowUpdateWindow(false, firmwareSide);
}

}  // namespace rv57
