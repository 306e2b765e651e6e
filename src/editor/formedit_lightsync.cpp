// The light-sync editor of TFormEdit: effect, colour mode, speed, brightness and the device
// types that take part, with a colour picker (panel, value bar, red/green/blue sliders, number
// boxes and edits, nine user colours). Every change is previewed on the devices at once; only
// "SAVE" hands the edits back.

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "common/appservices.h"
#include "controls/colourpicker.h"
#include "controls/runtimecontrols.h"
#include "editor/editorskinnames.h"
#include "editor/formedit.h"
#include "lang/textids.h"
#include "skin/colours.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

constexpr int kTint = 100;
constexpr int kTimerLightSyncMs = 100;
constexpr int kColourBits = 8;

// Effects in menu order with their names (text ids).
constexpr std::array<int, 4> kEffectTexts{text::kAllLight, text::kBreathe, text::kColourfulCycle,
                                          text::kLightTrails};
// Values of the Effect field, which are also positions in kEffectTexts: reordering that table
// means changing these two with it.
constexpr int kEffectAllLight = 0;
constexpr int kEffectColourCycle = 2;

// Indexed by device type: entry n belongs to bit n of the DeviceTypes mask and of the mask of
// present types. The mouse is entry 1, so its bit has the value 2.
constexpr std::array<const char*, kLightSyncTypeCount> kDeviceIcons{
    lightsyncskin::kDeviceIconKeyboard, lightsyncskin::kDeviceIconMouse,
    lightsyncskin::kDeviceIconMousePad, lightsyncskin::kDeviceIconHeadset,
    lightsyncskin::kDeviceIconSpeaker,  lightsyncskin::kDeviceIconChassis,
    lightsyncskin::kDeviceIconFan,      lightsyncskin::kDeviceIconHub};
// Index 0 red, 1 green, 2 blue, the same numbering as Component and WithComponent. The number
// boxes and edit places below keep this order too, so one index reaches a component's slider, box
// and edit.
constexpr std::array<const char*, 3> kSliders{lightsyncskin::kRed, lightsyncskin::kGreen,
                                              lightsyncskin::kBlue};
constexpr std::array<const char*, 3> kNumberBoxes{
    lightsyncskin::kRedCaption, lightsyncskin::kGreenCaption, lightsyncskin::kBlueCaption};
constexpr std::array<const char*, 3> kEditPlaces{lightsyncskin::kRedEdit, lightsyncskin::kGreenEdit,
                                                 lightsyncskin::kBlueEdit};
constexpr const auto& kUserSwatches = lightsyncskin::kUserColours;
// Which of the picker's controls found their place on the skin.
enum Placed : std::size_t { kPanelPlaced, kBarPlaced, kEditsPlaced };

// 0x00BBGGRR colours: component 0 red, 1 green, 2 blue.
int Component(std::uint32_t bgr, int c) {
    return static_cast<int>((bgr >> (kColourBits * c)) & 0xFF);
}
// Clears the component's eight bits, then puts the new ones in. With bgr 0x00332211, c 1 and value
// 0xFF the shift is 8, the cleared colour 0x00330011 and the result 0x0033FF11. The value is
// masked, not clamped: 256 would turn into 0, so callers clamp to 0..255 first.
std::uint32_t WithComponent(std::uint32_t bgr, int c, int value) {
    const unsigned shift = static_cast<unsigned>(kColourBits * c);
    return (bgr & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
}
// Swaps red and blue, as button tints and the hexadecimal caption take red in the high byte:
// 0x00332211 becomes 0x00112233. The stored colours stay in the other order, so convert only on
// the way to the skin.
std::uint32_t ToRgb(std::uint32_t bgr) {
    return (static_cast<std::uint32_t>(Component(bgr, 0)) << 16) |
           (static_cast<std::uint32_t>(Component(bgr, 1)) << 8) |
           static_cast<std::uint32_t>(Component(bgr, 2));
}
// Alpha is dropped, so the result can be compared directly with currentColour_.
std::uint32_t FromColour(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}
QColor ToColour(std::uint32_t bgr) {
    return QColor(Component(bgr, 0), Component(bgr, 1), Component(bgr, 2));
}
// The field's value as a component, whatever is typed: "300" gives 255 and "-5" gives 0. A null
// edit, an empty text, letters or a number too large for an int fail to parse and give 0.
int Number(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit ? edit->text().toInt(&ok, 10) : 0;
    return ok ? std::clamp(v, 0, 255) : 0;
}

}  // namespace

// The three results are kept apart and joined at the end, so a failure of one does not stop the
// others from being created. The picker reports through two callbacks: a colour chosen by pointing
// goes to ColourPicked, a typed component to ColourEdited.
bool TFormEdit::MakeLightSyncControls() {
    const bool picker = controls_.CreateColourPicker(
        picker_, [this](QWidget*, QColor colour) { ColourPicked(colour); }, this,
        [this](QLineEdit* edit) { ColourEdited(edit); });
    const bool timer = controls_.CreateTimer(
        TimerLightSync, kTimerLightSyncMs, this, [this] { LightSyncTimerTick(); }, false);
    const bool menu = controls_.CreatePopupMenu(TntPopupMenuLightSyncEffect, this);
    return picker && timer && menu;
}

// Without the host's callback no type counts as present, which leaves the device icons disabled.
int TFormEdit::PresentTypes() const {
    return host_.presentTypes ? host_.presentTypes() : 0;
}

// Sends the working copy uncommitted and for no single type (-1). It reads lightSync_ alone, so a
// change to currentColour_ must be written there first, as the two colour refreshes do.
void TFormEdit::PreviewLightSync() {
    if (host_.applyLightSync) host_.applyLightSync(&lightSync_, false, true, -1);
}

// Works on the copy lightSync_ and on members for the colours; the caller's data is written only
// after OK. Failed controls, a skin that does not open and a cancelled dialog all return
// kModalCancel with data untouched.
int TFormEdit::ShowLightSyncEditor(const QString& skinFile, LightSyncData& data) {
    SkinDepthGuard depth(SkinDepthGuard::Dialog);
    if (!MakeLightSyncControls()) return kModalCancel;
    HideEditControls(this);
    lightSync_ = data;
    customMode_ = true;
    currentColour_ = lightSync_.Get<LightSyncData::CurrentColour>();
    for (int i = 0; i < LightSyncData::kUserColourCount; ++i)
        userColours_[static_cast<std::size_t>(i)] = lightSync_.UserColour(i);
    // Placement holds for one skin, so what an earlier opening found is forgotten before the new
    // skin is built.
    colourPlaced_.fill(false);

    int result = kModalCancel;
    if (OpenSkin(skinFile)) {
        // Must come before the set-up calls: UpdateLightSyncDevices returns at once in any other
        // mode, and the icons would stay disabled.
        mode_ = Mode::LightSync;
        skin_->PlaceDialogWindow(kWhite);
        SetUpLightSyncControls();
        SetUpColourPicker();
        // The controls have to exist before they are filled, and SetUpColourPicker must have
        // recorded the placements that the colour refresh reads. Both calls pass false for the
        // preview, so that the devices get one complete preview below instead of several partial
        // ones.
        UpdateLightSyncDevices(PresentTypes(), false);
        RefreshLightSyncSettings(false);
        skin_->RedrawButton({}, false);
        PreviewLightSync();
        if (host_.sendTick) host_.sendTick();
        result = RunDialog();
    }
    // A pick made just before closing may still have the timer running. Stopping it loses nothing,
    // since currentColour_ took the pick at once and only the preview was waiting.
    TimerLightSync->stop();
    // The colour refresh disables these widgets while the effect or mode has no use for a colour.
    // They are enabled again on either result, so that state does not outlast the dialog.
    for (QWidget* w :
         {static_cast<QWidget*>(picker_->panel.data()),
          static_cast<QWidget*>(picker_->trackBar.data()),
          static_cast<QWidget*>(picker_->red.data()), static_cast<QWidget*>(picker_->green.data()),
          static_cast<QWidget*>(picker_->blue.data())})
        if (w) w->setEnabled(true);
    // Null data ends the preview on the devices. This also runs when the skin did not open and
    // nothing was previewed.
    if (result != kModalOk) {
        if (host_.applyLightSync) host_.applyLightSync(nullptr, false, false, -1);
        return kModalCancel;
    }
    // An empty slot is -1 in userColours_ but is handed back as 0, the same value as black.
    for (int i = 0; i < LightSyncData::kUserColourCount; ++i) {
        const std::int64_t c = userColours_[static_cast<std::size_t>(i)];
        lightSync_.SetUserColour(i, c < 0 ? 0 : static_cast<std::uint32_t>(c));
    }
    lightSync_.Set<LightSyncData::CurrentColour>(currentColour_);
    data = lightSync_;
    return kModalOk;
}

// Builds the fixed part: captions, the effect menu, the mode buttons and the two sliders. The
// values of lightSync_ are not shown here but by RefreshLightSyncSettings, which needs these
// controls to be there.
void TFormEdit::SetUpLightSyncControls() {
    TSkin& s = *skin_;
    s.SetButtonLabel(lightsyncskin::kCaptionTitle, ServiceText(text::kLightingSync), 0, 16, kWhite,
                     kFontBold, true, false, false);
    StyleButton(lightsyncskin::kOk, text::kSave);
    StyleButton(lightsyncskin::kCancel, text::kCancel);
    // Icons start disabled; UpdateLightSyncDevices then enables those whose device type is
    // present.
    for (const char* icon : kDeviceIcons) {
        s.MakeToggleButton(icon, -1, false);
        s.SetButtonEnabled(icon, false);
    }
    struct Label {
        const char* name;
        int text;  // -1: empty
        int align, size;
        std::uint32_t colour;
    };
    const Label labels[] = {
        {lightsyncskin::kLightEffectCaption, text::kBacklightEffect, -1, 12, kWhite},
        {lightsyncskin::kLedSetupCaption, -1, -1, 12, kWhite},
        {lightsyncskin::kLedRgbModeCaption, -1, -1, 12, kWhite},
        {lightsyncskin::kLedSingleModeCaption, -1, -1, 12, kWhite},
        {lightsyncskin::kLightSpeedCaption, text::kSpeed, -1, 12, kWhite},
        {lightsyncskin::kLightSpeedSlowCaption, text::kSlow, 0, 10, kGrey},
        {lightsyncskin::kLightSpeedFastCaption, text::kFast, 0, 10, kGrey},
        {lightsyncskin::kLightBrightCaption, text::kBrightness, -1, 12, kWhite},
        {lightsyncskin::kLightBrightOffCaption, text::kDim, 0, 10, kGrey},
        {lightsyncskin::kLightBrightBrightCaption, text::kBright, 0, 10, kGrey},
        {lightsyncskin::kCaptionUserDef, text::kBasicColour, -1, 12, kWhite},
        {lightsyncskin::kCaptionCurrentColor, text::kPreview, -1, 10, kGrey},
    };
    for (const Label& l : labels)
        s.SetButtonLabel(l.name, l.text < 0 ? QString() : ServiceText(l.text), l.align, l.size,
                         l.colour, kFontBold, true, false, false);
    const std::array<QString, 3> rgb{QStringLiteral("R:"), QStringLiteral("G:"),
                                     QStringLiteral("B:")};
    const std::array<const char*, 3> rgbCaptions{lightsyncskin::kColorPreviewRCaption,
                                                 lightsyncskin::kColorPreviewGCaption,
                                                 lightsyncskin::kColorPreviewBCaption};
    for (std::size_t c = 0; c < 3; ++c)
        s.SetButtonLabel(rgbCaptions[c], rgb[c], 1, 10, kGrey, kFontBold, true, false, false);

    s.SetButtonLabelColors(lightsyncskin::kLightEffectSelect, {}, 0, 10, kFontBold, kGrey, kSilver,
                           kRed, kDarkGrey, false, false, false);
    QMenu* menu = TntPopupMenuLightSyncEffect;
    // Cleared first, so that a menu kept from an earlier opening does not list the effects twice.
    // The tag of an item is its place in kEffectTexts, and the popup's handler stores that tag as
    // the effect.
    menu->clear();
    for (std::size_t e = 0; e < kEffectTexts.size(); ++e)
        RuntimeControls::AddMenuItem(menu, ServiceText(kEffectTexts[e]), static_cast<int>(e));
    s.MakeToggleButtons({lightsyncskin::kLedRgbMode, lightsyncskin::kLedSingleMode}, 0);
    // Both sliders run from 0 to 3, the range LightSyncEvent clamps to; a wider slider needs the
    // clamp changed as well. The starting positions are replaced by the first settings refresh.
    s.MakeSlider(lightsyncskin::kLightSpeedTrackBar, 0, 3, 3, true, true, false, 0, 0, 0, 0, false);
    s.MakeSlider(lightsyncskin::kLightBrightTrackBar, 0, 3, 0, false, true, false, 0, 0, 0, 0,
                 false);
}

// Makes the skin's own colour controls and lays the picker's Qt widgets over the skin. Sliders and
// boxes start at 0 and get the real components from ShowColourValues.
void TFormEdit::SetUpColourPicker() {
    TSkin& s = *skin_;
    for (std::size_t c = 0; c < 3; ++c) {
        s.MakeSlider(kSliders[c], 0, 255, 0, false, true, false, 0, 0, 0, 0, false);
        s.MakeSpinButton(kNumberBoxes[c], 0, 255, 0, true, {});
        s.SetButtonLabel(kNumberBoxes[c], {}, 0, 9, kWhite, kFontBold, false, false, false);
    }
    for (const char* swatch : kUserSwatches) s.MakeColorSwatch(swatch, false);
    s.MakeColorSwatch(lightsyncskin::kCurrentColor, false);
    // This swatch only displays the current colour: ColourPickerEvent has no case for a click on
    // it.
    s.SetButtonEnabled(lightsyncskin::kCurrentColor, false);
    s.SetButtonLabel(lightsyncskin::kRgbEdit, {}, 0, 10, kWhite, kFontBold, true, false, false);

    // A control without its place stays hidden.
    colourPlaced_[kPanelPlaced] = controls_.PlaceControlOnPicture(
        skin_.get(), lightsyncskin::kColorSelect, picker_->panel, 0, 0, false);
    colourPlaced_[kBarPlaced] = controls_.PlaceControlOnPicture(
        skin_.get(), lightsyncskin::kColorSelectBar, picker_->trackBar, 0, 0, false);
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    bool editsPlaced = true;
    // The &= does not short-circuit, so the remaining edits are still placed after one fails. One
    // failure is enough to keep all three hidden, because they share a single flag.
    for (std::size_t c = 0; c < 3; ++c)
        editsPlaced &= controls_.PlaceControlOnSkin(skin_.get(), kEditPlaces[c], edits[c], false,
                                                    kElementColour, kElementColour);
    colourPlaced_[kEditsPlaced] = editsPlaced;
}

// An icon is ticked only if its type is both present and chosen. With presentTypes 5 and a chosen
// mask of 6, keyboard (bit 0) is enabled but unticked, mouse (bit 1) is disabled and unticked, and
// mouse pad (bit 2) is enabled and ticked. The chosen mask itself is not changed, so an absent
// type keeps its choice and shows it again on its return.
void TFormEdit::UpdateLightSyncDevices(int presentTypes, bool preview) {
    if (mode_ != Mode::LightSync || !skin_) return;
    const std::uint32_t ticked = lightSync_.Get<LightSyncData::DeviceTypes>();
    for (int bit = 0; bit < kLightSyncTypeCount; ++bit) {
        const bool present = (presentTypes >> bit) & 1;
        const char* icon = kDeviceIcons[static_cast<std::size_t>(bit)];
        skin_->SetButtonEnabled(icon, present);
        skin_->SetButtonChecked(icon, present && ((ticked >> bit) & 1));
    }
    if (preview) PreviewLightSync();
}

// Shows effect, brightness and speed, then passes on to the colour refresh, which also sends the
// preview if one is wanted. Callers change lightSync_ first and then call this.
void TFormEdit::RefreshLightSyncSettings(bool preview) {
    TSkin& s = *skin_;
    const int effect = lightSync_.Get<LightSyncData::Effect>();
    s.SetSliderPosition(lightsyncskin::kLightBrightTrackBar,
                        lightSync_.Get<LightSyncData::Brightness>());
    // An effect outside the table leaves the caption as it is instead of reading past the end.
    if (effect >= 0 && effect < static_cast<int>(kEffectTexts.size()))
        s.SetButtonCaption(lightsyncskin::kLightEffectSelect,
                           ServiceText(kEffectTexts[static_cast<std::size_t>(effect)]));
    s.SetSliderPosition(lightsyncskin::kLightSpeedTrackBar, lightSync_.Get<LightSyncData::Speed>());
    // The speed slider is disabled in one case: the all-light effect outside RGB mode.
    s.SetButtonEnabled(lightsyncskin::kLightSpeedTrackBar,
                       lightSync_.Get<LightSyncData::RgbMode>() == 1 || effect != kEffectAllLight);
    RefreshLightSyncColours(preview, true);
}

// Brings the colour controls in line with the mode and effect and optionally previews. With
// movePanel false the panel keeps its marker, which matters while the user is dragging in it.
void TFormEdit::RefreshLightSyncColours(bool preview, bool movePanel) {
    TSkin& s = *skin_;
    // A colour can be chosen only in single-colour mode and with an effect other than the colour
    // cycle. Mode 0 with effect 3 allows it; mode 0 with effect 2, or mode 1 with whatever effect,
    // does not.
    const bool usable = lightSync_.Get<LightSyncData::RgbMode>() == 0 &&
                        lightSync_.Get<LightSyncData::Effect>() != kEffectColourCycle;
    s.SetButtonChecked(lightsyncskin::kLedRgbMode, lightSync_.Get<LightSyncData::RgbMode>() == 1);
    s.SetButtonChecked(lightsyncskin::kLedSingleMode,
                       lightSync_.Get<LightSyncData::RgbMode>() != 1);
    // Stored before the preview at the end of this method, which would otherwise send the previous
    // colour.
    lightSync_.Set<LightSyncData::CurrentColour>(currentColour_);
    for (std::size_t i = 0; i < kUserSwatches.size(); ++i) {
        const std::int64_t c = userColours_[i];
        // Unusable swatches get kColorUnchanged in place of a colour. The test for an empty slot
        // must precede the cast, which would turn -1 into 0xFFFFFFFF.
        const std::uint32_t shown = !usable ? kColorUnchanged
                                    : c < 0 ? 0u
                                            : ToRgb(static_cast<std::uint32_t>(c));
        s.SetButtonTint(kUserSwatches[i], shown, kTint, false);
        s.SetButtonEnabled(kUserSwatches[i], usable);
    }
    ShowColourValues();
    for (std::size_t i = 0; i < 3; ++i) {
        s.SetButtonEnabled(kSliders[i], usable);
        s.SetButtonEnabled(kNumberBoxes[i], usable);
    }
    for (QLineEdit* edit : {picker_->red.data(), picker_->green.data(), picker_->blue.data()})
        if (edit) {
            edit->setEnabled(usable);
            // Visibility needs the placement as well: a widget that found no place on the skin
            // must not appear at some leftover position.
            edit->setVisible(usable && colourPlaced_[kEditsPlaced]);
        }
    s.SetButtonTint(lightsyncskin::kCurrentColor, usable ? ToRgb(currentColour_) : kColorUnchanged,
                    kTint, false);
    if (picker_->panel) {
        picker_->panel->setEnabled(usable);
        picker_->panel->setVisible(usable && colourPlaced_[kPanelPlaced]);
        if (movePanel) picker_->panel->SetColour(ToColour(currentColour_));
    }
    if (picker_->trackBar) {
        picker_->trackBar->setEnabled(usable);
        picker_->trackBar->setVisible(usable && colourPlaced_[kBarPlaced]);
    }
    s.RedrawButton({}, false);
    if (preview) PreviewLightSync();
}

void TFormEdit::ShowColourValues() {
    TSkin& s = *skin_;
    // Setting the edits' texts below can report back to ColourEdited. The flag makes it ignore
    // these writes; without it, showing a colour could start another change halfway through, with
    // some edits still holding the old one.
    updating_ = true;
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const int v = Component(currentColour_, c);
        s.SetSliderPosition(kSliders[i], v);
        s.SetSpinValue(kNumberBoxes[i], v, {});
        // The edit being typed in is rewritten too, in its normal form: "007" becomes "7" and an
        // emptied field becomes "0".
        if (edits[i]) edits[i]->setText(QString::number(v));
    }
    updating_ = false;
    // Six digits with leading zeros, red first: pure blue, stored as 0x00FF0000, reads "0000FF".
    s.SetButtonCaption(
        lightsyncskin::kRgbEdit,
        QStringLiteral("%1").arg(ToRgb(currentColour_), 6, 16, QLatin1Char('0')).toUpper());
}

// Updates the picker and the stored colour without a preview, and enables controls without looking
// at mode or effect. Where RefreshLightSyncColours is called as well, it comes second, so that its
// stricter enabling is what remains.
void TFormEdit::RefreshColourPicker(bool movePanel) {
    TSkin& s = *skin_;
    lightSync_.Set<LightSyncData::CurrentColour>(currentColour_);
    ShowColourValues();
    for (std::size_t i = 0; i < 3; ++i) {
        s.SetButtonEnabled(kSliders[i], customMode_);
        s.SetButtonEnabled(kNumberBoxes[i], customMode_);
    }
    for (QLineEdit* edit : {picker_->red.data(), picker_->green.data(), picker_->blue.data()})
        if (edit) edit->setEnabled(true);
    s.SetButtonTint(lightsyncskin::kCurrentColor, ToRgb(currentColour_), kTint, false);
    for (std::size_t i = 0; i < kUserSwatches.size(); ++i) {
        const std::int64_t c = userColours_[i];
        s.SetButtonTint(kUserSwatches[i], c < 0 ? 0u : ToRgb(static_cast<std::uint32_t>(c)), kTint,
                        false);
    }
    if (picker_->panel) {
        picker_->panel->setEnabled(true);
        if (movePanel) picker_->panel->SetColour(ToColour(currentColour_));
    }
    if (picker_->trackBar) picker_->trackBar->setEnabled(true);
    s.RedrawButton({}, false);
}

// Handles the picker's controls by name and answers true if the control was one of them;
// LightSyncEvent then looks no further. ColourEdited also calls it, to treat a typed component
// like a slider move.
bool TFormEdit::ColourPickerEvent(TSkinButton& control) {
    const std::string& name = control.Name;
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const bool slider = name == kSliders[i];
        if (!slider && name != kNumberBoxes[i]) continue;
        // The slider and the number box of a component differ only in the field that holds their
        // new value.
        const int value = slider ? control.SliderPos : control.SpinValue;
        currentColour_ = WithComponent(currentColour_, c, std::clamp(value, 0, 255));
        RefreshColourPicker(true);
        RefreshLightSyncColours(true, true);
        return true;
    }
    for (std::size_t n = 0; n < kUserSwatches.size(); ++n) {
        if (name != kUserSwatches[n]) continue;
        // With Ctrl the swatch takes the current colour; without it the current colour is taken
        // from the swatch, an empty one giving black. After a Ctrl click the current colour is
        // what it was before, so no preview is sent.
        const bool ctrl = CurrentSkinInput().ControlKeyDown();
        if (ctrl) userColours_[n] = currentColour_;
        skin_->SetButtonEnabled(lightsyncskin::kAppendToUser, true);
        currentColour_ = userColours_[n] < 0 ? 0u : static_cast<std::uint32_t>(userColours_[n]);
        RefreshColourPicker(true);
        if (!ctrl) RefreshLightSyncColours(true, true);
        return true;
    }
    if (name == lightsyncskin::kAppendToUser) {
        // The size of the array stands for "no target". A checked swatch is preferred, the last
        // one if there are several; otherwise the first empty slot is taken and checked. With
        // slots 0 to 2 filled and none checked, the colour goes to slot 3, and while that stays
        // checked the next append overwrites it.
        std::size_t target = kUserSwatches.size();
        for (std::size_t n = 0; n < kUserSwatches.size(); ++n)
            if (skin_->IsButtonChecked(kUserSwatches[n])) target = n;
        if (target == kUserSwatches.size())
            for (std::size_t n = 0; n < kUserSwatches.size(); ++n)
                if (userColours_[n] < 0) {
                    target = n;
                    skin_->SetButtonChecked(kUserSwatches[n], true);
                    break;
                }
        // With neither a checked swatch nor an empty slot the button is disabled, until a click on
        // a swatch enables it again.
        if (target < kUserSwatches.size())
            userColours_[target] = currentColour_;
        else
            skin_->SetButtonEnabled(lightsyncskin::kAppendToUser, false);
        RefreshColourPicker(false);
        return true;
    }
    return false;
}

// Shows the pick in the other controls at once but leaves the devices to the timer, so that
// dragging across the panel does not send a preview for each step.
void TFormEdit::ColourPicked(QColor colour) {
    if (mode_ != Mode::LightSync || !skin_) return;
    const std::uint32_t picked = FromColour(colour);
    // A repeated report of the same colour must not restart the timer, or it would put off the
    // waiting preview.
    if (!customMode_ || picked == currentColour_) return;
    currentColour_ = picked;
    RefreshColourPicker(false);
    // The preview follows 100 ms after the last change.
    TimerLightSync->stop();
    TimerLightSync->start();
}

// Accepts only what the user types: the form's own writes are excluded by updating_, and an edit
// without the focus is ignored.
void TFormEdit::ColourEdited(QLineEdit* edit) {
    if (mode_ != Mode::LightSync || !skin_ || updating_ || edit == nullptr || !edit->hasFocus())
        return;
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    for (int c = 0; c < 3; ++c) {
        if (edits[static_cast<std::size_t>(c)] != edit) continue;
        const char* slider = kSliders[static_cast<std::size_t>(c)];
        if (TSkinButton* b = skin_->FindButton(slider)) {
            // As if the slider had been dragged there.
            skin_->SetSliderPosition(slider, Number(edit));
            // Finds the slider by its name and reads the position just set, so the component is
            // changed, shown and previewed by the same path as a drag.
            ColourPickerEvent(*b);
            return;
        }
        // Reached when the skin has no slider for this component: the whole colour is then built
        // from the three edits. 16, 32 and 255 give 0x00FF2010.
        currentColour_ = static_cast<std::uint32_t>(Number(edits[0])) |
                         (static_cast<std::uint32_t>(Number(edits[1])) << 8) |
                         (static_cast<std::uint32_t>(Number(edits[2])) << 16);
        RefreshColourPicker(true);
        RefreshLightSyncColours(true, true);
        TimerLightSync->stop();
        TimerLightSync->start();
        return;
    }
}

// Stopping first makes each start good for one tick. The colour is read back from the edits, which
// RefreshColourPicker filled before the timer was started, and the panel is not moved because the
// user may still be dragging in it.
void TFormEdit::LightSyncTimerTick() {
    TimerLightSync->stop();
    if (mode_ != Mode::LightSync || !skin_) return;
    currentColour_ = static_cast<std::uint32_t>(Number(picker_->red)) |
                     (static_cast<std::uint32_t>(Number(picker_->green)) << 8) |
                     (static_cast<std::uint32_t>(Number(picker_->blue)) << 16);
    RefreshLightSyncColours(true, false);
}

// Each branch changes lightSync_ first and then refreshes or previews from it. The picker's
// controls are tried first; a name that matches nothing here is ignored.
void TFormEdit::LightSyncEvent(TSkinButton& control) {
    if (ColourPickerEvent(control)) return;
    const std::string& name = control.Name;
    if (name == lightsyncskin::kLightEffectSelect) {
        if (host_.popupAtElement)
            host_.popupAtElement(
                TntPopupMenuLightSyncEffect, skin_.get(), lightsyncskin::kLightEffectSelect,
                [this](int tag) {
                    // The choice arrives through a callback, so the skin is checked again before
                    // use. The bounds check also keeps the tag valid as an index and within the
                    // eight bits it is stored in.
                    if (!skin_ || tag < 0 || tag >= static_cast<int>(kEffectTexts.size())) return;
                    lightSync_.Set<LightSyncData::Effect>(static_cast<std::uint8_t>(tag));
                    RefreshLightSyncSettings(true);
                });
        return;
    }
    if (name == lightsyncskin::kLightSpeedTrackBar || name == lightsyncskin::kLightBrightTrackBar) {
        // Clamped before narrowing: a position of -1 cast directly would be stored as 255.
        const auto v = static_cast<std::uint8_t>(std::clamp(control.SliderPos, 0, 3));
        if (name == lightsyncskin::kLightSpeedTrackBar)
            lightSync_.Set<LightSyncData::Speed>(v);
        else
            lightSync_.Set<LightSyncData::Brightness>(v);
        RefreshLightSyncSettings(true);
        return;
    }
    if (name == lightsyncskin::kLedRgbMode || name == lightsyncskin::kLedSingleMode) {
        lightSync_.Set<LightSyncData::RgbMode>(name == lightsyncskin::kLedRgbMode ? 1 : 0);
        // The speed slider depends on the colour mode too: the settings are shown again, the
        // colours with them.
        RefreshLightSyncSettings(true);
        return;
    }
    for (int bit = 0; bit < kLightSyncTypeCount; ++bit) {
        if (name != kDeviceIcons[static_cast<std::size_t>(bit)]) continue;
        // Only this type's bit changes. Unticking the mouse (bit 1) in a mask of 3 leaves 1, and
        // the choices for absent types are kept.
        std::uint32_t types = lightSync_.Get<LightSyncData::DeviceTypes>();
        if (control.Checked)
            types |= 1u << bit;
        else
            types &= ~(1u << bit);
        lightSync_.Set<LightSyncData::DeviceTypes>(types);
        // Passes the type's bit instead of -1, so the host learns which type was switched, on or
        // off. No refresh follows, because no other control depends on the chosen types.
        if (host_.applyLightSync) host_.applyLightSync(&lightSync_, false, true, bit);
        return;
    }
}

}  // namespace rv57
