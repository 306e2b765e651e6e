// rv57ctl devices: the keyboards the model would claim (beside the running program, the ones
// it holds), with their identity and report lengths, and keyboards this user may not open, with
// the fix.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <set>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "dbus/client.h"
#include "dbus/keyboardlisting.h"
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

QJsonObject JsonOf(const remote::KeyboardListing& k) {
    return QJsonObject{{QStringLiteral("node"), k.node},
                       {QStringLiteral("vendor"), Hex4(k.vendor)},
                       {QStringLiteral("product"), Hex4(k.product)},
                       {QStringLiteral("name"), k.name},
                       {QStringLiteral("access"), true},
                       {QStringLiteral("firmware"),
                        k.version == 0 ? QJsonValue() : QJsonValue(FormatVersion(k.version))},
                       {QStringLiteral("bootLoader"), k.version == 0},
                       {QStringLiteral("supported"), k.version != 0 && k.supported},
                       {QStringLiteral("usagePage"), Hex4(k.usagePage)},
                       {QStringLiteral("usage"), Hex4(k.usage)},
                       {QStringLiteral("inputLength"), k.inputLength},
                       {QStringLiteral("outputLength"), k.outputLength},
                       {QStringLiteral("featureLength"), k.featureLength}};
}

QString LineOf(const remote::KeyboardListing& k) {
    // A keyboard whose flash holds no firmware that checks out stays in its boot loader and
    // reports version 0; `firmware flash` recovers it.
    const QString firmware =
        k.version == 0
            ? QStringLiteral("in boot loader (no firmware)")
            : QStringLiteral("firmware %1 (%2)")
                  .arg(FormatVersion(k.version),
                       k.supported ? QStringLiteral("supported") : QStringLiteral("not supported"));
    return QStringLiteral(
               "%1  %2:%3  %4  \"%5\"  usage page %6 usage %7  "
               "input %8 output %9 feature %10")
        .arg(k.node, Hex4(k.vendor), Hex4(k.product), firmware, k.name, Hex4(k.usagePage),
             Hex4(k.usage))
        .arg(k.inputLength)
        .arg(k.outputLength)
        .arg(k.featureLength);
}

// The keyboards rv57ctl finds itself, holding the program's lock; null when there is no
// controller (the reason is printed).
std::optional<std::vector<remote::KeyboardListing>> FindKeyboards(
    CliContext& ctx, const std::set<QString>& deniedPaths) {
    TJvHidDeviceController* ctrl = ctx.Controller();
    if (ctrl == nullptr) return std::nullopt;
    // Listing writes nothing; the model is only asked which devices it would claim.
    const NoConfigScope noFiles;
    TClassDeviceRV57 model;
    std::vector<remote::KeyboardListing> found;
    for (const auto& dev : ctrl->Devices()) {
        if (!dev->IsPluggedIn() || !model.MatchesHidDevice(dev.get())) continue;
        if (deniedPaths.count(dev->DevicePath())) continue;
        found.push_back(remote::ListingOf(model, *dev));
    }
    return found;
}

int CmdDevices(CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("devices takes no arguments"));
        return kExitUsage;
    }
    // A keyboard whose node this user may not open is present all the same: listed as such,
    // with the fix, rather than as a keyboard that does not answer. Seeing the nodes needs no
    // lock, so this holds beside the program too.
    std::vector<HidrawDeviceInfo> denied;
    if (!ctx.emulate) denied = ctx.MakeHidraw()->NodesWithoutAccess(kRv57VendorId, kRv57ProductId);
    std::set<QString> deniedPaths;
    for (const auto& node : denied) deniedPaths.insert(node.node);
    // Beside the program, the keyboards it holds.
    std::vector<remote::KeyboardListing> keyboards;
    if (ThroughProgram(ctx)) {
        const Result<std::vector<remote::KeyboardListing>> listed = remote::CallListKeyboards();
        if (listed.IsError()) return Report(listed.Err());
        keyboards = listed.Value();
    } else {
        auto found = FindKeyboards(ctx, deniedPaths);
        if (!found) return kExitFailed;
        keyboards = std::move(*found);
    }
    QJsonArray json;
    for (const remote::KeyboardListing& k : keyboards) {
        json.append(JsonOf(k));
        if (!ctx.json) PrintLine(LineOf(k));
    }
    for (const auto& node : denied) {
        json.append(QJsonObject{{QStringLiteral("node"), node.node},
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
            {QStringLiteral("keyboards"), json},
            {QStringLiteral("accessFix"),
             denied.empty() ? QJsonValue() : QJsonValue(AccessRuleFixText(ctx.programFolder))}};
        PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
        return kExitOk;
    }
    if (!denied.empty())
        PrintLine(QStringLiteral("this user may not open the keyboard: no access rule gives it to "
                                 "them; ") +
                  AccessRuleFixText(ctx.programFolder));
    if (keyboards.empty() && denied.empty()) PrintLine(QStringLiteral("no RV57 keyboard found"));
    return kExitOk;
}

}  // namespace

std::vector<CliCommand> DeviceCommands() {
    return {{"devices", "", CmdDevices}};
}

}  // namespace rv57
