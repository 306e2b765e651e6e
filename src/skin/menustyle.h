#pragma once
// The program's one look for every popup menu: dark, translucent over a blurred picture of the
// screen behind it, with its own colours for normal, default, disabled and highlighted items.
// Installed once for the whole process; menus keep the platform look until then.

#include <QColor>
#include <QImage>
#include <cstdint>
#include <functional>

#include "skin/colours.h"

class QMenu;

namespace rv57 {

struct MenuColours {
    std::uint32_t frame = kGrey;
    std::uint32_t background = kCharcoal;
    std::uint32_t text = kSilver;
    std::uint32_t disabledText = kGrey;
    std::uint32_t defaultText = kWhite;
    std::uint32_t highlightText = kRed;
    std::uint32_t selectionFill = kDimGrey;
    std::uint32_t selectionOutline = kGrey;
    int backgroundOpacity = 87;  // per cent
    int selectionOpacity = 50;   // per cent
};

// Nested menus whose background is made over the screen behind them; deeper ones are plain.
inline constexpr int kMenuLevelsTracked = 20;

// A percentage (clamped to 0..100) as a blending weight out of 256.
constexpr int OpacityWeight(int percent) {
    return (percent < 0 ? 0 : percent > 100 ? 100 : percent) * 256 / 100;
}

// Each channel: (w × colour + (256 − w) × under) / 256, rounded down.
std::uint32_t BlendColour(std::uint32_t colour, std::uint32_t under, int weight);

// A box blur of `radius` (each pixel the average of the square around it, clipped at the
// edges, every channel apart) of a 24- or 32-bit picture.
QImage BoxBlur(const QImage& picture, int radius);

// The background of a menu: the background colour blended by the background weight over the
// blurred `screen` behind it, or the plain colour when there is no screen or the weight is
// 256 or more.
QImage MenuBackground(const QImage& screen, const QSize& size, const MenuColours& colours);

bool SetMenuStyle(const MenuColours& colours);
bool IsMenuStyleActive();
// Removes the style (at the end of the program, and in tests).
void RemoveMenuStyle();
// callback(true) when a popup menu starts tracking, callback(false) when it ends.
void SetMenuOpenCallback(std::function<void(bool open)> callback);
// The opener's width hint for the next outermost popup.
void SetMenuMinimumWidth(int anchorWidth);
// For tests: the background picture kept for an open menu (null picture when none), and the
// menu's nesting level (0 outermost, -1 when not open).
QImage MenuBackgroundOf(const QMenu* menu);
int MenuLevelOf(const QMenu* menu);

}  // namespace rv57
