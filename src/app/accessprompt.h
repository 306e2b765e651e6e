#pragma once
// When the keyboard is plugged in but this user may not open its node, the program says why
// instead of only showing no keyboard, and offers to install the access rule, then rescans. A
// program without a helper only root can change (a build tree, a copied folder) shows the
// commands for root instead of offering to run anything as root.

#include <QString>
#include <QStringList>
#include <functional>
#include <set>

#include "common/result.h"

namespace rv57 {

class AppShell;
class HidrawBackend;

// The texts of the question and of a failed installation.
QString AccessQuestionText();
QString AccessQuestionDetail();
QString AccessInstallFailedText(const Error& error);
// The notice of a program in `programFolder` that cannot install the rule itself: the
// question's text and the commands for root.
QString AccessManualText(const QString& programFolder);

class AccessPrompt {
public:
    struct Hooks {
        // The running program's folder, whose node checker the rule shown for root runs.
        QString programFolder;
        // The keyboard's nodes that exist but may not be opened.
        std::function<QStringList()> deniedNodes;
        // Asks the question; true when the user agreed.
        std::function<bool(const QString& message, const QString& detail)> ask;
        // Whether the rule can be installed from here (a root-owned helper beside the program).
        std::function<bool()> canInstall;
        // Installs the rule.
        std::function<Result<void>()> install;
        // Tells the user something went wrong.
        std::function<void(const QString& message)> notify;
        // Looks for keyboards again.
        std::function<void()> rescan;
    };

    explicit AccessPrompt(Hooks hooks) : hooks_(std::move(hooks)) {}

    // After every device scan: asks once for each set of refused nodes, and only while no
    // keyboard is connected.
    void Check(bool keyboardConnected);

private:
    Hooks hooks_;
    std::set<QString> asked_;
    bool asking_ = false;
};

// Makes `prompt` look after every device scan of `shell`, after what was there before (the main
// window's handler). `prompt` must outlive the handler (the main window clears it when it goes).
void AttachAccessPrompt(AppShell& shell, AccessPrompt& prompt);

// The hooks that reach the real system: nodes from `hidraw`, the rule through pkexec, the
// rescan through `shell`. The question and the notice are the caller's (they are windows).
AccessPrompt::Hooks SystemAccessHooks(AppShell& shell, const HidrawBackend& hidraw);

}  // namespace rv57
