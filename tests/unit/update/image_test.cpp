// The firmware image header, its content check and the built-in image.

#include <gtest/gtest.h>

#include "../../support/qtapp.h"
#include "emulator/bootloader.h"
#include "firmware/builtinimage.h"
#include "firmware/firmwareimage.h"
#include "imagemaker.h"
#include "keyboard/rv57device.h"
#include "update/acceptance.h"

namespace rv57::fw {
namespace {

// Fifteen characters, placed at 0x802B, so the zero after it is at 0x803A, the version mark at
// 0x803B, the version text at 0x803C to 0x8040 and the final zero at 0x8041.
constexpr std::string_view kPrefix = "Vamu-KB-QP4412C";

TEST(BuiltInImage, CarriesItsNamedSumAndAValidHeader) {
    const auto bytes = BuiltInFirmwareImage();
    FirmwareImage image;
    ImageSource source{QString::fromLatin1(kBuiltInFirmwareName), nullptr, bytes.data(),
                       kBuiltInImageSize};
    QStringList noLines;
    source.lines = &noLines;  // bytes with lines: the bytes are loaded, as the update driver does
    ASSERT_TRUE(LoadFirmwareImage(image, source).IsOk());
    EXPECT_EQ(image.ImageSum(), 0xDC71);
    EXPECT_EQ(CheckImageContent(image, kPrefix, 0x0006), ContentError::None);
    EXPECT_EQ(image.EndAddress(), 0xEBFF);
    EXPECT_EQ(image.ApplicationByteCount(), 0x6C00u);
    for (std::uint32_t a = kBuiltInImageSize; a < kImageSize; ++a) ASSERT_EQ(image.Data()[a], 0xFF);
    // The header byte for byte: prefix, zero, 0x02, "00.06", zero.
    const std::string expected = std::string(kPrefix) + '\0' + '\x02' + "00.06" + '\0';
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(image.Data().data()) + 0x802B, expected.size()),
        expected);
    // The emulated keyboard reads the same header on its own.
    EXPECT_EQ(emu::ApplicationVersion(image.Data()), 0x0006);
}

TEST(BuiltInImage, TheKeyboardModelOffersIt) {
    test::EnsureCoreApp();
    TClassDeviceRV57 model;
    // The -1 before the switch shows that the values below come from SetVirtualMode and not from
    // the constructor.
    EXPECT_EQ(model.AvailableFirmwareVersion, -1);
    model.SetVirtualMode(true);  // runs InitFirmwareInfo
    EXPECT_EQ(model.AvailableFirmwareVersion, 0x0006);
    EXPECT_EQ(model.FirmwareFileName, QString::fromLatin1(kBuiltInFirmwareName));
    // Compares addresses, not contents: the model has to point at the built-in array itself.
    EXPECT_EQ(model.BuiltInImage, BuiltInFirmwareImage().data());
    EXPECT_EQ(model.BuiltInImageSize, 0xEC00u);
}

TEST(ImageContent, EachHeaderRuleIsChecked) {
    struct Case {
        const char* name;
        std::function<void(std::span<std::uint8_t, kImageSize>)> change;
        std::uint16_t version;
        ContentError error;
    };
    // The first entry proves the untouched image passes, so a later error comes from the one
    // change made. The unsealed end-address cases keep the old header sum and still expect
    // EndAddress, which ties down what is reported first.
    const Case cases[] = {
        {"intact", [](auto) {}, 0x0123, ContentError::None},
        {"other version", [](auto) {}, 0x0124, ContentError::VersionText},
        {"signature", [](auto b) { b[0x8028] = 0x09; }, 0x0123, ContentError::Signature},
        {"prefix letter", [](auto b) { b[0x802B + 3] = 'o'; }, 0x0123, ContentError::Prefix},
        {"longer prefix", [](auto b) { b[0x802B + kPrefix.size()] = 'X'; }, 0x0123,
         ContentError::Prefix},
        {"version mark", [](auto b) { b[0x802B + kPrefix.size() + 1] = 0x03; }, 0x0123,
         ContentError::VersionText},
        {"version point", [](auto b) { b[0x802B + kPrefix.size() + 4] = ','; }, 0x0123,
         ContentError::VersionText},
        {"no final zero", [](auto b) { b[0x802B + kPrefix.size() + 7] = 0x30; }, 0x0123,
         ContentError::VersionText},
        {"end 0xF400", [](auto b) { StoreLE<std::uint16_t>(b.data() + 0x8004, 0xF400); }, 0x0123,
         ContentError::EndAddress},
        {"end 0x8000", [](auto b) { StoreLE<std::uint16_t>(b.data() + 0x8004, 0x8000); }, 0x0123,
         ContentError::EndAddress},
        {"end 0xF3FF resealed",
         [](auto b) {
             // The highest end accepted; 0xF400 above is refused. The header sum has to be
             // renewed, because moving the end changes which bytes it covers.
             StoreLE<std::uint16_t>(b.data() + 0x8004, 0xF3FF);
             UpdateHeaderSum(b);
         },
         0x0123, ContentError::None},
        {"end 0x8001 resealed",
         [](auto b) {
             // The lowest end accepted, one above the refused 0x8000.
             StoreLE<std::uint16_t>(b.data() + 0x8004, 0x8001);
             UpdateHeaderSum(b);
         },
         0x0123, ContentError::None},
        {"application byte", [](auto b) { b[0x9000] ^= 0x40; }, 0x0123, ContentError::HeaderSum},
        {"last application byte", [](auto b) { b[0xA000] += 1; }, 0x0123, ContentError::HeaderSum},
        {"byte after the end", [](auto b) { b[0xA001] += 1; }, 0x0123, ContentError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image for each case keeps changes from adding up. The end 0xA000 is inclusive:
        // changing that byte breaks the sum, changing 0xA001 does not.
        FirmwareImage image = test::MakeApplicationImage(0x0123, 0xA000);
        c.change(image.Data());
        EXPECT_EQ(CheckImageContent(image, kPrefix, c.version), c.error)
            << ContentErrorText(c.error);
    }
}

TEST(ImageContent, VersionTextIsTheFourNibbles) {
    // Each nibble is added to 0x30, without letters for values above nine: A gives 0x3A, 1 gives
    // 0x31, F gives 0x3F and 6 gives 0x36.
    const auto text = VersionText(0xA1F6);
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string("\x3A\x31.\x3F\x36"));
}

}  // namespace
}  // namespace rv57::fw
