/*
 * Turns Intel HEX text into a firmware image and back. Both loaders blank the image, pass one line
 * at a time to LoadRecord, which checks the record before copying its data, and seal the image sum
 * once every line has passed. The first bad line ends the load through Refused, which adds the
 * line number. WriteHexText goes the other way and leaves out blank records, which the loaders'
 * fill restores.
 */
#include "firmware/hexfile.h"

#include <algorithm>
#include <array>

namespace rv57::fw {

namespace {

constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndRecord = 0x01;
constexpr std::uint8_t kSegmentAddressRecord = 0x02;
constexpr std::uint8_t kLinearAddressRecord = 0x04;
// Count, two address bytes, type, checksum.
constexpr std::size_t kRecordOverhead = 5;
// 127 bytes: a line of 255 characters is the colon and 254 digits. Less the 5 bytes of overhead,
// that leaves 122 for data.
constexpr std::size_t kMaxRecordBytes = (kMaxHexLineLength - 1) / 2;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One record line (carriage returns already dropped) into the image.
HexError LoadRecord(std::string_view line, FirmwareImage& image) {
    // This test also protects the fixed array below, which has room for exactly the bytes of the
    // longest line allowed.
    if (line.size() > kMaxHexLineLength) return HexError::LineTooLong;
    if (line.empty() || line.front() != ':') return HexError::NoColon;
    const std::string_view digits = line.substr(1);
    std::array<std::uint8_t, kMaxRecordBytes> bytes{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]);
        if (hi < 0) return HexError::BadDigit;
        // The leftover character has already been tested as a digit, so a bad one at the end of an
        // odd line is reported as BadDigit, not OddDigits.
        if (i + 1 == digits.size()) return HexError::OddDigits;
        const int lo = HexDigit(digits[i + 1]);
        if (lo < 0) return HexError::BadDigit;
        bytes[count++] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    if (count < kRecordOverhead) return HexError::TooShort;
    std::uint8_t sum = 0;
    // The checksum byte is part of the sum and brings it to 0 modulo 256. For ":00000001FF" the
    // bytes add up to 0x01 + 0xFF = 0x100, which leaves 0 in eight bits.
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (sum != 0) return HexError::BadChecksum;
    const std::size_t n = bytes[0];
    // The count byte covers the data alone, so a record with 16 data bytes must have 21 in all.
    if (count != n + kRecordOverhead) return HexError::LengthMismatch;
    const std::uint32_t address = static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
    const std::uint8_t type = bytes[3];
    const std::uint8_t* data = bytes.data() + 4;
    if (type == kDataRecord) {
        // A record may end exactly at the top: 16 bytes at 0xFFF0 reach 0x10000 and fit, while at
        // 0xFFF1 they are refused. Nothing wraps round to address 0.
        if (address + n > kImageSize) return HexError::PastEnd;
        std::copy_n(data, n, image.Data().begin() + address);
    } else if (type == kSegmentAddressRecord || type == kLinearAddressRecord) {
        // The image is 64 KB: a base other than 0 would put the following data outside it.
        if (n != 2 || data[0] != 0 || data[1] != 0) return HexError::HighAddress;
    }
    // Every other type (end of file, start addresses) passes its sum test and is ignored.
    return HexError::None;
}

}  // namespace

const char* HexErrorText(HexError error) {
    switch (error) {
        case HexError::None:
            return "no error";
        case HexError::NoColon:
            return "the line does not begin with ':'";
        case HexError::BadDigit:
            return "a character that is not a hexadecimal digit";
        case HexError::OddDigits:
            return "an odd number of hexadecimal digits";
        case HexError::LineTooLong:
            return "the line is longer than 255 characters";
        case HexError::TooShort:
            return "the record is shorter than its count, address, type and checksum";
        case HexError::LengthMismatch:
            return "the record's data count does not match its length";
        case HexError::BadChecksum:
            return "the record's checksum is wrong";
        case HexError::PastEnd:
            return "the record reaches past address 0xFFFF";
        case HexError::HighAddress:
            return "an extended address record puts data above 0xFFFF";
    }
    return "unknown error";
}

namespace {
// The code carries the HexError itself, which HexErrorOf casts back.
Error Refused(HexError error, std::size_t line) {
    return Error(ErrorKind::Invalid, "line " + std::to_string(line) + ": " + HexErrorText(error))
        .WithCode(static_cast<int>(error));
}
}  // namespace

// Empty text succeeds and leaves the image blank. An end-of-file record does not stop the loop, so
// lines after it are still checked and loaded. A refused text returns before Seal, so ImageSum
// keeps its earlier value.
Result<void> LoadHexText(std::string_view text, FirmwareImage& image) {
    image.Fill();
    std::string line;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        // Without a final line feed the last line runs to the end of the text, and `at` then steps
        // past the size and ends the loop. A final line feed adds no blank line, but a blank line
        // elsewhere is refused with NoColon.
        const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
        ++lineNumber;
        line.clear();
        for (std::size_t i = at; i < stop; ++i)
            if (text[i] != '\r') line.push_back(text[i]);
        if (const HexError e = LoadRecord(line, image); e != HexError::None)
            return Refused(e, lineNumber);
        at = stop + 1;
    }
    image.Seal();
    return Success();
}

// Each list entry counts as a line, so an empty last entry is refused here, though a final line
// feed in LoadHexText is not.
Result<void> LoadHexLines(const QStringList& lines, FirmwareImage& image) {
    image.Fill();
    std::string line;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        line.clear();
        for (QChar c : lines[i]) {
            if (c == QLatin1Char('\r')) continue;
            // A character outside Latin-1 is never a digit; keep it as one that is not.
            line.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
        }
        if (const HexError e = LoadRecord(line, image); e != HexError::None)
            return Refused(e, static_cast<std::size_t>(i) + 1);
    }
    image.Seal();
    return Success();
}

std::string WriteHexText(std::span<const std::uint8_t, kImageSize> image, std::uint32_t first,
                         std::uint32_t last, const HexWriteOptions& options) {
    // A size of 0 would keep the loop below from advancing, and more than 122 data bytes would
    // make lines the loader refuses as too long.
    const std::size_t size =
        std::clamp<std::size_t>(options.recordSize, 1, kMaxRecordBytes - kRecordOverhead);
    const char* digits = options.lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    const char* eol = options.crlf ? "\r\n" : "\n";
    std::string out;
    auto record = [&](std::uint32_t address, std::uint8_t type,
                      std::span<const std::uint8_t> data) {
        std::uint8_t sum = 0;
        out.push_back(':');
        auto put = [&](std::uint8_t b) {
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0x0F]);
            sum = static_cast<std::uint8_t>(sum + b);
        };
        put(static_cast<std::uint8_t>(data.size()));
        put(static_cast<std::uint8_t>(address >> 8));
        put(static_cast<std::uint8_t>(address));
        put(type);
        for (std::uint8_t b : data) put(b);
        // The two's complement of the sum so far brings the whole record to 0. The end record sums
        // to 0x01, so its checksum is 0xFF.
        put(static_cast<std::uint8_t>(-sum));
        out += eol;
    };
    // Keeps subspan inside the image. When `first` is above `last`, the text is the end record
    // alone.
    if (last >= kImageSize) last = kImageSize - 1;
    for (std::uint32_t a = first; a <= last && first <= last;
         a += static_cast<std::uint32_t>(size)) {
        // The last record may be shorter: addresses 0 through 19 at size 16 give records of 16 and
        // 4 bytes.
        const std::size_t n = std::min<std::size_t>(size, last - a + 1);
        const auto data = image.subspan(a, n);
        // A record with even one other byte is written whole, its 0xFF bytes included.
        if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == kBlankByte; }))
            continue;
        record(a, kDataRecord, data);
    }
    record(0, kEndRecord, {});
    return out;
}

}  // namespace rv57::fw
