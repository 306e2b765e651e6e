// Mask files from outside: the BMP reader must refuse what it cannot read with a reason, and a
// bitmap it accepts must hold exactly its pixels, with every window run inside it.

#include <cstddef>
#include <cstdint>

#include "skin/bmpmask.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto mask = rv57::ReadMaskBmp({data, size});
    if (mask.IsError()) {
        Require(rv57::MaskErrorOf(mask.Err()) != rv57::MaskReadError::None &&
                !mask.Err().Reason().empty());
        return 0;
    }
    const rv57::MaskBitmap& bmp = mask.Value();
    Require(bmp.width > 0 && bmp.height > 0 && bmp.width <= rv57::kMaskMaxSide &&
            bmp.height <= rv57::kMaskMaxSide);
    Require(bmp.pixels.size() ==
            static_cast<std::size_t>(bmp.width) * static_cast<std::size_t>(bmp.height));
    // The usual key colours: white, black, and the magenta skin authors like.
    for (std::uint32_t key : {0xFFFFFFu, 0x000000u, 0xFF00FFu}) {
        int previousTop = 0;
        for (const rv57::SkinRect& r : rv57::MaskRuns(bmp, key)) {
            Require(r.Left >= 0 && r.Left < r.Right && r.Right <= bmp.width);
            Require(r.Top >= previousTop && r.Bottom == r.Top + 1 && r.Bottom <= bmp.height);
            previousTop = r.Top;
        }
    }
    return 0;
}
