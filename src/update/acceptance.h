#pragma once
// Whether a firmware file or image may go to a device: it loads, its file name parses under the
// device's naming scheme, the sum in the name equals the image sum, and (for the boot-loader
// download) the header inside the image holds for the device's prefix and that version.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "common/result.h"
#include "firmware/firmwareimage.h"

namespace rv57 {
class TClassDevice;
}

namespace rv57::fw {

// Where an image comes from; `path` is always given, because its name carries the version and
// the sum. With lines and bytes the bytes are loaded, with lines only the lines, with neither
// the file at `path`.
struct ImageSource {
    QString path;
    const QStringList* lines = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
};

// The rule an image broke, in the order they are checked.
enum class ImageRule {
    Accepted,
    Extension,  // the path does not end in "hex" or "HEX"
    Read,       // the file could not be read
    Hex,        // a line is not a sound record
    Size,       // bytes held in memory are empty or do not fit below 0x10000
    Name,       // the file name does not follow the device's scheme
    Sum,        // the name's sum differs from the image sum
    Content,    // the header does not hold
};

// What an accepted image's file name gives.
struct AcceptedImage {
    int version = -1;
    int checksum = -1;
};

// A refusal's reason is for the user, naming the rule and what was found; its code is the rule.
inline ImageRule RuleOf(const Error& refusal) {
    return static_cast<ImageRule>(refusal.Code());
}

// Fills `image` from the source, or says what failed. On success the image sum is set.
Result<void> LoadFirmwareImage(FirmwareImage& image, const ImageSource& source);

// The whole acceptance against `device`'s naming scheme, prefix and update method.
Result<AcceptedImage> CheckFirmwareImage(const TClassDevice& device, FirmwareImage& image,
                                         const ImageSource& source);

// The source the update driver uses for the device's own image: the lines of a downloaded file
// when it holds one, else the built-in image.
ImageSource DeviceImageSource(const TClassDevice& device);

}  // namespace rv57::fw
