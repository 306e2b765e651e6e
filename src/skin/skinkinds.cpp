// The special control kinds: toggles, colour swatches, tinted controls, number boxes, sliders,
// progress bars, picture areas, linked companions and per-control pictures.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skin/skin.h"
#include "skin/skinpixels.h"

namespace rv57 {
namespace {

// Turns plain skin controls into special kinds and keeps their values, geometry and pixels in
// step. A Make method finds the control by name, sets its Kind and that kind's fields, and does
// nothing when the control is not found; none of them paints, so a repaint has to follow. Setters
// clamp or compare the new value, store it, then repaint and notify where the kind calls for it.
// The Paint methods only read that stored state, and build a control from NormalImage with parts
// of the state pictures over it. Arithmetic on ranges and positions runs in long long and comes
// back to int through the clamp here.
int ClampInt(long long v, long long lo, long long hi) {
    if (v < lo) v = lo;
    // The upper bound is applied last, so crossed bounds give hi: 5 with lo 10 and hi 3 becomes
    // 10, then 3. std::clamp on its own requires lo not above hi.
    if (v > hi) v = hi;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Toggles

void TSkin::MakeToggleButton(std::string_view name, int group, bool noOverLook) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->Kind = kKindToggle;
    b->Group = group;
    b->NoOverLook = noOverLook;
}

void TSkin::MakeToggleButtons(const NameList& names, int group) {
    for (std::string_view n : names) MakeToggleButton(n, group, false);
}

// Changes the state, repaints and notifies, but delivers no click event; KeyClick does that itself
// afterwards. Unchecking the checked member of a group leaves the group with none checked.
void TSkin::SetChecked(TSkinButton& b, bool flag) {
    if (b.Checked == flag) return;
    b.Checked = flag;
    PaintButton(b);
    // The toggles switched off are collected and notified only after the whole group is settled
    // and shown, so a receiver finds no second member still checked. The control itself is
    // reported first, then the ones it replaced.
    std::vector<TSkinButton*> cleared;
    if (b.Group >= 0) {
        for (const auto& other : Buttons) {
            if (other.get() == &b || other->Group != b.Group || !other->Checked) continue;
            other->Checked = false;
            PaintButton(*other);
            cleared.push_back(other.get());
        }
    }
    ShowIfDirty();
    NotifyStateChanged(b);
    for (TSkinButton* other : cleared) NotifyStateChanged(*other);
}

void TSkin::SetButtonChecked(std::string_view name, bool flag) {
    if (TSkinButton* b = FindButton(name)) SetChecked(*b, flag);
}

// With flag true and several names from one group, each call clears the one before, so the last
// name found ends up checked.
void TSkin::SetButtonsChecked(const NameList& names, bool flag) {
    for (std::string_view n : names) SetButtonChecked(n, flag);
}

// ---------------------------------------------------------------------------------------------
// Swatches and tints

void TSkin::MakeColorSwatch(std::string_view name, bool tintWhite) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->Kind = kKindSwatch;
    b->TintWhite = tintWhite;
}

void TSkin::MakeTintButton(std::string_view name, int strength) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->Kind = kKindTint;
    // Only the low eight bits are kept, so the strength is 0 to 255 and 256 wraps to 0.
    b->TintStrength = strength & 0xFF;
}

// Sets a plain colour and so ends a rainbow. With show false the control is painted but not yet
// shown, which lets a caller change several tints and show them together.
void TSkin::SetButtonTint(std::string_view name, std::uint32_t colour, int strength, bool show) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    const int s = strength & 0xFF;
    // Nothing is repainted when a tint control already has this look. The strength is compared
    // after masking, as that is the form stored. Other kinds always go on to the repaint.
    if (b->Kind == kKindTint && b->SwatchColor == colour && !b->Rainbow && b->TintStrength == s)
        return;
    b->SwatchColor = colour;
    b->Rainbow = false;
    b->TintStrength = s;
    PaintButton(*b);
    if (show) ShowIfDirty();
}

void TSkin::SetButtonRainbow(std::string_view name, bool flag) {
    TSkinButton* b = FindButton(name);
    if (!b || b->Rainbow == flag) return;
    b->Rainbow = flag;
    Repaint(*b);
}

// ---------------------------------------------------------------------------------------------
// Number boxes

void TSkin::MakeSpinButton(std::string_view name, int minimum, int maximum, int value,
                           bool showNumber, const QString& text) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->Kind = kKindSpin;
    b->SpinMin = minimum;
    b->SpinMax = maximum;
    b->Align = 0;
    b->SpinShowNumber = showNumber;
    const SkinRect hit = b->HitArea.Rect();
    b->SpinBody.SetRect(hit);
    b->SpinUp.SetRect(hit);
    b->SpinDown.SetRect(hit);
    // A caption as wide as the whole picture marks no place for the arrows, so 16 pixels are taken
    // off the right and the caption shrinks to the body. Otherwise the caption's right edge is the
    // dividing line.
    if (b->CaptionRect.Width() == b->ImageRect.Width()) {
        b->SpinBody.Right -= 16;
        b->CaptionRect = b->SpinBody.Rect();
    } else {
        b->SpinBody.Right = b->CaptionRect.Right;
    }
    b->SpinUp.Left = b->SpinDown.Left = b->SpinBody.Right;
    // An odd height gives the extra pixel to the up arrow: Top 10 and Bottom 31 give 31 - 10 = 21,
    // so up has 11 rows and down has 10. Sharing m leaves no gap between them.
    const int m = hit.Bottom - (hit.Bottom - hit.Top) / 2;
    b->SpinUp.Bottom = m;
    b->SpinDown.Top = m;
    SetSpin(*b, value, text);
}

// Stores the value and caption without painting or notifying, so the caller does both. The text
// counts only when the box does not show its number; KeyStep passes an empty one, which clears
// such a caption.
void TSkin::SetSpin(TSkinButton& b, int value, const QString& text) {
    b.SpinValue = ClampInt(value, b.SpinMin, b.SpinMax);
    b.Caption = b.SpinShowNumber ? QString::number(b.SpinValue) : text;
}

// Repaints and notifies even when the clamped value is the same as before, since the text may
// differ.
void TSkin::SetSpinValue(std::string_view name, int value, const QString& text) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    SetSpin(*b, value, text);
    Repaint(*b);
    NotifyValueChanged(*b);
}

void TSkin::PaintSpin(const TSkinButton& b) {
    DrawPixels(NormalImage, b.SpinBody);
    // Each arrow gets its own look, so one can appear pressed while the other does not. Without a
    // look picture the arrow is left undrawn.
    for (const SkinArea* a : {&b.SpinUp, &b.SpinDown})
        if (const QImage* look = LookImage(b, *a)) DrawPixels(*look, *a);
}

// ---------------------------------------------------------------------------------------------
// Sliders

void TSkin::MakeSlider(std::string_view name, int minimum, int maximum, int position, bool reversed,
                       bool withThumb, bool secondArrow, int fillLeft, int fillTop, int fillRight,
                       int fillBottom, bool thumbWhenDisabled) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    // The longer side sets the direction; a square area counts as horizontal.
    b->SliderVertical = b->HitArea.Width() < b->HitArea.Height();
    b->ThumbArrow = b->SliderVertical ? (secondArrow ? kArrowRight : kArrowLeft)
                                      : (secondArrow ? kArrowDown : kArrowUp);
    // ArrowImages holds two pictures for each direction: the plain one at the even index, the
    // disabled one right after it. The plain one gives the thumb its size.
    const QImage& arrow = ArrowImages[std::size_t(b->ThumbArrow) * 2];
    const int tw = arrow.isNull() ? 0 : SkinWidth(arrow),
              th = arrow.isNull() ? 0 : SkinHeight(arrow);
    b->Kind = kKindSlider;
    b->SliderMin = minimum;
    b->SliderMax = maximum;
    b->SliderReversed = reversed;
    b->FillLeft = fillLeft;
    b->FillTop = fillTop;
    b->FillRight = fillRight;
    b->FillBottom = fillBottom;
    b->ThumbWhenDisabled = thumbWhenDisabled;
    // A thumb that is missing or larger than the hit area is dropped, and the slider then shows
    // its position by the fill alone.
    b->HasThumb =
        withThumb && !arrow.isNull() && tw <= b->HitArea.Width() && th <= b->HitArea.Height();
    b->Track = b->HitArea;
    b->Thumb.ClearState();
    // Without a thumb the rectangle covers the whole track. It must not be empty, because
    // PlaceThumb gives up on an empty one and ThumbX and ThumbY would no longer follow the
    // position.
    if (!b->HasThumb)
        b->Thumb.SetRect(b->Track.Rect());
    else if (b->SliderVertical)
        b->Thumb.SetRect({b->Track.Left, b->Track.Top, b->Track.Left + tw, b->Track.Top + th});
    else
        b->Thumb.SetRect({b->Track.Left, b->Track.Top, b->Track.Left + tw, b->Track.Top + th});
    b->ThumbX = b->Thumb.Left;
    b->ThumbY = b->Thumb.Top;
    // Comes last: placing the thumb needs the limits, direction, track and thumb rectangle set
    // above.
    SetSliderPos(*b, position);
}

// While the thumb is captured only the value changes and the thumb stays where it is.
void TSkin::SetSliderPos(TSkinButton& b, int position) {
    b.SliderPos = ClampInt(position, b.SliderMin, b.SliderMax);
    if (!b.Thumb.Captured) PlaceThumb(b);
}

// Turns the position into pixels. With a track 100 wide, a thumb 10 wide and a range of 0 to 100,
// position 50 gives a length of 90, a ratio of 0.9 and an offset of 45 after rounding. Without a
// thumb the full track length counts, and ThumbX or ThumbY marks the end of the fill.
void TSkin::PlaceThumb(TSkinButton& b) {
    // An empty range has no position to show and would divide by zero below.
    if (b.Thumb.IsEmpty() || b.SliderMin >= b.SliderMax) {
        b.Thumb.SetRect({});
        return;
    }
    // A reversed slider mirrors the value within its range: position 3 of 0 to 10 is placed as 7.
    const long long v = b.SliderReversed
                            ? static_cast<long long>(b.SliderMin) + b.SliderMax - b.SliderPos
                            : b.SliderPos;
    const QImage& arrow = ArrowImages[std::size_t(b.ThumbArrow) * 2];
    const int tw = b.HasThumb ? SkinWidth(arrow) : 0, th = b.HasThumb ? SkinHeight(arrow) : 0;
    const long long length = b.SliderVertical ? static_cast<long long>(b.Track.Height()) - th
                                              : static_cast<long long>(b.Track.Width()) - tw;
    const float ratio = static_cast<float>(length) /
                        static_cast<float>(static_cast<long long>(b.SliderMax) - b.SliderMin);
    const long long r = static_cast<long long>(
        std::trunc(static_cast<double>(v - b.SliderMin) * static_cast<double>(ratio) + 0.5));
    if (b.SliderVertical) {
        b.ThumbX = b.Track.Left;
        // Vertical sliders count from the bottom, so the lowest value puts the thumb's lower edge
        // on the track's bottom.
        b.ThumbY = ClampInt(static_cast<long long>(b.Track.Bottom) - th - r, INT_MIN, INT_MAX);
    } else {
        b.ThumbX = ClampInt(static_cast<long long>(b.Track.Left) + r, INT_MIN, INT_MAX);
        b.ThumbY = b.Thumb.Top;
    }
    if (b.HasThumb) b.Thumb.SetRect({b.ThumbX, b.ThumbY, b.ThumbX + tw, b.ThumbY + th});
}

void TSkin::SetSliderPosition(std::string_view name, int position) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    SetSliderPos(*b, position);
    Repaint(*b);
    NotifyValueChanged(*b);
}

// The reverse of PlaceThumb, for a point on the track. Returns true only when the value changed,
// so movement within one step needs no repaint or event; both are left to the caller.
bool TSkin::SliderValueFromPoint(TSkinButton& b, int x, int y) {
    if (b.SliderMax <= b.SliderMin) return false;
    const QImage& arrow = ArrowImages[std::size_t(b.ThumbArrow) * 2];
    long long lo, hi;
    if (b.SliderVertical) {
        lo = b.Track.Top;
        hi = b.Track.Bottom;
        // The ends move in by half the arrow, so that the thumb's middle follows the point. On a
        // track from 0 to 100 with an arrow 10 wide, x = 50 is 45 along a span of 90, which is
        // value 50 in a range of 0 to 100.
        if (b.HasThumb) lo += arrow.height() / 2, hi -= arrow.height() / 2;
    } else {
        lo = b.Track.Left;
        hi = b.Track.Right;
        if (b.HasThumb) lo += arrow.width() / 2, hi -= arrow.width() / 2;
    }
    const long long p =
        std::clamp<long long>(b.SliderVertical ? y : x, std::min(lo, hi), std::max(lo, hi));
    // An arrow as long as the track leaves a span of 0; using 1 avoids the division by zero, and
    // the offset comes out as 0.
    const long long span = hi - lo == 0 ? 1 : hi - lo;
    const float ratio = static_cast<float>(static_cast<long long>(b.SliderMax) - b.SliderMin) /
                        static_cast<float>(span);
    const long long along = b.SliderVertical ? hi - p : p - lo;
    const long long offset = static_cast<long long>(
        std::trunc(static_cast<double>(along) * static_cast<double>(ratio) + 0.5));
    const long long value = b.SliderReversed ? b.SliderMax - offset : b.SliderMin + offset;
    if (value == b.SliderPos) return false;
    SetSliderPos(b, ClampInt(value, INT_MIN, INT_MAX));
    return true;
}

// Draws in layers: the bare track, the filled part from DownImage, then the thumb. The order
// matters, as each layer covers the one below.
void TSkin::PaintSlider(const TSkinButton& b) {
    DrawPixels(NormalImage, b.Track);
    const std::size_t plain = std::size_t(b.ThumbArrow) * 2;
    const QImage& arrow = ArrowImages[plain];
    const int tw = b.HasThumb ? SkinWidth(arrow) : 0, th = b.HasThumb ? SkinHeight(arrow) : 0;
    SkinRect fill;
    // With no fill rectangle given, the fill runs from the track's left or top edge to the thumb's
    // middle.
    if (b.FillRight <= b.FillLeft || b.FillBottom <= b.FillTop) {
        if (b.SliderVertical) {
            const int centre = b.HasThumb ? b.Thumb.Top + th / 2 : b.ThumbY;
            fill = {b.Track.Left, b.Track.Top, b.Track.Right, centre};
        } else {
            const int centre = b.HasThumb ? b.Thumb.Left + tw / 2 : b.ThumbX;
            fill = {b.Track.Left, b.Track.Top, centre, b.Track.Bottom};
        }
    } else {
        // A given fill rectangle is relative to the thumb and travels with it: thumb at 40,
        // FillLeft -3 and FillRight 9 fill 37 to 49. Without a thumb, the point ThumbX, ThumbY
        // stands in for it.
        const SkinRect t =
            b.HasThumb ? b.Thumb.Rect() : SkinRect{b.ThumbX, b.ThumbY, b.ThumbX + 1, b.ThumbY + 1};
        // For down and right arrows FillTop is subtracted instead of added: thumb top 20 with
        // FillTop 2 and FillBottom 8 fills 18 to 24.
        const bool flipped = b.ThumbArrow == kArrowDown || b.ThumbArrow == kArrowRight;
        const long long left = static_cast<long long>(t.Left) + b.FillLeft;
        const long long top = flipped ? static_cast<long long>(t.Top) - b.FillTop
                                      : static_cast<long long>(t.Top) + b.FillTop;
        fill = {
            ClampInt(left, INT_MIN, INT_MAX), ClampInt(top, INT_MIN, INT_MAX),
            ClampInt(left + (static_cast<long long>(b.FillRight) - b.FillLeft), INT_MIN, INT_MAX),
            ClampInt(top + (static_cast<long long>(b.FillBottom) - b.FillTop), INT_MIN, INT_MAX)};
    }
    const bool enabled = b.IsEnabled();
    if (!enabled && !b.ThumbWhenDisabled) return;
    DrawPixels(DownImage.Image(), fill);
    if (!b.HasThumb || b.Thumb.IsEmpty()) return;
    std::size_t index = enabled ? plain : plain + 1;
    // A skin without a disabled arrow shows the plain one. The index changes along with the
    // picture so that the matching key colour is used below.
    if (!enabled && ArrowImages[index].isNull()) index = plain;
    const QImage thumb = AtScale(ArrowImages[index], PictureScale(WorkImage));
    if (thumb.isNull()) return;
    const std::uint32_t key = ArrowKeyColors[index];
    // The loop below writes straight into the picture's memory, so the area is first cut to the
    // thumb, the work picture and the arrow picture.
    const int top = std::max({b.Thumb.Top, 0}),
              bottom = std::min(
                  {b.Thumb.Bottom, SkinHeight(WorkImage), b.Thumb.Top + SkinHeight(thumb)});
    const int left = std::max(b.Thumb.Left, 0),
              right =
                  std::min({b.Thumb.Right, SkinWidth(WorkImage), b.Thumb.Left + SkinWidth(thumb)});
    if (right <= left || bottom <= top) return;
    // Direct writes are not noticed by themselves, so the area is marked here, still in skin
    // coordinates and before scaling.
    MarkDirty(QRect(left, top, right - left, bottom - top));
    // The picture's own pixels from here on.
    const int scale = PictureScale(WorkImage);
    // At scale 2 a thumb from row 10 to row 18 covers picture rows 20 to 35.
    for (int y = top * scale; y < bottom * scale; ++y) {
        const uchar* src = thumb.constScanLine(y - b.Thumb.Top * scale);
        uchar* dst = WorkImage.scanLine(y);
        for (int x = left * scale; x < right * scale; ++x) {
            const uchar* s = src + 3 * (x - b.Thumb.Left * scale);
            // Pixels are three bytes each, packed with the first byte highest to compare with the
            // key colour. A match is transparent and keeps the track or fill beneath.
            const std::uint32_t c = (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
            if (c == key) continue;
            std::memcpy(dst + 3 * x, s, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Progress bars

void TSkin::SetProgress(TSkinButton& b, int value, bool force) {
    if (!force && value == b.ProgressValue) return;
    b.ProgressValue = value;
    if (!b.ShowPercent) {
        // Any negative value reads as unknown, even if the range itself goes below zero.
        b.Caption.clear();
    } else if (value < 0) {
        b.Caption = QStringLiteral("?");
    } else {
        const long long range =
            std::max<long long>(1, static_cast<long long>(b.ProgressMax) - b.ProgressMin);
        const long long clamped = ClampInt(value, b.ProgressMin, b.ProgressMax);
        // Rounds down, so 100% appears only when the maximum is reached: 2 of 0 to 3 reads 66%.
        const long long p = std::clamp<long long>((clamped - b.ProgressMin) * 100 / range, 0, 100);
        b.Caption = QString::number(p) + QLatin1Char('%');
    }
}

void TSkin::MakeProgressBar(std::string_view name, int minimum, int maximum, int value,
                            int threshold, bool showPercent, bool fillFromEnd) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->Kind = kKindProgress;
    b->ProgressThreshold = threshold;
    b->ShowPercent = showPercent;
    b->FillFromEnd = fillFromEnd;
    b->ProgressMin = minimum;
    b->ProgressMax = maximum;
    SetProgress(*b, value, true);
}

void TSkin::SetProgressBarRange(std::string_view name, int minimum, int maximum, int value) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->ProgressMin = minimum;
    b->ProgressMax = maximum;
    SetProgress(*b, value, true);
    Repaint(*b);
}

void TSkin::SetProgressBarValue(std::string_view name, int value) {
    TSkinButton* b = FindButton(name);
    if (!b || b->ProgressValue == value) return;
    SetProgress(*b, value, false);
    Repaint(*b);
}

void TSkin::PaintProgress(const TSkinButton& b) {
    DrawPixels(NormalImage, b.ImageRect);
    const long long range =
        std::max<long long>(1, static_cast<long long>(b.ProgressMax) - b.ProgressMin);
    const long long clamped = ClampInt(b.ProgressValue, b.ProgressMin, b.ProgressMax);
    // Rounds up, unlike the caption, so the slightest progress counts as 1%: 2 of 0 to 3 gives
    // (200 + 2) / 3 = 67.
    const long long pct =
        std::clamp<long long>(((clamped - b.ProgressMin) * 100 + range - 1) / range, 0, 100);
    SkinRect fill = b.HitArea.Rect();
    const bool vertical = fill.Height() > fill.Width();
    const long long length = vertical ? fill.Height() : fill.Width();
    // The part to cut off is worked out, not the part to fill: 67% of 200 pixels leaves 33 * 200 /
    // 100 = 66 unfilled.
    const int unfilled = static_cast<int>((100 - pct) * length / 100);
    // A vertical bar grows from the bottom and a horizontal one from the left; FillFromEnd turns
    // either round.
    if (vertical) {
        if (b.FillFromEnd)
            fill.Bottom -= unfilled;
        else
            fill.Top += unfilled;
    } else {
        if (b.FillFromEnd)
            fill.Left += unfilled;
        else
            fill.Right -= unfilled;
    }
    // The fill changes from DownImage to OverImage once the percentage is above the threshold;
    // equal to it still uses DownImage.
    DrawPixels(pct > b.ProgressThreshold ? OverImage.Image() : DownImage.Image(), fill);
}

// ---------------------------------------------------------------------------------------------
// Picture areas

void TSkin::MakePictureArea(std::string_view area, std::string_view source) {
    TSkinButton* b = FindButton(area);
    if (!b) return;
    if (TSkinButton* src = FindButton(source)) {
        src->Visible = false;
        b->PictureSource = src->HitArea.Rect();
    } else {
        b->PictureSource = {};
    }
    b->Kind = kKindPicture;
    b->Enabled = false;
}

void TSkin::ShowPicture(std::string_view area, const QString& folder, const QString& fileName) {
    TSkinButton* b = FindButton(area);
    if (!b || b->Kind != kKindPicture || NormalImage.isNull() || WorkImage.isNull()) return;
    const QString full = JoinSkinPath(folder, fileName);
    const std::string fullName = full.toStdString();
    if (fullName == b->PictureFile) return;
    // Remembered before loading, so a file that fails to load is not tried again until another
    // name has been asked for.
    b->PictureFile = fullName;
    const QImage picture = LoadSkinImageAt(full, SkinsFolder, PictureScale(WorkImage));
    SkinRect dest = b->HitArea.Rect();
    if (!picture.isNull()) {
        SkinRect src = b->PictureSource;
        // A source part that is empty or starts beyond the area's size is replaced by one of the
        // area's size at the top left.
        if (src.IsEmpty() || src.Left >= dest.Width() || src.Top >= dest.Height())
            src = {0, 0, dest.Width(), dest.Height()};
        const int pw = SkinWidth(picture), ph = SkinHeight(picture);
        dest.Right = static_cast<int>(
            std::min<long long>(dest.Right, static_cast<long long>(dest.Left) + pw));
        dest.Bottom = static_cast<int>(
            std::min<long long>(dest.Bottom, static_cast<long long>(dest.Top) + ph));
        // A source narrower than the area narrows what is drawn. One that runs past the picture's
        // right edge slides back: 80 to 180 in a picture 150 wide, for an area 100 wide, becomes
        // 50 to 150. The height is treated likewise below.
        if (src.Width() < dest.Width()) {
            dest.Right = dest.Left + src.Width();
        } else if (src.Right > pw) {
            const int shift = src.Right - pw;
            src.Left -= shift;
            src.Right -= shift;
        }
        if (src.Height() < dest.Height()) {
            dest.Bottom = dest.Top + src.Height();
        } else if (src.Bottom > ph) {
            const int shift = src.Bottom - ph;
            src.Top -= shift;
            src.Bottom -= shift;
        }
        // The offsets lead from an area pixel to its picture pixel: with dest.Left 20 and src.Left
        // 50 the offset is 30.
        DrawPixels(picture, dest, static_cast<long long>(src.Left) - dest.Left,
                   static_cast<long long>(src.Top) - dest.Top);
    } else {
        // A picture that cannot be loaded gives way to the skin's own background, so the previous
        // one does not stay on show.
        DrawPixels(NormalImage, dest);
    }
    ShowIfDirty();
}

// ---------------------------------------------------------------------------------------------
// Companions and per-control pictures

void TSkin::LinkButtons(std::string_view master, std::string_view companion, bool companionVisible,
                        bool companionExtendsHit, bool companionNotDownWhenChecked) {
    TSkinButton* m = FindButton(master);
    TSkinButton* c = FindButton(companion);
    if (!m || !c) return;
    // The former companion is released only if it still names this control as its master; another
    // control may have taken it over since.
    if (m->Companion && m->Companion->Master == m) m->Companion->Master = nullptr;
    m->CompanionRect = c->ImageRect;
    m->CompanionName = c->Name;
    m->Companion = c;
    m->CompanionExtendsHit = companionExtendsHit;
    c->NoDownWhenChecked = companionNotDownWhenChecked;
    c->Visible = companionVisible;
    c->Master = m;
}

// Replaces this control's part of the skin's shared pictures, leaving the other controls' pixels
// alone. Returns true when at least one picture was put in.
bool TSkin::SetButtonImages(std::string_view name, const QString& folder, const QString& normalFile,
                            const QString& overFile, const QString& downFile,
                            const QString& disabledFile, bool sameLayout) {
    TSkinButton* b = FindButton(name);
    if (!b) return false;
    // The normal picture also serves as the disabled one when none is given.
    const QString disabled = disabledFile.isEmpty() ? normalFile : disabledFile;
    struct Step {
        const QString& file;
        std::size_t slot;     // index into ImageFiles
        SkinPicture* target;  // null: the normal picture
    };
    const Step steps[] = {{normalFile, 0, nullptr},
                          {disabled, 3, &DisabledImage},
                          {overFile, 1, &OverImage},
                          {downFile, 2, &DownImage}};
    bool applied = false;
    const SkinRect r = b->HitArea.Rect();
    // With the same layout the file is read at the control's own coordinates. Otherwise it holds
    // just the control from its corner at 0, 0: with Left at 120, dx is -120 and skin column 120
    // reads file column 0.
    const long long dx = sameLayout ? 0 : -static_cast<long long>(r.Left);
    const long long dy = sameLayout ? 0 : -static_cast<long long>(r.Top);
    for (const Step& s : steps) {
        if (s.file.isEmpty()) continue;
        const std::string full = JoinSkinPath(folder, s.file).toStdString();
        if (full == b->ImageFiles[s.slot]) continue;
        // Recorded before the checks and the load, so a repeated call with the same name does no
        // work, even if the picture could not be used.
        b->ImageFiles[s.slot] = full;
        // A state for which the skin has no picture of its own is passed over, as there is nothing
        // to patch.
        if (s.target ? !s.target->Named() : NormalImage.isNull()) continue;
        QImage picture =
            LoadSkinImageAt(QString::fromStdString(full), SkinsFolder, PictureScale(NormalImage));
        if (picture.isNull()) continue;
        // A state picture not drawn from yet takes the control's pictures when it is decoded.
        if (s.target)
            s.target->Patch(std::move(picture), r, dx, dy);
        else
            CopyPixels(NormalImage, picture, r, dx, dy);
        applied = true;
    }
    if (applied && b->Visible) Repaint(*b);
    return applied;
}

}  // namespace rv57
