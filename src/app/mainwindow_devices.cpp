// The main window's side of the device table: which device it shows, the device menu and the
// previous/next buttons, the header with names, versions and picture, and what plugging and
// unplugging do to the window.

#include "app/mainskinnames.h"
#include "app/mainwindow.h"
#include "app/tray.h"
#include "common/wait.h"
#include "editor/formedit.h"
#include "lang/textids.h"
#include "skin/colours.h"
#include "skin/skinruntime.h"
#include "updatewindow/updatewindow.h"

namespace rv57 {

namespace {

// The program's file version, as the version resource would give it.
QString FileVersion() {
    return QStringLiteral(RV57_VERSION);
}

}  // namespace

// The strict flag goes unchanged to each device's own check. Empty slots are skipped, and an empty
// table answers false.
bool TForm1::IsAnyDeviceAvailable(bool strict) const {
    const AppState& st = St();
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i); d && d->IsAvailable(strict)) return true;
    return false;
}

// Answers false and changes nothing when the slot is empty or its device fails the strict check,
// so callers can try one index after another. Picking the device already shown still refreshes the
// profile menu and header, but the tabs and page are rebuilt only for another index or with force.
bool TForm1::SelectDevice(int index, bool force) {
    AppState& st = St();
    TClassDevice* d = st.GetDevice(index);
    if (!d || !d->IsAvailable(true)) return false;
    bool changed = false;
    if (force || index != st.currentDevice) {
        // Must be stored before the calls below, since UpdateDeviceHeader reads the current device
        // from the state.
        st.currentDevice = index;
        SetupPageTabs();
        changed = true;
    }
    RefreshProfileMenu();
    UpdateDeviceHeader();
    if (changed) ShowPage(d->CurrentPage);
    return true;
}

// Tries the following slots in a ring: with 4 devices and device 2 current, the order is 3, 0, 1,
// 2. The last try is the current device itself, so a lone device is just refreshed. With no
// devices the loop never runs, which also avoids a remainder by zero.
void TForm1::SelectNextDevice() {
    const int n = St().deviceCount;
    for (int k = 1; k <= n; ++k)
        if (SelectDevice((St().currentDevice + k) % n, false)) return;
}

void TForm1::SelectPrevDevice() {
    const int n = St().deviceCount;
    // The remainder of a negative number is negative in C++, hence the added n: with 3 devices,
    // current 0 and k 1, -1 % 3 gives -1, plus 3 gives 2, the last slot.
    for (int k = 1; k <= n; ++k)
        if (SelectDevice(((St().currentDevice - k) % n + n) % n, false)) return;
}

void TForm1::UpdateDeviceHeader() {
    if (!mainSkin_) return;
    AppState& st = St();
    TSkin& s = *mainSkin_;
    QString firmware = QStringLiteral("---");
    int available = 0;
    for (int i = 0; i < st.deviceCount; ++i)
        if (TClassDevice* d = st.GetDevice(i); d && d->IsAvailable(true)) ++available;

    TClassDevice* d = st.GetCurrentDevice();
    if (!d || !d->IsAvailable(true)) d = nullptr;
    const bool supported = !d || d->FirmwareSupported;
    if (d) {
        if (d->FirmwareVersion >= 0)
            firmware = FormatVersion(static_cast<std::uint16_t>(d->FirmwareVersion));
        if (!d->IsConnected() && !updateDriver_.UpdateBusy())
            firmware = QStringLiteral("(Virtual Device)");
        s.SetButtonCaption(mainskin::kPageCaption, GetText(d->PageTitleId(d->CurrentPage)));
        QString model;
        d->GetModelName(model);
        s.SetButtonCaption(mainskin::kDeviceCaption1, model);
        s.SetButtonCaption(mainskin::kDeviceCaption, model);
        if (d->FirmwareSupported) {
            s.SetButtonLabelColors(mainskin::kDeviceSelectPopup, model, 0, 14, kFontBold, kWhite,
                                   kSilver, kRed, kWhite, false, false, false);
        } else {
            s.SetButtonCaption(mainskin::kDeviceSelectPopup, model);
            s.SetButtonTextColor(mainskin::kDeviceSelectPopup, kRed, true);
        }
    }
    s.SetButtonCaption(mainskin::kSwFwVersion,
                       QStringLiteral("%1: %2, FW: %3")
                           .arg(st.demoMode ? QStringLiteral("DEMO-SW") : QStringLiteral("SW"),
                                FileVersion(), firmware));
    s.SetButtonCaption(mainskin::kHwVersion, QStringLiteral("FW: %1").arg(firmware));
    s.SetButtonTextColor(mainskin::kHwVersion, supported ? kWhite : kRed, true);
    s.SetButtonsEnabled(
        {mainskin::kNextDevicePage, mainskin::kPrevDevicePage, mainskin::kDeviceSelectPopup},
        available > 1);
    s.SetButtonEnabled(mainskin::kLightSync, d && d->SupportsLightSync());
    if (d) {
        const QString image = d->DeviceImagePath();
        if (image != shownDeviceImage_) {
            s.ShowPicture(mainskin::kDeviceImage, SkinsFolder(), image);
            shownDeviceImage_ = image;
        }
    }
    s.SetButtonCaption(mainskin::kNotSupportCaption,
                       supported ? QString() : GetText(text::kFirmwareNotSupported));
}

void TForm1::OpenDeviceMenu() {
    if (!mainSkin_) return;
    deviceMenu_.clear();
    AppState& st = St();
    for (int i = 0; i < st.deviceCount; ++i) {
        TClassDevice* d = st.GetDevice(i);
        if (!d || !d->IsAvailable(true)) continue;
        QString model;
        d->GetModelName(model);
        deviceMenu_.addAction(EscapeMenuCaption(model))->setData(i);
    }
    PopupAtElement(&deviceMenu_, mainSkin_.get(), mainskin::kDeviceSelectPopup, false,
                   [this](int tag) {
                       if (!SelectDevice(tag, false)) SelectNextDevice();
                   });
}

void TForm1::UpdateTray(int mode) {
    const bool present = mode < 0 ? IsAnyDeviceAvailable(true) : mode > 0;
    // Without a device the configuration window cannot be opened and is hidden.
    configEnabled_ = present;
    if (tray_) tray_->SetPresent(present);
    if (!present) hide();
}

void TForm1::ShowConfigWindow(bool show, bool force) {
    AppState& st = St();
    // The wait further down runs the event loop, from which this method can be called again;
    // showInProgress turns such a nested call away. Each way out below this point must clear it.
    if (!st.started || st.showInProgress || !configEnabled_) return;
    st.showInProgress = true;
    // A call with show false never opens a hidden window, but one already visible is still
    // refreshed and raised.
    if (!show) show = isVisible();
    ResetAllSkinMice();
    if (IsAnyDeviceAvailable(false)) {
        bool wasVisible = false;
        if (force || !isVisible()) {
            ForEachDevice([](TClassDevice& d) { d.Activate(); });
            if (SelectDevice(st.currentDevice, true))
                wasVisible = isVisible();
            else
                SelectNextDevice();
        } else {
            wasVisible = true;
        }
        if (show) {
            if (isMinimized())
                showNormal();
            else if (!isVisible())
                this->show();
            update();
            raise();
            activateWindow();
            if (!wasVisible) {
                // Activation is only a request to the desktop, so this waits for it in up to 100
                // steps of 10 ms, about one second.
                for (int i = 0; i < 100 && !isActiveWindow() && !ApplicationEnding(); ++i) {
                    SleepInEventLoop(10);
                    if (!IsAnyDeviceAvailable(false)) {
                        // The last device can leave during the wait. Without this reset, every
                        // later call would stop at the guard above.
                        st.showInProgress = false;
                        return;
                    }
                }
            }
            SelectDevice(st.currentDevice, false);
        }
        shell_.SendTickToAll();
    }
    st.showInProgress = false;
}

void TForm1::HidCtrlDeviceChange(const DeviceChangeResult& r) {
    AppState& st = St();
    if (IsAnyDeviceAvailable(false)) {
        // A removal keeps the current device if it is still available, and otherwise moves on to
        // the next one.
        if (r.removed && !SelectDevice(st.currentDevice, false)) SelectNextDevice();
        if (r.arrived) {
            UpdateTray(1);
            if (r.realBefore) {
                // A negative index means no such arrival. With device 0 current and 2 arriving,
                // device 2 is activated below but not selected, so the window stays on device 0.
                const bool otherArrived =
                    r.firstRealArrived >= 0 && r.firstRealArrived != st.currentDevice;
                if (updateDriver_.UpdateBusy() || otherArrived)
                    if (TClassDevice* d =
                            st.GetDevice(otherArrived ? r.firstRealArrived : st.currentDevice))
                        d->Activate();
                UpdateDeviceHeader();
            } else {
                // Selected before the window opens, because the forced ShowConfigWindow selects
                // the current device again.
                if (r.firstRealArrived >= 0) SelectDevice(r.firstRealArrived, false);
                // With a tray icon the window opens on the first arrival only; without one there
                // is no other way to open it: it opens at every arrival unless the program was
                // started with "Hide".
                const bool inTray = tray_ && tray_->Visible();
                ShowConfigWindow(st.showOnFirstPlug || (!inTray && !shell_.Options().hide), true);
                st.showOnFirstPlug = false;
            }
        }
        shell_.SendTickToAll();
        shell_.Games().SetShellHook(true, true);
    } else {
        UpdateTray(0);
        CloseMain(false);
        shell_.Games().SetShellHook(false, true);
    }
    // Firmware versions are known once a keyboard is claimed; a keyboard that left takes its
    // offer with it.
    if (updateForm_) updateForm_->CheckForUpdates();
    // An open light-sync editor shows which device types can take part now.
    if ((r.arrived || r.removed) && formEdit_)
        formEdit_->UpdateLightSyncDevices(PresentLightSyncTypes(), true);
}

}  // namespace rv57
