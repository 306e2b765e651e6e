/*
 * Presents the controls drawn on a skin picture to assistive technology through Qt's accessibility
 * interfaces. The installed factory makes one interface per picture, which lists the exposed
 * controls first and the real child widgets after them. The skin makes each control's interface on
 * first request and keeps its id by button address, so it must release them before the buttons go.
 * Its Notify methods send changes the other way, only while accessibility is active. Edits and
 * lists laid over the picture remain ordinary widgets and take their names from a nearby label.
 */
#include "skin/skinaccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <mutex>
#include <vector>

#include "lang/controlnames.h"
#include "skin/skin.h"

namespace rv57 {
namespace {

// The controls a picture shows assistive technology: all but the anchors, which only mark
// where other windows go, and the frames of the edits and lists laid over the picture, which
// speak for themselves.
std::vector<TSkinButton*> ExposedControls(const TSkin* skin) {
    std::vector<TSkinButton*> list;
    // A picture with no skin exposes no controls, which leaves it with its ordinary child widgets
    // alone. Callers may therefore use the skin freely inside a loop over this list.
    if (!skin) return list;
    for (const auto& p : skin->Buttons)
        if (p->Look != "anchor" && !skin->UnderWidget(*p)) list.push_back(p.get());
    return list;
}

// One skin control.
class SkinControlAccessible : public QAccessibleInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleValueInterface {
public:
    SkinControlAccessible(TSkin& skin, TSkinButton& b)
        : skin_(&skin), b_(&b), image_(skin.ImageControl) {}

    // Turns false after Detach, when the picture widget is destroyed, or when the picture draws
    // another skin. An assistive client can hold an interface through all three, so the methods
    // that read the button test this first.
    bool isValid() const override { return skin_ && image_ && image_->Skin() == skin_; }
    // No QObject stands behind a control, so Qt cannot tie the interface's lifetime to one. That
    // is why the skin registers and deletes these interfaces itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return image_ ? image_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return image_ ? QAccessible::queryAccessibleInterface(image_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        switch (t) {
            case QAccessible::Name:
                return SkinControlName(*b_);
            case QAccessible::Description: {
                // A hint taken from the caption would only repeat the name, so it gives no
                // description.
                const QString hint = b_->HintFromCaption ? QString() : b_->HintText;
                return hint;
            }
            case QAccessible::Value:
                if (b_->Kind == kKindSpin || b_->Kind == kKindSlider || b_->Kind == kKindProgress)
                    return currentValue().toString();
                return {};
            case QAccessible::Accelerator:
                return b_->Shortcut.toString(QKeySequence::NativeText);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // Controls without a hit area still need a place on the screen, so they report the
        // rectangle they are drawn in.
        const QRect r = ToQRect(b_->HitArea.IsEmpty() ? b_->ImageRect : b_->HitArea);
        // Both rectangles are in picture coordinates while Qt expects screen ones. Moving the
        // corner is enough, as the size stays the same.
        return QRect(image_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return isValid() ? SkinControlRole(*b_) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        if (!isValid()) {
            QAccessible::State s;
            s.invalid = true;
            return s;
        }
        return SkinControlState(*skin_, *b_);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        // NotifyValueChanged uses the value interface without a null test, so every kind it lets
        // through must also be accepted here.
        if (t == QAccessible::ValueInterface && isValid() &&
            (b_->Kind == kKindSpin || b_->Kind == kKindSlider || b_->Kind == kKindProgress))
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // --- actions ---
    QStringList actionNames() const override {
        // Hidden and disabled controls offer nothing, and since doAction checks against this list,
        // it refuses them too.
        if (!isValid() || !b_->Visible || !b_->IsEnabled()) return {};
        switch (b_->Kind) {
            case kKindSlider:
                return {increaseAction(), decreaseAction()};
            case kKindSpin:
                return {pressAction(), increaseAction(), decreaseAction()};
            case kKindProgress:
            case kKindPicture:
                return {};
            case kKindToggle:
                // A toggle outside any group (Group below 0) flips on its own like a check box,
                // while a grouped one is chosen like a radio button. SkinControlRole draws the
                // same line.
                return {b_->Group < 0 ? toggleAction() : pressAction(), setFocusAction()};
            default:
                return TSkin::TakesFocus(*b_) ? QStringList{pressAction(), setFocusAction()}
                                              : QStringList{};
        }
    }
    void doAction(const QString& name) override {
        // Checking the name against the current list means that the last branch below sees only
        // press and toggle, both of which are a key click to the skin.
        if (!isValid() || !actionNames().contains(name)) return;
        if (name == increaseAction() || name == decreaseAction()) {
            const bool up = name == increaseAction();
            skin_->KeyStep(*b_, up ? 1 : -1);
        } else if (name == setFocusAction()) {
            // The skin's focus button and the widget's keyboard focus are separate. Both must be
            // set, because SkinControlState reports a control as focused only when the two agree.
            skin_->SetFocusButton(b_, false);
            if (image_) image_->setFocus(Qt::OtherFocusReason);
        } else {
            skin_->KeyClick(*b_);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        // The shortcut activates the control, so it is not offered as a way to merely focus it.
        if (!isValid() || b_->Shortcut.isEmpty() || name == setFocusAction()) return {};
        return {b_->Shortcut.toString(QKeySequence::NativeText)};
    }

    // --- value ---
    QVariant currentValue() const override {
        if (!isValid()) return {};
        if (b_->Kind == kKindSlider) return b_->SliderPos;
        if (b_->Kind == kKindSpin) return b_->SpinValue;
        // Stands for progress bars: text and interface_cast let only sliders, number boxes and
        // progress bars get this far.
        return b_->ProgressValue;
    }
    void setCurrentValue(const QVariant& value) override {
        // A progress bar shows a value but does not take one from the user.
        if (!isValid() || b_->Kind == kKindProgress) return;
        const int now = currentValue().toInt();
        // The skin takes relative steps, so the wanted value becomes a difference: at 30, a
        // request for 45 passes 15 and a request for 20 passes -10.
        skin_->KeyStep(*b_, value.toInt() - now);
    }
    QVariant maximumValue() const override {
        if (!isValid()) return {};
        if (b_->Kind == kKindSlider) return b_->SliderMax;
        if (b_->Kind == kKindSpin) return b_->SpinMax;
        return b_->ProgressMax;
    }
    QVariant minimumValue() const override {
        if (!isValid()) return {};
        if (b_->Kind == kKindSlider) return b_->SliderMin;
        if (b_->Kind == kKindSpin) return b_->SpinMin;
        return b_->ProgressMin;
    }
    QVariant minimumStepSize() const override { return 1; }

    // The skin is going: nothing may reach its controls any more.
    void Detach() { skin_ = nullptr, b_ = nullptr; }

private:
    // Both pointers are borrowed from the skin and set to null together by Detach, so testing
    // skin_ covers b_ as well.
    TSkin* skin_;
    TSkinButton* b_;
    // Clears itself when the widget is destroyed, which may happen while the skin and this
    // interface live on.
    QPointer<TSkinImage> image_;
};

// A picture: its children are the controls of the skin drawing on it.
class SkinImageAccessible : public QAccessibleWidget {
public:
    explicit SkinImageAccessible(TSkinImage* image) : QAccessibleWidget(image, QAccessible::Pane) {}

    TSkinImage* Image() const { return static_cast<TSkinImage*>(widget()); }

    int childCount() const override {
        // Controls take the first indexes and child widgets follow. With 5 controls and 2 widgets
        // the count is 7, and index 5 is the first widget. child and indexOfChild must keep to
        // this order.
        return static_cast<int>(ExposedControls(Image()->Skin()).size()) +
               QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        TSkin* skin = Image()->Skin();
        const auto controls = ExposedControls(skin);
        // Must come before the lookup: a negative index would pass the signed comparison below and
        // then turn into a huge std::size_t.
        if (index < 0) return nullptr;
        if (index < static_cast<int>(controls.size()))
            return skin->AccessibleControl(*controls[std::size_t(index)]);
        return QAccessibleWidget::child(index - static_cast<int>(controls.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto controls = ExposedControls(Image()->Skin());
        // Comparing pointers works because AccessibleControl hands out the same interface for a
        // button until the skin releases it.
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (Image()->Skin()->AccessibleControl(*controls[i]) == child)
                return static_cast<int>(i);
        const int w = QAccessibleWidget::indexOfChild(child);
        // Shifts a widget's index past the controls, but keeps -1 as it is, so that an unknown
        // child does not look like a control.
        return w < 0 ? -1 : w + static_cast<int>(controls.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        TSkin* skin = Image()->Skin();
        // Hit areas are in picture coordinates, while Qt asks with a screen position.
        const QPoint p = Image()->mapFromGlobal(QPoint(x, y));
        // The first match in the skin's button order wins, and child widgets are tried only when
        // no control contains the point.
        for (TSkinButton* b : ExposedControls(skin))
            if (b->Visible && b->HitArea.Contains(p.x(), p.y())) return skin->AccessibleControl(*b);
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        TSkin* skin = Image()->Skin();
        // The skin may remember a focus button while the keyboard is elsewhere, so the button
        // counts only while the picture itself has the focus.
        if (skin && Image()->hasFocus() && skin->FocusButton())
            return skin->AccessibleControl(*skin->FocusButton());
        return QAccessibleWidget::focusChild();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A page under another page's picture is out of sight.
        QWidget* parent = Image()->parentWidget();
        if (parent) {
            // Qt keeps sibling widgets in stacking order, bottom first, so those after this
            // picture in the list lie above it.
            const QObjectList& siblings = parent->children();
            bool above = false;
            for (QObject* o : siblings) {
                if (o == Image()) {
                    above = true;
                    continue;
                }
                auto* other = qobject_cast<TSkinImage*>(o);
                // Only a visible picture that covers this one completely hides it. One that leaves
                // even a strip uncovered does not.
                if (above && other && other->isVisible() &&
                    other->geometry().contains(Image()->geometry()))
                    s.invisible = true;
            }
        }
        return s;
    }
};

QAccessibleInterface* SkinFactory(const QString& className, QObject* object) {
    // Qt asks with each class name up the inheritance chain, so this answers only for the picture
    // class itself. Returning null lets Qt go on to other factories.
    if (className == QLatin1String(TSkinImage::staticMetaObject.className()))
        if (auto* image = qobject_cast<TSkinImage*>(object)) return new SkinImageAccessible(image);
    return nullptr;
}

// Marks which control a widget is laid over now, so that a skin it was laid over before no
// longer renames it.
constexpr char kOverlayProperty[] = "rv57OverlayField";

// The label that names a widget laid over `field`: a label on its row ending just left of it,
// or else one ending just above it, starting where it starts or spanning half of it. Labels that
// wrap are hints, and narrow ones above a list head its columns: neither names the widget.
const TSkinButton* NamingLabel(const TSkin& skin, const TSkinButton& field) {
    constexpr int kBesideGap = 24, kAboveGap = 30;
    const QRect f = ToQRect(field.ImageRect);
    const TSkinButton* beside = nullptr;
    const TSkinButton* above = nullptr;
    int besideGap = 0, aboveGap = 0;
    for (const auto& p : skin.Buttons) {
        const TSkinButton& l = *p;
        if (&l == &field || l.Look != "label" || !l.Visible || l.WordWrap) continue;
        const QRect r = ToQRect(l.ImageRect);
        // QRect::right() is the last pixel inside, hence the + 1. A label at x 10 with width 50
        // ends at 59, so a field at 70 gives a gap of 10.
        const int left = f.left() - (r.right() + 1);
        // An overlap of up to 2 pixels still counts as beside. The field's middle must fall within
        // the label's height, and of several such labels the nearest wins, or the first found on a
        // tie.
        if (left >= -2 && left <= kBesideGap && r.top() <= f.center().y() &&
            f.center().y() <= r.bottom() && (!beside || left < besideGap))
            beside = &l, besideGap = left;
        const int up = f.top() - (r.bottom() + 1);
        const int overlap = std::min(r.right(), f.right()) - std::max(r.left(), f.left());
        // For a field at x 100 with width 200, a label covering 150 to 269 does not start level
        // with it, but overlaps by 119, and 238 >= 200 lets it pass.
        const bool aligned = std::abs(r.left() - f.left()) <= 4 || overlap * 2 >= f.width();
        // A label above needs at least a quarter of the field's width: 50 pixels for a field of
        // 200.
        if (up >= -2 && up <= kAboveGap && aligned && r.width() * 4 >= f.width() &&
            (!above || up < aboveGap))
            above = &l, aboveGap = up;
    }
    // A label beside the field wins even when one above is closer.
    return beside ? beside : above;
}

QString OverlayName(const TSkinButton& field, const TSkinButton* label) {
    QString name = label ? label->Caption.simplified() : QString();
    // Used when no label was found and also when the label's caption is blank.
    if (name.isEmpty()) name = OverlayControlName(field.Name);
    return name;
}

}  // namespace

void InstallSkinAccessibility() {
    static std::once_flag once;
    // However often this is called, the factory is installed once.
    std::call_once(once, [] { QAccessible::installFactory(SkinFactory); });
}

QAccessible::Role SkinControlRole(const TSkinButton& b) {
    // Kind decides first, so a slider is reported as a slider whatever its Look says. Look matters
    // only for the kinds that fall through.
    switch (b.Kind) {
        case kKindSlider:
            return QAccessible::Slider;
        case kKindSpin:
            return QAccessible::SpinBox;
        case kKindProgress:
            return QAccessible::ProgressBar;
        case kKindPicture:
            return QAccessible::Graphic;
        default:
            break;
    }
    const std::string& look = b.Look;
    if (look == "tab") return QAccessible::PageTab;
    if (look == "radio") return QAccessible::RadioButton;
    if (look == "check") return QAccessible::CheckBox;
    // Comes after the tab, radio and check looks, which override the grouping, and before the
    // other looks, which a toggle therefore never reaches. Group -1 gives a check box, group 2 a
    // radio button.
    if (b.Kind == kKindToggle)
        return b.Group < 0 ? QAccessible::CheckBox : QAccessible::RadioButton;
    if (look == "drop") return QAccessible::ComboBox;
    if (look == "list") return QAccessible::List;
    if (look == "picture") return QAccessible::Graphic;
    if (look == "link") return QAccessible::Link;
    if (look == "led") return QAccessible::Indicator;
    if (look == "field") return QAccessible::EditableText;
    if (look == "label" || b.IsLabel) return QAccessible::StaticText;
    return QAccessible::Button;
}

QString SkinControlName(const TSkinButton& b) {
    // The caption of a number box, slider or progress bar is its value.
    QString name = b.Kind == kKindSpin || b.Kind == kKindSlider || b.Kind == kKindProgress
                       ? QString()
                       : b.Caption.simplified();
    // Each source below is tried only while the name is still empty, so their order is their
    // priority.
    if (name.isEmpty()) name = b.AccessibleName;
    if (name.isEmpty()) name = PictureControlName(b.Look);
    if (name.isEmpty() && !b.HintFromCaption) name = b.HintText.simplified();
    // The element's own name is the last resort for a control the user can act on. A label without
    // text stays unnamed rather than have that name read out.
    if (name.isEmpty() && b.Look != "label" && !b.IsLabel) name = QString::fromStdString(b.Name);
    return name;
}

QAccessible::State SkinControlState(const TSkin& skin, const TSkinButton& b) {
    QAccessible::State s;
    const bool takesFocus = TSkin::TakesFocus(b);
    s.focusable = takesFocus;
    // All three must hold: the control can take focus, the skin has chosen it, and the picture has
    // the keyboard.
    s.focused = takesFocus && skin.FocusButton() == &b && skin.ImageControl &&
                skin.ImageControl->hasFocus();
    s.invisible = !b.Visible || !skin.ImageControl || !skin.ImageControl->isVisible();
    s.offscreen = s.invisible;
    // A caption text is plain text, not a control the user cannot use now.
    s.disabled = !b.IsEnabled() && !b.IsLabel && b.Look != "label" && b.Kind != kKindPicture;
    if (b.Kind == kKindToggle) {
        s.checkable = true;
        s.checked = b.Checked;
    }
    // A button held down with the pointer moved off it is not reported as pressed.
    s.pressed = b.HitArea.Hover && b.HitArea.Pressed;
    if (b.Look == "drop") s.hasPopup = true;
    return s;
}

// ---------------------------------------------------------------------------------------------
// The skin's side

QAccessibleInterface* TSkin::AccessibleControl(TSkinButton& b) {
    // Reuses the interface made earlier. The key is the button's address, so an entry must not
    // outlive its button, or a new button at that address would get the old interface.
    if (const auto it = accessibleIds_.find(&b); it != accessibleIds_.end())
        return QAccessible::accessibleInterface(it->second);
    auto* iface = new SkinControlAccessible(*this, b);
    // Registering hands the interface to Qt's cache. It is deleted through its id in
    // ReleaseAccessibleControls, not with delete.
    accessibleIds_[&b] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

void TSkin::ReleaseAccessibleControls() {
    for (const auto& [button, id] : accessibleIds_) {
        // The cast holds because AccessibleControl puts nothing but SkinControlAccessible objects
        // into this map. Detaching comes before deletion, so the interface is already invalid if
        // anything reaches it meanwhile.
        if (auto* iface = static_cast<SkinControlAccessible*>(QAccessible::accessibleInterface(id)))
            iface->Detach();
        QAccessible::deleteAccessibleInterface(id);
    }
    // Without this, AccessibleControl would look up ids that are already deleted instead of making
    // new interfaces.
    accessibleIds_.clear();
}

void TSkin::NotifyStateChanged(TSkinButton& b) {
    // With no assistive technology listening, this returns before an interface is created for the
    // control.
    if (!QAccessible::isActive() || !ImageControl) return;
    QAccessible::State changed;
    // These flags say which states may have changed, not their new values, which a client reads
    // through state().
    changed.checked = changed.disabled = changed.invisible = changed.focusable = true;
    QAccessibleStateChangeEvent e(AccessibleControl(b), changed);
    QAccessible::updateAccessibility(&e);
}

void TSkin::NameOverlay(QWidget* widget, std::string_view element) {
    const TSkinButton* field = widget ? FindButton(element) : nullptr;
    if (!field) return;
    // Drops entries whose widget is gone along with any earlier entry for this widget, so a widget
    // laid over another field is listed once.
    std::erase_if(overlays_,
                  [widget](const Overlay& o) { return !o.widget || o.widget == widget; });
    const TSkinButton* label = NamingLabel(*this, *field);
    overlays_.push_back({widget, field, label});
    // The address serves as a mark to compare. Another skin may still list this widget, and this
    // overwrites its mark, so its later caption changes leave the name alone.
    widget->setProperty(kOverlayProperty, QVariant::fromValue(reinterpret_cast<quintptr>(field)));
    widget->setAccessibleName(OverlayName(*field, label));
}

void TSkin::NotifyNameChanged(TSkinButton& b) {
    // Runs before the activity test below, so the names of overlaid widgets stay current even when
    // assistive technology starts later.
    for (const Overlay& o : overlays_)
        if (o.label == &b && o.widget &&
            o.widget->property(kOverlayProperty).value<quintptr>() ==
                reinterpret_cast<quintptr>(o.field))
            o.widget->setAccessibleName(OverlayName(*o.field, o.label));
    if (!QAccessible::isActive() || !ImageControl) return;
    QAccessibleEvent e(AccessibleControl(b), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void TSkin::NotifyValueChanged(TSkinButton& b) {
    if (!QAccessible::isActive() || !ImageControl) return;
    // Keeps to the kinds for which interface_cast gives a value interface, as the call below
    // depends on one.
    if (b.Kind != kKindSlider && b.Kind != kKindSpin && b.Kind != kKindProgress) return;
    QAccessibleInterface* iface = AccessibleControl(b);
    QAccessibleValueChangeEvent e(iface, iface->valueInterface()->currentValue());
    QAccessible::updateAccessibility(&e);
}

void TSkin::NotifyFocus(TSkinButton& b) {
    if (!QAccessible::isActive() || !ImageControl) return;
    // Sent for the control itself, since moving between controls inside one picture does not move
    // the widget focus that Qt reports on its own.
    QAccessibleEvent e(AccessibleControl(b), QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
}

}  // namespace rv57
