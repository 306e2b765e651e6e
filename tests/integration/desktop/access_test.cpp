// A keyboard whose hidraw node this user may not open: found as present without access, told
// to the terminal user with the fix, and the rule installed through pkexec.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>

#include "../../support/envscope.h"
#include "../../support/qtapp.h"
#include "app/accessprompt.h"
#include "cli/cli.h"
#include "common/savefile.h"
#include "common/wait.h"
#include "device/hidraw.h"
#include "keyboard/rv57device.h"
#include "platform/accessrule.h"
#include "shell/shell.h"

namespace rv57 {
namespace {

using test::EnvScope;

// Just enough of sysfs and /dev for enumeration: class/hidraw/hidrawN leads to the hidraw folder
// below the HID device, whose `device` link leads back up to it.
class FakeNodes {
public:
    FakeNodes() {
        sys_ = dir_.filePath("sys");
        dev_ = dir_.filePath("dev");
        QDir().mkpath(sys_ + "/class/hidraw");
        QDir().mkpath(dev_);
    }
    QString Dev() const { return dev_; }

    // A HID device with the ids and its node `name` (the node file only when `withNode`).
    void Add(const QString& name, const char* ids, bool withNode) {
        const QString hid = sys_ + "/devices/" + name + "-hid";
        QDir().mkpath(hid + "/hidraw/" + name);
        ASSERT_TRUE(
            WriteFileAtomic(hid + "/uevent", QByteArray("HID_ID=") + ids + "\nHID_NAME=Keyboard\n")
                .IsOk());
        ASSERT_TRUE(
            WriteFileAtomic(hid + "/report_descriptor", QByteArray("\x06\x00\xFF", 3)).IsOk());
        ASSERT_TRUE(QFile::link("../../", hid + "/hidraw/" + name + "/device"));
        ASSERT_TRUE(QFile::link(hid + "/hidraw/" + name, sys_ + "/class/hidraw/" + name));
        if (withNode) {
            ASSERT_TRUE(WriteFileAtomic(dev_ + "/" + name, QByteArray()).IsOk());
        }
    }

    // A backend over the fake tree where `denied` nodes fail with EACCES (root could open any
    // real file, so the refusal is given rather than made with file modes).
    std::unique_ptr<HidrawBackend> Backend(QStringList denied) const {
        auto backend = std::make_unique<HidrawBackend>(sys_, dev_);
        backend->NodeAccess = [denied](const QString& node) {
            return denied.contains(QFileInfo(node).fileName()) ? EACCES : 0;
        };
        return backend;
    }

private:
    QTemporaryDir dir_;
    QString sys_, dev_;
};

constexpr char kRv57Ids[] = "0003:0000062A:00008530";

TEST(AccessDiagnosis, OnlyExistingKeyboardNodesThatRefuseTheUser) {
    FakeNodes nodes;
    nodes.Add("hidraw0", kRv57Ids, true);                  // refused: listed
    nodes.Add("hidraw1", "0003:0000046D:0000C52B", true);  // refused, another device
    nodes.Add("hidraw2", kRv57Ids, true);                  // may be opened
    nodes.Add("hidraw3", kRv57Ids, false);                 // no node (yet)
    const auto backend = nodes.Backend({"hidraw0", "hidraw1", "hidraw3"});

    const auto denied = backend->NodesWithoutAccess(0x062A, 0x8530);
    ASSERT_EQ(denied.size(), 1u);
    EXPECT_EQ(denied[0].node, nodes.Dev() + "/hidraw0");
    EXPECT_FALSE(backend->ReadDevice("hidraw2")->accessDenied);
    EXPECT_FALSE(backend->ReadDevice("hidraw3")->accessDenied);
    EXPECT_TRUE(backend->ReadDevice("hidraw1")->accessDenied);

    // Other failures are not a missing rule.
    auto other = nodes.Backend({});
    other->NodeAccess = [](const QString&) { return EIO; };
    EXPECT_TRUE(other->NodesWithoutAccess(0x062A, 0x8530).empty());
}

TEST(AccessDiagnosis, DevicesListsTheRefusedKeyboardWithTheFix) {
    test::EnsureCoreApp();
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    EnvScope runtime("XDG_RUNTIME_DIR", run.path().toLocal8Bit());
    FakeNodes nodes;
    nodes.Add("hidraw0", kRv57Ids, true);

    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        CliContext ctx;
        ctx.programFolder = QStringLiteral("/opt/rv57/");
        ctx.makeHidraw = [&nodes, refused] {
            return nodes.Backend(refused ? QStringList{"hidraw0"} : QStringList{});
        };
        testing::internal::CaptureStdout();
        const int rc = DeviceCommands().at(0).run(ctx, {});
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_EQ(rc, kExitOk);
        EXPECT_EQ(out.contains(nodes.Dev() + "/hidraw0  062A:8530  present without access"),
                  refused)
            << out.toStdString();
        EXPECT_EQ(out.contains(QLatin1String(kAccessRulePath)), refused) << out.toStdString();
        EXPECT_EQ(out.contains("TAG+=\"uaccess\""), refused) << out.toStdString();
        // /opt/rv57 does not exist here, so its checker is not known to be root's alone: the
        // commands copy it where only root can change it, and the rule runs that copy.
        EXPECT_EQ(out.contains("install -D -o root -g root -m 0755 /opt/rv57/rv57-vendor-node " +
                               QLatin1String(kRootCheckerCopy)),
                  refused)
            << out.toStdString();
        EXPECT_EQ(out.contains("PROGRAM==\"" + QLatin1String(kRootCheckerCopy) + " %S%p\""),
                  refused)
            << out.toStdString();
        EXPECT_EQ(out.contains("no RV57 keyboard found"), !refused) << out.toStdString();
    }
}

// The rule runs the checker of the program folder it is made for, by its absolute path; a path
// udev would split or expand is not offered as a rule.
TEST(AccessRule, RunsTheCheckerOfItsProgramFolder) {
    const QByteArray source =
        ReadWholeFile(QStringLiteral(RV57_SOURCE_DIR "/data/desktop/70-rv57.rules.in"))
            .value_or("");
    ASSERT_TRUE(source.contains("@RV57_VENDOR_NODE@")) << source.toStdString();
    for (const char* folder : {"/usr/lib/rv57/", "/usr/lib/rv57", "/opt/rv57/bin/../bin/"}) {
        SCOPED_TRACE(folder);
        QByteArray expected = source;
        expected.replace("@RV57_VENDOR_NODE@", QByteArray(folder).startsWith("/opt")
                                                   ? "/opt/rv57/bin/rv57-vendor-node"
                                                   : "/usr/lib/rv57/rv57-vendor-node");
        EXPECT_EQ(AccessRuleText(QLatin1String(folder)), expected);
        // The commands for root hold the rule; none of these checkers exists, so none is known
        // to be root's alone, and the rule runs a copy that root makes and owns.
        const QString fix = AccessRuleFixText(QLatin1String(folder));
        const QString checker = QDir(QLatin1String(folder)).absoluteFilePath("rv57-vendor-node");
        EXPECT_TRUE(fix.contains("install -D -o root -g root -m 0755 " + QDir::cleanPath(checker) +
                                 " " + kRootCheckerCopy))
            << fix.toStdString();
        QByteArray copied = source;
        copied.replace("@RV57_VENDOR_NODE@", kRootCheckerCopy);
        for (const QByteArray& line : copied.split('\n')) {
            if (!line.startsWith('#') && !line.isEmpty()) {
                EXPECT_TRUE(fix.contains(QString::fromUtf8(line))) << fix.toStdString();
            }
        }
    }
    // A checker in a folder of this user's (a build tree) is run by the rule only through the
    // copy; as root, whose private folder only root can change, the rule runs it where it is.
    QTemporaryDir own;
    QFile made(own.filePath("rv57-vendor-node"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString userFix = AccessRuleFixText(own.path() + "/");
    const QString direct = "PROGRAM==\"" + QFileInfo(own.path()).canonicalFilePath();
    if (geteuid() != 0) {
        EXPECT_TRUE(userFix.contains(kRootCheckerCopy)) << userFix.toStdString();
        EXPECT_FALSE(userFix.contains("PROGRAM==\"" + own.path())) << userFix.toStdString();
    } else {
        EXPECT_FALSE(userFix.contains(kRootCheckerCopy)) << userFix.toStdString();
        EXPECT_TRUE(userFix.contains("PROGRAM==\"" + own.path()) || userFix.contains(direct))
            << userFix.toStdString();
    }
    for (const char* folder : {"/home/a user/rv57/", "/home/100%/rv57/", "/home/$HOME/"}) {
        SCOPED_TRACE(folder);
        const QString text = AccessRuleFixText(QLatin1String(folder));
        EXPECT_FALSE(text.contains("PROGRAM")) << text.toStdString();
        EXPECT_TRUE(text.contains("cannot run")) << text.toStdString();
    }
}

// The helper as pkexec runs it: a stand-in records pkexec's command line and runs the helper in
// a clean environment from /, as pkexec does. The helper built beside the program is copied
// with its one root line pointed at a fake root, where a recording udevadm and a fake sysfs sit.
class HelperRun {
public:
    HelperRun() {
        root_ = dir_.filePath("root");
        QDir().mkpath(root_ + "/usr/bin");
        QDir().mkpath(root_ + "/etc/udev/rules.d");
        QDir().mkpath(dir_.filePath("tmp"));
        QByteArray helper =
            ReadWholeFile(QStringLiteral(RV57_PROGRAM_DIR "/rv57-access-helper")).value_or("");
        const int roots = helper.count("\nroot=\n");
        EXPECT_EQ(roots, 1) << "the helper's root line";
        helper.replace("\nroot=\n", "\nroot=" + QFile::encodeName(root_) + "\n");
        Script(dir_.filePath("rv57-access-helper"), helper);
        Script(dir_.filePath("pkexec"), "echo \"$@\" >> " + Log("pkexec") +
                                            "\ncd / && exec env -i PATH=/usr/bin:/bin \"$@\"\n");
        Script(dir_.filePath("refuse"), "exit 126\n");
        Script(root_ + "/usr/bin/udevadm", "echo \"$@\" >> " + Log("udevadm") + "\n");
    }
    QString Root() const { return root_; }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QList<QByteArray> Calls(const char* program) const {
        return ReadWholeFile(QFile::decodeName(Log(program))).value_or("").trimmed().split('\n');
    }
    // A hidraw node of the fake sysfs with the HID ids `ids`.
    void AddNode(const QString& name, const char* ids) {
        const QString node = root_ + "/sys/class/hidraw/" + name;
        QDir().mkpath(node + "/device");
        ASSERT_TRUE(
            WriteFileAtomic(node + "/device/uevent", QByteArray("HID_ID=") + ids + "\n").IsOk());
    }

private:
    QByteArray Log(const char* program) const {
        return QFile::encodeName(dir_.filePath(QLatin1String(program) + ".log"));
    }
    static void Script(const QString& path, const QByteArray& body) {
        ASSERT_TRUE(
            WriteFileAtomic(path, body.startsWith("#!") ? body : "#!/bin/sh\n" + body).IsOk());
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::ExeOther));
    }
    QTemporaryDir dir_;
    QString root_;
};

TEST(AccessHelper, WritesItsOwnRuleAndTriggersOnlyTheKeyboard) {
    test::EnsureCoreApp();
    HelperRun run;
    run.AddNode("hidraw0", kRv57Ids);
    run.AddNode("hidraw1", "0003:0000046D:0000C52B");
    run.AddNode("hidraw2", "0003:0000062a:00008530");
    // What a hostile user could have left: a link at the rule's place to a secret, a rule of
    // its own in the working folder and in the temporary folder.
    const QString secret = run.Path("secret");
    ASSERT_TRUE(WriteFileAtomic(secret, "root:$6$hash:::\n").IsOk());
    ASSERT_TRUE(QFile::link(secret, run.Root() + "/etc/udev/rules.d/70-rv57.rules"));
    EnvScope tmp("TMPDIR", QFile::encodeName(run.Path("tmp")));

    const Result<void> done = InstallAccessRule(run.Path("rv57-access-helper"), run.Path("pkexec"));
    ASSERT_TRUE(done.IsOk()) << done.Err().Reason();

    // pkexec got the helper and nothing else: no file, no text of the user's.
    EXPECT_EQ(run.Calls("pkexec"),
              QList<QByteArray>{QFile::encodeName(run.Path("rv57-access-helper"))});
    EXPECT_TRUE(
        QDir(run.Path("tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    const QString rule = run.Root() + "/etc/udev/rules.d/70-rv57.rules";
    EXPECT_FALSE(QFileInfo(rule).isSymLink());
    // The rule of the program folder the helper sits in, running the checker beside it.
    EXPECT_EQ(ReadWholeFile(rule).value_or(""), AccessRuleText(QStringLiteral(RV57_PROGRAM_DIR)));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(rule).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadWholeFile(secret).value_or(""), "root:$6$hash:::\n");
    EXPECT_EQ(QDir(run.Root() + "/etc/udev/rules.d").entryList(QDir::Files | QDir::Hidden).size(),
              1);

    const QByteArray nodes = QFile::encodeName(run.Root() + "/sys/class/hidraw/");
    EXPECT_EQ(run.Calls("udevadm"),
              (QList<QByteArray>{
                  "control --reload",
                  "trigger --action=change " + nodes + "hidraw0 " + nodes + "hidraw2", "settle"}));
}

TEST(AccessHelper, RefusesArgumentsAndReportsARefusedPassword) {
    test::EnsureCoreApp();
    HelperRun run;
    QProcess helper;
    helper.start(run.Path("rv57-access-helper"), {run.Path("secret")});
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(run.Root() + "/etc/udev/rules.d/70-rv57.rules"));

    const Result<void> refused =
        InstallAccessRule(run.Path("rv57-access-helper"), run.Path("refuse"));
    ASSERT_TRUE(refused.IsError());
    EXPECT_EQ(refused.Err().Kind(), ErrorKind::Permission);
    const Result<void> missing =
        InstallAccessRule(run.Path("rv57-access-helper"), run.Path("missing"));
    ASSERT_TRUE(missing.IsError());
    EXPECT_FALSE(missing.Err().Reason().empty());
}

// A helper is only offered from a folder only root can change: never from the build tree or a
// folder of the user's.
TEST(AccessHelper, OnlyARootOnlyHelperIsOffered) {
    EXPECT_TRUE(TrustedAccessHelper(QStringLiteral("/nonexistent/")).IsError());
    if (geteuid() != 0) {
        // Everything this user makes is this user's.
        EXPECT_TRUE(TrustedAccessHelper(QStringLiteral(RV57_PROGRAM_DIR)).IsError());
        GTEST_SKIP() << "folders of root's that others may write to need root to make";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString helper = folder + "/" + kAccessHelperName;
    ASSERT_TRUE(WriteFileAtomic(helper, "#!/bin/sh\n").IsOk());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    struct Case {
        const char* name;
        mode_t folderMode, helperMode;
        uid_t owner;
        bool trusted;
    } cases[] = {
        {"root's, 0755", 0755, 0755, 0, true},
        {"group may write the helper", 0755, 0775, 0, false},
        {"anyone may write the folder", 0777, 0755, 0, false},
        {"another user's helper", 0755, 0755, 1000, false},
        {"not executable", 0755, 0644, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(helper).constData(), c.helperMode), 0);
        ASSERT_EQ(chown(QFile::encodeName(helper).constData(), c.owner, 0), 0);
        EXPECT_EQ(TrustedAccessHelper(folder).IsOk(), c.trusted);
    }
    // A link to a root-only helper from a folder of the user's is no better than the folder.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(helper).constData(), 0755), 0);
    ASSERT_EQ(chown(QFile::encodeName(helper).constData(), 0, 0), 0);
    const QString copied = dir.filePath("copied");
    ASSERT_TRUE(QDir().mkdir(copied));
    ASSERT_EQ(chown(QFile::encodeName(copied).constData(), 1000, 1000), 0);
    ASSERT_TRUE(QFile::link(helper, copied + "/" + kAccessHelperName));
    // pkexec is given the file itself, so that the link cannot be changed in between.
    EXPECT_EQ(TrustedAccessHelper(copied).ValueOr(QString()),
              QFileInfo(helper).canonicalFilePath());
}

// The program's start as main() makes it, on hidraw over the fake tree: the first scan finds no
// keyboard it can open and the prompt, asked by that scan, offers the rule for the refused node.
TEST(AccessDiagnosis, TheProgramsFirstScanOffersTheRule) {
    test::EnsureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
    QFile::setPermissions(dir.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EnvScope runtime("XDG_RUNTIME_DIR", dir.filePath("run").toLocal8Bit());
    ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
    FakeNodes nodes;
    nodes.Add("hidraw0", kRv57Ids, true);

    auto backend = nodes.Backend({"hidraw0"});
    HidrawBackend& hidraw = *backend;
    AppShell shell(dir.filePath("prog/rv57"), {}, std::move(backend), [] {
        std::vector<std::unique_ptr<TClassDevice>> devices;
        devices.push_back(std::make_unique<TClassDeviceRV57>());
        return devices;
    });
    QStringList asked;
    int rescans = 0;
    AccessPrompt::Hooks hooks = SystemAccessHooks(shell, hidraw);
    hooks.ask = [&](const QString& message, const QString&) {
        asked.push_back(message);
        return true;
    };
    hooks.canInstall = [] { return true; };
    hooks.install = [] { return Success(); };  // as if pkexec had installed it
    auto rescan = hooks.rescan;
    hooks.rescan = [&] {
        ++rescans;
        rescan();
    };
    AccessPrompt prompt(std::move(hooks));
    ASSERT_TRUE(shell.Start());
    int formScans = 0;
    QObject::connect(&shell, &AppShell::DevicesChanged,
                     [&](const DeviceChangeResult&) { ++formScans; });  // the main window's
    AttachAccessPrompt(shell, prompt);
    shell.PostInit();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("may not open")) << asked[0].toStdString();
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(formScans, 2);  // the first scan and the rescan, both still the window's too
    SetApplicationEnding(false);
}

}  // namespace
}  // namespace rv57
