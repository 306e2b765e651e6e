// A keyboard whose hidraw node this user may not open: found as present without access, told
// to the terminal user with the fix, and the rule installed through pkexec.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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
    QString Sys() const { return sys_; }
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
        EXPECT_EQ(out.contains("no RV57 keyboard found"), !refused) << out.toStdString();
    }
}

// pkexec runs the script as root; here a stand-in runs it as is, with `install` and `udevadm`
// on the path recording what they were asked.
TEST(AccessDiagnosis, RuleInstalledThroughPkexecAndUdevReloaded) {
    test::EnsureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("log");
    auto script = [&](const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(WriteFileAtomic(path, "#!/bin/sh\n" + body).IsOk());
        ASSERT_TRUE(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    const QByteArray logFile = QFile::encodeName(log);
    script("pkexec", "exec \"$@\"\n");
    script("refuse", "exit 126\n");
    script("install",
           "echo install \"$@\" >> " + logFile + "\ncat \"$4\" > " + logFile + ".rule\n");
    script("udevadm", "echo udevadm \"$@\" >> " + logFile + "\n");
    EnvScope path("PATH", QFile::encodeName(dir.path()) + ":" + qgetenv("PATH"));

    QString why;
    ASSERT_TRUE(InstallAccessRule(&why, dir.filePath("pkexec"))) << why.toStdString();
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("install -D -m 0644 "));
    EXPECT_TRUE(lines[0].endsWith(QByteArray(" ") + kAccessRulePath));
    EXPECT_EQ(lines[1], "udevadm control --reload");
    EXPECT_EQ(lines[2], "udevadm trigger --action=change --subsystem-match=hidraw");
    EXPECT_EQ(lines[3], "udevadm settle");
    EXPECT_EQ(ReadWholeFile(log + ".rule").value_or(QByteArray()), AccessRuleText());

    // The user dismissed the password dialog; a program that is not there.
    EXPECT_FALSE(InstallAccessRule(&why, dir.filePath("refuse")));
    EXPECT_TRUE(why.contains("authorisation")) << why.toStdString();
    EXPECT_FALSE(InstallAccessRule(&why, dir.filePath("missing")));
    EXPECT_FALSE(why.isEmpty());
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
    hooks.install = [](QString*) { return true; };  // as if pkexec had installed it
    auto rescan = hooks.rescan;
    hooks.rescan = [&] {
        ++rescans;
        rescan();
    };
    AccessPrompt prompt(std::move(hooks));
    ASSERT_TRUE(shell.Start());
    int formScans = 0;
    shell.OnDevicesChanged = [&](const DeviceChangeResult&) { ++formScans; };  // the main window's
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
