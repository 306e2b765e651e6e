#pragma once
// The 64 KB firmware image every load fills, its image sum, and the application header inside
// it that says where the application ends, which model it belongs to and which version it is.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/bytes.h"

namespace rv57::fw {

inline constexpr std::size_t kImageSize = 0x10000;
inline constexpr std::uint8_t kBlankByte = 0xFF;
// The application area starts here and runs to the header's end address.
inline constexpr std::uint32_t kApplicationStart = 0x8000;
// An end address is valid strictly between these two.
inline constexpr std::uint32_t kEndAddressFloor = 0x8000;
inline constexpr std::uint32_t kEndAddressLimit = 0xF400;

// The application header, at fixed firmware addresses.
namespace header {
using Sum = Field<std::uint32_t, 0x8000>;  // bytes from EndAddress through the end address
using EndAddress = Field<std::uint16_t, Sum::end>;
using Signature = Bytes<0x8026, 5>;
inline constexpr std::uint8_t kSignature[Signature::size] = {0x80, 0x08, 0x08, 0x80, 0x01};
inline constexpr std::size_t kNameOffset = Signature::end;  // prefix text, then a zero byte
inline constexpr std::uint8_t kVersionMark = 0x02;          // after the name's zero byte
inline constexpr std::size_t kVersionTextSize = 5;          // "00.06"
static_assert(Sum::offset == 0x8000 && EndAddress::offset == 0x8004 && kNameOffset == 0x802B);
}  // namespace header

using ImageBytes = Record<kImageSize>;

class FirmwareImage {
public:
    FirmwareImage() { Fill(); }

    // Every byte 0xFF, as before each load.
    void Fill() { bytes_.bytes.fill(kBlankByte); }
    std::span<const std::uint8_t, kImageSize> Data() const { return bytes_.span(); }
    std::span<std::uint8_t, kImageSize> Data() { return bytes_.span(); }
    const ImageBytes& Record() const { return bytes_; }
    ImageBytes& Record() { return bytes_; }

    // The sum of the last successful load (computed by the loaders through Seal).
    std::uint16_t ImageSum() const { return imageSum_; }
    void Seal() { imageSum_ = ComputeImageSum(Data()); }

    std::uint16_t EndAddress() const { return bytes_.Get<header::EndAddress>(); }
    // Bytes from 0x8000 through the end address; 0 when the end address is not valid.
    std::uint32_t ApplicationByteCount() const;

    static std::uint16_t ComputeImageSum(std::span<const std::uint8_t, kImageSize> bytes);

private:
    ImageBytes bytes_;
    std::uint16_t imageSum_ = 0;
};

// Why an image's header does not hold.
enum class ContentError {
    None,
    Signature,
    Prefix,       // prefix text or its zero byte
    VersionText,  // the 0x02 mark, the version text or the zero byte after it
    EndAddress,
    HeaderSum,
};
const char* ContentErrorText(ContentError error);

// The header check: signature, prefix, version text of `version`, end address range and the
// 32-bit sum from 0x8004 through the end address.
ContentError CheckImageContent(const FirmwareImage& image, std::string_view prefix,
                               std::uint16_t version);

// The five-byte version text: the four nibbles from the highest down as 0x30 | nibble, with a
// point after the second.
std::array<std::uint8_t, header::kVersionTextSize> VersionText(std::uint16_t version);

// Writes a header into `image` (signature, prefix, version text, end address) and then the sum
// over the application as it now stands; the application bytes must already be in place.
// False, with nothing written, when the prefix leaves no room for the rest of the header.
bool WriteImageHeader(std::span<std::uint8_t, kImageSize> image, std::string_view prefix,
                      std::uint16_t version, std::uint16_t endAddress);
// Only the 32-bit sum, after the application's bytes changed.
void UpdateHeaderSum(std::span<std::uint8_t, kImageSize> image);

}  // namespace rv57::fw
