/*
 * Turns a device scan that found no keyboard into at most one question or notice for newly refused
 * nodes. AttachAccessPrompt connects the scan signal to Check, which compares the refused nodes
 * with those already asked about. It then either shows the commands for root, or asks, installs
 * the rule and rescans. Check reaches the system and the windows only through the hooks.
 * SystemAccessHooks fills the ones that need no window, and the caller must add ask and notify
 * before the prompt is built.
 */
#include "app/accessprompt.h"

#include "device/hidraw.h"
#include "keyboard/protocol.h"
#include "platform/accessrule.h"
#include "shell/shell.h"
#include "skin/errortext.h"

namespace rv57 {

QString AccessQuestionText() {
    return QStringLiteral(
        "The RV57 keyboard is plugged in, but this user may not open it: no access rule gives "
        "it to the user at the seat.");
}

QString AccessQuestionDetail() {
    return QStringLiteral(
        "Install the access rule now? The administrator's password is asked for.");
}

QString AccessInstallFailedText(const Error& error) {
    return ErrorMessage(QStringLiteral("The access rule was not installed: %1."), error);
}

QString AccessManualText(const QString& programFolder) {
    return AccessQuestionText() + QStringLiteral("\n\nTo give it, ") +
           AccessRuleFixText(programFolder) + QLatin1Char('.');
}

void AccessPrompt::Check(bool keyboardConnected) {
    // The question is modal: scans that run while it is open wait for its answer.
    if (keyboardConnected || asking_ || !hooks_.deniedNodes) return;
    bool fresh = false;
    // The insert stands left of the || so that it runs for every node. With the operands swapped,
    // two new nodes would record only the first, and the next scan would find the second one new
    // and ask again. Nodes are not removed from the set, so a path asked about once stays quiet
    // for the life of this object.
    for (const QString& node : hooks_.deniedNodes()) fresh = asked_.insert(node).second || fresh;
    if (!fresh) return;
    if (!hooks_.canInstall || !hooks_.canInstall()) {
        if (hooks_.notify) hooks_.notify(AccessManualText(hooks_.programFolder));
        return;
    }
    // Stays set through the installation and the rescan too, so a Check reached from inside any of
    // them returns at once instead of opening a second question.
    asking_ = true;
    const bool agreed = hooks_.ask && hooks_.ask(AccessQuestionText(), AccessQuestionDetail());
    if (agreed) {
        const Result<void> installed =
            hooks_.install ? hooks_.install() : Error(ErrorKind::Failed, "nothing installs it");
        if (installed.IsOk()) {
            if (hooks_.rescan) hooks_.rescan();
        } else if (hooks_.notify) {
            hooks_.notify(AccessInstallFailedText(installed.Err()));
        }
    }
    asking_ = false;
}

void AttachAccessPrompt(AppShell& shell, AccessPrompt& prompt) {
    // After the window's own handling of the scan, which was connected first.
    QObject::connect(&shell, &AppShell::DevicesChanged, &shell,
                     [&prompt, &shell](const DeviceChangeResult&) {
                         prompt.Check(shell.IsAnyRealDevicePresent());
                     });
}

AccessPrompt::Hooks SystemAccessHooks(AppShell& shell, const HidrawBackend& hidraw) {
    AccessPrompt::Hooks hooks;
    hooks.deniedNodes = [&hidraw] {
        QStringList nodes;
        for (const auto& info : hidraw.NodesWithoutAccess(kRv57VendorId, kRv57ProductId))
            nodes.push_back(info.node);
        return nodes;
    };
    // The helper is looked for when the keyboard is refused: the folder's owner may change.
    const QString folder = shell.State().programFolder;
    hooks.programFolder = folder;
    hooks.canInstall = [folder] { return TrustedAccessHelper(folder).IsOk(); };
    hooks.install = [folder]() -> Result<void> {
        // Looked up again rather than kept from canInstall, because the question stood open
        // between the two calls and the folder may have changed meanwhile.
        const Result<QString> helper = TrustedAccessHelper(folder);
        if (helper.IsError()) return helper.Err();
        return InstallAccessRule(helper.Value());
    };
    hooks.rescan = [&shell] {
        shell.HidCtrl().DeviceChange();
        shell.HidCtrlDeviceChange();
    };
    return hooks;
}

}  // namespace rv57
