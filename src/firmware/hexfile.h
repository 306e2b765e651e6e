#pragma once
// Intel HEX text into and out of a firmware image. The loader is a pure function of its text:
// it fills the image with 0xFF and copies every data record's bytes to its address, and stops at
// the first line that is not a sound record, saying which line and why.

#include <QStringList>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "firmware/firmwareimage.h"

namespace rv57::fw {

inline constexpr std::size_t kMaxHexLineLength = 255;

enum class HexError {
    None,
    NoColon,         // the line (a blank one too) does not begin with ':'
    BadDigit,        // a character that is not a hexadecimal digit
    OddDigits,       // a digit left over after the pairs
    LineTooLong,     // more than 255 characters
    TooShort,        // fewer bytes than count, address, type and checksum
    LengthMismatch,  // the data count disagrees with the bytes on the line
    BadChecksum,     // the bytes do not sum to 0 modulo 256
    PastEnd,         // a data record reaching past 0xFFFF
    HighAddress,     // an extended address record that moves data above 0xFFFF
};
const char* HexErrorText(HexError error);

// A refused text is Invalid; its reason names the 1-based line and why ("line 3: ..."), its
// code is the HexError.
inline HexError HexErrorOf(const Error& refusal) {
    return static_cast<HexError>(refusal.Code());
}

// Loads text: lines end at line feeds, carriage returns are dropped, a last line without a line
// feed counts. On success the image sum is computed; on failure the image keeps what was loaded
// before the bad line.
Result<void> LoadHexText(std::string_view text, FirmwareImage& image);
// The same for lines already split (the lines of a downloaded file).
Result<void> LoadHexLines(const QStringList& lines, FirmwareImage& image);

struct HexWriteOptions {
    std::size_t recordSize = 16;  // data bytes per record, 1 to 122 (a line stays within 255)
    bool lowerCase = false;
    bool crlf = false;
};

// Data records for the bytes from `first` through `last`, leaving out records that hold only
// 0xFF (a load fills with it), then the end-of-file record. Loading the text into a fresh image
// gives back those bytes.
std::string WriteHexText(std::span<const std::uint8_t, kImageSize> image, std::uint32_t first = 0,
                         std::uint32_t last = kImageSize - 1, const HexWriteOptions& options = {});

}  // namespace rv57::fw
