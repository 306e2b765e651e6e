#pragma once
// A firmware update asked for by name rather than through the update window's dialogs: rv57ctl
// on the keyboard itself and the running program for rv57ctl beside it take these same steps,
// so that both say the same and refuse the same.

#include <QString>
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "firmware/firmwareimage.h"
#include "update/download.h"

namespace rv57 {
class TClassDevice;
}

namespace rv57::fw {

struct FlashRequest {
    QString file;        // empty: the image built into the device class
    bool force = false;  // replace newer firmware (or firmware reading FF.FF) all the same
    int leaveTimeoutMs = FirmwareDownload::kRestartTimeoutMs;
    int returnTimeoutMs = FirmwareDownload::kRestartTimeoutMs;
};

// What is about to be written, once the image is accepted.
struct FlashPlan {
    std::uint16_t running = 0;  // 0: the keyboard sits in its boot loader
    std::uint16_t wanted = 0;
    QString fileName;
};

// "updating the RV57 from … to … with …", the line shown before the download.
QString DescribeFlash(const FlashPlan& plan);

// Checks the image, refuses going back to older firmware unless forced, then runs the download
// with the computer kept from suspending. `starting` is told the plan just before the first
// write. A failure the download showed as a state text comes back with an empty reason;
// every other failure says why. Success means the keyboard came back running the image.
Result<void> FlashFirmware(TClassDevice& device, FirmwareImage& image, const FlashRequest& request,
                           DownloadObserver& observer,
                           const std::function<void(const FlashPlan&)>& starting);

}  // namespace rv57::fw
