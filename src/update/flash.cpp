#include "update/flash.h"

#include <QFileInfo>

#include "device/classdevice.h"
#include "lang/stringtable.h"
#include "lang/textids.h"
#include "update/acceptance.h"
#include "update/sleepinhibitor.h"
#include "update/unlockrecords.h"

namespace rv57::fw {

QString DescribeFlash(const FlashPlan& plan) {
    return QStringLiteral("updating the RV57 from %1 to %2 with %3")
        .arg(plan.running == 0 ? QStringLiteral("its boot loader (no firmware)")
                               : QStringLiteral("firmware ") + FormatVersion(plan.running),
             QStringLiteral("firmware ") + FormatVersion(plan.wanted), plan.fileName);
}

Result<void> FlashFirmware(TClassDevice& device, FirmwareImage& image, const FlashRequest& request,
                           DownloadObserver& observer,
                           const std::function<void(const FlashPlan&)>& starting) {
    ImageSource source;
    if (request.file.isEmpty()) {
        if (device.FirmwareFileName.isEmpty())
            return Error(ErrorKind::NotFound, "this build carries no firmware image for the RV57");
        source = DeviceImageSource(device);
    } else {
        source.path = request.file;
    }
    const QString fileName = QFileInfo(source.path).fileName();
    const Result<AcceptedImage> check = CheckFirmwareImage(device, image, source);
    if (check.IsError())
        // The command line speaks English whichever language the window shows.
        return check.Err().In(
            QStringLiteral("%1 %2")
                .arg(GetText(BuiltInTable(kEnglishTable), text::kFirmwareFileError), fileName)
                .toStdString());
    const auto& unlock = Rv57UnlockRecords();
    if (!unlock) return Error(ErrorKind::Failed, "the boot loader's unlock records are damaged");
    const FlashPlan plan{static_cast<std::uint16_t>(device.FirmwareVersion),
                         static_cast<std::uint16_t>(check.Value().version), fileName};
    // Going back to an older image (or over firmware that reads FF.FF) is the user's call.
    if (plan.running > plan.wanted && !request.force)
        return Error(ErrorKind::Refused,
                     QStringLiteral("the keyboard runs firmware %1, newer than the image's %2; "
                                    "give --force to flash it all the same")
                         .arg(FormatVersion(plan.running), FormatVersion(plan.wanted))
                         .toStdString());
    if (starting) starting(plan);
    FirmwareDownload download(device, image, *unlock, observer);
    download.SetRestartTimeouts(request.leaveTimeoutMs, request.returnTimeoutMs);
    download.ExpectVersion(plan.wanted);
    {
        // A suspend in the middle would leave the keyboard without firmware.
        SleepInhibitor inhibitor;
        inhibitor.Acquire(QStringLiteral("Updating the RV57 keyboard's firmware"));
        download.DownloadFirmware();
    }
    if (!download.Succeeded()) return Error(ErrorKind::Failed, {});  // its state text said why
    if (!device.IsConnected() || device.FirmwareVersion != plan.wanted)
        return Error(
            ErrorKind::Failed,
            QStringLiteral("the keyboard came back with firmware %1 instead of %2")
                .arg(device.IsConnected()
                         ? FormatVersion(static_cast<std::uint16_t>(device.FirmwareVersion))
                         : QStringLiteral("none"),
                     FormatVersion(plan.wanted))
                .toStdString());
    return Success();
}

}  // namespace rv57::fw
