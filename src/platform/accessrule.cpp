/*
 * Composes the udev rule, explains to a terminal user how to install it, and runs the installing
 * helper through pkexec. Everything that root will run is first put through CheckRootOnly:
 * AccessRuleFixText uses it to decide which checker path the rule names, and TrustedAccessHelper
 * to accept or refuse the helper. InstallAccessRule makes no such check itself, so its `helper`
 * should be the path TrustedAccessHelper returned.
 */
#include "platform/accessrule.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "common/wait.h"
#include "platform/accessrule_text.h"

namespace rv57 {

namespace {
// The user may take a while to type a password.
constexpr int kInstallTimeoutMs = 10 * 60 * 1000;
// pkexec's exit codes when the user did not authorise.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

Error Fail(const QString& text, ErrorKind kind = ErrorKind::Failed) {
    return Error(kind, text.toStdString());
}

// A relative folder is made absolute against the current directory. cleanPath then removes "." and
// ".." from the text alone, without resolving links.
QString VendorNodeChecker(const QString& programFolder) {
    return QDir::cleanPath(
        QDir(programFolder).absoluteFilePath(QLatin1String(kVendorNodeCheckerName)));
}

// Whether udev runs `path` as written in a rule: absolute, and nothing it splits the command at
// or expands in it (spaces, quotes, % and $).
bool RuleCanRun(const QString& path) {
    // A list of allowed characters, so whatever is not named fails: /opt/rv57/rv57-vendor-node
    // passes, while a path with a space or an accented letter does not.
    static const QRegularExpression plain(QStringLiteral("^/[A-Za-z0-9/._+-]+$"));
    return plain.match(path).hasMatch();
}
}  // namespace

QByteArray AccessRuleText(const QString& programFolder) {
    return QByteArray(kAccessRuleHead) + QFile::encodeName(VendorNodeChecker(programFolder)) +
           QByteArray(kAccessRuleTail);
}

QString AccessRuleFixText(const QString& programFolder) {
    const QString checker = VendorNodeChecker(programFolder);
    if (!RuleCanRun(checker))
        return QStringLiteral(
                   "the access rule cannot run %1 (udev splits its command at spaces and expands "
                   "% and $): run the program from a folder whose path has none of them")
            .arg(checker);
    QString text;
    QByteArray rule = AccessRuleText(programFolder);
    if (CheckRootOnly(checker).IsError()) {
        // udev would run, as root, a program this user (or any process of theirs) can replace.
        const QString copy = QLatin1String(kRootCheckerCopy);
        text += QStringLiteral(
                    "%1 can be changed without root, and udev runs the rule's program as root; "
                    "as root, copy it where only root can change it:\n"
                    "  install -D -o root -g root -m 0755 %1 %2\n")
                    .arg(checker, copy);
        // Same head and tail as AccessRuleText, but naming the copy, so that udev runs the file
        // the command above puts in place.
        rule = QByteArray(kAccessRuleHead) + QFile::encodeName(copy) + QByteArray(kAccessRuleTail);
    }
    text += QStringLiteral("to give the user at the seat access, write this rule to %1 as root:\n")
                .arg(QLatin1String(kAccessRulePath));
    // Only the effective lines are shown, indented by two spaces; comments and blank lines of the
    // rule are dropped.
    for (const QByteArray& line : rule.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            text += QStringLiteral("  ") + QString::fromUtf8(line) + QLatin1Char('\n');
    // Reloading alone affects later events only; the trigger replays a change event for hidraw
    // nodes already present, so the keyboard need not be plugged in again.
    text += QStringLiteral(
        "then run: sudo udevadm control --reload && sudo udevadm trigger --action=change "
        "--subsystem-match=hidraw");
    return text;
}

// Walks from the resolved file up to the root: for /opt/rv57/x it examines that file, /opt/rv57,
// /opt and /. One writable folder is enough to fail, since an entry in it could be swapped.
Result<void> CheckRootOnly(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return Fail(QStringLiteral("%1 does not exist").arg(path), ErrorKind::NotFound);
    for (QString at = real;; at = QFileInfo(at).path()) {
        struct stat st {};
        // lstat, so that a link put in after the path was resolved shows up as a link and is
        // refused below.
        if (lstat(QFile::encodeName(at).constData(), &st) != 0)
            return Fail(QStringLiteral("%1 cannot be examined").arg(at), ErrorKind::NotFound);
        // In a sticky folder others may add entries but not rename or delete root's. Mode 1777
        // therefore passes, 0775 fails and 0755 passes.
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        if (st.st_uid != 0 || S_ISLNK(st.st_mode) || ((st.st_mode & 022) != 0 && !sticky))
            return Fail(QStringLiteral("%1 may be changed by others than root").arg(at),
                        ErrorKind::Permission);
        if (at == QLatin1String("/")) return Success();
    }
}

Result<QString> TrustedAccessHelper(const QString& programFolder) {
    const QString helper = QDir(programFolder).absoluteFilePath(QLatin1String(kAccessHelperName));
    const Result<void> rootOnly = CheckRootOnly(helper);
    if (rootOnly.IsError()) return rootOnly.Err();
    if (!QFileInfo(helper).isExecutable())
        return Fail(QStringLiteral("%1 cannot be run").arg(helper), ErrorKind::Permission);
    // The file itself, so that a link on the way cannot be changed before pkexec runs it.
    return QFileInfo(helper).canonicalFilePath();
}

Result<void> InstallAccessRule(const QString& helper, const QString& pkexec) {
    QProcess process;
    // Messages of pkexec and the helper reach this program's error output; their normal output is
    // discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // The helper takes no argument: pkexec's only argument is the helper itself.
    process.start(pkexec, {helper});
    if (!process.waitForStarted())
        return Fail(QStringLiteral("%1 cannot be started: %2").arg(pkexec, process.errorString()));
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kInstallTimeoutMs);
    if (process.state() != QProcess::NotRunning) {
        // Waiting after the kill collects the process before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        return Fail(QStringLiteral("%1 did not finish").arg(pkexec), ErrorKind::Timeout);
    }
    // Tested before the exit code, which has a meaning only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit)
        return Fail(QStringLiteral("%1 ended abnormally").arg(pkexec));
    const int code = process.exitCode();
    if (code == kPkexecDismissed || code == kPkexecNotAuthorised)
        return Fail(QStringLiteral("the administrator's authorisation was not given"),
                    ErrorKind::Permission);
    if (code != 0)
        return Fail(QStringLiteral("installing the rule failed (exit code %1)").arg(code));
    return Success();
}

}  // namespace rv57
