#pragma once
// Drawing of the skin pictures: one dark look shared by every window.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>

#include "windowdesc.h"

namespace rv57::skingen {

// The state pictures of a window, in the order of the description file's SCREEN keys.
enum Look { kNormal, kOver, kDown, kDisable, kHide, kLookCount };

struct WindowPictures {
    std::array<QImage, kLookCount> states;
    QImage colorMask;  // null when no control is tinted
    QImage mask;       // white outside the window, black inside
};

// The shared palette (0xRRGGBB).
namespace colour {
inline constexpr QRgb kWindow = 0x1A1C20, kWindowHigh = 0x23262B, kHeader = 0x131517,
                      kCard = 0x202328, kCardLine = 0x2D3137, kWell = 0x0F1113,
                      kWellLine = 0x34383E, kAccent = 0xD8232A, kAccentDeep = 0x4E1519,
                      kKeyColour = 0xFF00FF;
// Caption colours of the four states, also used for glyphs: normal, over, down, disabled.
inline constexpr std::array<QRgb, 4> kGlyph = {0x808080, 0xC0C0C0, 0xFFFFFF, 0x4B4B4B};
}  // namespace colour

// Pixels per description pixel of the pictures drawn from here on: 1, or 2 for the twice-size
// set. Every coordinate stays in description pixels; the window's Mask and the application's
// icons are always drawn at 1.
void SetPaintScale(int scale);

WindowPictures PaintWindow(const WindowDesc& desc);

// The small pictures of the skin folder that belong to no window.
QImage PaintArrow(int index);  // index as in the arrow file table
QImage PaintScrollBar();
QImage PaintDeviceImage(int width, int height);
QImage PaintUpdateTool(int width, int height, bool badge,
                       int state);  // state 0 normal, 1 over, 2 down
QImage PaintNumberField(int width, int height);
QImage PaintAppIcon(int size, bool unplugged);

}  // namespace rv57::skingen
