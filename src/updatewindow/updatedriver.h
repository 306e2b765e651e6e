#pragma once
// The firmware update driver of the main window: picks or takes an image, has it checked,
// asks the user to confirm, and runs the boot-loader download while the main window is
// disabled and the computer is kept from suspending. Progress and state texts go into two
// elements of the calling window's skin. The command line runs the same acceptance and
// download; this is the window program's way through them.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "firmware/firmwareimage.h"
#include "update/download.h"
#include "update/flash.h"

class QLineEdit;

namespace rv57 {

class TClassDevice;
class TSkin;
class FileDialogs;

// Default names of the progress elements.
inline constexpr char kDefaultStateElement[] = "Update FW State Caption";
inline constexpr char kDefaultProgressElement[] = "Update FW ProgressBar";

// Results of UpdateDeviceFirmware.
inline constexpr int kUpdateRan = 0;
inline constexpr int kUpdateRefused = 1;  // rejected image or declined confirmation
inline constexpr int kUpdateNoImage = -1;

class FirmwareUpdateDriver : public fw::DownloadObserver {
public:
    FirmwareUpdateDriver() = default;
    FirmwareUpdateDriver(const FirmwareUpdateDriver&) = delete;
    FirmwareUpdateDriver& operator=(const FirmwareUpdateDriver&) = delete;

    // The open dialog for firmware files (not owned).
    void SetFileDialogs(FileDialogs* dialogs) { dialogs_ = dialogs; }
    // Disables the main window for a download; answers whether this call disabled it (it was
    // enabled before). The second hook enables it again.
    std::function<bool()> DisableMainWindow;
    std::function<void()> EnableMainWindow;

    // Runs one update of `device`: with `useDeviceImage` its own image, else a file picked in
    // the open dialog. `edit` (optional) shows the chosen file or the image's version. Answers
    // kUpdateRan when the image was accepted and confirmed (the download's outcome is its last
    // state text), kUpdateRefused when rejected or declined, kUpdateNoImage when nothing was
    // chosen.
    int UpdateDeviceFirmware(TClassDevice* device, QLineEdit* edit, bool showVersion,
                             bool useDeviceImage, std::string progressElement,
                             std::string stateElement, TSkin* skin);

    // Flashes `device` as rv57ctl flashes a keyboard itself (an empty file: its own image),
    // for a caller outside the windows: the main window is disabled and the device counts as
    // under update for the download, so that the program claims it again when it comes back.
    // The state texts shown are added to `states`; `starting` is told just before the download.
    Result<void> FlashForCaller(TClassDevice& device, const QString& file, bool force,
                                std::vector<int>& states,
                                const std::function<void(const fw::FlashPlan&)>& starting);

    // --- progress interface (each does nothing without a progress skin) ---
    void SetProgressRange(int minimum, int maximum, int value) override;
    void SetProgressPosition(int value) override;
    void RefreshProgress() override;
    void SetStateText(const QString& text);
    void SetStateTextId(int id) override;
    void SetProgressTarget(TSkin* skin, std::string stateElement, std::string progressElement);
    void ClearProgressTarget();
    void DownloadEnded() override { downloadRunning_ = false; }

    // --- state other parts check ---
    bool UpdateBusy() const { return updateBusy_; }
    bool DownloadRunning() const { return downloadRunning_; }
    // The device the update runs for, from the download's start until the update has ended
    // (its restart and return included).
    const TClassDevice* DeviceUnderUpdate() const {
        return updateBusy_ ? updatingDevice_ : nullptr;
    }
    // The device whose normal transfers are refused: the one being updated while its download
    // runs.
    const TClassDevice* DeviceBeingUpdated() const {
        return downloadRunning_ ? updatingDevice_ : nullptr;
    }
    // The state text the last download ended in (0 before any).
    int LastStateText() const { return lastStateText_; }

    // How long a restarted keyboard may take to leave the bus and to come back (tests shorten
    // them; 30000 ms each otherwise).
    void SetRestartTimeouts(int leaveMs, int returnMs) {
        leaveTimeoutMs_ = leaveMs;
        returnTimeoutMs_ = returnMs;
    }

private:
    void RunDownload(TClassDevice& device, std::uint16_t version, TSkin* skin,
                     std::string stateElement, std::string progressElement);

    FileDialogs* dialogs_ = nullptr;
    fw::FirmwareImage image_;
    bool updateBusy_ = false;
    bool downloadRunning_ = false;
    TSkin* progressSkin_ = nullptr;
    std::string stateElement_ = kDefaultStateElement;
    std::string progressElement_ = kDefaultProgressElement;
    TClassDevice* updatingDevice_ = nullptr;
    int lastStateText_ = 0;
    std::vector<int>* stateLog_ = nullptr;  // while a caller's flash runs
    int leaveTimeoutMs_ = fw::FirmwareDownload::kRestartTimeoutMs;
    int returnTimeoutMs_ = fw::FirmwareDownload::kRestartTimeoutMs;
};

}  // namespace rv57
