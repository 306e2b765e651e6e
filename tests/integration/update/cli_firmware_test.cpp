// rv57ctl firmware, run as separate processes the way scripts use it, against an emulated
// keyboard kept in a state file.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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

    // Without a file the built-in image goes back on.
    const CtlResult builtIn = Ctl({"firmware", "flash"}, true);
    EXPECT_EQ(builtIn.code, 0) << builtIn.err.toStdString();
    EXPECT_TRUE(builtIn.out.contains(QString::fromLatin1(kBuiltInFirmwareName)))
        << builtIn.out.toStdString();
    EXPECT_EQ(DeviceVersion(), QStringLiteral("0.06"));
}

}  // namespace
}  // namespace rv57::fw
