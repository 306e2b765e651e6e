#pragma once
// A keyboard as rv57ctl's `devices` lists it: its node, identity, firmware and the report
// lengths of its matching collection. rv57ctl makes it from the HID devices it finds itself,
// the program's service from the keyboards it holds; both travel as the same fields.

#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace rv57 {

class TClassDevice;
class TJvHidDevice;

namespace remote {

struct KeyboardListing {
    QString node;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    QString name;
    std::uint16_t version = 0;  // 0: in its boot loader, no firmware
    bool supported = false;     // the model takes this firmware version
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
    bool operator==(const KeyboardListing&) const = default;
};

// `device` as `model` (which matches it) sees it.
KeyboardListing ListingOf(const TClassDevice& model, TJvHidDevice& device);

// The D-Bus form: a dictionary of the fields by name, so that fields can be added.
QVariantMap ToVariantMap(const KeyboardListing& listing);
KeyboardListing ListingFromVariantMap(const QVariantMap& map);

}  // namespace remote
}  // namespace rv57
