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
    Result<AcceptedImage> CheckFile(const QString& path) {
        return CheckFirmwareImage(model, image, {path});
    }
    // The rule a refused check names; Accepted when it was accepted.
    static ImageRule Rule(const Result<AcceptedImage>& r) {
        return r.IsOk() ? ImageRule::Accepted : RuleOf(r.Err());
    }
    static std::string Reason(const Result<AcceptedImage>& r) {
        return r.IsOk() ? std::string() : r.Err().Reason();
    }

    QTemporaryDir dir;
    TClassDeviceRV57 model;
    FirmwareImage image;
    std::string builtInText;
};

TEST_F(Acceptance, TheBuiltInImageAndItsFileAreAccepted) {
    const Result<AcceptedImage> own = CheckFirmwareImage(model, image, DeviceImageSource(model));
    ASSERT_TRUE(own.IsOk()) << Reason(own);
    EXPECT_EQ(own.Value().version, 0x0006);
    EXPECT_EQ(own.Value().checksum, 0xDC71);
    for (const char* name :
         {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex", "Vamu-KB-QP4412C-190903-1.00-0006-DC71.HEX",
          "Vamu-KB-QP4412C-x-y.z-0006-dc71.hex"}) {
        const Result<AcceptedImage> c = CheckFile(File(QString::fromLatin1(name), builtInText));
        EXPECT_TRUE(c.IsOk()) << name << ": " << Reason(c);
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
        const Result<AcceptedImage> r = CheckFile(File(QString::fromLatin1(c.name), c.text));
        EXPECT_EQ(Rule(r), c.rule) << Reason(r);
        EXPECT_NE(Reason(r).find(c.reasonPart), std::string::npos) << Reason(r);
    }
    EXPECT_EQ(Rule(CheckFile(dir.filePath("missing-0006-DC71.hex"))), ImageRule::Read);
    EXPECT_EQ(Rule(CheckFile(QString())), ImageRule::Extension);
}

TEST_F(Acceptance, AFileWithoutThePrefixLoadsButIsRefused) {
    const QString path = File("firmware.hex", builtInText);
    EXPECT_TRUE(LoadFirmwareImage(image, {path}).IsOk());
    EXPECT_EQ(image.ImageSum(), 0xDC71);
    const Result<AcceptedImage> c = CheckFile(path);
    EXPECT_EQ(Rule(c), ImageRule::Name);
}

TEST_F(Acceptance, DownloadedLinesAndHeldBytes) {
    model.FirmwareLines =
        QString::fromStdString(builtInText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    model.UseDownloadedImage = true;
    Result<AcceptedImage> c = CheckFirmwareImage(model, image, DeviceImageSource(model));
    EXPECT_TRUE(c.IsOk()) << Reason(c);
    model.FirmwareLines.insert(2, QStringLiteral(":00000001FE"));
    c = CheckFirmwareImage(model, image, DeviceImageSource(model));
    EXPECT_EQ(Rule(c), ImageRule::Hex);
    EXPECT_EQ(Reason(c).rfind("line 3:", 0), 0u) << Reason(c);

    // Bytes held in memory must be some but less than the whole 64 KB.
    const std::vector<std::uint8_t> bytes(kImageSize, 0);
    const QStringList none;
    for (std::uint32_t size : {0u, static_cast<std::uint32_t>(kImageSize)}) {
        c = CheckFirmwareImage(
            model, image, {QString::fromLatin1(kBuiltInFirmwareName), &none, bytes.data(), size});
        EXPECT_EQ(Rule(c), ImageRule::Size);
    }
}

}  // namespace
}  // namespace rv57::fw
