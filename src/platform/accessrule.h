#pragma once
// The udev rule that lets the user at the seat open the keyboard's vendor hidraw node, and how
// it is put in place: a terminal user is told the commands; the installed program runs its
// root-owned helper through pkexec. Nothing that runs as root takes a path or a text from the
// user: the helper carries the rule in its own text.

#include <QByteArray>
#include <QString>

#include "common/result.h"

namespace rv57 {

// Where the helper puts the rule: the administrator's rules folder, which takes precedence over
// a packaged rule of the same name.
inline constexpr char kAccessRulePath[] = "/etc/udev/rules.d/70-rv57.rules";
// pkexec by its full path: a program found on the user's PATH could be anything.
inline constexpr char kPkexecPath[] = "/usr/bin/pkexec";
// The helper's name in the program folder.
inline constexpr char kAccessHelperName[] = "rv57-access-helper";
// The program the rule runs to tell the keyboard's vendor node from its others, in the program
// folder.
inline constexpr char kVendorNodeCheckerName[] = "rv57-vendor-node";

// The rule's text for a program in `programFolder` (as the package installs it and the helper
// writes it for the installed program folder): it runs the node checker there.
QByteArray AccessRuleText(const QString& programFolder);

// Where the commands for root put a copy of the checker when the program folder's own could be
// replaced without root (a build tree, a copied folder): udev runs the rule's program as root.
inline constexpr char kRootCheckerCopy[] = "/usr/local/lib/rv57/rv57-vendor-node";

// What a terminal user runs to get access to a program in `programFolder`: the commands for root,
// with the rule; or, when the rule cannot name the checker there, why not. A checker that others
// than root may change is first copied where only root can.
QString AccessRuleFixText(const QString& programFolder);

// Whether only root can change `path`: it and every folder above it belong to root and no one
// else may write to them (a sticky folder such as /tmp excepted), with links resolved first.
Result<void> CheckRootOnly(const QString& path);

// The helper in `programFolder` (its real path) when only root can change it. A program run from a
// build tree or a copied folder has none: anyone of its user could replace the helper there.
Result<QString> TrustedAccessHelper(const QString& programFolder);

// Runs `helper` through `pkexec` (the desktop asks for the administrator's password) until it
// ends. `pkexec` is replaced by a stand-in in tests.
Result<void> InstallAccessRule(const QString& helper,
                               const QString& pkexec = QLatin1String(kPkexecPath));

}  // namespace rv57
