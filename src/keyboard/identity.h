#pragma once
// What makes a HID device an RV57 keyboard, and what makes a file name one of its firmware
// files.

#include <QString>

#include "device/hid.h"

namespace rv57 {

// The keyboard's vendor interface: the ids given, the vendor usage page and usage, 64-byte
// input and output reports, and value items under the command report id both ways.
bool IsRv57Interface(TJvHidDevice* device, int vendorId, int productId);

// A firmware file name: `prefix` "-" date "-" version text with a point "-" version (hex)
// ["-" checksum (hex)] "." and three letters ending in "hex" (any case). Version and checksum
// are -1 where they are not found.
bool ParseRv57FirmwareFileName(const QString& name, const QString& prefix, int& version,
                               int& checksum);

}  // namespace rv57
