// rv57ctl firmware, run as separate processes the way scripts use it, against an emulated
// keyboard kept in a state file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../../support/ctlprocess.h"
#include "../../support/qtapp.h"
#include "common/savefile.h"
#include "firmware/builtinimage.h"
#include "firmware/hexfile.h"

namespace rv57::fw {
namespace {

using test::CtlResult;

class FirmwareCli : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureCoreApp(); }

    CtlResult Ctl(QStringList args, bool emulate = false) {
        return test::RunCtl(std::move(args), emulate ? dir.path() : QString(), 120000);
    }
    // A HEX file of an application image of `version`, named with its true image sum unless
    // `sum` says otherwise.
    QString ImageFile(std::uint16_t version, int sum = -1) {
        FirmwareImage image;
        for (std::uint32_t a = 0; a <= 0xC000; ++a)
            image.Data()[a] = static_cast<std::uint8_t>(a * 31 + version);
        EXPECT_TRUE(WriteImageHeader(image.Data(), "Vamu-KB-QP4412C", version, 0xC000));
        image.Seal();
        auto hex4 = [](int v) {
            return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
        };
        const QString name = QStringLiteral("Vamu-KB-QP4412C-201231-1.00-%1-%2.hex")
                                 .arg(hex4(version), hex4(sum < 0 ? image.ImageSum() : sum));
        const std::string text = WriteHexText(image.Data(), 0, kImageSize - 1, {.recordSize = 32});
        const QString path = dir.filePath(name);
        EXPECT_TRUE(
            WriteFileAtomic(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())))
                .IsOk());
        return path;
    }
    QString DeviceVersion() {
        const CtlResult r = Ctl({"devices"}, true);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const qsizetype at = r.out.indexOf(QLatin1String("firmware "));
        return at < 0 ? QString() : r.out.mid(at + 9, 4);
    }

    QTemporaryDir dir;
};

TEST_F(FirmwareCli, InfoDescribesTheBuiltInImage) {
    const CtlResult r = Ctl({"firmware", "info"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral(
                  "file Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex\nversion 0.06\nimage sum DC71\n"
                  "end address EBFF\n"));
}

TEST_F(FirmwareCli, CheckAcceptsAndNamesTheRuleThatFailed) {
    const CtlResult good = Ctl({"firmware", "check", ImageFile(0x0007)});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains(QLatin1String("acceptable, version 0.07")))
        << good.out.toStdString();

    const QString wrongSum = ImageFile(0x0008, 0x1234);
    const CtlResult bad = Ctl({"firmware", "check", wrongSum});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QLatin1String("gives the image sum 1234 but the image sums to")))
        << bad.err.toStdString();

    ASSERT_TRUE(WriteFileAtomic(dir.filePath("Vamu-KB-QP4412C-1-1.0-0009-0000.hex"),
                                QByteArray(":00000001FF\n\n"))
                    .IsOk());
    const CtlResult blank =
        Ctl({"firmware", "check", dir.filePath("Vamu-KB-QP4412C-1-1.0-0009-0000.hex")});
    EXPECT_EQ(blank.code, 1);
    EXPECT_TRUE(blank.err.contains(QLatin1String("line 2:"))) << blank.err.toStdString();

    EXPECT_EQ(Ctl({"firmware", "check"}).code, 2);
    EXPECT_EQ(Ctl({"firmware", "burn"}).code, 2);
}

TEST_F(FirmwareCli, FlashUpdatesTheKeyboardThatTheNextRunSees) {
    ASSERT_EQ(DeviceVersion(), QStringLiteral("0.06"));
    const CtlResult update = Ctl({"firmware", "flash", ImageFile(0x0007)}, true);
    EXPECT_EQ(update.code, 0) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(
        QString::fromUtf8("Data Verification ...\nDevice reboot…\nFirmware update is successful.")))
        << update.out.toStdString();
    EXPECT_EQ(DeviceVersion(), QStringLiteral("0.07"));

    // A refused file changes nothing.
    const CtlResult refused = Ctl({"firmware", "flash", ImageFile(0x0008, 0x1234)}, true);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("Firmware file error!")))
        << refused.err.toStdString();
    EXPECT_EQ(DeviceVersion(), QStringLiteral("0.07"));

    // Going back to the older built-in image needs --force.
    const CtlResult older = Ctl({"firmware", "flash"}, true);
    EXPECT_EQ(older.code, 1);
    EXPECT_TRUE(older.err.contains(QLatin1String("newer than the image's 0.06; give --force")))
        << older.err.toStdString();
    EXPECT_EQ(DeviceVersion(), QStringLiteral("0.07"));
    const CtlResult builtIn = Ctl({"firmware", "flash", "--force"}, true);
    EXPECT_EQ(builtIn.code, 0) << builtIn.err.toStdString();
    EXPECT_TRUE(builtIn.out.contains(QString::fromLatin1(kBuiltInFirmwareName)))
        << builtIn.out.toStdString();
    EXPECT_EQ(DeviceVersion(), QStringLiteral("0.06"));
}

// Flashing needs the keyboard only: no profile file is read or written, so the connection sync
// the program runs on attach does not run.
TEST_F(FirmwareCli, FlashTouchesNoProfileFile) {
    const CtlResult update = Ctl({"firmware", "flash", ImageFile(0x0007)}, true);
    ASSERT_EQ(update.code, 0) << update.err.toStdString();
    const QDir config(dir.filePath("config"));
    EXPECT_TRUE(config.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        << config.entryList().join(' ').toStdString();
}

// The keyboard is pulled out at every host transfer of a flash in turn (unlock reports, enter,
// erase, each write and verify frame and reply, restart). After each cut the keyboard is listed
// (with its old firmware, the new one, or in its boot loader) and a second flash without a
// fault brings it to the new version. No run says it succeeded unless the keyboard runs the new
// version after it. The runs of one cut are one chain; chains run side by side, since the
// program mostly waits for the keyboard to come back after its restart.
TEST_F(FirmwareCli, AFlashCutAtAnyTransferLeavesAKeyboardThatIsListedAndFlashedAgain) {
    const QString image = ImageFile(0x0007);
    // 9 unlock reports, enter, erase, 129 write and 129 verify frames (each set and get), and
    // the restart frame; one more is never reached.
    constexpr int kFrames = (0xC000 - 0x8000 + 1 + 127) / 128;
    constexpr int kTransfers = 9 + 2 + 2 + 4 * kFrames + 1;
    static_assert(kTransfers == 530);
    const QString ctl = QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl");

    struct Outcome {
        int first = -1, devices = -1, second = -1, after = -1;
        std::string firstOut, listed, secondOut, listedAfter;
    };
    std::vector<Outcome> outcomes(kTransfers + 2);
    auto run = [](const std::string& command, const std::string& outFile, std::string& out) {
        const int status = std::system((command + " >" + outFile + " 2>&1").c_str());
        std::ifstream in(outFile);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto chain = [&](int n) {
        const std::string folder = dir.filePath(QStringLiteral("cut%1").arg(n)).toStdString();
        std::filesystem::create_directories(folder);
        const std::string base = "'" + ctl.toStdString() + "' --emulate --emulator-state '" +
                                 folder + "/kbd.state' --config '" + folder + "/config' ";
        const std::string out = folder + "/out";
        Outcome& o = outcomes[static_cast<std::size_t>(n)];
        o.first = run(base + "--emulator-fault unplug-at=" + std::to_string(n) +
                          " firmware flash '" + image.toStdString() + "'",
                      out, o.firstOut);
        o.devices = run(base + "devices", out, o.listed);
        o.second = run(base + "firmware flash '" + image.toStdString() + "'", out, o.secondOut);
        o.after = run(base + "devices", out, o.listedAfter);
    };
    // The cut at the restart frame waits longest (for a keyboard that does not come back by
    // itself), so it starts first.
    std::vector<int> order = {kTransfers};
    for (int n = 1; n <= kTransfers + 1; ++n)
        if (n != kTransfers) order.push_back(n);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 12; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < order.size(); i = next++) chain(order[i]);
        });
    for (auto& t : workers) t.join();

    const std::string success = "Firmware update is successful.";
    const std::string newVersion = "firmware 0.07 (supported)";
    std::set<std::string> listedStates;
    for (int n = 1; n <= kTransfers + 1; ++n) {
        SCOPED_TRACE("cut at transfer " + std::to_string(n));
        const Outcome& o = outcomes[static_cast<std::size_t>(n)];
        const bool said = o.firstOut.find(success) != std::string::npos;
        EXPECT_EQ(o.first == 0, said) << o.firstOut;
        if (o.first == 0) {
            EXPECT_NE(o.listed.find(newVersion), std::string::npos) << o.listed;
        }
        // The cut lands inside the flash up to its last transfer, and past it the flash is whole.
        EXPECT_EQ(o.first == 0, n > kTransfers) << o.firstOut;
        EXPECT_EQ(o.devices, 0);
        const bool listed = o.listed.find("firmware 0.06 (supported)") != std::string::npos ||
                            o.listed.find(newVersion) != std::string::npos ||
                            o.listed.find("in boot loader (no firmware)") != std::string::npos;
        EXPECT_TRUE(listed) << o.listed;
        for (const char* state : {"firmware 0.06", "firmware 0.07", "in boot loader"})
            if (o.listed.find(state) != std::string::npos) listedStates.insert(state);
        EXPECT_EQ(o.second, 0) << o.secondOut;
        EXPECT_NE(o.secondOut.find(success), std::string::npos) << o.secondOut;
        EXPECT_NE(o.listedAfter.find(newVersion), std::string::npos) << o.listedAfter;
    }
    // Every kind of keyboard a cut can leave was met.
    EXPECT_EQ(listedStates.size(), 3u);
}

}  // namespace
}  // namespace rv57::fw
