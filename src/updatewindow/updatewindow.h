#pragma once
// TFormUpdate, the modal skinned window through which the user brings a keyboard's firmware up
// to date. Two skins on one form: the list view ("skin_update_hint.ini", one tickable row per
// device that needs an update) and the progress view ("skin_update_exe.ini", state text,
// progress bar, warning and the local firmware file). The firmware itself is checked and
// written by the main window's update driver.

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "skin/skin.h"

class QLineEdit;

namespace rv57 {

class AppServices;
class AppShell;
class FirmwareUpdateDriver;
class TClassDevice;

// What the update window needs of the window that owns it: the application's texts and skins,
// its state, the update driver, and where to report how many devices need an update.
struct UpdateWindowHost {
    AppServices& services;
    AppShell& shell;
    FirmwareUpdateDriver& driver;
    std::function<void(int count)> setUpdateCount;
};

class TFormUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TFormUpdate(UpdateWindowHost host);
    ~TFormUpdate() override;

    // Marks the devices that need a firmware update and hands the count to the main window;
    // false while an update run or a transfer is in progress.
    bool CheckForUpdates();
    // Shows the window modally; `automatic` when the update notice opens it, `firmwareSide`
    // when the main window's "Update Button" does. Answers kModalCancel when closed by its
    // buttons or when a skin is missing.
    int ShowUpdateWindow(bool automatic, bool firmwareSide);
    // A line break and the description of each device that has an update; empty when none.
    QString GetUpdateList() const;
    // No program updates are offered by this system.
    bool HasSoftwareUpdate() const { return false; }
    bool IsUpdateWindowVisible() const { return isVisible(); }

    void SkinEventHandler(TSkin* skin, TSkinButton* control);

    // --- for tests and tools ---
    TSkin* ListSkin() const { return listSkin_.get(); }
    TSkin* ProgressSkin() const { return progressSkin_.get(); }
    TSkinImage* Image1 = nullptr;  // the list view's picture
    TSkinImage* Image2 = nullptr;  // the progress view's picture
    QLineEdit* EditLocalFirmwareName = nullptr;
    bool ProgressViewActive() const { return progressViewActive_; }
    bool LocalMode() const { return localMode_; }
    bool UpdateRunning() const { return updateRunning_; }

    static constexpr int kRowCount = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString DeviceDescription(const TClassDevice& device) const;
    TClassDevice* RowDevice(int row) const;
    void SwitchView(TSkin* skin, bool downloading);
    void RefreshListButtons();
    void SetListLabels();
    void SetProgressLabels();
    void PlaceLocalFileEdit();
    void RunUpdate();
    void Browse();
    void TimerInternalFwUpdateStartTimer();
    void DestroySkins();

    UpdateWindowHost main_;
    QTimer TimerInternalFwUpdateStart;
    std::unique_ptr<TSkin> listSkin_;
    std::unique_ptr<TSkin> progressSkin_;
    std::array<int, kRowCount> updateRows_{};
    bool progressViewActive_ = false;
    bool localMode_ = false;
    bool firmwareSide_ = false;
    bool updateRunning_ = false;
};

}  // namespace rv57
