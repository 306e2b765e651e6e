// rv57ctl devices: the keyboards the model would claim, with their identity and report lengths,
// and keyboards this user may not open, with the fix.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "cli/cli.h"
#include "device/classdevice.h"
#include "device/hidraw.h"
#include "keyboard/protocol.h"
#include "keyboard/rv57device.h"
#include "platform/accessrule.h"

namespace rv57 {
namespace {
QString Hex4(unsigned v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

int CmdDevices(CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("devices takes no arguments"));
        return kExitUsage;
    }
    TJvHidDeviceController* ctrl = ctx.Controller();
    if (ctrl == nullptr) return kExitFailed;
    // A keyboard whose node this user may not open is present all the same: listed as such,
    // with the fix, rather than as a keyboard that does not answer.
    std::vector<HidrawDeviceInfo> denied;
    if (!ctx.emulate) denied = ctx.MakeHidraw()->NodesWithoutAccess(kRv57VendorId, kRv57ProductId);
    std::set<QString> deniedPaths;
    for (const auto& node : denied) deniedPaths.insert(node.node);
    // Listing writes nothing; the model is only asked which devices it would claim.
    const NoConfigScope noFiles;
    TClassDeviceRV57 model;
    int found = 0;
    QJsonArray keyboards;
    for (const auto& dev : ctrl->Devices()) {
        if (!dev->IsPluggedIn() || !model.MatchesHidDevice(dev.get())) continue;
        if (deniedPaths.count(dev->DevicePath())) continue;
        ++found;
        const HidAttributes a = dev->Attributes();
        const HidCaps c = dev->Caps();
        const bool supported = a.VersionNumber >= model.MinFirmwareVersion() &&
                               a.VersionNumber <= model.MaxFirmwareVersion();
        // A keyboard whose flash holds no firmware that checks out stays in its boot loader and
        // reports version 0; `firmware flash` recovers it.
        const QString firmware = a.VersionNumber == 0
                                     ? QStringLiteral("in boot loader (no firmware)")
                                     : QStringLiteral("firmware %1 (%2)")
                                           .arg(FormatVersion(a.VersionNumber),
                                                supported ? QStringLiteral("supported")
                                                          : QStringLiteral("not supported"));
        keyboards.append(QJsonObject{
            {QStringLiteral("node"), dev->DevicePath()},
            {QStringLiteral("vendor"), Hex4(a.VendorID)},
            {QStringLiteral("product"), Hex4(a.ProductID)},
            {QStringLiteral("name"), dev->GetProductName()},
            {QStringLiteral("access"), true},
            {QStringLiteral("firmware"),
             a.VersionNumber == 0 ? QJsonValue() : QJsonValue(FormatVersion(a.VersionNumber))},
            {QStringLiteral("bootLoader"), a.VersionNumber == 0},
            {QStringLiteral("supported"), a.VersionNumber != 0 && supported},
            {QStringLiteral("usagePage"), Hex4(c.UsagePage)},
            {QStringLiteral("usage"), Hex4(c.Usage)},
            {QStringLiteral("inputLength"), c.InputReportByteLength},
            {QStringLiteral("outputLength"), c.OutputReportByteLength},
            {QStringLiteral("featureLength"), c.FeatureReportByteLength}});
        if (ctx.json) continue;
        PrintLine(QStringLiteral("%1  %2:%3  %4  \"%5\"  usage page %6 usage %7  "
                                 "input %8 output %9 feature %10")
                      .arg(dev->DevicePath(), Hex4(a.VendorID), Hex4(a.ProductID), firmware,
                           dev->GetProductName(), Hex4(c.UsagePage), Hex4(c.Usage))
                      .arg(c.InputReportByteLength)
                      .arg(c.OutputReportByteLength)
                      .arg(c.FeatureReportByteLength));
    }
    for (const auto& node : denied) {
        ++found;
        keyboards.append(QJsonObject{{QStringLiteral("node"), node.node},
                                     {QStringLiteral("vendor"), Hex4(node.attributes.VendorID)},
                                     {QStringLiteral("product"), Hex4(node.attributes.ProductID)},
                                     {QStringLiteral("name"), node.productName},
                                     {QStringLiteral("access"), false}});
        if (ctx.json) continue;
        PrintLine(QStringLiteral("%1  %2:%3  present without access  \"%4\"")
                      .arg(node.node, Hex4(node.attributes.VendorID),
                           Hex4(node.attributes.ProductID), node.productName));
    }
    if (ctx.json) {
        const QJsonObject doc{
            {QStringLiteral("keyboards"), keyboards},
            {QStringLiteral("accessFix"),
             denied.empty() ? QJsonValue() : QJsonValue(AccessRuleFixText(ctx.programFolder))}};
        PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
        return kExitOk;
    }
    if (!denied.empty())
        PrintLine(QStringLiteral("this user may not open the keyboard: no access rule gives it to "
                                 "them; ") +
                  AccessRuleFixText(ctx.programFolder));
    if (found == 0) PrintLine(QStringLiteral("no RV57 keyboard found"));
    return kExitOk;
}

}  // namespace

std::vector<CliCommand> DeviceCommands() {
    return {{"devices", "", CmdDevices}};
}

}  // namespace rv57
