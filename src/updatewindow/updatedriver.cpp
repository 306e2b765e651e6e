/*
 * Takes a firmware image from choice through check and confirmation to the download, and passes
 * the download's progress on to a skin. UpdateDeviceFirmware is the way in for windows and hands
 * an accepted image to RunDownload; FlashForCaller leaves check and download to the shared flash
 * routine and collects the state ids instead. Both use the same image, device pointer and busy
 * flags, so one update can run at a time. The observer methods are called back during the download
 * and reach the skin only between SetProgressTarget and ClearProgressTarget.
 */
#include "updatewindow/updatedriver.h"

#include <QFileInfo>
#include <QLineEdit>

#include "common/appservices.h"
#include "device/classdevice.h"
#include "keyfunc/macrostore.h"
#include "lang/textids.h"
#include "skin/messageskinnames.h"
#include "skin/skin.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"
#include "update/acceptance.h"
#include "update/sleepinhibitor.h"
#include "update/unlockrecords.h"

namespace rv57 {

namespace {

constexpr int kBootLoaderDownload = 3;

QString Text(int id) {
    const AppServices* s = Services();
    return s ? s->GetText(id) : QString();
}

QString ModelName(const TClassDevice& device) {
    QString name;
    device.GetModelName(name);
    return name;
}

// Keeps the low 16 bits, so -1 would be formatted as 0xFFFF.
QString Version(int v) {
    return FormatVersion(static_cast<std::uint16_t>(v));
}

}  // namespace

int FirmwareUpdateDriver::UpdateDeviceFirmware(TClassDevice* device, QLineEdit* edit,
                                               bool showVersion, bool useDeviceImage,
                                               std::string progressElement,
                                               std::string stateElement, TSkin* skin) {
    int result = kUpdateNoImage;
    // Set early, but DeviceUnderUpdate and DeviceBeingUpdated still answer null while the dialogs
    // are open, because their flags are raised only in RunDownload.
    updatingDevice_ = device;
    if (device != nullptr) {
        // Without a skin the given names are replaced altogether; with one, only an empty name
        // gets its default.
        if (skin == nullptr) {
            stateElement = kDefaultStateElement;
            progressElement = kDefaultProgressElement;
        } else {
            if (stateElement.empty()) stateElement = kDefaultStateElement;
            if (progressElement.empty()) progressElement = kDefaultProgressElement;
        }
        if (edit) edit->setEnabled(false);

        QString path;
        if (useDeviceImage) {
            // Serves as the text to show and as the test for an image at all; the image itself
            // comes from DeviceImageSource below.
            path = device->FirmwareFileName;
        } else if (dialogs_ != nullptr) {
            const QString filter = device->FirmwareFileDescription() + QLatin1Char('|') +
                                   device->FirmwareFileMask() + QStringLiteral(".HEX");
            path = dialogs_->GetOpenFileName(FilePurpose::Firmware, filter, QStringLiteral(".HEX"));
        }

        bool rejected = false;
        int version = -1;
        if (!path.isEmpty()) {
            // From here an image has been named, so a failed check counts as refused. An empty
            // path keeps kUpdateNoImage, be it a cancelled dialog, no dialog object or a device
            // without an image name.
            result = kUpdateRefused;
            const fw::ImageSource source =
                useDeviceImage ? fw::DeviceImageSource(*device) : fw::ImageSource{path};
            const Result<fw::AcceptedImage> check = fw::CheckFirmwareImage(*device, image_, source);
            if (check.IsOk()) {
                result = kUpdateRan;
                version = check.Value().version;
            } else {
                rejected = true;
            }
        }

        if (edit) {
            if (useDeviceImage && showVersion)
                edit->setText(ModelName(*device) + QStringLiteral("(V: %1)").arg(
                                                       Version(device->AvailableFirmwareVersion)));
            else
                edit->setText(path);
            // Moves the cursor to the end without selecting, so that a long path shows its file
            // name.
            if (!path.isEmpty()) edit->end(false);
        }

        if (result == kUpdateRan) {
            // Firmware newer than the image (or reading FF.FF) is not replaced unasked, even
            // from the list of updates; a keyboard in its boot loader (version 0) has none.
            const bool downgrade = device->FirmwareVersion > version;
            // Only an update from the list (own image, showVersion false) to an equal or higher
            // version goes unasked. From the list, 0x0102 to 0x0103 is written at once, while
            // 0x0103 onto a device reading 0xFFFF asks first.
            if ((!(useDeviceImage && !showVersion) || downgrade) &&
                ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                                Text(text::kConfirmUpdate) +
                                    QStringLiteral("\n\n(FW: %1)").arg(Version(version)),
                                ModelName(*device), QString()) != kModalOk) {
                // Declined: no message, nothing written.
                result = kUpdateRefused;
            } else {
                RunDownload(*device, static_cast<std::uint16_t>(version), skin,
                            std::move(stateElement), std::move(progressElement));
            }
        }

        // Shown after the edit has received its text, so the rejected file's name can be read
        // behind the message.
        if (rejected)
            ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile),
                            Text(text::kFirmwareFileError), ModelName(*device), QString());
        if (edit) {
            edit->setEnabled(true);
            edit->setFocus();
        }
    }
    updatingDevice_ = nullptr;
    return result;
}

void FirmwareUpdateDriver::RunDownload(TClassDevice& device, std::uint16_t version, TSkin* skin,
                                       std::string stateElement, std::string progressElement) {
    // The main window stays out of reach for the whole download, whichever window started it.
    const bool disabled = DisableMainWindow ? DisableMainWindow() : false;
    updateBusy_ = true;
    downloadRunning_ = true;
    // Must come before the first state text, which would otherwise be recorded but not shown.
    SetProgressTarget(skin, std::move(stateElement), std::move(progressElement));
    lastStateText_ = 0;
    if (device.FirmwareUpdateMethod() == kBootLoaderDownload) {
        const auto& unlock = fw::Rv57UnlockRecords();
        if (!unlock) {
            SetStateTextId(text::kDeviceInitialFailed);
        } else {
            // A suspend in the middle would leave the keyboard without firmware.
            fw::SleepInhibitor inhibitor;
            // The answer is ignored on purpose: without a lock the download still runs. The
            // inhibitor is declared before the download, so it is destroyed after it and the lock
            // covers the download's whole life.
            inhibitor.Acquire(QStringLiteral("Updating the keyboard's firmware"));
            fw::FirmwareDownload download(device, image_, *unlock, *this);
            download.SetRestartTimeouts(leaveTimeoutMs_, returnTimeoutMs_);
            download.ExpectVersion(version);
            download.DownloadFirmware();
        }
    }
    // A caller that goes on showing progress has to set its target again after each update, as the
    // update window does between devices.
    ClearProgressTarget();
    downloadRunning_ = false;
    updateBusy_ = false;
    // Enables the window only if this call disabled it, so one that was already disabled stays so.
    if (disabled && EnableMainWindow) EnableMainWindow();
}

Result<void> FirmwareUpdateDriver::FlashForCaller(
    TClassDevice& device, const QString& file, bool force, std::vector<int>& states,
    const std::function<void(const fw::FlashPlan&)>& starting) {
    // Returns before any member is touched, which leaves the running update's device and image as
    // they are.
    if (updateBusy_) return Error(ErrorKind::Busy, "a firmware update runs");
    bool disabled = false;
    updatingDevice_ = &device;
    stateLog_ = &states;
    // The callback marks the start of the download. A failure before it leaves the main window
    // enabled and the busy flags down, and the clean-up below is harmless then because "disabled"
    // is still false.
    const Result<void> flashed =
        fw::FlashFirmware(device, image_, {file, force, leaveTimeoutMs_, returnTimeoutMs_}, *this,
                          [&](const fw::FlashPlan& plan) {
                              if (starting) starting(plan);
                              disabled = DisableMainWindow ? DisableMainWindow() : false;
                              updateBusy_ = true;
                              downloadRunning_ = true;
                              lastStateText_ = 0;
                          });
    downloadRunning_ = false;
    updateBusy_ = false;
    // The log points at the caller's vector and must not outlive this call.
    stateLog_ = nullptr;
    updatingDevice_ = nullptr;
    if (disabled && EnableMainWindow) EnableMainWindow();
    return flashed;
}

// ---------------------------------------------------------------------------------------------
// Progress interface

void FirmwareUpdateDriver::SetProgressRange(int minimum, int maximum, int value) {
    if (progressSkin_)
        progressSkin_->SetProgressBarRange(progressElement_, minimum, maximum, value);
}

void FirmwareUpdateDriver::SetProgressPosition(int value) {
    if (progressSkin_) progressSkin_->SetProgressBarValue(progressElement_, value);
}

void FirmwareUpdateDriver::RefreshProgress() {
    if (!progressSkin_) return;
    // Sets the bar to the value it already has; the position does not change.
    if (const TSkinButton* b = progressSkin_->FindButton(progressElement_))
        progressSkin_->SetProgressBarValue(progressElement_, b->ProgressValue);
}

void FirmwareUpdateDriver::SetStateText(const QString& text) {
    if (progressSkin_) progressSkin_->SetButtonCaption(stateElement_, text);
}

void FirmwareUpdateDriver::SetStateTextId(int id) {
    // Id and log are written before the text is shown, so both work without a skin, as in
    // FlashForCaller.
    lastStateText_ = id;
    if (stateLog_) stateLog_->push_back(id);
    SetStateText(Text(id));
}

void FirmwareUpdateDriver::SetProgressTarget(TSkin* skin, std::string stateElement,
                                             std::string progressElement) {
    progressSkin_ = skin;
    stateElement_ = std::move(stateElement);
    progressElement_ = std::move(progressElement);
}

void FirmwareUpdateDriver::ClearProgressTarget() {
    // The null skin alone switches the progress methods off; the element names may stay.
    progressSkin_ = nullptr;
}

}  // namespace rv57
