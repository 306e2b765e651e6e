/*
 * Builds a keyboard's listing from its HID attributes and capabilities, and converts it to and
 * from a dictionary. The two conversions mirror each other: both must use the same key names, and
 * a field added to one needs adding to the other, or the round trip loses it.
 */
#include "dbus/keyboardlisting.h"

#include "device/classdevice.h"
#include "device/hid.h"

namespace rv57::remote {

KeyboardListing ListingOf(const TClassDevice& model, TJvHidDevice& device) {
    const HidAttributes a = device.Attributes();
    const HidCaps c = device.Caps();
    KeyboardListing l;
    l.node = device.DevicePath();
    l.vendor = a.VendorID;
    l.product = a.ProductID;
    l.name = device.GetProductName();
    l.version = a.VersionNumber;
    // Both bounds are inclusive: a version equal to the model's minimum or maximum still counts as
    // supported.
    l.supported = a.VersionNumber >= model.MinFirmwareVersion() &&
                  a.VersionNumber <= model.MaxFirmwareVersion();
    l.usagePage = c.UsagePage;
    l.usage = c.Usage;
    l.inputLength = c.InputReportByteLength;
    l.outputLength = c.OutputReportByteLength;
    l.featureLength = c.FeatureReportByteLength;
    return l;
}

// The 16-bit fields are widened to uint for the journey, and ListingFromVariantMap narrows them
// again; the lengths stay int.
QVariantMap ToVariantMap(const KeyboardListing& l) {
    return {{QStringLiteral("node"), l.node},
            {QStringLiteral("vendor"), static_cast<uint>(l.vendor)},
            {QStringLiteral("product"), static_cast<uint>(l.product)},
            {QStringLiteral("name"), l.name},
            {QStringLiteral("version"), static_cast<uint>(l.version)},
            {QStringLiteral("supported"), l.supported},
            {QStringLiteral("usagePage"), static_cast<uint>(l.usagePage)},
            {QStringLiteral("usage"), static_cast<uint>(l.usage)},
            {QStringLiteral("inputLength"), l.inputLength},
            {QStringLiteral("outputLength"), l.outputLength},
            {QStringLiteral("featureLength"), l.featureLength}};
}

KeyboardListing ListingFromVariantMap(const QVariantMap& m) {
    // A key the dictionary does not have gives an invalid QVariant, which converts to 0, so a
    // listing from a sender with fewer fields still loads. The mask keeps the low 16 bits: 0x10001
    // would become 1.
    auto u16 = [&](const char* key) {
        return static_cast<std::uint16_t>(m.value(QLatin1String(key)).toUInt() & 0xFFFF);
    };
    KeyboardListing l;
    l.node = m.value(QStringLiteral("node")).toString();
    l.vendor = u16("vendor");
    l.product = u16("product");
    l.name = m.value(QStringLiteral("name")).toString();
    l.version = u16("version");
    // Absent means false here, so a keyboard is not shown as supported unless the sender said so.
    l.supported = m.value(QStringLiteral("supported")).toBool();
    l.usagePage = u16("usagePage");
    l.usage = u16("usage");
    l.inputLength = m.value(QStringLiteral("inputLength")).toInt();
    l.outputLength = m.value(QStringLiteral("outputLength")).toInt();
    l.featureLength = m.value(QStringLiteral("featureLength")).toInt();
    return l;
}

}  // namespace rv57::remote
