// Acceptance of firmware files and images for the RV57 model: each rule refuses with its reason.

#include "update/acceptance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../../support/qtapp.h"
#include "firmware/builtinimage.h"
#include "firmware/hexfile.h"
#include "imagemaker.h"
#include "keyboard/rv57device.h"

namespace rv57::fw {
namespace {

class Acceptance : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        model.SetVirtualMode(true);
        FirmwareImage builtIn;
        std::copy(BuiltInFirmwareImage().begin(), BuiltInFirmwareImage().end(),
                  builtIn.Data().begin());
        builtInText = WriteHexText(builtIn.Data(), 0, kBuiltInImageSize - 1, {.crlf = true});
    }
    QString File(const QString& name, const std::string& text) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::WriteText(path, text));
        return path;
    }
    ImageCheck CheckFile(const QString& path) { return CheckFirmwareImage(model, image, {path}); }

    QTemporaryDir dir;
    TClassDeviceRV57 model;
    FirmwareImage image;
    std::string builtInText;
};

TEST_F(Acceptance, TheBuiltInImageAndItsFileAreAccepted) {
    const ImageCheck own = CheckFirmwareImage(model, image, DeviceImageSource(model));
    ASSERT_TRUE(own.ok()) << own.reason.toStdString();
    EXPECT_EQ(own.version, 0x0006);
    EXPECT_EQ(own.checksum, 0xDC71);
    for (const char* name :
         {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex", "Vamu-KB-QP4412C-190903-1.00-0006-DC71.HEX",
          "Vamu-KB-QP4412C-x-y.z-0006-dc71.hex"}) {
        const ImageCheck c = CheckFile(File(QString::fromLatin1(name), builtInText));
        EXPECT_TRUE(c.ok()) << name << ": " << c.reason.toStdString();
    }
}

TEST_F(Acceptance, EachRuleRefusesWithItsReason) {
    struct Case {
        const char* name;
        std::string text;
        ImageRule rule;
        const char* reasonPart;
    };
    const std::size_t cut = builtInText.find('\n', 1000) + 1;
    const std::string badLine =
        builtInText.substr(0, cut) + "\r\n" + builtInText.substr(cut);  // a blank line
    const Case cases[] = {
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.Hex", builtInText, ImageRule::Extension, "\"hex\""},
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.txt", builtInText, ImageRule::Extension, "\"hex\""},
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex", badLine, ImageRule::Hex, "line "},
        {"Other-190903-1.00-0006-DC71.hex", builtInText, ImageRule::Name, "does not follow"},
        {"Vamu-KB-QP4412C-190903-100-0006-DC71.hex", builtInText, ImageRule::Name,
         "does not follow"},
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC72.hex", builtInText, ImageRule::Sum,
         "DC72 but the image sums to DC71"},
        {"Vamu-KB-QP4412C-190903-1.00-0006.hex", builtInText, ImageRule::Sum, "no image sum"},
        {"Vamu-KB-QP4412C-190903-1.00-0007-DC71.hex", builtInText, ImageRule::Content,
         "version text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageCheck r = CheckFile(File(QString::fromLatin1(c.name), c.text));
        EXPECT_EQ(r.rule, c.rule) << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(QLatin1String(c.reasonPart))) << r.reason.toStdString();
    }
    EXPECT_EQ(CheckFile(dir.filePath("missing-0006-DC71.hex")).rule, ImageRule::Read);
    EXPECT_EQ(CheckFile(QString()).rule, ImageRule::Extension);
}

TEST_F(Acceptance, AFileWithoutThePrefixLoadsButIsRefused) {
    const QString path = File("firmware.hex", builtInText);
    EXPECT_TRUE(LoadFirmwareImage(image, {path}));
    EXPECT_EQ(image.ImageSum(), 0xDC71);
    const ImageCheck c = CheckFile(path);
    EXPECT_EQ(c.rule, ImageRule::Name);
    EXPECT_EQ(c.version, -1);
    EXPECT_EQ(c.checksum, -1);
}

TEST_F(Acceptance, DownloadedLinesAndHeldBytes) {
    model.FirmwareLines =
        QString::fromStdString(builtInText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    model.UseDownloadedImage = true;
    ImageCheck c = CheckFirmwareImage(model, image, DeviceImageSource(model));
    EXPECT_TRUE(c.ok()) << c.reason.toStdString();
    model.FirmwareLines.insert(2, QStringLiteral(":00000001FE"));
    c = CheckFirmwareImage(model, image, DeviceImageSource(model));
    EXPECT_EQ(c.rule, ImageRule::Hex);
    EXPECT_TRUE(c.reason.startsWith(QLatin1String("line 3:"))) << c.reason.toStdString();

    // Bytes held in memory must be some but less than the whole 64 KB.
    const std::vector<std::uint8_t> bytes(kImageSize, 0);
    const QStringList none;
    for (std::uint32_t size : {0u, static_cast<std::uint32_t>(kImageSize)}) {
        c = CheckFirmwareImage(
            model, image, {QString::fromLatin1(kBuiltInFirmwareName), &none, bytes.data(), size});
        EXPECT_EQ(c.rule, ImageRule::Size);
    }
}

}  // namespace
}  // namespace rv57::fw
