#include "platform/accessrule.h"

#include <QProcess>
#include <QTemporaryFile>

#include "common/wait.h"
#include "platform/accessrule_text.h"

namespace rv57 {

namespace {
// The user may take a while to type a password.
constexpr int kInstallTimeoutMs = 10 * 60 * 1000;
// pkexec's exit codes when the user did not authorise.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;
}  // namespace

QByteArray AccessRuleText() {
    return QByteArray(kAccessRuleText);
}

QString AccessRuleScript() {
    // The rule file comes as an argument, so that no path is ever part of the script's text.
    return QStringLiteral(
               "install -D -m 0644 \"$1\" %1 && udevadm control --reload && "
               "udevadm trigger --action=change --subsystem-match=hidraw && udevadm settle")
        .arg(QLatin1String(kAccessRulePath));
}

QString AccessRuleFixText() {
    QString text =
        QStringLiteral("to give the user at the seat access, write this rule to %1 as root:\n")
            .arg(QLatin1String(kAccessRulePath));
    for (const QByteArray& line : AccessRuleText().split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            text += QStringLiteral("  ") + QString::fromUtf8(line) + QLatin1Char('\n');
    text += QStringLiteral(
        "then run: sudo udevadm control --reload && sudo udevadm trigger --action=change "
        "--subsystem-match=hidraw");
    return text;
}

QStringList AccessRuleInstallArguments(const QString& ruleFile) {
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), AccessRuleScript(),
            QStringLiteral("sh"), ruleFile};
}

Result<void> InstallAccessRule(const QString& program) {
    auto fail = [](const QString& text, ErrorKind kind = ErrorKind::Failed) {
        return Error(kind, text.toStdString());
    };
    QTemporaryFile rule;
    if (!rule.open() || rule.write(AccessRuleText()) != AccessRuleText().size() || !rule.flush())
        return fail(QStringLiteral("cannot write the rule to a temporary file"));
    rule.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, AccessRuleInstallArguments(rule.fileName()));
    if (!process.waitForStarted())
        return fail(QStringLiteral("%1 cannot be started: %2").arg(program, process.errorString()));
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kInstallTimeoutMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return fail(QStringLiteral("%1 did not finish").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("%1 ended abnormally").arg(program));
    const int code = process.exitCode();
    if (code == kPkexecDismissed || code == kPkexecNotAuthorised)
        return fail(QStringLiteral("the administrator's authorisation was not given"),
                    ErrorKind::Permission);
    if (code != 0)
        return fail(QStringLiteral("installing the rule failed (exit code %1)").arg(code));
    return Success();
}

}  // namespace rv57
