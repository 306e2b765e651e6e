/*
 * Draws a skinned window into one working picture and shows it through a child widget that also
 * passes mouse, key and focus events back to the skin. Creation loads the description and its
 * state pictures, makes the controls and copies the normal picture into WorkImage. Changes to a
 * control then repaint its rectangle there from the picture of its state, with caption, swatch,
 * tint and companion on top. Each step widens one dirty rectangle, and ShowIfDirty asks the widget
 * to redraw that part. The widget points into WorkImage without owning it, so the skin must detach
 * before it dies.
 */
#include "skin/skin.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/appservices.h"
#include "skin/balloon.h"
#include "skin/bmpmask.h"
#include "skin/colours.h"
#include "skin/dialogkeys.h"
#include "skin/skinaccessible.h"
#include "skin/skinpixels.h"
#include "skin/skinruntime.h"
#include "skin/skinscrollframe.h"

namespace rv57 {

// A linear search for an exact match: the position counts from 0, the first of two equal names
// wins, and a name that is not in the list gives -1.
int IndexOfName(std::initializer_list<std::string_view> list, std::string_view name) {
    int i = 0;
    for (std::string_view s : list) {
        if (s == name) return i;
        ++i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Image control

TSkinImage::TSkinImage(QWidget* parent) : QWidget(parent) {
    InstallSkinAccessibility();
    InstallSkinTabOrder();
    // Without tracking, Qt sends move events only while a button is held, and the hover looks
    // would not follow the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab reaches the controls; a click never takes the focus from an edit the user types in.
    setFocusPolicy(Qt::TabFocus);
}

// Holds the pointer and copies nothing: the image must stay alive at its address until another
// picture is set or KeepPicture is called. Whoever paints into the image later must also call
// update, as ShowIfDirty does.
void TSkinImage::SetPicture(const QImage* picture) {
    picture_ = picture;
    // Auto-size, in skin pixels: a twice-size picture shows one of its pixels per device pixel.
    if (picture_ && !picture_->isNull()) resize(SkinWidth(*picture_), SkinHeight(*picture_));
    update();
}

// Swaps the borrowed picture for a copy of the control's own, so that the control can go on
// painting after the skin's WorkImage is gone. A second call finds the pointer already on the copy
// and leaves it alone; if the copy is null, the control ends with no picture.
void TSkinImage::KeepPicture() {
    if (picture_ && picture_ != &kept_) kept_ = *picture_;
    picture_ = kept_.isNull() ? nullptr : &kept_;
}

// An unchanged band costs nothing; a changed one repaints the whole control, which also wipes the
// outline at its former place.
void TSkinImage::SetBand(std::optional<QRect> band) {
    if (band_ == band) return;
    band_ = band;
    update();
}

// Both the old and the new place are repainted, each grown by two pixels so that the outline's
// whole width is inside. The rest of the control is not redrawn when the focus moves.
void TSkinImage::SetFocusMark(std::optional<QRect> mark) {
    if (focusMark_ == mark) return;
    if (focusMark_) update(focusMark_->adjusted(-2, -2, 2, 2));
    focusMark_ = mark;
    if (focusMark_) update(focusMark_->adjusted(-2, -2, 2, 2));
}

namespace {
constexpr int kPaintStripPixels = 32 * 1024;
}

void TSkinImage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (picture_) {
        // In strips small enough that the painter converts them on this thread: handing a
        // large picture to the conversion threads costs more than the conversion.
        const QRect r = e->rect();
        // The strip is as wide as the exposed part: at 400 pixels wide, 32768 / 400 gives 81 rows
        // at a time. Both lower bounds of 1 keep an empty width from dividing by zero and a very
        // wide one from giving a loop that never advances.
        const int rows = std::max(1, kPaintStripPixels / std::max(1, r.width()));
        for (int top = r.top(); top <= r.bottom(); top += rows) {
            const QRect strip(r.left(), top, r.width(), std::min(rows, r.bottom() + 1 - top));
            DrawSkinPart(p, strip.topLeft(), *picture_, strip);
        }
    }
    if (band_) {
        // The selection band: a white outline two pixels wide.
        QPen pen(Qt::white);
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(band_->adjusted(1, 1, -1, -1));
    }
    if (focusMark_) {
        // Over the picture, never into it: the skin's own pixels stay as the mouse left them.
        QPen pen(QColor((kFocusMark >> 16) & 0xFF, (kFocusMark >> 8) & 0xFF, kFocusMark & 0xFF));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(focusMark_->adjusted(1, 1, -1, -1));
    }
}

// Drops only the copy made by KeepPicture. While a skin is attached the pointer leads to its
// WorkImage instead, so a window that is hidden and shown again still has its picture.
void TSkinImage::hideEvent(QHideEvent* e) {
    // A copy kept for a closed dialog's window would only hold memory: it shows its next skin.
    if (picture_ == &kept_) {
        picture_ = nullptr;
        kept_ = QImage();
    }
    QWidget::hideEvent(e);
}

void TSkinImage::mousePressEvent(QMouseEvent* e) {
    // A copy: the skin may detach itself while the event is handled.
    if (auto f = onMouseDown) f(e);
}
void TSkinImage::mouseMoveEvent(QMouseEvent* e) {
    // A copy: the skin may detach itself while the event is handled.
    if (auto f = onMouseMove) f(e);
}
void TSkinImage::mouseReleaseEvent(QMouseEvent* e) {
    // A copy: the skin may detach itself while the event is handled.
    if (auto f = onMouseUp) f(e);
}

// The skin has the first say on a key. What it does not use goes to QWidget, which lets the event
// travel on to the parent, and that is how DialogKeys on the dialog gets to see it.
void TSkinImage::keyPressEvent(QKeyEvent* e) {
    if (skin_ && skin_->HandleKey(e)) {
        e->accept();
        return;
    }
    // Unused keys go on to the window (a dialog's Escape and Enter).
    QWidget::keyPressEvent(e);
}

void TSkinImage::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (skin_) skin_->FocusEntered(e->reason());
}

void TSkinImage::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (skin_) skin_->FocusLeft();
}

// Tab first moves between the controls inside the skin, which Qt does not know as widgets. When
// MoveFocus answers false, Qt takes the focus on to the next or previous widget.
bool TSkinImage::focusNextPrevChild(bool next) {
    if (skin_ && skin_->MoveFocus(next)) return true;
    return QWidget::focusNextPrevChild(next);
}

// ---------------------------------------------------------------------------------------------
// Creation and placement

int ScreenPictureScale(const QWidget* owner) {
    // Pictures come in two sizes only, so the ratio is rounded to one of them: 1.25 takes the
    // normal size, 1.5 and above the twice-size one. Without an owner the application's ratio
    // decides.
    const qreal ratio = owner ? owner->devicePixelRatioF() : qApp->devicePixelRatio();
    return ratio >= 1.5 ? kTwiceSize : 1;
}

// Answers null when Build fails. The skin joins the live list only after it is complete, so
// DialogKeys cannot find one half built; the destructor of a failed skin asks for a removal that
// finds nothing.
std::unique_ptr<TSkin> TSkin::CreateSkin(const QString& skinsFolder, const QString& fileName,
                                         QWidget* owner, TSkinImage* imageControl,
                                         SkinEventHandler handler, int left, int top, int cropWidth,
                                         int cropHeight) {
    std::unique_ptr<TSkin> skin(new TSkin());
    if (!skin->Build(skinsFolder, fileName, owner, imageControl, std::move(handler), left, top,
                     cropWidth, cropHeight))
        return nullptr;
    NoteSkinBuilt(skin.get());
    return skin;
}

std::unique_ptr<TSkin> TSkin::CreateSkin(const QString& skinsFolder, const QString& fileName,
                                         QWidget* owner, SkinEventHandler handler, int left,
                                         int top, int cropWidth, int cropHeight) {
    return CreateSkin(skinsFolder, fileName, owner, nullptr, std::move(handler), left, top,
                      cropWidth, cropHeight);
}

// Its one failure is a description that does not load, and that is tested before the image control
// is touched: a supplied control then keeps its picture and handlers. After that point the
// controls are made first, then the widget is connected, and the working picture is set last.
bool TSkin::Build(const QString& skinsFolder, const QString& fileName, QWidget* owner,
                  TSkinImage* imageControl, SkinEventHandler handler, int left, int top,
                  int cropWidth, int cropHeight) {
    Owner = owner;
    EventHandler = std::move(handler);
    auto desc = LoadSkinDescription(skinsFolder, fileName, cropWidth, cropHeight,
                                    ScreenPictureScale(owner));
    if (!desc) return false;
    NormalImage = std::move(desc->normal);
    OverImage = std::move(desc->over);
    DownImage = std::move(desc->down);
    DisabledImage = std::move(desc->disabled);
    HiddenImage = std::move(desc->hidden);
    ColorMaskImage = std::move(desc->colorMask);
    MaskFile = desc->maskFile;
    ArrowImages = std::move(desc->arrows);
    ArrowKeyColors = desc->arrowKeyColors;
    for (const SkinControlEntry& entry : desc->controls) {
        auto b = std::make_unique<TSkinButton>();
        b->Name = entry.name;
        b->ImageRect = entry.rect;
        b->CaptionRect = entry.captionRect;
        b->SlantLeft = entry.slantLeft;
        b->SlantRight = entry.slantRight;
        b->Once = entry.once;
        b->BackColor = entry.backColor;
        b->Look = entry.kindText;
        // The stored text may end in a separator; one trailing comma is taken off, and commas
        // inside the text stay.
        if (!b->Look.empty() && b->Look.back() == ',') b->Look.pop_back();
        // Until a label or a colour is set, text takes the inverse of the background: 0x202020
        // gives 0xDFDFDF. All four state fonts start with it, and ApplyLabel keeps it for a font
        // whose colour is kColorUnchanged.
        b->TextColor = entry.backColor ^ 0xFFFFFFu;
        for (StateFont* f : {&b->NormalFont, &b->OverFont, &b->DownFont, &b->DisabledFont})
            f->Color = b->TextColor;
        // Every area starts as the whole control, so it can be hit before any caption is set.
        // UpdateFitArea later narrows HitArea for controls that fit their text.
        for (SkinArea* a :
             {&b->HitArea, &b->SpinBody, &b->SpinUp, &b->SpinDown, &b->Thumb, &b->Track})
            a->SetRect(entry.rect);
        Buttons.push_back(std::move(b));
    }

    // The timer is set up here but not started. It is a member of the skin, so its connection,
    // which captures this, ends with it.
    LeavePoll.setInterval(100);
    LeavePoll.setObjectName(QStringLiteral("mouse-leave poll"));
    QObject::connect(&LeavePoll, &QTimer::timeout, [this] { PollMouseLeave(); });

    // Remembers who made the control: the destructor disposes of one created here, while a
    // supplied one is only detached and lives on.
    ImageSupplied = imageControl != nullptr;
    ownsImage_ = !ImageSupplied;
    ImageControl = imageControl ? imageControl : new TSkinImage(owner);
    ImageControl->setEnabled(true);
    ImageControl->setCursor(Qt::ArrowCursor);
    // The number tells OnMouse the kind of event: 0 press, 1 move, 2 release. Assigning the
    // handlers replaces those of a skin that used the control before.
    ImageControl->onMouseDown = [this](QMouseEvent* e) { OnMouse(e, 0); };
    ImageControl->onMouseMove = [this](QMouseEvent* e) { OnMouse(e, 1); };
    ImageControl->onMouseUp = [this](QMouseEvent* e) { OnMouse(e, 2); };
    ImageControl->SetSkin(this);

    // A deep copy, because all painting writes into WorkImage while NormalImage must stay
    // untouched: it is the source from which a control's resting look is restored.
    WorkImage = NormalImage.copy();
    SkinsFolder = skinsFolder;
    const QString face = Services() ? Services()->MainFontFace() : QString();
    FontFace = face.isEmpty() ? QGuiApplication::font().family() : face;
    FontCharset = Services() ? Services()->FontCharset() : 1;

    ImageControl->SetPicture(&WorkImage);
    // On a window whose content is scrolled, a skin built later starts where the content is.
    const QPoint scrolled =
        owner ? (SkinScrollFrame::Of(owner) ? SkinScrollFrame::Of(owner)->Offset() : QPoint())
              : QPoint();
    // The position is given relative to unscrolled content. With the content scrolled down by 40,
    // a skin meant for top 5 is placed at -35 and so lines up with its neighbours.
    ImageControl->setGeometry(left - scrolled.x(), top - scrolled.y(), SkinWidth(WorkImage),
                              SkinHeight(WorkImage));
    ImageControl->show();
    return true;
}

// The order matters. The skin first leaves the live list, so no key press can reach it, then stops
// its timer and shortcuts, and then detaches from the image control, which may outlive it.
TSkin::~TSkin() {
    NoteSkinGone(this);
    *alive_ = false;
    LeavePoll.stop();
    shortcuts_.clear();
    ReleaseAccessibleControls();
    if (Owner) SkinBalloon().CancelHintFor(Owner);
    if (ImageControl) {
        ImageControl->onMouseDown = nullptr;
        ImageControl->onMouseMove = nullptr;
        ImageControl->onMouseUp = nullptr;
        ImageControl->SetBand(std::nullopt);
        ImageControl->SetFocusMark(std::nullopt);
        if (ImageControl->Skin() == this) ImageControl->SetSkin(nullptr);
        // Must run while WorkImage still exists, since the control points straight at it; the
        // members are destroyed right after this body.
        ImageControl->KeepPicture();
        if (ownsImage_) {
            // The skin may be destroyed from inside one of the control's own mouse events.
            ImageControl->hide();
            ImageControl->deleteLater();
        }
    }
}

// Sets the owner's shape and, when the rectangle is not empty, its place and size. Answers true
// only when the mask file was read and gave a shape; a missing or unreadable mask means a
// rectangular window. An empty rectangle changes the shape but leaves an unframed window where it
// is.
bool TSkin::PlaceSkinWindow(const QRect& rect, bool centre, std::uint32_t transparentColour) {
    if (!Owner) return false;
    QRegion shape;
    bool shaped = false;
    if (!MaskFile.isEmpty()) {
        const Result<MaskBitmap> mask = ReadMaskFile(MaskFile);
        if (mask.IsOk()) {
            shape = MaskRegion(mask.Value(), transparentColour);
            shaped = true;
        }
    }
    const int w = SkinWidth(WorkImage), h = SkinHeight(WorkImage);
    // The screen that shows the rectangle's centre, clear of its panels.
    const bool placed = ImageControl && rect.width() > 0 && rect.height() > 0;
    // A centre that lies on no screen falls back to the primary one, and with no screen at all a
    // fixed 800 by 600 area keeps the arithmetic below valid.
    QScreen* s = placed ? QGuiApplication::screenAt(rect.center()) : nullptr;
    if (!s) s = QGuiApplication::primaryScreen();
    const QRect screen = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
    // A window larger than that room scrolls its content inside it.
    const bool framed = SkinScrollFrame::ScreenShown() && Owner->isWindow() && ImageControl &&
                        (SkinScrollFrame::Of(Owner) || w > screen.width() || h > screen.height());
    if (placed) {
        // Wide integers keep the sums from overflowing for rectangles with extreme coordinates.
        // Centring a window 300 wide on a rectangle at 100 that is 800 wide gives 100 + (800 -
        // 300) / 2 = 350; a window wider than the rectangle overhangs it on both sides.
        long long x = rect.left(), y = rect.top();
        if (centre) {
            x += (static_cast<long long>(rect.width()) - w) / 2;
            y += (static_cast<long long>(rect.height()) - h) / 2;
        }
        const int fw = framed ? std::min(w, screen.width()) : w;
        const int fh = framed ? std::min(h, screen.height()) : h;
        // The far edge is tested before the near one, so a window too large for the screen keeps
        // its top left corner visible. QRect's right() is the last pixel inside, hence the + 1: on
        // a screen of 0 to 1919, a window 300 wide at 1800 moves to 1620.
        if (x + fw > screen.right() + 1) x = screen.right() + 1 - fw;
        if (x < screen.left()) x = screen.left();
        if (y + fh > screen.bottom() + 1) y = screen.bottom() + 1 - fh;
        if (y < screen.top()) y = screen.top();
        Owner->setGeometry(static_cast<int>(x), static_cast<int>(y), fw, fh);
    }
    // A framed window is smaller than its content, so the shape goes to the frame along with the
    // full content size instead of being set on the owner here.
    if (framed) {
        SkinScrollFrame::Fit(Owner, QSize(w, h), screen.size(), shaped ? shape : QRegion());
        return shaped;
    }
    if (shaped) {
        Owner->setMask(shape);
        return true;
    }
    // Takes away the shape an earlier skin may have given the same window.
    Owner->clearMask();
    return false;
}

// Centres over the main window. Without services the rectangle is empty, and PlaceSkinWindow then
// skips the placing and deals with the shape alone.
bool TSkin::PlaceDialogWindow(std::uint32_t transparentColour) {
    const AppServices* services = Services();
    return PlaceSkinWindow(services ? services->MainWindowBounds() : QRect(), true,
                           transparentColour);
}

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

// `picture` is not null and lies under every pixel of `work`, at its scale.
bool Covers(const QImage& picture, const QImage& work) {
    return !picture.isNull() && PictureScale(picture) == PictureScale(work) &&
           picture.width() >= work.width() && picture.height() >= work.height();
}

QColor ToQColor(std::uint32_t c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// One run of a retint: each byte the colour's share plus the look's, in sixteen bits, which the
// compiler does many bytes at a time.
[[gnu::noinline]] void BlendRun(uchar* __restrict to, const uchar* __restrict look,
                                const std::uint16_t* __restrict share, std::uint16_t inverse,
                                int bytes) {
    // The shift divides by 256, not 255, so results come out slightly low. With strength 100, a
    // colour byte of 200 and a look byte of 50, share is 20000 and inverse 155: 20000 + 7750 =
    // 27750, which gives 108. The rounding must match the table in TintRect, or the two ways of
    // painting a tint would differ.
    for (int i = 0; i < bytes; ++i)
        to[i] = uchar(std::uint16_t(share[i] + std::uint16_t(inverse * look[i])) >> 8);
}

// How far a slanted edge is shifted at a given distance from the bottom: the slant's share of that
// distance, plus a half, cut towards zero. A slant of 10 over a height of 20 gives 3 at distance 5
// (2.5 + 0.5), and a slant of -10 gives -2. The height must not be zero; CopyLook returns before
// that can happen.
int SlantOffset(int edgeRow, int slant, int height) {
    // The ratio is single precision, as the picture rows of slanted controls were drawn.
    const float ratio = static_cast<float>(slant) / static_cast<float>(height);
    return static_cast<int>(
        std::trunc(static_cast<double>(edgeRow) * static_cast<double>(ratio) + 0.5));
}

}  // namespace

// Gathers what was drawn into one bounding rectangle, cut to the picture. Dirty is set even if
// nothing remains after the cut, and ShowIfDirty copes with that case.
void TSkin::MarkDirty(const QRect& r) {
    Dirty = true;
    dirtyRect_ |= r.intersected(QRect(0, 0, SkinWidth(WorkImage), SkinHeight(WorkImage)));
}

void TSkin::DrawPixels(const QImage& src, const SkinRect& r, long long srcDx, long long srcDy) {
    MarkDirty(CopyPixels(WorkImage, src, r, srcDx, srcDy));
}

// Lets several drawing steps share one request to the widget. QWidget's update only schedules the
// redraw, so the pixels shown are those WorkImage holds when paintEvent runs, later drawing
// included. The flag and the rectangle are reset together, ready for the next round.
void TSkin::ShowIfDirty() {
    if (!Dirty) return;
    Dirty = false;
    ++ShowCount;
    // Every drawing step marked what it wrote: nothing marked, nothing on the screen changes.
    if (ImageControl && !dirtyRect_.isEmpty()) ImageControl->update(dirtyRect_);
    dirtyRect_ = QRect();
}

// With force the whole picture is shown again, whatever was marked; without it only pending
// changes are. Neither way repaints a control into WorkImage.
void TSkin::RefreshSkin(bool force) {
    if (force) {
        Dirty = true;
        dirtyRect_ = QRect(0, 0, SkinWidth(WorkImage), SkinHeight(WorkImage));
    }
    ShowIfDirty();
}

void TSkin::Repaint(TSkinButton& b) {
    PaintButton(b);
    ShowIfDirty();
}

// Picks the source picture, and the order of the tests is the rule: hidden goes before checked,
// and checked before disabled, so a checked control that is disabled still shows the down picture.
// A press counts only while the mouse is over the area. Missing hidden and disabled pictures fall
// back to the normal one, but a missing over or down picture gives null, which makes CopyLook
// leave the old pixels in place.
const QImage* TSkin::LookImage(const TSkinButton& b, const SkinArea& area) const {
    auto present = [](const QImage& i) { return i.isNull() ? nullptr : &i; };
    if (!b.Visible) return HiddenImage.Image().isNull() ? &NormalImage : &HiddenImage.Image();
    if (b.Checked && !b.NoDownWhenChecked) return present(DownImage.Image());
    if (b.IsEnabled()) {
        if (area.Hover && area.Pressed) return present(DownImage.Image());
        if (area.Hover)
            return b.Kind == kKindToggle && b.NoOverLook ? &NormalImage
                                                         : present(OverImage.Image());
        return &NormalImage;
    }
    return DisabledImage.Image().isNull() ? &NormalImage : &DisabledImage.Image();
}

// A straight control is copied in one go. A slanted one goes row by row, each row with its own
// left and right ends, so that the pixels of a neighbour beyond the sloping edge are not
// overwritten.
void TSkin::CopyLook(const QImage* look, const SkinRect& r, int slantLeft, int slantRight) {
    if (!look) return;
    if (slantLeft == 0 && slantRight == 0) {
        DrawPixels(*look, r);
        return;
    }
    const int height = r.Height();
    if (height <= 0) return;
    for (int row = std::max(r.Top, 0); row < r.Bottom && row < SkinHeight(WorkImage); ++row) {
        // Counts from the bottom edge, so the top row gets the full slant: with a left slant of 10
        // and a height of 20, the top row starts 10 pixels in and the bottom row 1.
        const int fromBottom = r.Bottom - row;
        const long long left =
            slantLeft ? static_cast<long long>(r.Left) + SlantOffset(fromBottom, slantLeft, height)
                      : r.Left;
        const long long right = slantRight ? static_cast<long long>(r.Right) +
                                                 SlantOffset(fromBottom, slantRight, height)
                                           : r.Right;
        DrawPixels(*look,
                   {static_cast<int>(std::clamp<long long>(left, INT_MIN, INT_MAX)), row,
                    static_cast<int>(std::clamp<long long>(right, INT_MIN, INT_MAX)), row + 1});
    }
}

// Close to LookImage but not the same: here disabled goes before checked, and NoDownWhenChecked is
// not consulted. A checked control that keeps its normal picture therefore still has its caption
// in the down font.
const StateFont& TSkin::FontFor(const TSkinButton& b) const {
    if (!b.IsEnabled()) return b.DisabledFont;
    if (b.Checked || (b.HitArea.Hover && b.HitArea.Pressed)) return b.DownFont;
    if (b.HitArea.Hover) return b.OverFont;
    return b.NormalFont;
}

QFont TSkin::MakeFont(const StateFont& f) const {
    QFont font(FontFace);
    // Qt takes only pixel sizes above zero, so a size that comes out as 0 or less is raised to 1;
    // the upper bound keeps a wild size from asking for huge glyphs.
    font.setPixelSize(std::clamp(PointsToPixels(f.Size), 1, 1000));
    font.setBold(f.Style & kFontBold);
    font.setItalic(f.Style & kFontItalic);
    font.setUnderline(f.Style & kFontUnderline);
    font.setStrikeOut(f.Style & kFontStrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Draws the text over whatever the picture holds, so the look must be copied first or old letters
// would show through. The font is passed in because a companion's caption follows its master's
// state. Each of the three layouts marks and clips to its own rectangle, so long text cannot spill
// onto other controls.
void TSkin::PaintCaption(const TSkinButton& b, const StateFont& sf) {
    if (b.Caption.isEmpty() || WorkImage.isNull()) return;
    QPainter p(&WorkImage);
    const QFont font = MakeFont(sf);
    p.setFont(font);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(font);
    const QRect cap = ToQRect(b.CaptionRect);
    if (b.Kind == kKindSpin) {
        MarkDirty(cap);
        p.setClipRect(cap);
        p.setPen(ToQColor(sf.Color));
        p.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine,
                   fm.elidedText(b.Caption, Qt::ElideRight, cap.width()));
        return;
    }
    // A progress caption is centred in the bar itself rather than in the caption rectangle: text
    // 60 wide in a bar 200 wide starts 70 in. It uses TextColor and takes only the size and style
    // from the font.
    if (b.Kind == kKindProgress) {
        const QRect hit = ToQRect(b.HitArea);
        const int w = fm.horizontalAdvance(b.Caption), h = fm.height();
        const QRect box =
            QRect(hit.left() + (hit.width() - w) / 2, hit.top() + (hit.height() - h) / 2, w, h)
                .intersected(hit);
        const QString text = fm.elidedText(b.Caption, Qt::ElideRight, box.width());
        MarkDirty(hit);
        p.setClipRect(hit);
        p.setPen(ToQColor(b.TextColor ^ 0xFFFFFFu));
        // Four copies in the inverse colour, each shifted one pixel diagonally, form an outline
        // that keeps the text readable over both the filled and the empty part of the bar. The
        // text itself must be drawn after them.
        for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1)})
            p.drawText(box.translated(d), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       text);
        p.setPen(ToQColor(b.TextColor));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    QRect r = cap;
    int halign = Qt::AlignHCenter;
    // Negative aligns left, positive right, zero centres. The margin of 4 pixels is counted in
    // UpdateFitArea too, so the two must change together.
    if (b.Align < 0) {
        r.setLeft(r.left() + 4);
        halign = Qt::AlignLeft;
    } else if (b.Align > 0) {
        r.setRight(r.right() - 4);
        halign = Qt::AlignRight;
    }
    MarkDirty(cap);
    p.setClipRect(cap);
    p.setPen(ToQColor(sf.Color));
    if (b.WordWrap) {
        // The very tall rectangle lets the text wrap to as many lines as it needs, so that its
        // real height is measured.
        const QRect measured =
            fm.boundingRect(QRect(r.left(), r.top(), std::max(1, r.width()), 1 << 20),
                            Qt::TextWordWrap | halign, b.Caption);
        // Centres the wrapped block: 30 pixels of text in 40 start 5 down, while 60 pixels start
        // 10 above the rectangle and lose both ends to the clip.
        r.setTop(r.top() + (r.height() - measured.height()) / 2);
        r.setHeight(std::max(measured.height(), cap.bottom() - r.top() + 1));
        p.drawText(r, Qt::TextWordWrap | Qt::AlignTop | halign, b.Caption);
    } else {
        p.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine | halign,
                   fm.elidedText(b.Caption, Qt::ElideRight, std::max(0, r.width())));
    }
}

// Repaints one control into WorkImage and leaves showing it to the caller. A hidden control is
// skipped unless forced, marked PaintWhenHidden or of the tint kind. The look comes first because
// it wipes the earlier caption, swatch and tint, which are then laid over it again.
void TSkin::PaintButton(TSkinButton& b, bool force) {
    if (b.Kind == kKindPicture) return;
    if (!force && !b.Visible && !b.PaintWhenHidden && b.Kind != kKindTint) return;
    ++PaintCount;
    // A shown companion (a radio's caption) is drawn as its master draws it, in the master's
    // state: painted on its own it would show itself unchecked over the master's checked look.
    if (b.Master && b.Visible && b.Master->Companion == &b && !b.Master->CompanionRect.IsEmpty()) {
        PaintCompanion(*b.Master);
        Dirty = true;
        return;
    }
    if (b.Kind == kKindSpin)
        PaintSpin(b);
    else if (b.Kind == kKindSlider && b.Visible)
        PaintSlider(b);
    else if (b.Kind == kKindProgress && b.Visible)
        PaintProgress(b);
    else
        CopyLook(LookImage(b, b.HitArea), b.ImageRect, b.SlantLeft, b.SlantRight);
    // A hidden control shows its area only, never its caption.
    if (b.Visible) PaintCaption(b, FontFor(b));
    if (b.Kind == kKindSwatch && b.Visible) PaintSwatch(b);
    // The tint changes pixels already in the picture, so it needs the fresh look beneath it. Under
    // a colour mask, a black pixel tinted with 255 at strength 100 becomes 99; tinting it again
    // without a new copy would make it 159.
    if (b.Kind == kKindTint) TintRect(b, b.HitArea);
    if (!b.CompanionName.empty()) PaintCompanion(b);
    // Every step above marked what it drew, overhangs and outside captions included.
    Dirty = true;
}

// Fills the caption rectangle, cut to the picture, in one of three ways: a rainbow, the swatch
// colour on near-white pixels alone, or the swatch colour throughout. A plain swatch whose colour
// is kColorUnchanged keeps what the look put there.
void TSkin::PaintSwatch(const TSkinButton& b) {
    const SkinRect r = b.CaptionRect;
    const int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
    const int rr = std::min(r.Right, SkinWidth(WorkImage)),
              bb = std::min(r.Bottom, SkinHeight(WorkImage));
    if (rr <= l || bb <= t) return;
    MarkDirty(QRect(l, t, rr - l, bb - t));
    // The loops below run over the picture's own pixels.
    const int scale = PictureScale(WorkImage);
    auto put = [](uchar* p, std::uint32_t c) {
        p[0] = uchar(c >> 16), p[1] = uchar(c >> 8), p[2] = uchar(c);
    };
    if (b.Rainbow) {
        // The first row of the whole caption rectangle, then copies of it.
        const int width = r.Width();
        // Spreads three blends over the width: red to blue, blue to green, green to red. At a
        // width of 96 the step is 8: pixel 0 is 0xFF0000, pixel 16 is 0x7F0080, and after pixel 31
        // the sum passes 255 and the second blend begins. The width is above zero, because an
        // empty rectangle has already returned.
        const float step = 768.0f / static_cast<float>(width);
        float acc = 0.0f;
        int segment = 0;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) {
            const std::uint32_t e = static_cast<std::uint32_t>(static_cast<int>(acc)) & 0xFF;
            std::uint32_t c;
            switch (segment) {
                case 1:
                    c = (e << 8) | (255 - e);
                    break;
                case 2:
                    c = (e << 16) | ((255 - e) << 8);
                    break;
                default:
                    c = ((255 - e) << 16) | e;
                    break;
            }
            row[std::size_t(i)] = c;
            acc += step;
            if (acc > 255.0f) {
                acc -= 255.0f;
                ++segment;
            }
        }
        // The table has one entry per skin pixel, counted from the uncut left edge, so a swatch
        // partly outside the picture keeps its colours in place. At twice size, picture columns 20
        // and 21 both read the entry of skin column 10.
        for (int y = t * scale; y < bb * scale; ++y) {
            uchar* line = WorkImage.scanLine(y);
            for (int x = l * scale; x < rr * scale; ++x)
                put(line + 3 * x, row[std::size_t(x / scale - r.Left)]);
        }
    } else if (b.TintWhite) {
        for (int y = t * scale; y < bb * scale; ++y) {
            uchar* line = WorkImage.scanLine(y);
            for (int x = l * scale; x < rr * scale; ++x) {
                uchar* p = line + 3 * x;
                // All three channels must reach 230, so 230, 240, 255 is replaced and 229, 255,
                // 255 is not. Since the white is overwritten, a new colour needs the look copied
                // again first, as PaintButton does.
                if (p[0] >= 230 && p[1] >= 230 && p[2] >= 230) put(p, b.SwatchColor);
            }
        }
    } else if (b.SwatchColor != kColorUnchanged) {
        for (int y = t * scale; y < bb * scale; ++y) {
            uchar* line = WorkImage.scanLine(y);
            for (int x = l * scale; x < rr * scale; ++x) put(line + 3 * x, b.SwatchColor);
        }
    }
}

// Answers null when the rectangle lies outside the picture. The mask is read at WorkImage's
// coordinates without a check here, so callers must first make sure with Covers that it is large
// enough. The list belongs to the skin.
const std::vector<TSkin::TintRun>* TSkin::TintRuns(const SkinRect& r) {
    const int skinLeft = std::max(r.Left, 0), skinTop = std::max(r.Top, 0);
    const int skinRight = std::min(r.Right, SkinWidth(WorkImage)),
              skinBottom = std::min(r.Bottom, SkinHeight(WorkImage));
    if (skinRight <= skinLeft || skinBottom <= skinTop) return nullptr;
    // Runs are in the picture's own pixels.
    const int scale = PictureScale(WorkImage);
    const int l = skinLeft * scale, t = skinTop * scale, rr = skinRight * scale,
              bb = skinBottom * scale;
    // The colour mask does not change: the runs of pixels it marks in a rectangle are found
    // once and kept.
    const std::uint64_t key = (std::uint64_t(std::uint16_t(l)) << 48) |
                              (std::uint64_t(std::uint16_t(t)) << 32) |
                              (std::uint64_t(std::uint16_t(rr)) << 16) | std::uint16_t(bb);
    // A rectangle without marked pixels is kept as an empty list, so it is not searched again
    // either.
    auto [it, made] = tintRuns_.try_emplace(key);
    if (made) {
        const QImage& colorMask = ColorMaskImage.Image();
        const auto tinted = [](const uchar* m) { return m[0] <= 10 && m[1] <= 10 && m[2] <= 10; };
        for (int y = t; y < bb; ++y) {
            const uchar* mark = colorMask.constScanLine(y);
            for (int x = l; x < rr;) {
                if (!tinted(mark + 3 * x)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < rr && tinted(mark + 3 * x)) ++x;
                // The end is exclusive: marked pixels 4, 5 and 6 are stored as 4 to 7, and the
                // length is the plain difference.
                it->second.push_back({y, start, x});
            }
        }
    }
    return &it->second;
}

// Blends the swatch colour into the pixels the colour mask marks or, when no fitting mask exists,
// into the dark ones. A strength outside 0 to 255 counts as 100. The rectangle is passed in
// because PaintCompanion tints the companion's area with the master's colour.
void TSkin::TintRect(const TSkinButton& b, const SkinRect& r) {
    const bool useMask = Covers(ColorMaskImage.Image(), WorkImage);
    const std::uint32_t s =
        b.TintStrength >= 0 && b.TintStrength <= 255 ? std::uint32_t(b.TintStrength) : 100;
    const std::uint32_t colour[3] = {(b.SwatchColor >> 16) & 0xFF, (b.SwatchColor >> 8) & 0xFF,
                                     b.SwatchColor & 0xFF};
    const int skinLeft = std::max(r.Left, 0), skinTop = std::max(r.Top, 0);
    const int skinRight = std::min(r.Right, SkinWidth(WorkImage)),
              skinBottom = std::min(r.Bottom, SkinHeight(WorkImage));
    if (skinRight <= skinLeft || skinBottom <= skinTop) return;
    MarkDirty(QRect(skinLeft, skinTop, skinRight - skinLeft, skinBottom - skinTop));
    // From here on the picture's own pixels.
    const int scale = PictureScale(WorkImage);
    const int l = skinLeft * scale, t = skinTop * scale, rr = skinRight * scale,
              bb = skinBottom * scale;
    // The blend of each channel value, worked out once: the LED preview tints every key of the
    // keyboard picture twenty times a second.
    std::array<std::array<uchar, 256>, 3> blend;
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t v = 0; v < 256; ++v)
            blend[std::size_t(c)][v] = uchar((s * colour[c] + (255 - s) * v) >> 8);
    if (useMask) {
        const std::vector<TintRun>* runs = TintRuns(r);
        if (runs == nullptr) return;
        uchar* bits = WorkImage.bits();
        const qsizetype stride = WorkImage.bytesPerLine();
        for (const TintRun& run : *runs) {
            uchar* p = bits + run.y * stride + 3 * run.from;
            for (int x = run.from; x < run.to; ++x, p += 3) {
                p[0] = blend[0][p[0]];
                p[1] = blend[1][p[1]];
                p[2] = blend[2][p[2]];
            }
        }
        return;
    }
    // Without a colour mask the picture's own dark pixels are the ones tinted.
    for (int y = t; y < bb; ++y) {
        uchar* line = WorkImage.scanLine(y);
        for (int x = l; x < rr; ++x) {
            uchar* p = line + 3 * x;
            // Dark means 50 or less in every channel. A tint can lift a pixel above that limit,
            // and it would then be passed over next time, so this way too depends on the look
            // being copied first.
            if (p[0] > 50 || p[1] > 50 || p[2] > 50) continue;
            p[0] = blend[0][p[0]];
            p[1] = blend[1][p[1]];
            p[2] = blend[2][p[2]];
        }
    }
}

// Recolours a tinted control, by a short cut when the picture already holds everything but the new
// tint. The blend reads the untouched look and writes to WorkImage, so repeated calls do not pile
// up. Nothing is shown from here: a caller can recolour many controls and then show them together.
void TSkin::RetintButton(TSkinButton& b, std::uint32_t colour, int strength) {
    // Must be read before the fields below are overwritten: only a control that was a plain tint
    // already has the right pixels around the marked ones.
    const bool wasTint = b.Kind == kKindTint && !b.Rainbow;
    b.Kind = kKindTint;
    b.Rainbow = false;
    b.SwatchColor = colour;
    b.TintStrength = strength;
    const QImage* look = LookImage(b, b.HitArea);
    // What a whole paint would leave outside the marked pixels is already there; under them it
    // is the look, tinted.
    const bool same = wasTint && look && b.Caption.isEmpty() && b.CompanionName.empty() &&
                      b.SlantLeft == 0 && b.SlantRight == 0 && b.HitArea.Rect() == b.ImageRect &&
                      Covers(ColorMaskImage.Image(), WorkImage) && Covers(*look, WorkImage) &&
                      look->format() == WorkImage.format();
    if (!same) {
        PaintButton(b);
        return;
    }
    ++PaintCount;
    const std::vector<TintRun>* runs = TintRuns(b.HitArea);
    if (runs == nullptr) return;
    const std::uint16_t s =
        strength >= 0 && strength <= 255 ? std::uint16_t(strength) : std::uint16_t(100);
    const auto inverse = std::uint16_t(255 - s);
    // The colour's share of each byte of a run, red, green, blue over and over: the blend of a
    // run is then one pass over its bytes, which the compiler does many bytes at a time
    // (s * c + (255 - s) * v never passes 255 * 255).
    int longest = 0;
    for (const TintRun& run : *runs) longest = std::max(longest, run.to - run.from);
    // One table as long as the longest run serves them all, because each run starts on a whole
    // pixel and so on its red byte. For colour 0x102030 at strength 100 it repeats 1600, 3200,
    // 4800.
    std::vector<std::uint16_t> share(static_cast<std::size_t>(3 * longest));
    for (std::size_t i = 0; i < share.size(); ++i)
        share[i] = std::uint16_t(s * ((colour >> (16 - 8 * (i % 3))) & 0xFF));
    uchar* bits = WorkImage.bits();
    const qsizetype stride = WorkImage.bytesPerLine();
    const uchar* from = look->constBits();
    const qsizetype fromStride = look->bytesPerLine();
    const std::uint16_t* add = share.data();
    for (const TintRun& run : *runs)
        BlendRun(bits + run.y * stride + 3 * run.from, from + run.y * fromStride + 3 * run.from,
                 add, inverse, 3 * (run.to - run.from));
    const int l = std::max(b.HitArea.Left, 0), t = std::max(b.HitArea.Top, 0);
    MarkDirty(QRect(l, t, std::min<int>(b.HitArea.Right, SkinWidth(WorkImage)) - l,
                    std::min<int>(b.HitArea.Bottom, SkinHeight(WorkImage)) - t));
}

// Takes the master, not the companion: the companion's rectangle gets the look and tint of the
// master's state, then its caption is drawn in its own font for that state. If no control has the
// companion's name, the rectangle is still drawn, without a caption.
void TSkin::PaintCompanion(const TSkinButton& b) {
    TSkinButton* comp = FindButton(b.CompanionName);
    if (!b.CompanionRect.IsEmpty()) {
        const QImage* look;
        const bool hover = b.HitArea.Hover, pressed = b.HitArea.Pressed;
        // A checked master gives its companion the down look, unless the companion has
        // NoDownWhenChecked; then hover and press decide as for an unchecked one. As in LookImage,
        // a missing over or down picture leaves the old pixels.
        if (!b.Checked || (comp && comp->NoDownWhenChecked)) {
            if (!b.IsEnabled() || !hover)
                look = &NormalImage;
            else if (!pressed)
                look = OverImage.Image().isNull() ? nullptr : &OverImage.Image();
            else
                look = DownImage.Image().isNull() ? nullptr : &DownImage.Image();
        } else {
            look = DownImage.Image().isNull() ? nullptr : &DownImage.Image();
        }
        if (look) DrawPixels(*look, b.CompanionRect);
        if (b.Kind == kKindTint) TintRect(b, b.CompanionRect);
    }
    if (!comp) return;
    const StateFont* f;
    if (!b.IsEnabled())
        f = &comp->DisabledFont;
    else if (b.Checked || (b.HitArea.Hover && b.HitArea.Pressed))
        f = &comp->DownFont;
    else if (b.HitArea.Hover)
        f = &comp->OverFont;
    else
        f = &comp->NormalFont;
    PaintCaption(*comp, *f);
}

// ---------------------------------------------------------------------------------------------
// Captions and looks

void TSkin::UpdateFitArea(TSkinButton& b) {
    // Fits the hit area to the text, so that empty space beside a short caption does not react.
    // Centred text 80 wide in a caption 200 wide gives the range from 60 to 140.
    const SkinRect cap = b.CaptionRect, img = b.ImageRect;
    SkinRect r{};
    if (!b.Caption.isEmpty()) {
        const QFontMetrics fm(MakeFont(FontFor(b)));
        int w, h;
        if (b.WordWrap) {
            const QRect m = fm.boundingRect(QRect(0, 0, std::max(1, cap.Width()), 1 << 20),
                                            Qt::TextWordWrap, b.Caption);
            w = m.width();
            h = m.height();
        } else {
            w = fm.horizontalAdvance(b.Caption);
            h = fm.height();
        }
        r.Top = cap.Top + (cap.Height() - h) / 2;
        r.Bottom = r.Top + h;
        if (b.Align == 0) {
            r.Left = cap.Left + (cap.Width() - w) / 2;
            r.Right = r.Left + w;
        } else if (b.Align < 0) {
            // Left-aligned text takes in everything from the picture's left edge to the end of the
            // text, so a mark drawn before the caption can be clicked as well. Right alignment
            // mirrors this.
            r.Left = img.Left;
            r.Right = cap.Left + 4 + w;
        } else {
            r.Right = img.Right;
            r.Left = cap.Right - 4 - w;
        }
        r.Left = std::max(r.Left, img.Left);
        r.Top = std::max(r.Top, img.Top);
        r.Right = std::min(r.Right, img.Right);
        r.Bottom = std::min(r.Bottom, img.Bottom);
    } else if (b.Align != 0 && !(cap == img)) {
        // Without a caption, only the part of the picture beside the caption rectangle stays
        // active. A centred control, or one whose two rectangles are equal, ends with an empty
        // area.
        r = b.Align < 0 ? SkinRect{img.Left, cap.Top, cap.Left, cap.Bottom}
                        : SkinRect{cap.Right, cap.Top, img.Right, cap.Bottom};
    }
    b.HitArea.SetRect(r);
}

// Answers true only when the text changed, and repaints only then. The hit area is worked out in
// either case, since alignment, font or FitToText may have changed under the same text.
bool TSkin::SetButtonCaption(TSkinButton* b, const QString& text) {
    if (!b) return false;
    const bool changed = text != b->Caption;
    if (changed) b->Caption = text;
    if (!b->FitToText)
        b->HitArea.SetRect(b->ImageRect);
    else
        UpdateFitArea(*b);
    if (!changed) return false;
    Repaint(*b);
    NotifyNameChanged(*b);
    return true;
}

bool TSkin::SetButtonCaption(std::string_view name, const QString& text) {
    return SetButtonCaption(FindButton(name), text);
}

// Stores the whole label and notes whether anything differed, so that setting an identical label
// again costs no repaint.
void TSkin::ApplyLabel(TSkinButton& b, const SkinLabel& label) {
    bool changed = false;
    auto store = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    store(b.Align, label.align);
    StateFont* fonts[4] = {&b.NormalFont, &b.OverFont, &b.DownFont, &b.DisabledFont};
    for (int i = 0; i < 4; ++i) {
        StateFont f = label.fonts[std::size_t(i)];
        // The mark kColorUnchanged is replaced by the present colour before comparing, so it never
        // gets into the font itself.
        if (f.Color == kColorUnchanged) f.Color = fonts[i]->Color;
        store(*fonts[i], f);
    }
    store(b.Enabled, !label.disabled);
    // A disabled label is remembered as mere text; SetButtonEnabled removes the mark when it
    // enables the control.
    b.IsLabel = label.disabled;
    store(b.WordWrap, label.wordWrap);
    store(b.FitToText, label.fitToText);
    if (!label.captionRect.IsEmpty()) store(b.CaptionRect, label.captionRect);
    // SetButtonCaption repaints when the text changed, so the second repaint is for a change in
    // the other fields alone and the control is never painted twice.
    if (!SetButtonCaption(&b, label.text) && changed) Repaint(b);
}

void TSkin::SetButtonLabelFull(TSkinButton* control, const SkinLabel& label) {
    if (control) ApplyLabel(*control, label);
}
void TSkin::SetButtonLabelFull(std::string_view name, const SkinLabel& label) {
    SetButtonLabelFull(FindButton(name), label);
}

void TSkin::SetButtonLabel(std::string_view name, const QString& text, int align, int size,
                           std::uint32_t color, std::uint8_t style, bool disabled, bool wordWrap,
                           bool fitToText, const SkinRect& captionRect) {
    const StateFont f{size, style, color};
    SetButtonLabelFull(
        name, SkinLabel{text, align, {f, f, f, f}, disabled, wordWrap, fitToText, captionRect});
}

void TSkin::SetButtonLabelColors3(std::string_view name, const QString& text, int align, int size,
                                  std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                                  std::uint32_t down, bool disabled, bool wordWrap, bool fitToText,
                                  const SkinRect& captionRect) {
    // The normal colour is passed a second time as the disabled one, so this form does not grey
    // the text of a disabled control.
    SetButtonLabelColors(name, text, align, size, style, normal, over, down, normal, disabled,
                         wordWrap, fitToText, captionRect);
}

void TSkin::SetButtonLabelColors(TSkinButton* control, const QString& text, int align, int size,
                                 std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                                 std::uint32_t down, std::uint32_t disabledColor, bool disabled,
                                 bool wordWrap, bool fitToText, const SkinRect& captionRect) {
    SetButtonLabelFull(
        control, SkinLabel{text,
                           align,
                           {StateFont{size, style, normal}, StateFont{size, style, over},
                            StateFont{size, style, down}, StateFont{size, style, disabledColor}},
                           disabled,
                           wordWrap,
                           fitToText,
                           captionRect});
}

void TSkin::SetButtonLabelColors(std::string_view name, const QString& text, int align, int size,
                                 std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                                 std::uint32_t down, std::uint32_t disabledColor, bool disabled,
                                 bool wordWrap, bool fitToText, const SkinRect& captionRect) {
    SetButtonLabelColors(FindButton(name), text, align, size, style, normal, over, down,
                         disabledColor, disabled, wordWrap, fitToText, captionRect);
}

// ---------------------------------------------------------------------------------------------
// Common operations

TSkinButton* TSkin::FindButton(std::string_view name) const {
    // Names are compared exactly and the first match in the description's order wins. An unknown
    // name gives null, which the operations below take as nothing to do, so a skin may lack a
    // control.
    for (const auto& b : Buttons)
        if (b->Name == name) return b.get();
    return nullptr;
}

void TSkin::SetButtonEnabled(std::string_view name, bool flag) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    // Done before the early return, so the label mark goes even when the control is already
    // enabled.
    if (flag) b->IsLabel = false;
    if (b->Enabled == flag) return;
    b->Enabled = flag;
    Repaint(*b);
    // A control that can no longer take the focus must give it up, or the focus mark would stay on
    // it and keys would still be meant for it.
    if (b == focusButton_ && !TakesFocus(*b)) SetFocusButton(nullptr, false);
    NotifyStateChanged(*b);
}

void TSkin::SetButtonsEnabled(const NameList& names, bool flag) {
    for (std::string_view n : names) SetButtonEnabled(n, flag);
}

void TSkin::SetButtonVisible(std::string_view name, bool flag) {
    TSkinButton* b = FindButton(name);
    if (!b || b->Visible == flag) return;
    b->Visible = flag;
    // Hiding forces one paint, because PaintButton skips hidden controls and the old look would
    // stay on the picture. With PaintWhenHidden set, the ordinary paint draws it anyway.
    PaintButton(*b, !flag && !b->PaintWhenHidden);
    ShowIfDirty();
    if (b == focusButton_ && !TakesFocus(*b)) SetFocusButton(nullptr, false);
    NotifyStateChanged(*b);
}

void TSkin::SetButtonDrawHidden(std::string_view name, bool flag) {
    if (TSkinButton* b = FindButton(name)) b->PaintWhenHidden = flag;
}

bool TSkin::IsButtonEnabled(std::string_view name) const {
    const TSkinButton* b = FindButton(name);
    return b && b->IsEnabled();
}

bool TSkin::IsButtonChecked(std::string_view name) const {
    const TSkinButton* b = FindButton(name);
    return b && b->Checked;
}

bool TSkin::IsButtonActive(std::string_view name) const {
    const TSkinButton* b = FindButton(name);
    return b && b->Visible && b->IsEnabled() && b->HitArea.AnyState();
}

// One colour for all four states, replacing any set apart for hover, press or disabled. Without
// repaint it shows at the control's next paint.
void TSkin::SetButtonTextColor(std::string_view name, std::uint32_t colour, bool repaint) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->TextColor = colour;
    for (StateFont* f : {&b->NormalFont, &b->OverFont, &b->DownFont, &b->DisabledFont})
        f->Color = colour;
    if (repaint) Repaint(*b);
}

void TSkin::SetButtonBackColor(std::string_view name, std::uint32_t colour, bool repaint) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->BackColor = colour;
    if (repaint) Repaint(*b);
}

void TSkin::SetButtonHint(std::string_view name, const QString& text, bool hintOn,
                          bool useCaption) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    if (b->HintText != text) b->HintText = text;
    b->HintEnabled = hintOn;
    // The caption stands in for the hint only when no hint text is given; a text of its own goes
    // first.
    b->HintFromCaption = useCaption && text.isEmpty();
}

void TSkin::FireButtonEvent(std::string_view name) {
    TSkinButton* b = FindButton(name);
    if (!b || !EventHandler) return;
    SkinDepthGuard depth(SkinDepthGuard::Event);
    const SkinEventHandler handler = EventHandler;  // the handler may replace the skin's own
    handler(this, b);
}

// An empty name repaints every control in list order, so a later one covers an earlier one where
// they overlap. The whole picture is shown afterwards, even for a single control.
void TSkin::RedrawButton(std::string_view name, bool relayout) {
    for (const auto& b : Buttons) {
        if (!name.empty() && b->Name != name) continue;
        if (relayout && b->FitToText) UpdateFitArea(*b);
        PaintButton(*b);
        if (!name.empty()) break;
    }
    RefreshSkin(true);
}

bool TSkin::SetSkinFont(const QString& face, int charset, bool repaint) {
    bool changed = false;
    if (!face.isEmpty() && face != FontFace) {
        FontFace = face;
        changed = true;
    }
    if (charset != FontCharset) {
        FontCharset = charset;
        changed = true;
    }
    // A new face changes the width of the text, so hit areas fitted to it are measured again
    // before painting. Without repaint they keep their old size until the next layout.
    if (changed && repaint) RedrawButton({}, true);
    return changed;
}

void TSkin::ReleaseStatePictures() {
    for (SkinPicture* p : {&OverImage, &DownImage, &DisabledImage, &HiddenImage, &ColorMaskImage})
        p->Release();
}

// Raising also puts the control last among its siblings. DialogKeys looks at that order, so Escape
// and Enter then try this skin before those beneath it.
void TSkin::BringSkinToFront() {
    if (ImageControl) ImageControl->raise();
}

void TSkin::ResetSkinMouse() {
    hasEventCursor_ = false;
    MouseUpdate(0, 0, false, false);
}

}  // namespace rv57
