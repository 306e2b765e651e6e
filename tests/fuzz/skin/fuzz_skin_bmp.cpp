// Skin pictures from outside as BMP: what the picture reader accepts has the size it states (or
// the cut asked for) and the 24-bit form the skin draws in; what it refuses is a null picture.

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "skin/skinfile.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const int cut : {0, 3}) {
        bool handled = false;
        const QImage picture = rv57::DecodeSkinBmp({data, size}, cut, cut, handled);
        if (picture.isNull()) continue;
        Require(handled);
        Require(picture.format() == QImage::Format_RGB888);
        Require(picture.width() > 0 && picture.height() > 0);
        if (cut > 0) Require(picture.width() <= cut && picture.height() <= cut);
        // Every pixel is readable and a colour of 24 bits.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                Require(rv57::SkinPixel(picture, x, y) <= 0xFFFFFFu);
    }
    return 0;
}
