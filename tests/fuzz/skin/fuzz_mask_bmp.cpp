// Mask files from outside: the BMP reader (uncompressed and run-length) and the PNG reader must
// refuse what they cannot read with a reason, and a bitmap they accept must hold exactly its
// pixels, with every window run inside it.

#include <cstddef>
#include <cstdint>

#include "skin/bmpmask.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
}  // namespace

namespace {
void Check(const rv57::Result<rv57::MaskBitmap>& mask);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(rv57::ReadMaskBmp({data, size}));
    Check(rv57::ReadMaskPng({data, size}));
    return 0;
}

namespace {
void Check(const rv57::Result<rv57::MaskBitmap>& mask) {
    if (mask.IsError()) {
        Require(rv57::MaskErrorOf(mask.Err()) != rv57::MaskReadError::None &&
                !mask.Err().Reason().empty());
        return;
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
}
}  // namespace
