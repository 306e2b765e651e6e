#pragma once
// The udev rule that lets the user at the seat open the keyboard's hidraw nodes, and how it is
// put in place: a terminal user is told the commands, the program runs them through pkexec.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/result.h"

namespace rv57 {

// Where the rule goes when the program installs it: the administrator's rules folder, which
// takes precedence over a packaged rule of the same name.
inline constexpr char kAccessRulePath[] = "/etc/udev/rules.d/70-rv57.rules";

// The rule's text (as the package installs it).
QByteArray AccessRuleText();

// The shell script, run as root with the rule file as $1, that installs the rule and has udev
// apply it to the nodes present now (settled, so that a rescan right after finds them open).
QString AccessRuleScript();

// What a terminal user runs to get access: the commands for root, with the rule.
QString AccessRuleFixText();

// pkexec's arguments to run AccessRuleScript with `ruleFile`.
QStringList AccessRuleInstallArguments(const QString& ruleFile);

// Writes the rule to a temporary file and runs pkexec (the desktop asks for the administrator's
// password) until it ends; a failure says what went wrong. `program` replaces pkexec (tests).
Result<void> InstallAccessRule(const QString& program = QStringLiteral("pkexec"));

}  // namespace rv57
