// How a skin is used from the keyboard: which controls take the focus, the window's focus order
// in reading order across its skins and other widgets, the focus mark, the keys on the focused
// control, and the window-wide keys that click a control.

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <algorithm>

#include "lang/controlnames.h"
#include "skin/skin.h"
#include "skin/skinruntime.h"
#include "skin/skinscrollframe.h"

namespace rv57 {
namespace {

// One place the focus stops at: a skin control, or a widget of the window (an edit).
struct FocusStop {
    TSkinImage* image = nullptr;
    TSkinButton* button = nullptr;
    QWidget* widget = nullptr;
    QRect rect;  // in window coordinates
};

// The picture the user sees at `point` of `window`: pages lie on each other, the last raised
// on top.
TSkinImage* ImageInFrontAt(QWidget* window, QWidget* parent, const QPoint& point) {
    const QObjectList& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* image = qobject_cast<TSkinImage*>(*it);
        if (!image || !image->isVisibleTo(window)) continue;
        if (image->geometry().contains(image->parentWidget()->mapFrom(parent, point))) return image;
    }
    return nullptr;
}

// Reading order: rows from the top, each row from the left. A stop joins a row when it starts
// above the middle of the row's first stop.
void SortReadingOrder(std::vector<FocusStop>& stops) {
    std::stable_sort(stops.begin(), stops.end(), [](const FocusStop& a, const FocusStop& b) {
        return a.rect.top() < b.rect.top();
    });
    for (std::size_t start = 0; start < stops.size();) {
        const int middle = stops[start].rect.center().y();
        std::size_t end = start + 1;
        while (end < stops.size() && stops[end].rect.top() <= middle) ++end;
        std::stable_sort(
            stops.begin() + static_cast<std::ptrdiff_t>(start),
            stops.begin() + static_cast<std::ptrdiff_t>(end),
            [](const FocusStop& a, const FocusStop& b) { return a.rect.left() < b.rect.left(); });
        start = end;
    }
}

std::vector<FocusStop> WindowFocusChain(QWidget* window) {
    std::vector<FocusStop> stops;
    for (TSkinImage* image : window->findChildren<TSkinImage*>()) {
        TSkin* skin = image->Skin();
        if (!skin || !image->isVisibleTo(window) || !image->isEnabled()) continue;
        QWidget* parent = image->parentWidget();
        // A picture with a key cursor is one stop: its cursor, or its first control in sight.
        std::size_t first = stops.size();
        for (const auto& p : skin->Buttons) {
            if (!TSkin::TakesFocus(*p) || skin->UnderWidget(*p)) continue;
            const QRect r = ToQRect(p->HitArea);
            // A control under another page's picture is out of sight.
            if (parent && ImageInFrontAt(window, parent, image->mapTo(parent, r.center())) != image)
                continue;
            stops.push_back(
                {image, p.get(), nullptr, QRect(image->mapTo(window, r.topLeft()), r.size())});
        }
        if (skin->KeyCursor && stops.size() > first) {
            const auto begin = stops.begin() + static_cast<std::ptrdiff_t>(first);
            auto keep = std::find_if(begin, stops.end(), [skin](const FocusStop& s) {
                return s.button == skin->FocusButton();
            });
            if (keep == stops.end()) {
                std::vector<FocusStop> own(begin, stops.end());
                SortReadingOrder(own);
                keep = std::find_if(begin, stops.end(), [&own](const FocusStop& s) {
                    return s.button == own.front().button;
                });
            }
            const FocusStop one = *keep;
            stops.erase(begin, stops.end());
            stops.push_back(one);
        }
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (qobject_cast<TSkinImage*>(w) || w->window() != window || w->focusProxy() ||
            !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        stops.push_back({nullptr, nullptr, w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    SortReadingOrder(stops);
    return stops;
}

bool IsButtonLike(const TSkinButton& b) {
    return b.Kind == kKindButton || b.Kind == kKindToggle || b.Kind == kKindSwatch ||
           b.Kind == kKindTint;
}

// Tab in an edit or list of a skinned window goes on in the window's reading order, as it does
// from the skin's own controls.
class SkinTabFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        const bool back = k->key() == Qt::Key_Backtab ||
                          (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
        if (!back && k->key() != Qt::Key_Tab) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w != QApplication::focusWidget() || qobject_cast<TSkinImage*>(w)) return false;
        QWidget* window = w->window();
        const auto images = window->findChildren<TSkinImage*>();
        if (std::none_of(images.begin(), images.end(), [](TSkinImage* i) { return i->Skin(); }))
            return false;
        return TSkin::MoveWindowFocus(window, nullptr, nullptr, w, !back);
    }
};

}  // namespace

void InstallSkinTabOrder() {
    static SkinTabFilter* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new SkinTabFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool TSkin::TakesFocus(const TSkinButton& b) {
    if (!b.Visible || !b.IsEnabled() || b.IsLabel || b.HitArea.IsEmpty()) return false;
    if (b.Kind == kKindProgress || b.Kind == kKindPicture) return false;
    return b.Look != "anchor" && b.Look != "label";
}

bool TSkin::UnderWidget(const TSkinButton& b) const {
    if (!ImageControl || b.HitArea.IsEmpty()) return false;
    const QPoint middle = ToQRect(b.HitArea).center();
    const auto covers = [&](QWidget* w, const QPoint& at) {
        return w->isVisible() && !qobject_cast<TSkinImage*>(w) && !w->isWindow() &&
               w->geometry().contains(at);
    };
    for (QObject* o : ImageControl->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && covers(w, middle)) return true;
    QWidget* parent = ImageControl->parentWidget();
    if (!parent) return false;
    const QPoint inParent = ImageControl->mapToParent(middle);
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && covers(w, inParent)) return true;
    return false;
}

bool TSkin::KeyClick(TSkinButton& b) {
    if (!b.Visible || !b.IsEnabled()) return false;
    const auto alive = alive_;
    switch (b.Kind) {
        case kKindToggle:
            if (b.Group < 0) {
                b.Checked = !b.Checked;
            } else {
                // A checked radio button or tab takes no click, as with the mouse.
                if (b.Checked) return true;
                SetChecked(b, true);
            }
            break;
        case kKindSpin:
            // The body: the window opens its edit over the number.
            b.SpinBodyClicked = true;
            break;
        case kKindSlider:
        case kKindProgress:
        case kKindPicture:
            return false;
        default:
            break;
    }
    ++keyClickDepth_;
    DeliverEvent(b, false, true);
    if (!*alive) return true;
    --keyClickDepth_;
    if (keyClickDepth_ == 0) keyClickControl_ = false;
    IgnorePress = false;  // no mouse button was seen down
    return true;
}

void TSkin::SelectFirstMenuItem(QMenu* menu) {
    if (!menu) return;
    // Queued: the menu's own loop runs it once the menu is on screen (showing clears the
    // selection).
    QPointer<QMenu> target = menu;
    QMetaObject::invokeMethod(
        menu,
        [target] {
            if (!target || !target->isVisible() || target->activeAction()) return;
            for (QAction* a : target->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    target->setActiveAction(a);
                    return;
                }
        },
        Qt::QueuedConnection);
}

bool TSkin::KeyClick(std::string_view name) {
    TSkinButton* b = FindButton(name);
    return b && KeyClick(*b);
}

bool TSkin::KeyStep(TSkinButton& b, int steps) {
    if (!b.Visible || !b.IsEnabled()) return false;
    const auto alive = alive_;
    if (b.Kind == kKindSlider) {
        const int old = b.SliderPos;
        SetSliderPos(
            b, static_cast<int>(std::clamp<long long>(static_cast<long long>(b.SliderPos) + steps,
                                                      b.SliderMin, b.SliderMax)));
        if (b.SliderPos == old) return true;
    } else if (b.Kind == kKindSpin) {
        const long long value = static_cast<long long>(b.SpinValue) + steps;
        if (value > b.SpinMax || value < b.SpinMin) return true;
        b.SpinBodyClicked = false;
        SetSpin(b, static_cast<int>(value), QString());
    } else {
        return false;
    }
    DeliverEvent(b, false, true);
    if (*alive) IgnorePress = false;
    return true;
}

void TSkin::UpdateFocusMark() {
    if (!ImageControl) return;
    const bool show =
        focusCue_ && focusButton_ && ImageControl->hasFocus() && TakesFocus(*focusButton_);
    ImageControl->SetFocusMark(show ? std::optional<QRect>(ToQRect(focusButton_->HitArea))
                                    : std::nullopt);
    // In a window whose content scrolls, the control the keys reach comes into view.
    if (show)
        if (SkinScrollFrame* frame = SkinScrollFrame::Of(ImageControl->window()))
            frame->EnsureVisible(
                ToQRect(focusButton_->HitArea)
                    .translated(ImageControl->mapTo(ImageControl->window(), QPoint(0, 0)) +
                                frame->Offset()));
}

void TSkin::SetFocusButton(TSkinButton* b, bool cue) {
    const bool changed = b != focusButton_;
    focusButton_ = b;
    if (cue) focusCue_ = true;
    UpdateFocusMark();
    if (changed && b && ImageControl && ImageControl->hasFocus()) NotifyFocus(*b);
}

bool TSkin::MoveFocus(bool next) {
    if (!ImageControl) return false;
    focusCue_ = true;
    return MoveWindowFocus(ImageControl->window(), ImageControl, focusButton_, nullptr, next);
}

bool TSkin::MoveWindowFocus(QWidget* window, TSkinImage* fromImage, TSkinButton* fromButton,
                            QWidget* fromWidget, bool next) {
    const std::vector<FocusStop> stops = WindowFocusChain(window);
    if (stops.empty()) return false;
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    const auto stop = [&stops](std::ptrdiff_t i) -> const FocusStop& {
        return stops[std::size_t(i)];
    };
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n && at < 0; ++i) {
        const FocusStop& s = stop(i);
        if (fromImage ? s.image == fromImage && s.button == fromButton
                      : s.widget && (s.widget == fromWidget || s.widget->isAncestorOf(fromWidget)))
            at = i;
    }
    if (at < 0 && fromImage) {
        // No control of the picture had the focus: start from its first (or last) one.
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (stop(i).image == fromImage) {
                at = next ? i - 1 : i + 1;
                if (next) break;
            }
    }
    if (at < 0) at = next ? -1 : n;
    const FocusStop& to = stop(((at + (next ? 1 : -1)) % n + n) % n);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (to.widget) {
        to.widget->setFocus(reason);
        return true;
    }
    TSkin* skin = to.image->Skin();
    skin->SetFocusButton(to.button, true);
    if (!to.image->hasFocus()) to.image->setFocus(reason);
    skin->UpdateFocusMark();
    return true;
}

void TSkin::FocusEntered(Qt::FocusReason reason) {
    const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (byKeys) focusCue_ = true;
    if (!focusButton_ || !TakesFocus(*focusButton_)) {
        // The window's own order brought the focus here: our first or last control in sight.
        TSkinButton* pick = nullptr;
        if (ImageControl)
            for (const FocusStop& s : WindowFocusChain(ImageControl->window())) {
                if (s.image != ImageControl) continue;
                pick = s.button;
                if (reason != Qt::BacktabFocusReason) break;
            }
        focusButton_ = pick;
    }
    UpdateFocusMark();
    // After the window told that the picture has the focus: then the control inside it.
    QPointer<TSkinImage> image = ImageControl;
    const auto alive = alive_;
    QMetaObject::invokeMethod(
        image.data(),
        [this, image, alive] {
            if (*alive && image && image->hasFocus() && focusButton_) NotifyFocus(*focusButton_);
        },
        Qt::QueuedConnection);
}

void TSkin::FocusLeft() {
    UpdateFocusMark();
}

bool TSkin::HandleKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    focusCue_ = true;
    if (!focusButton_ || !TakesFocus(*focusButton_)) {
        UpdateFocusMark();
        return false;
    }
    TSkinButton& b = *focusButton_;
    UpdateFocusMark();
    const int key = e->key();
    // A drop-down opens its menu on Down (or Alt+Down), as desktop drop-downs do.
    if (b.Look == "drop" && key == Qt::Key_Down &&
        !(mods & ~Qt::KeyboardModifiers(Qt::AltModifier)))
        return KeyClick(b);
    if (KeyCursor) {
        // Space clicks the key under the cursor, Ctrl+Space as a Ctrl-click does.
        if (key == Qt::Key_Space && !(mods & Qt::AltModifier)) {
            keyClickControl_ = (mods & Qt::ControlModifier) != 0;
            const bool used = KeyClick(b);
            if (keyClickDepth_ == 0) keyClickControl_ = false;
            return used;
        }
        if (!mods && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                      key == Qt::Key_Down))
            return MoveKeyCursor(key);
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (key) {
        case Qt::Key_Space:
            return KeyClick(b) || b.Kind == kKindSlider;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only a button: elsewhere Enter is the dialog's own.
            return IsButtonLike(b) && KeyClick(b);
        default:
            break;
    }
    if (b.Kind == kKindSlider || b.Kind == kKindSpin) {
        const int range = b.Kind == kKindSlider ? b.SliderMax - b.SliderMin : b.SpinMax - b.SpinMin;
        const int page = std::max(1, range / 10);
        const int value = b.Kind == kKindSlider ? b.SliderPos : b.SpinValue;
        const int lo = b.Kind == kKindSlider ? b.SliderMin : b.SpinMin;
        const int hi = b.Kind == kKindSlider ? b.SliderMax : b.SpinMax;
        switch (key) {
            case Qt::Key_Right:
            case Qt::Key_Up:
                return KeyStep(b, 1);
            case Qt::Key_Left:
            case Qt::Key_Down:
                return KeyStep(b, -1);
            case Qt::Key_PageUp:
                return KeyStep(b, page);
            case Qt::Key_PageDown:
                return KeyStep(b, -page);
            case Qt::Key_Home:
                return KeyStep(b, lo - value);
            case Qt::Key_End:
                return KeyStep(b, hi - value);
            default:
                return false;
        }
    }
    if (b.Kind == kKindToggle && b.Group >= 0) {
        // Home and End go to the group's ends. A group of rows (the profile list) is a list of
        // one page: Page Up and Page Down go to its ends too, and the arrows stop there instead
        // of coming round as they do in a row of tabs or a group of radio buttons.
        const bool rows = b.Look != "tab" && b.Look != "radio";
        int step = 0;
        if (key == Qt::Key_Right || key == Qt::Key_Down) step = 1;
        if (key == Qt::Key_Left || key == Qt::Key_Up) step = -1;
        const bool first = key == Qt::Key_Home || (rows && key == Qt::Key_PageUp);
        const bool last = key == Qt::Key_End || (rows && key == Qt::Key_PageDown);
        if (step == 0 && !first && !last) return false;
        // Within the group, in reading order: the arrow selects, as radio buttons and tabs do.
        std::vector<FocusStop> group;
        for (const auto& p : Buttons)
            if (p->Kind == kKindToggle && p->Group == b.Group && TakesFocus(*p))
                group.push_back({ImageControl, p.get(), nullptr, ToQRect(p->HitArea)});
        SortReadingOrder(group);
        const auto n = static_cast<std::ptrdiff_t>(group.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (group[std::size_t(i)].button != &b) continue;
            const std::ptrdiff_t at = first  ? 0
                                      : last ? n - 1
                                      : rows ? std::clamp<std::ptrdiff_t>(i + step, 0, n - 1)
                                             : ((i + step) % n + n) % n;
            TSkinButton& to = *group[std::size_t(at)].button;
            if (&to == &b) return true;
            SetFocusButton(&to, true);
            KeyClick(to);
            return true;
        }
    }
    return false;
}

bool TSkin::MoveKeyCursor(int key) {
    if (!focusButton_) return false;
    const QRect from = ToQRect(focusButton_->HitArea);
    const QPoint c = from.center();
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const int sign = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
    TSkinButton* best = nullptr;
    long long bestScore = 0;
    for (const auto& p : Buttons) {
        if (p.get() == focusButton_ || !TakesFocus(*p)) continue;
        const QRect r = ToQRect(p->HitArea);
        const QPoint d = r.center() - c;
        const int ahead = sign * (across ? d.x() : d.y());
        if (ahead <= 0) continue;
        long long score;
        if (across) {
            // Along the row: only keys the cursor's middle line crosses.
            if (c.y() < r.top() || c.y() > r.bottom()) continue;
            score = ahead;
        } else {
            // Up or down: the nearest row first, then the key nearest below or above the middle.
            if (ahead < from.height() / 2) continue;
            score = static_cast<long long>(ahead) * 4096 + std::abs(d.x());
        }
        if (!best || score < bestScore) best = p.get(), bestScore = score;
    }
    // At an edge the cursor stays; the key is used either way.
    if (best) SetFocusButton(best, true);
    return true;
}

void TSkin::SetButtonShortcut(std::string_view name, const QKeySequence& keys) {
    TSkinButton* b = FindButton(name);
    if (!b || !Owner) return;
    b->Shortcut = keys;
    if (!b->HintEnabled) SetButtonHint(name, QString(), true, true);
    auto shortcut = std::make_unique<QShortcut>(keys, Owner->window());
    shortcut->setContext(Qt::WindowShortcut);
    const std::string control = b->Name;
    const auto alive = alive_;
    QObject::connect(shortcut.get(), &QShortcut::activated, [this, control, alive] {
        // Not while a dialog of ours runs over the window, as a click could not reach it.
        if (*alive && SkinDialogDepth() == 0) KeyClick(control);
    });
    shortcuts_.push_back(std::move(shortcut));
}

QString TSkin::HintFor(const TSkinButton& b) const {
    QString text = b.HintFromCaption ? b.Caption : b.HintText;
    if (!b.Shortcut.isEmpty()) {
        if (text.isEmpty()) text = PictureControlName(b.Look);
        const QString keys = b.Shortcut.toString(QKeySequence::NativeText);
        text = text.isEmpty() ? keys : text + QStringLiteral(" (") + keys + QLatin1Char(')');
    }
    return text;
}

}  // namespace rv57
