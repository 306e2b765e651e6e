// Firmware files come from anywhere: the HEX loader must answer every text with an image or a
// line and a reason. Two properties hold besides: the same lines loaded one by one give the same
// answer, and an image that loaded writes back to text that loads to the same bytes.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firmware/hexfile.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rv57::fw;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static FirmwareImage image, fromLines, back;
    const auto r = LoadHexText(text, image);
    Check(r.IsOk() ||
          (r.Err().Kind() == rv57::ErrorKind::Invalid && HexErrorOf(r.Err()) != HexError::None &&
           r.Err().Reason().starts_with("line ")));

    QStringList lines = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                            .split(QLatin1Char('\n'));
    if (!text.empty() && text.back() == '\n')
        lines.removeLast();  // a final line feed ends the last line
    if (text.empty()) lines.clear();
    const auto l = LoadHexLines(lines, fromLines);
    Check(l.IsOk() == r.IsOk());
    if (r.IsError()) {
        Check(l.Err().Code() == r.Err().Code() && l.Err().Reason() == r.Err().Reason());
        return 0;
    }
    Check(fromLines.Record() == image.Record() && fromLines.ImageSum() == image.ImageSum());
    Check(image.ImageSum() == FirmwareImage::ComputeImageSum(image.Data()));

    const std::string written =
        WriteHexText(image.Data(), 0, kImageSize - 1, {.recordSize = 32, .lowerCase = true});
    Check(LoadHexText(written, back).IsOk());
    Check(back.Record() == image.Record());
    return 0;
}
