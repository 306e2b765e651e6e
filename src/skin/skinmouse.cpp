// How a skin reads the mouse on its picture: hit tests, the mouse states of the controls,
// capture, clicks and events, the cursor, balloon hints, window dragging, area selection and the
// mouse-leave poll.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "skin/balloon.h"
#include "skin/skin.h"
#include "skin/skinruntime.h"

namespace rv57 {
namespace {

// The kinds of mouse event OnMouse treats specially. An event of another kind, such as a release,
// goes through its common steps alone.
constexpr int kMousePress = 0;
constexpr int kMouseMove = 1;

// Gives the x of a slanted edge on one pixel row, shifted by the row's share of the slant. With
// edge 10, slant 20, height 40 and fromBottom 10 the shift is trunc(5.5) = 5, so the result is 15.
// Height must not be zero when there is a slant; HitTest makes sure of it by rejecting empty areas
// first.
int RowEdge(int edge, int slant, int fromBottom, int height) {
    if (slant == 0) return edge;
    const float ratio = static_cast<float>(slant) / static_cast<float>(height);
    const long long v = static_cast<long long>(edge) +
                        static_cast<long long>(std::trunc(
                            static_cast<double>(fromBottom) * static_cast<double>(ratio) + 0.5));
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

// Right and bottom edges are exclusive for slanted shapes. A slanted control is decided by its own
// outline and never reaches the companion test further down.
bool TSkin::HitTest(const TSkinButton& b, const SkinArea& area, int x, int y) const {
    if (area.IsEmpty()) return false;
    if (b.SlantLeft != 0 || b.SlantRight != 0) {
        if (y < area.Top || y >= area.Bottom) return false;
        // A cheap bounding box over the widest reach of both slants, widened to 64 bits so that
        // edge plus slant cannot overflow. Points outside it skip the row calculation.
        const long long minLeft =
            std::min<long long>(area.Left, static_cast<long long>(area.Left) + b.SlantLeft);
        const long long maxRight =
            std::max<long long>(area.Right, static_cast<long long>(area.Right) + b.SlantRight);
        if (x < minLeft || x >= maxRight) return false;
        const int height = area.Height(), fromBottom = area.Bottom - y;
        return RowEdge(area.Left, b.SlantLeft, fromBottom, height) <= x &&
               x < RowEdge(area.Right, b.SlantRight, fromBottom, height);
    }
    if (area.Contains(x, y)) return true;
    // The companion rectangle extends the control's area. When a companion control is set, the
    // point must lie in that control's HitArea as well.
    if (!b.CompanionRect.IsEmpty() && b.CompanionExtendsHit && b.CompanionRect.Contains(x, y))
        return !b.Companion || b.Companion->HitArea.Contains(x, y);
    return false;
}

// Advances one area's mouse state and returns whether its look changed. A press over the area sets
// Pressed and Captured; a release over it while both are set makes ClickPending. Leaving with the
// button held clears Pressed but keeps Captured, so coming back presses it again and a release
// there still clicks, while a release outside does not.
bool TSkin::UpdateArea(TSkinButton& b, SkinArea& area, int x, int y, bool down, bool fg) {
    // While one part of a control holds the mouse, its sibling parts stay frozen. HitArea is
    // exempt because it tracks the control as a whole.
    if (b.CapturedArea && b.CapturedArea != &area && &area != &b.HitArea) return false;
    const bool hit = fg && b.Visible && b.IsEnabled() && HitTest(b, area, x, y);
    bool changed = false;
    if (hit) {
        if (!area.Hover) area.Hover = changed = true;
        if (area.Pressed) {
            if (!down && area.Captured) {
                area.Captured = area.Pressed = false;
                area.ClickPending = changed = true;
            }
        } else if (down) {
            area.Pressed = area.Captured = changed = true;
        }
    } else {
        if (area.Hover || area.Pressed) {
            area.Hover = area.Pressed = false;
            changed = true;
        }
        // Capture outlives leaving the area as long as the button is held and the window is in
        // front; losing either ends it without a click.
        if (!down || !fg) area.Captured = false;
    }
    // HitArea is never recorded as the captured part, since that would block every other part
    // through the check at the top.
    if (&area != &b.HitArea) {
        if (area.Captured)
            b.CapturedArea = &area;
        else if (b.CapturedArea == &area)
            b.CapturedArea = nullptr;
    }
    return changed;
}

bool TSkin::DragThumb(TSkinButton& b, int x, int y, bool down, bool fg) {
    // The thumb follows the pointer along the slider's axis while the button is held.
    if (!b.Thumb.Captured || !down || !fg) return false;
    const QImage& arrow = ArrowImages[std::size_t(b.ThumbArrow) * 2];
    const int tw = b.HasThumb ? arrow.width() : 0, th = b.HasThumb ? arrow.height() : 0;
    const int oldX = b.ThumbX, oldY = b.ThumbY;
    if (b.SliderVertical) {
        // With a thumb image the range ends where the whole image still fits: a track from 10 to
        // 110 and a thumb 20 high allow 10 to 90. Without one it ends at the last pixel, 109. The
        // max keeps the clamp bounds ordered when the thumb is longer than the track.
        const int lo = b.Track.Top,
                  hi = std::max(lo, b.HasThumb ? b.Track.Bottom - th : b.Track.Bottom - 1);
        b.ThumbY = std::clamp(b.HasThumb ? y - th / 2 : y, lo, hi);
        if (b.HasThumb) b.Thumb.SetRect({b.Thumb.Left, b.ThumbY, b.Thumb.Right, b.ThumbY + th});
    } else {
        const int lo = b.Track.Left,
                  hi = std::max(lo, b.HasThumb ? b.Track.Right - tw : b.Track.Right - 1);
        b.ThumbX = std::clamp(b.HasThumb ? x - tw / 2 : x, lo, hi);
        if (b.HasThumb) b.Thumb.SetRect({b.ThumbX, b.Thumb.Top, b.ThumbX + tw, b.Thumb.Bottom});
    }
    // Queued instead of delivered here, so that handlers run after MouseUpdate has finished
    // walking and painting the controls.
    if (SliderValueFromPoint(b, x, y)) sliderEvents_.push_back(&b);
    return b.ThumbX != oldX || b.ThumbY != oldY;
}

// Feeds one mouse sample to the control and its parts, and records the outcome in StateChanged for
// MouseUpdate's second pass. DragThumb goes first so that the thumb is hit-tested at its new
// place.
bool TSkin::UpdateButton(TSkinButton& b, int x, int y, bool down, bool fg) {
    bool changed = false;
    if (b.Kind == kKindSlider) changed |= DragThumb(b, x, y, down, fg);
    changed |= UpdateArea(b, b.HitArea, x, y, down, fg);
    if (b.Kind == kKindSpin) {
        changed |= UpdateArea(b, b.SpinBody, x, y, down, fg);
        changed |= UpdateArea(b, b.SpinUp, x, y, down, fg);
        changed |= UpdateArea(b, b.SpinDown, x, y, down, fg);
    } else if (b.Kind == kKindSlider) {
        // Read before UpdateArea, which may clear the capture; comparing the two shows that the
        // drag ended in this step.
        const bool dragging = b.Thumb.Captured;
        int tx = x, ty = y;
        if (dragging && !down) {
            // The release always counts as inside the thumb.
            tx = b.Thumb.Left + b.Thumb.Width() / 2;
            ty = b.Thumb.Top + b.Thumb.Height() / 2;
        }
        bool thumbChanged = UpdateArea(b, b.Thumb, tx, ty, down, fg);
        // The end of a drag is not a click on the thumb, so the pending click is dropped. The last
        // value comes from the real pointer position, not from the substituted thumb centre.
        if (dragging && !b.Thumb.Captured) {
            b.Thumb.ClickPending = false;
            if (SliderValueFromPoint(b, x, y)) sliderEvents_.push_back(&b);
            PlaceThumb(b);
            thumbChanged = true;
        }
        // A change of the thumb takes precedence: the track is updated as if the mouse were
        // absent, so it does not light up along with the thumb.
        if (thumbChanged) {
            UpdateArea(b, b.Track, x, y, false, false);
            changed = true;
        } else {
            changed |= UpdateArea(b, b.Track, x, y, down, fg);
        }
    }
    b.StateChanged = changed;
    return changed;
}

// With a control, the cursor depends on that control alone, as needed during capture. With null,
// all controls are searched for one that the mouse is using.
void TSkin::SetCursorFor(const TSkinButton* b) {
    if (!ImageControl) return;
    bool hand = false;
    if (b) {
        hand = b->Visible && b->IsEnabled() && (b->HitArea.Hover || b->HitArea.Pressed);
    } else {
        for (const auto& c : Buttons)
            if (c->Visible && c->IsEnabled() && c->HitArea.AnyState()) {
                hand = true;
                break;
            }
    }
    const Qt::CursorShape shape = hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (ImageControl->cursor().shape() != shape) ImageControl->setCursor(shape);
}

// Shows the hint for a plain hover and takes it down as soon as the control is pressed, captured
// or clicked. A balloon already showing is not replaced, so the old one has to be cancelled before
// another control can show its own.
void TSkin::HandleHint(TSkinButton& b) {
    TBalloonHint& balloon = SkinBalloon();
    const SkinArea& a = b.HitArea;
    if (a.Hover && !a.Pressed && !a.Captured && !a.ClickPending && b.HintEnabled) {
        const QString text = HintFor(b);
        if (text.isEmpty() || balloon.IsShowing() || !Owner || !ImageControl) return;
        const QPoint picture = ImageControl->mapTo(Owner, QPoint(0, 0));
        const int x = picture.x() + a.Left + a.Width() / 2;
        int y = picture.y() + a.Top;
        int screenHeight = 600;
        if (QScreen* s = QGuiApplication::primaryScreen()) screenHeight = s->geometry().height();
        // Near the top of the screen the balloon hangs below the control instead. On a screen 1080
        // high the limit is 135, so a control whose top is at 100 gets its hint at its bottom
        // edge.
        const bool downwards = Owner->mapToGlobal(QPoint(0, 0)).y() + y < screenHeight / 8;
        if (downwards) y = picture.y() + a.Bottom;
        balloon.ActivateHint(Owner, QPoint(x, y), text, downwards);
    } else if (balloon.IsShowing()) {
        balloon.CancelHint();
    }
}

// Gives the selection band in picture coordinates for any drag direction. On a picture of 300 by
// 180, a drag from (150, 80) to (-5, 200) gives left 1, top 80, right 150 and bottom 179. The
// start point is kept in screen coordinates and converted on each call.
SkinRect TSkin::BandRect() const {
    if (!ImageControl) return {};
    const QPoint cursor = hasEventCursor_ ? cursor_ : CurrentSkinInput().CursorPos();
    const QPoint a = ImageControl->mapFromGlobal(QPoint(DragStartX, DragStartY));
    const QPoint c = ImageControl->mapFromGlobal(cursor);
    SkinRect r{std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()),
               std::max(a.y(), c.y())};
    r.Left = std::max(r.Left, 1);
    r.Top = std::max(r.Top, 1);
    r.Right = std::min(r.Right, SkinWidth(WorkImage) - 1);
    r.Bottom = std::min(r.Bottom, SkinHeight(WorkImage) - 1);
    return r;
}

namespace {
// A control counts as inside when its middle is, even if its edges stick out. For an odd width
// both middle pixels must fit: from 10 to 21 the test uses 15 and 16.
bool InBand(const TSkinButton& b, const SkinRect& band) {
    const SkinArea& h = b.HitArea;
    const int w = h.Width(), ht = h.Height();
    return !(h.Left + w / 2 < band.Left || h.Right - w / 2 > band.Right ||
             h.Top + ht / 2 < band.Top || h.Bottom - ht / 2 > band.Bottom);
}
}  // namespace

// Previews the selection while the band is being dragged. Checked is changed just for painting and
// put back at once; the lasting change is made in FinishBand.
void TSkin::UpdateBand() {
    const SkinRect band = BandRect();
    const bool toggle = CurrentSkinInput().ControlKeyDown();
    for (const auto& p : Buttons) {
        TSkinButton& b = *p;
        if (!b.IsEnabled()) continue;
        const bool checked = b.Checked;
        if (InBand(b, band)) {
            if (checked) {
                b.Checked = false;
                // Without Control this control will stay selected, so it is drawn as hovered; with
                // Control it will be switched off, so it is drawn plain.
                b.HitArea.Hover = !toggle;
            } else {
                b.HitArea.Hover = true;
            }
        } else {
            b.HitArea.Hover = false;
        }
        PaintButton(b);
        b.Checked = checked;
    }
    ShowIfDirty();
    if (ImageControl)
        ImageControl->SetBand(
            QRect(band.Left, band.Top, std::max(0, band.Width()), std::max(0, band.Height())));
}

// Turns the band into a selection. With Control, enabled controls inside it flip and the others
// keep their state; without it, those inside become checked and those outside unchecked. Disabled
// controls keep their check either way.
void TSkin::FinishBand() {
    const SkinRect band = BandRect();
    const bool toggle = CurrentSkinInput().ControlKeyDown();
    if (ImageControl) ImageControl->SetBand(std::nullopt);
    for (const auto& p : Buttons) {
        TSkinButton& b = *p;
        for (SkinArea* a : {&b.HitArea, &b.SpinBody, &b.SpinUp, &b.SpinDown, &b.Thumb, &b.Track})
            a->ClearState();
        b.CapturedArea = nullptr;
        if (b.IsEnabled()) {
            const bool inside = InBand(b, band);
            if (toggle) {
                if (inside) b.Checked = !b.Checked;
            } else {
                b.Checked = inside;
            }
        }
        PaintButton(b);
    }
    CapturedButton = nullptr;
    ShowIfDirty();
    if (EventHandler) {
        SkinDepthGuard depth(SkinDepthGuard::Event);
        // The handler is called through a copy, so it stays valid if the call replaces
        // EventHandler or destroys the skin. The null control tells it that an area selection
        // ended, not a click.
        const SkinEventHandler handler = EventHandler;
        handler(this, nullptr);
    }
}

bool TSkin::MouseOnControl() const {
    if (Dragging || CapturedButton != nullptr) return true;
    for (const auto& p : Buttons) {
        const TSkinButton& b = *p;
        for (const SkinArea* a :
             {&b.HitArea, &b.SpinBody, &b.SpinUp, &b.SpinDown, &b.Thumb, &b.Track})
            if (a->Hover || a->Pressed || a->Captured) return true;
    }
    return false;
}

void TSkin::StartLeavePoll() {
    // Only a control that shows the mouse has a look to lose when the mouse leaves unseen.
    if (ImageControl && Owner && MouseOnControl())
        LeavePoll.start();
    else
        LeavePoll.stop();
}

// Catches the mouse leaving when no event reports it, by comparing the real pointer position with
// the picture.
void TSkin::PollMouseLeave() {
    if (!ImageControl || !Owner) {
        LeavePoll.stop();
        return;
    }
    const SkinInput& in = CurrentSkinInput();
    // A held button may belong to a drag or a capture, which must not be broken off; the next poll
    // looks again.
    if (in.PrimaryButtonDown()) return;
    const QPoint pos = in.CursorPos();
    QWidget* top = Owner->window();
    // The pointer is inside only if the picture is the child under it, the window is in front, and
    // no other window covers that spot.
    const bool inside = Owner->childAt(Owner->mapFromGlobal(pos)) == ImageControl.data() &&
                        in.IsForeground(top) && in.WindowAt(pos) == top;
    if (inside) {
        if (!MouseOnControl()) LeavePoll.stop();
        return;
    }
    const auto alive = alive_;
    hasEventCursor_ = false;
    // With fg false every hit test fails, so the coordinates do not matter and all controls lose
    // their mouse state. Handlers may run in here and destroy the skin, hence the alive check
    // afterwards.
    MouseUpdate(0, 0, false, false);
    if (*alive) LeavePoll.stop();
}

void TSkin::OnMouse(QMouseEvent* e, int kind) {
    QWidget* top = Owner ? Owner->window() : nullptr;
    // The mouse is in use: the focus mark waits for the keyboard again.
    if (kind == kMousePress && focusCue_) {
        focusCue_ = false;
        UpdateFocusMark();
    }
    if (kind == kMousePress && (e->button() == Qt::LeftButton)) {
        // A press the window system delivers follows a release it saw: the button has been up
        // since the last event, even when no move came between (a second click on the same
        // spot, as on a start/stop button). Only a button seen down without a press of ours
        // (held through a dialog an event handler opened) stays ignored until it is up.
        IgnorePress = false;
        // A click on the window brings it to the front, and counts as made there: the window
        // system may tell us that the window is active only after the press (a window manager
        // that focuses on click, no window manager at all).
        pressedHere_ = true;
        if (top && !CurrentSkinInput().IsForeground(top)) top->activateWindow();
    }
    // Hit tests use the position within the picture. Dragging uses the global one, because the
    // local position shifts when the window itself moves.
    const QPoint p = e->position().toPoint();
    cursor_ = e->globalPosition().toPoint();
    hasEventCursor_ = true;
    const auto alive = alive_;
    const bool down = (e->buttons() & Qt::LeftButton) != 0;
    // A move with the button up: a press of ours that ended elsewhere (in a dialog) is over.
    if (kind == kMouseMove && !down) pressedHere_ = false;
    MouseUpdate(p.x(), p.y(), down, pressedHere_ || CurrentSkinInput().IsForeground(top));
    if (!*alive) return;
    hasEventCursor_ = false;
    // Cleared after the update, so that the release belonging to our press still counts as made in
    // the foreground.
    if (!down) pressedHere_ = false;
}

// Takes one mouse sample through one of three modes: a running drag, a control holding the
// capture, or a scan of all controls that may start either. Painting follows, and handlers are
// called last, since they can open dialogs, re-enter this method or destroy the skin. After each
// of them alive is checked before a member is touched.
void TSkin::MouseUpdate(int x, int y, bool down, bool fg) {
    const auto alive = alive_;
    lastX_ = x;
    lastY_ = y;
    // A press marked to be ignored is treated as button up until the button really is up.
    if (!down)
        IgnorePress = false;
    else if (IgnorePress)
        down = false;
    const QPoint cursor = hasEventCursor_ ? cursor_ : CurrentSkinInput().CursorPos();
    bool changed = false;

    if (Dragging) {
        if (!down || !fg) {
            Dragging = false;
            changed = true;
            if (AreaSelectMode && AreaSelectEnabled) {
                FinishBand();
                if (!*alive) return;
            }
        } else if (AreaSelectMode) {
            if (AreaSelectEnabled) UpdateBand();
        } else if (Draggable && (cursor.x() != DragStartX || cursor.y() != DragStartY)) {
            QWidget* window = Owner ? Owner->window() : nullptr;
            // Handed to the window system at the first motion, not at the press: asked on a
            // press that is released at once, it would wait for a release already gone and keep
            // moving the window with the pointer.
            const bool trySystemMove = offerSystemMove_;
            // Offered once per drag; if the system declines, the window is moved by hand for the
            // rest of it.
            offerSystemMove_ = false;
            if (trySystemMove && window && CurrentSkinInput().StartSystemMove(window)) {
                // The window system moves the window from here on, until the button is up; the
                // owner is told once that its window moves.
                systemMoving_ = true;
                Dragging = false;
                changed = true;
                QCoreApplication::postEvent(
                    window, new PrivateMessageEvent(UM_SKIN_MOVED, kKeepCode, kInstanceGuard));
            } else if (window) {
                // Posted: the drag never waits for the window to handle it.
                window->move(window->pos() +
                             QPoint(cursor.x() - DragStartX, cursor.y() - DragStartY));
                QCoreApplication::postEvent(
                    window, new PrivateMessageEvent(UM_SKIN_MOVED, kKeepCode, kInstanceGuard));
            }
            // Each step moves the window by the distance since the last one: from 100 to 107 moves
            // it by 7 and makes 107 the new start. Area selection does not come here, as its start
            // must remain the fixed corner of the band.
            DragStartX = cursor.x();
            DragStartY = cursor.y();
        }
    } else if (CapturedButton) {
        TSkinButton& b = *CapturedButton;
        if (UpdateButton(b, x, y, down, fg)) {
            changed = true;
            SetCursorFor(&b);
            PaintButton(b);
        }
        // While captured, this control alone receives the mouse; the other controls wait until its
        // HitArea lets go.
        if (!b.HitArea.Captured) CapturedButton = nullptr;
    } else {
        std::vector<TSkinButton*> repainted;
        for (const auto& p : Buttons) {
            TSkinButton& b = *p;
            const bool wasCaptured = b.HitArea.Captured;
            if (UpdateButton(b, x, y, down, fg)) {
                changed = true;
                // Controls losing the mouse are handled in this first pass and the rest in the
                // second. HandleHint will not replace a showing balloon, so the old hint must be
                // gone before the new control asks for one.
                if (!b.HitArea.Hover) {
                    PaintButton(b);
                    repainted.push_back(&b);
                    if (Owner) SkinBalloon().CancelHintFor(Owner);
                }
            }
            // The first control to gain the capture in this scan keeps it.
            if (!CapturedButton && !wasCaptured && b.HitArea.Captured) CapturedButton = &b;
        }
        if (changed) {
            for (const auto& p : Buttons) {
                TSkinButton& b = *p;
                // Controls that lost the mouse were repainted, and their hint cancelled, above.
                if (!b.StateChanged ||
                    std::find(repainted.begin(), repainted.end(), &b) != repainted.end())
                    continue;
                PaintButton(b);
                HandleHint(b);
            }
        }
        SetCursorFor(nullptr);
        if (!down) systemMoving_ = false;
        // A press that no control took starts a drag. After a system move has begun, no second
        // drag may start until the button is seen up.
        if (Draggable && fg && down && !CapturedButton && !systemMoving_) {
            Dragging = true;
            changed = true;
            DragStartX = cursor.x();
            DragStartY = cursor.y();
            offerSystemMove_ = !AreaSelectMode;
        }
    }

    ShowIfDirty();

    // Events: slider changes made while dragging, then the clicks, in list order.
    std::vector<TSkinButton*> sliders;
    // Swapped into a local list because a handler may cause another MouseUpdate, which fills and
    // empties sliderEvents_ itself.
    sliders.swap(sliderEvents_);
    for (TSkinButton* b : sliders) {
        DeliverEvent(*b, down, fg);
        if (!*alive) return;
    }
    // Walked by index with the size read anew each time, since a handler may change the list of
    // controls.
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        TSkinButton& b = *Buttons[i];
        if (!b.HitArea.ClickPending) continue;
        // Cleared before the handler runs, so a nested update does not deliver the same click
        // twice. A control disabled in the meantime loses its click.
        b.HitArea.ClickPending = false;
        if (!b.IsEnabled()) continue;
        HandleClick(b, down, fg);
        if (!*alive) return;
    }
    if (changed) StartLeavePoll();
}

// Applies a click to the control's value according to its kind, then delivers the event. Returning
// early means that nothing changed and no handler is called.
void TSkin::HandleClick(TSkinButton& b, bool down, bool fg) {
    switch (b.Kind) {
        case kKindToggle:
            // A negative Group makes the toggle independent. In a group, clicking the checked
            // member does nothing, so a click cannot leave the group without a choice.
            if (b.Group < 0) {
                b.Checked = !b.Checked;
            } else {
                if (b.Checked) return;
                SetChecked(b, true);
            }
            break;
        case kKindSpin: {
            // The flags of all three parts are read and then cleared together, so none is left
            // over for a later click.
            const bool body = b.SpinBody.ClickPending, up = b.SpinUp.ClickPending,
                       downPart = b.SpinDown.ClickPending;
            b.SpinBody.ClickPending = b.SpinUp.ClickPending = b.SpinDown.ClickPending = false;
            b.SpinBodyClicked = false;
            if (body) {
                b.SpinBodyClicked = true;
            } else if (up) {
                // Widened so that the step cannot overflow at the int limit. With SpinValue and
                // SpinMax both 10, 11 exceeds the maximum and the click ends without an event.
                if (static_cast<long long>(b.SpinValue) + 1 > b.SpinMax) return;
                SetSpin(b, b.SpinValue + 1, QString());
            } else if (downPart) {
                if (static_cast<long long>(b.SpinValue) - 1 < b.SpinMin) return;
                SetSpin(b, b.SpinValue - 1, QString());
            } else {
                return;
            }
            break;
        }
        case kKindSlider: {
            b.Thumb.ClickPending = b.Track.ClickPending = false;
            // Uses the position stored by the current MouseUpdate. If the value does not move, as
            // when a drag has already set it, the slider is repainted without another event.
            const bool moved = SliderValueFromPoint(b, lastX_, lastY_);
            PlaceThumb(b);
            if (!moved) {
                Repaint(b);
                return;
            }
            break;
        }
        case kKindProgress:
            return;
        default:
            break;
    }
    DeliverEvent(b, down, fg);
}

// Paints the new state first, so the user sees it even if the handler blocks. The state and value
// notifications are sent even when no EventHandler is set.
void TSkin::DeliverEvent(TSkinButton& b, bool down, bool fg) {
    PaintButton(b);
    ShowIfDirty();
    if (b.Kind == kKindToggle) NotifyStateChanged(b);
    if (b.Kind == kKindSlider || b.Kind == kKindSpin) NotifyValueChanged(b);
    if (!EventHandler) return;
    // If the button is up now, one found down later was pressed while the handler ran, and is
    // ignored until it is released or a new press event arrives.
    if (!down)
        IgnorePress = true;
    else if (!fg)
        IgnorePress = false;
    const auto alive = alive_;
    // OnceReady is false while the handler runs and the control is painted that way; it is
    // restored afterwards if the skin still exists.
    if (b.Once) {
        b.OnceReady = false;
        PaintButton(b);
        ShowIfDirty();
    }
    {
        SkinDepthGuard depth(SkinDepthGuard::Event);
        const SkinEventHandler handler = EventHandler;
        handler(this, &b);
    }
    if (!*alive) return;
    if (b.Once) {
        b.OnceReady = true;
        PaintButton(b);
        ShowIfDirty();
    }
}

}  // namespace rv57
