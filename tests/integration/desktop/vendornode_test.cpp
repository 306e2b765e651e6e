// The access rule's node checker as udev runs it: one argument, the hidraw node's folder in sysfs
// ("%S%p"), exit code 0 only for the node whose report descriptor holds the vendor collection.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "../../support/qtapp.h"
#include "../../unit/device/sample_descriptors.h"
#include "common/savefile.h"
#include "platform/accessrule.h"

namespace rv57 {
namespace {

constexpr int kVendorNode = 0;
constexpr int kOtherNode = 1;
constexpr int kRefused = 2;

struct CheckerRun {
    int code = -1;
    QString err;
};

CheckerRun RunChecker(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000)) return {};
    if (process.exitStatus() != QProcess::NormalExit) return {-2, "crashed"};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The sysfs of the checker built for the tests: a USB keyboard's HID device with one hidraw node
// whose `device` link leads back up to it, as the kernel lays them out.
class FakeSysfs {
public:
    FakeSysfs() : root_(QStringLiteral(RV57_FAKE_SYSFS)) {
        QDir(root_).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(root_ + "/class/hidraw"));
    }
    ~FakeSysfs() { QDir(root_).removeRecursively(); }
    QString Root() const { return root_; }

    // The node `name` of the interface `interface`, its descriptor `descriptor` (none when
    // null); gives its folder as udev names it.
    QString AddNode(const QString& name, int interface, const test::Bytes* descriptor) {
        const QString hid =
            QStringLiteral("%1/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.%2/0003:062A:8530.%3")
                .arg(root_)
                .arg(interface)
                .arg(name.mid(6).toInt() + 1, 4, 10, QLatin1Char('0'));
        const QString node = hid + "/hidraw/" + name;
        EXPECT_TRUE(QDir().mkpath(node));
        EXPECT_TRUE(QFile::link("../../", node + "/device"));
        EXPECT_TRUE(QFile::link(node, root_ + "/class/hidraw/" + name));
        if (descriptor != nullptr) {
            EXPECT_TRUE(WriteFileAtomic(hid + "/report_descriptor", *descriptor).IsOk());
        }
        return node;
    }

private:
    QString root_;
};

TEST(VendorNodeChecker, TellsTheVendorNodeByItsDescriptor) {
    test::EnsureCoreApp();
    using test::Bytes;
    using test::Concat;
    const Bytes behind = Concat({&test::kKeyboardWithId1, &test::kConsumerWithId2, &test::kRv57});
    const Bytes inFront = Concat({&test::kRv57, &test::kKeyboardWithId1});
    const Bytes truncated(test::kRv57.begin(), test::kRv57.end() - 1);
    const Bytes garbage = {0xFF, 0x19, 0xFF, 0xA1, 0x01, 0x06, 0x19};
    const Bytes empty;
    Bytes oversized = test::kRv57;
    oversized.resize(5000, 0xC0);
    struct Case {
        const char* name;
        const Bytes* descriptor;
        int code;
    } cases[] = {
        {"the vendor collection alone", &test::kRv57, kVendorNode},
        {"behind the keyboard's collections", &behind, kVendorNode},
        {"in front of the keyboard's collection", &inFront, kVendorNode},
        {"the interface that types", &test::kBootKeyboard, kOtherNode},
        {"another vendor page", &test::kComposite, kOtherNode},
        {"truncated", &truncated, kOtherNode},
        {"garbage", &garbage, kOtherNode},
        {"empty", &empty, kOtherNode},
        {"longer than a descriptor may be", &oversized, kOtherNode},
        {"no descriptor", nullptr, kRefused},
    };
    FakeSysfs sys;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString node =
            sys.AddNode(QStringLiteral("hidraw%1").arg(number), number % 3, c.descriptor);
        ++number;
        const CheckerRun run = RunChecker(QStringLiteral(RV57_VENDOR_NODE_FAKE_SYS), {node});
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    }
}

TEST(VendorNodeChecker, ReadsNothingOutsideSysfsAndTakesOnlyThePath) {
    test::EnsureCoreApp();
    FakeSysfs sys;
    const QString node = sys.AddNode(QStringLiteral("hidraw0"), 1, &test::kRv57);
    ASSERT_EQ(RunChecker(QStringLiteral(RV57_VENDOR_NODE_FAKE_SYS), {node}).code, kVendorNode);

    // A vendor descriptor outside the root, reached by a path or by a link.
    QDir outside(sys.Root() + "/../outside");
    ASSERT_TRUE(outside.mkpath("hidraw/hidraw1/device"));
    ASSERT_TRUE(
        WriteFileAtomic(outside.filePath("hidraw/hidraw1/device/report_descriptor"), test::kRv57)
            .IsOk());
    const QString linked = sys.AddNode(QStringLiteral("hidraw2"), 1, nullptr);
    ASSERT_TRUE(QFile::link(outside.filePath("hidraw/hidraw1/device/report_descriptor"),
                            linked + "/device/report_descriptor"));
    const struct {
        const char* name;
        QStringList args;
    } refused[] = {
        {"no argument", {}},
        {"two arguments", {node, node}},
        {"a relative path", {QDir(QDir::currentPath()).relativeFilePath(node)}},
        {"a path outside", {outside.filePath("hidraw/hidraw1")}},
        {"a way out through ..", {sys.Root() + "/../outside/hidraw/hidraw1"}},
        {"a link out", {linked}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const CheckerRun run = RunChecker(QStringLiteral(RV57_VENDOR_NODE_FAKE_SYS), c.args);
        EXPECT_EQ(run.code, kRefused);
        EXPECT_FALSE(run.err.isEmpty());
    }
    outside.removeRecursively();
}

// The program the rule names in the build tree, run with the command the rule gives udev: it
// reads /sys and nothing else, so a vendor descriptor of the tests' is refused.
TEST(VendorNodeChecker, TheRulesCommandRunsTheBuiltCheckerOnSysfsOnly) {
    test::EnsureCoreApp();
    FakeSysfs sys;
    const QString node = sys.AddNode(QStringLiteral("hidraw0"), 1, &test::kRv57);
    const QString rule = QString::fromUtf8(AccessRuleText(QStringLiteral(RV57_PROGRAM_DIR)));
    const QRegularExpressionMatch program =
        QRegularExpression(QStringLiteral("PROGRAM==\"([^\"]*)\"")).match(rule);
    ASSERT_TRUE(program.hasMatch()) << rule.toStdString();
    QStringList command = program.captured(1).split(QLatin1Char(' '));
    ASSERT_EQ(command.size(), 2);
    ASSERT_EQ(command[1], QStringLiteral("%S%p"));
    const QString checker = command.takeFirst();
    EXPECT_EQ(checker,
              QDir::cleanPath(RV57_PROGRAM_DIR "/" + QLatin1String(kVendorNodeCheckerName)));

    // A device folder of sysfs that is no hidraw node: there is no descriptor to read.
    const CheckerRun cpu = RunChecker(checker, {QStringLiteral("/sys/devices/system/cpu")});
    EXPECT_EQ(cpu.code, kRefused) << cpu.err.toStdString();
    const CheckerRun outside = RunChecker(checker, {node});
    EXPECT_EQ(outside.code, kRefused) << outside.err.toStdString();
    EXPECT_TRUE(outside.err.contains("outside /sys")) << outside.err.toStdString();
}

}  // namespace
}  // namespace rv57
