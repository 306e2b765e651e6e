/*
 * Computes and checks the sums and header that tie a firmware image to its model and version.
 * CheckImageContent reads the header and returns the first part that does not hold, while
 * WriteImageHeader lays down the same fields in the same layout, so an image it wrote with a valid
 * end address passes the check for that prefix and version. Both rely on VersionText,
 * EndAddressValid and ApplicationSum, which keeps writer and checker in step.
 */
#include "firmware/firmwareimage.h"

#include <algorithm>

#include "common/checksum.h"

namespace rv57::fw {

namespace {
// Both bounds are themselves refused: 0x8001 and 0xF3FF are the lowest and highest valid ends.
bool EndAddressValid(std::uint32_t end) {
    return end > kEndAddressFloor && end < kEndAddressLimit;
}

// The sum starts at 0x8004, just behind its own four bytes, so storing it does not change it. The
// byte at `end` is included.
std::uint32_t ApplicationSum(std::span<const std::uint8_t, kImageSize> image, std::uint32_t end) {
    std::uint32_t sum = 0;
    for (std::uint32_t a = header::EndAddress::offset; a <= end; ++a) sum += image[a];
    return sum;
}
}  // namespace

// The end address belongs to the application, hence the + 1: an end of 0x8FFF gives 0x1000 bytes.
std::uint32_t FirmwareImage::ApplicationByteCount() const {
    const std::uint32_t end = EndAddress();
    return EndAddressValid(end) ? end - kApplicationStart + 1 : 0;
}

std::uint16_t FirmwareImage::ComputeImageSum(std::span<const std::uint8_t, kImageSize> bytes) {
    return AddSum16(bytes, 0);
}

const char* ContentErrorText(ContentError error) {
    switch (error) {
        case ContentError::None:
            return "the header holds";
        case ContentError::Signature:
            return "the header signature at 0x8026 is wrong";
        case ContentError::Prefix:
            return "the model name at 0x802B is not the model's";
        case ContentError::VersionText:
            return "the version text in the header differs from the version in the file name";
        case ContentError::EndAddress:
            return "the end address at 0x8004 is not above 0x8000 and below 0xF400";
        case ContentError::HeaderSum:
            return "the sum at 0x8000 does not match the application bytes";
    }
    return "unknown";
}

// Version 0x0006 gives "00.06" and 0x1234 gives "12.34". A nibble above 9 does not become a
// letter: 0xA gives 0x3A, a colon.
std::array<std::uint8_t, header::kVersionTextSize> VersionText(std::uint16_t version) {
    auto nibble = [&](int shift) {
        return static_cast<std::uint8_t>(0x30 | ((version >> shift) & 0x0F));
    };
    return {nibble(12), nibble(8), '.', nibble(4), nibble(0)};
}

ContentError CheckImageContent(const FirmwareImage& image, std::string_view prefix,
                               std::uint16_t version) {
    const auto bytes = image.Data();
    const auto sig = image.Record().Span<header::Signature>();
    if (!std::equal(sig.begin(), sig.end(), std::begin(header::kSignature)))
        return ContentError::Signature;
    // Name, zero, mark, version text, zero: all inside the image whatever the prefix's length.
    std::size_t at = header::kNameOffset;
    // The 3 stands for the zero, the mark and the closing zero. Past this test `at` needs no
    // further bounds checks.
    if (prefix.size() + header::kVersionTextSize + 3 > kImageSize - at) return ContentError::Prefix;
    for (char c : prefix)
        if (bytes[at++] != static_cast<std::uint8_t>(c)) return ContentError::Prefix;
    if (bytes[at++] != 0) return ContentError::Prefix;
    if (bytes[at++] != header::kVersionMark) return ContentError::VersionText;
    for (std::uint8_t v : VersionText(version))
        if (bytes[at++] != v) return ContentError::VersionText;
    if (bytes[at] != 0) return ContentError::VersionText;
    const std::uint32_t end = image.EndAddress();
    if (!EndAddressValid(end)) return ContentError::EndAddress;
    if (ApplicationSum(bytes, end) != image.Record().Get<header::Sum>())
        return ContentError::HeaderSum;
    return ContentError::None;
}

bool WriteImageHeader(std::span<std::uint8_t, kImageSize> image, std::string_view prefix,
                      std::uint16_t version, std::uint16_t endAddress) {
    if (prefix.size() + header::kVersionTextSize + 3 > kImageSize - header::kNameOffset)
        return false;
    StoreLE<std::uint16_t>(image.data() + header::EndAddress::offset, endAddress);
    std::copy(std::begin(header::kSignature), std::end(header::kSignature),
              image.begin() + header::Signature::offset);
    std::size_t at = header::kNameOffset;
    for (char c : prefix) image[at++] = static_cast<std::uint8_t>(c);
    image[at++] = 0;
    image[at++] = header::kVersionMark;
    for (std::uint8_t v : VersionText(version)) image[at++] = v;
    image[at] = 0;
    // The sum comes last because the end address, signature and texts written above lie at or
    // after 0x8004, where the summed range begins.
    UpdateHeaderSum(image);
    return true;
}

void UpdateHeaderSum(std::span<std::uint8_t, kImageSize> image) {
    const std::uint32_t end = LoadLE<std::uint16_t>(image.data() + header::EndAddress::offset);
    // An end address out of range bounds no application, so the sum is stored as 0.
    StoreLE<std::uint32_t>(image.data() + header::Sum::offset,
                           EndAddressValid(end) ? ApplicationSum(image, end) : 0);
}

}  // namespace rv57::fw
