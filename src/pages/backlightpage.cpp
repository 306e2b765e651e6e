/*
 * Runs the lighting page: it lays out the skin elements, turns clicks, menu choices and slider
 * moves into values of the shown profile, and draws the page back from that profile. The profile
 * holds the state, so most handlers write to it, call RefreshBacklightPage and then ask the model
 * for a live update. LiveUpdate gets 0 after a change of settings and 1 after a change of key
 * colours. The menus from MakeAuxiliary also supply the effect names shown on the page, so they
 * must be filled before a refresh can show those names. In user mode the keyboard picture becomes
 * a canvas on which single keys or a selection are painted.
 */
#include "pages/backlightpage.h"

#include <QSignalBlocker>
#include <array>

#include "controls/colourpicker.h"
#include "lang/textids.h"
#include "pages/pageskinnames.h"
#include "skin/colours.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

constexpr int kLeft = -1, kCentre = 0, kRight = 1;
constexpr int kTitleSize = 12, kTextSize = 10;
constexpr int kSwatchTint = 100;
// Toggle group of the two effect kinds.
constexpr int kEffectKindGroup = 1;
// Live pushes of a dragged slider are at most one per this period (the live-update retry
// period): the keyboard gets the position the drag rests on, not every step of it.
constexpr int kSliderPushMs = 100;

constexpr const char* kKeyboardPos = backlightskin::kKeyboardPos;
constexpr char kKeyboardSkin[] = "RV57\\skin_keyboard.ini";

// The position of a button in these two lists is the colour value that Handle stores in the
// profile, so their order is part of the saved data: a click on entry 2 stores 2.
constexpr const auto& kBasicColours = backlightskin::kBasicColours;
constexpr const auto& kSideColours = backlightskin::kSideBasicColours;
static_assert(kBasicColours.size() == kColourButtons && kSideColours.size() == kColourButtons);
constexpr std::array<const char*, 3> kPreviewBoxes{
    backlightskin::kColorPreviewR, backlightskin::kColorPreviewG, backlightskin::kColorPreviewB};
// Entry 0 is the heading of the preview; entries 1 to 3 belong to the red, green and blue boxes,
// which is why Build writes the letters at i + 1.
constexpr std::array<const char*, 4> kPreviewCaptions{
    backlightskin::kColorPreviewCaption, backlightskin::kColorPreviewRCaption,
    backlightskin::kColorPreviewGCaption, backlightskin::kColorPreviewBCaption};
// Same red, green, blue order as kPreviewBoxes and the arrays of line edits built below; one index
// joins all three.
constexpr std::array<const char*, 3> kEditPlaces{backlightskin::kColorPreviewEditR,
                                                 backlightskin::kColorPreviewEditG,
                                                 backlightskin::kColorPreviewEditB};
constexpr const char* kPanelPlace = backlightskin::kColorSelectPanel;
constexpr const char* kTrackBarPlace = backlightskin::kColorSelectPanel1;

// Captions in the current language, by control.
struct Caption {
    const char* control;
    int textId;
};
// UpdateCaptions rewrites these after a change of language. A translated label that Build sets
// must be listed here too, or it keeps its old text; "R:", "G:" and "B:" are fixed and need no
// entry.
constexpr std::array<Caption, 15> kCaptions{
    {{backlightskin::kLightEffect, text::kBacklightEffect},
     {backlightskin::kLightEffectUserMode, text::kCustomize},
     {backlightskin::kBasicColorCaption, text::kBasicColour},
     {backlightskin::kBacklightEffectCaption, text::kBacklightEffect},
     {backlightskin::kBrightnessCaption, text::kBrightness},
     {backlightskin::kBrightnessDarkCaption, text::kDim},
     {backlightskin::kBrightnessLightCaption, text::kBright},
     {backlightskin::kSpeedCaption, text::kSpeed},
     {backlightskin::kSpeedSlowCaption, text::kSlow},
     {backlightskin::kSpeedFastCaption, text::kFast},
     {backlightskin::kColorPreviewCaption, text::kPreview},
     {backlightskin::kSideLightEffectCaption, text::kSideLightEffect},
     {backlightskin::kSideBasicColorCaption, text::kSideColour},
     {backlightskin::kSideBrightnessCaption, text::kSideBrightness},
     {backlightskin::kSideSpeedCaption, text::kSideSpeed}}};

// Looks an item up by the tag in its action data, not by its place in the menu. A missing menu or
// an unknown tag gives an empty caption.
QString MenuCaption(QMenu* menu, int tag) {
    if (menu == nullptr) return {};
    for (const QAction* a : menu->actions())
        if (a->data().toInt() == tag) return a->text();
    return {};
}

// Modes are stored from 0 but shown from 1, so mode 0 reads "-1" after the base text. The number
// is put into the suffix before the two are joined, so a percent sign in a translated base text is
// left alone.
QString UserModeText(const QString& base, int mode) {
    return base + QStringLiteral("-%1").arg(mode + 1);
}

}  // namespace

BacklightPage::BacklightPage(PageContext& context) : KeyboardPage(context) {}

// The model holds a plain pointer to the picture, which has to be taken back before the picture
// goes.
BacklightPage::~BacklightPage() {
    PagesDestroyed();
}

// Copies the whole settings block, changes one field and stores the block again. Each call starts
// from a fresh copy, so two calls in a row both take effect; storing a copy taken before them
// would undo them. Without a shown profile the value is dropped.
template <typename F>
void BacklightPage::SetSetting(typename F::type value) {
    ProfileRecord* p = ShownProfile();
    if (p == nullptr) return;
    SettingsBlock s = p->SettingsCopy();
    s.Set<F>(value);
    p->StoreSettings(s);
}

// Creates the menus, the slider timer and the colour picker, and reports false as soon as one of
// them cannot be made. Menus are filled only while empty and the timer is made only once, so a
// repeated call adds no second set of items.
bool BacklightPage::MakeAuxiliary(QWidget* owner) {
    RuntimeControls& controls = ctx_.window.Controls();
    for (QMenu** menu : {&effectMenu_, &userModeMenu_, &sideMenu_})
        if (!controls.CreatePopupMenu(*menu, owner)) return false;
    if (effectMenu_->actions().isEmpty())
        for (const LightEffect& e : kEffectTable)
            RuntimeControls::AddMenuItem(effectMenu_, ctx_.Text(e.textId), e.code);
    if (userModeMenu_->actions().isEmpty())
        for (int m = 0; m < kUserModeCount; ++m)
            RuntimeControls::AddMenuItem(userModeMenu_,
                                         UserModeText(ctx_.Text(text::kCustomize), m), m);
    if (sideMenu_->actions().isEmpty())
        for (const LightEffect& e : kSideEffectTable)
            RuntimeControls::AddMenuItem(sideMenu_, ctx_.Text(e.textId), e.code);
    if (sliderPush_ == nullptr &&
        !controls.CreateTimer(
            sliderPush_, kSliderPushMs, owner, [this] { SliderPushDue(); }, false))
        return false;
    // One shot per start: the timer runs on only while SliderPushDue starts it again, so it falls
    // silent when a drag has ended.
    sliderPush_->setSingleShot(true);
    // The picker reports a picked colour to ColourChosen and typed text to ValueEdited; neither
    // writes to the profile itself.
    return controls.CreateColourPicker(
        picker_, [this](QWidget*, QColor colour) { ColourChosen(colour); }, owner,
        [this](QLineEdit* edit) { ValueEdited(edit); });
}

bool BacklightPage::Build(TSkin& s, QWidget* owner, int left, int top) {
    s.SetButtonLabel(backlightskin::kBacklightEffectCaption, ctx_.Text(text::kBacklightEffect),
                     kLeft, kTitleSize, kWhite, kFontBold, false, false, false);
    s.MakeToggleButtons({backlightskin::kLightEffect, backlightskin::kLightEffectUserMode},
                        kEffectKindGroup);
    s.SetButtonLabelColors3(backlightskin::kLightEffect, ctx_.Text(text::kBacklightEffect), kLeft,
                            kTitleSize, kFontBold, kGrey, kSilver, kWhite, false, false, false);
    s.SetButtonLabelColors3(backlightskin::kLightEffectUserMode, ctx_.Text(text::kCustomize), kLeft,
                            kTitleSize, kFontBold, kGrey, kSilver, kWhite, false, false, false);
    for (const char* drop :
         {backlightskin::kBacklightEffect, backlightskin::kBacklightEffectUserMode,
          backlightskin::kSideBacklightEffect})
        s.SetButtonLabelColors3(drop, {}, kLeft, kTextSize, kFontBold, kGrey, kSilver, kWhite,
                                false, false, false);

    s.SetButtonLabel(backlightskin::kSideLightEffectCaption, ctx_.Text(text::kSideLightEffect),
                     kLeft, kTitleSize, kWhite, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kSideBasicColorCaption, ctx_.Text(text::kSideColour), kLeft,
                     kTitleSize, kWhite, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kSideBrightnessCaption, ctx_.Text(text::kSideBrightness), kLeft,
                     kTitleSize, kWhite, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kSideSpeedCaption, ctx_.Text(text::kSideSpeed), kLeft,
                     kTitleSize, kWhite, kFontBold, false, false, false);
    s.MakeSlider(backlightskin::kSideBrightness, 0, 4, 0, false, true, false, 0, 0, 0, 0, false);
    s.MakeSlider(backlightskin::kSideSpeed, 0, 4, 0, false, true, false, 0, 0, 0, 0, false);
    s.SetButtonLabel(backlightskin::kBasicColorCaption, ctx_.Text(text::kBasicColour), kLeft,
                     kTitleSize, kWhite, kFontBold, false, false, false);
    for (const auto* buttons : {&kBasicColours, &kSideColours}) {
        for (std::size_t i = 0; i < buttons->size(); ++i) {
            const char* name = (*buttons)[i];
            s.MakeToggleButton(name, -1, false);
            s.MakeColorSwatch(name, false);
            // Buttons past the end of the palette have no single colour value and get a rainbow.
            // RefreshBacklightPage replaces it by the "off" tint while a user map is shown.
            if (i < kBasicPalette.size())
                s.SetButtonTint(name, kBasicPalette[i], kSwatchTint, false);
            else
                s.SetButtonRainbow(name, true);
        }
    }

    const std::array<const char*, 3> rgb{"R:", "G:", "B:"};
    for (std::size_t i = 0; i < rgb.size(); ++i)
        s.SetButtonLabel(kPreviewCaptions[i + 1], QString::fromLatin1(rgb[i]), kRight, kTextSize,
                         kGrey, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kColorPreviewCaption, ctx_.Text(text::kPreview), kLeft,
                     kTextSize, kGrey, kFontBold, false, false, false);
    s.MakeColorSwatch(backlightskin::kColorPreview, false);
    // The preview only displays the current colour, so it takes no clicks.
    s.SetButtonEnabled(backlightskin::kColorPreview, false);
    for (const char* box : kPreviewBoxes) {
        s.SetButtonLabel(box, {}, kCentre, kTextSize, kGrey, kFontBold, false, false, false);
        s.MakeSpinButton(box, 0, 255, 0, false, {});
    }

    s.SetButtonLabel(backlightskin::kBrightnessCaption, ctx_.Text(text::kBrightness), kLeft,
                     kTitleSize, kWhite, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kBrightnessDarkCaption, ctx_.Text(text::kDim), kCentre,
                     kTextSize, kGrey, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kBrightnessLightCaption, ctx_.Text(text::kBright), kCentre,
                     kTextSize, kGrey, kFontBold, false, false, false);
    s.MakeSlider(backlightskin::kBrightness, 0, 5, 0, false, true, false, 0, 0, 0, 0, false);
    s.SetButtonLabel(backlightskin::kSpeedCaption, ctx_.Text(text::kSpeed), kLeft, kTitleSize,
                     kWhite, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kSpeedSlowCaption, ctx_.Text(text::kSlow), kCentre, kTextSize,
                     kGrey, kFontBold, false, false, false);
    s.SetButtonLabel(backlightskin::kSpeedFastCaption, ctx_.Text(text::kFast), kCentre, kTextSize,
                     kGrey, kFontBold, false, false, false);
    s.MakeSlider(backlightskin::kSpeed, 0, 5, 0, false, true, false, 0, 0, 0, 0, false);
    // These elements only mark the places where PlaceColourEditor puts real Qt widgets, so they
    // are disabled as skin buttons.
    s.SetButtonsEnabled(
        {kPanelPlace, kTrackBarPlace, kEditPlaces[0], kEditPlaces[1], kEditPlaces[2]}, false);

    // A picture from an earlier build is detached first. If the new one cannot be created, the
    // model is then left without a picture instead of with a pointer to a deleted one.
    PagesDestroyed();
    // The element only marks where the keyboard picture goes: it is hidden and the picture takes
    // its corner, offset by the page position. With left 100 and a hit area starting at 40, the
    // picture starts at x 140. A skin without this element simply has no picture.
    if (const TSkinButton* pos = s.FindButton(kKeyboardPos)) {
        s.SetButtonVisible(kKeyboardPos, false);
        picture_ = KeyboardPictureView::Create(
            ctx_.skinFolder, QString::fromLatin1(kKeyboardSkin), owner, left + pos->HitArea.Left,
            top + pos->HitArea.Top, [this](TSkin* skin, TSkinButton* b) { PictureEvent(skin, b); });
        if (picture_) ctx_.model.SetPicture(picture_.get());
    }
    RefreshBacklightPage();
    return true;
}

// Clears the model's pointer before deleting the picture, and only if it still points to this
// picture, so one set by somebody else stays. A second call does nothing, which lets both Build
// and the destructor use it.
void BacklightPage::PagesDestroyed() {
    if (picture_ && ctx_.model.Picture() == picture_.get()) ctx_.model.SetPicture(nullptr);
    picture_.reset();
}

// Renames the items in place by table position, which fits because MakeAuxiliary added them in the
// same table order. A new entry must keep both loops in step.
void BacklightPage::RebuildMenus() {
    for (std::size_t i = 0; i < kEffectTable.size(); ++i)
        RuntimeControls::SetMenuItem(effectMenu_, static_cast<int>(i),
                                     ctx_.Text(kEffectTable[i].textId), false);
    for (int m = 0; m < kUserModeCount; ++m)
        RuntimeControls::SetMenuItem(userModeMenu_, m, UserModeText(ctx_.Text(text::kCustomize), m),
                                     false);
    for (std::size_t i = 0; i < kSideEffectTable.size(); ++i)
        RuntimeControls::SetMenuItem(sideMenu_, static_cast<int>(i),
                                     ctx_.Text(kSideEffectTable[i].textId), false);
}

// The menus come first because the refresh at the end reads the effect names out of them. They are
// renamed even when the page has no skin at the moment.
void BacklightPage::UpdateCaptions() {
    RebuildMenus();
    TSkin* s = PageSkin();
    if (s == nullptr) return;
    for (const Caption& c : kCaptions) s->SetButtonCaption(c.control, ctx_.Text(c.textId));
    RefreshBacklightPage();
}

void BacklightPage::Refresh() {
    RefreshBacklightPage();
}

void BacklightPage::Shown() {
    RefreshBacklightPage();
}

// Decides which colour the page is about: the paint colour in user mode, the effect's colour if
// the effect uses one, otherwise none. An empty result makes the refresh hide the colour buttons
// and grey the preview. User mode is tested first, since the stored effect does not matter there.
std::optional<int> BacklightPage::ShownColourIndex() const {
    const ProfileRecord* p = ShownProfile();
    if (p == nullptr) return std::nullopt;
    const SettingsBlock s = p->SettingsCopy();
    if (s.Get<SettingsBlock::UserMode>()) return p->Get<ProfileRecord::PaintColour>();
    if (EffectOf(s.Get<SettingsBlock::Effect>()).usesColour)
        return s.Get<SettingsBlock::EffectColour>();
    return std::nullopt;
}

// Redraws every changing part of the page from one copy of the settings. It writes nothing to the
// profile, so it can be called after any change; without a page or a profile the page stays as it
// is.
void BacklightPage::RefreshBacklightPage() {
    TSkin* page = PageSkin();
    const ProfileRecord* p = ShownProfile();
    if (page == nullptr || p == nullptr) return;
    TSkin& s = *page;
    const SettingsBlock st = p->SettingsCopy();
    const LightEffect& effect = EffectOf(st.Get<SettingsBlock::Effect>());
    const bool user = st.Get<SettingsBlock::UserMode>() != 0;

    // Effect captions and kind.
    s.SetButtonCaption(backlightskin::kBacklightEffect, MenuCaption(effectMenu_, effect.code));
    s.SetButtonCaption(backlightskin::kBacklightEffectUserMode,
                       MenuCaption(userModeMenu_, st.Get<SettingsBlock::UserModeIndex>()));
    s.SetButtonCaption(backlightskin::kSideBacklightEffect,
                       MenuCaption(sideMenu_, st.Get<SettingsBlock::SideEffect>()));
    s.SetButtonChecked(user ? backlightskin::kLightEffectUserMode : backlightskin::kLightEffect,
                       true);

    // Side lights.
    const std::uint8_t side = st.Get<SettingsBlock::SideEffect>();
    // This lookup can come back empty for a stored value it does not know; speed and colours are
    // then treated as unsupported.
    const LightEffect* sideEffect = SideEffectOf(side);
    // Side effect 0 counts as off, so its brightness cannot be changed.
    const bool sideOn = side != 0;
    s.SetButtonTextColor(backlightskin::kSideBrightnessCaption, sideOn ? kWhite : kDarkGrey, true);
    s.SetButtonEnabled(backlightskin::kSideBrightness, sideOn);
    s.SetSliderPosition(backlightskin::kSideBrightness, st.Get<SettingsBlock::SideBrightness>());
    const bool sideSpeed = sideEffect && sideEffect->usesSpeed;
    s.SetButtonTextColor(backlightskin::kSideSpeedCaption, sideSpeed ? kWhite : kDarkGrey, true);
    s.SetButtonEnabled(backlightskin::kSideSpeed, sideSpeed);
    s.SetSliderPosition(backlightskin::kSideSpeed, st.Get<SettingsBlock::SideSpeed>());
    int sideColour = st.Get<SettingsBlock::SideColour>();
    // The all-light side effect does not offer multicolour. If the profile still holds it from
    // another effect, button 0 is shown as checked and the multicolour button is hidden; the
    // stored value stays, so it shows again when the effect changes.
    if (sideColour == kMulticolour && side == kSideAllLight) sideColour = 0;
    const bool sideColours = sideEffect && sideEffect->usesColour;
    s.SetButtonVisible(backlightskin::kSideBasicColorCaption, sideColours);
    for (std::size_t i = 0; i < kSideColours.size(); ++i) {
        const bool on = sideColours && !(i == kMulticolour && side == kSideAllLight);
        s.SetButtonChecked(kSideColours[i], on && static_cast<int>(i) == sideColour);
        s.SetButtonEnabled(kSideColours[i], on);
        s.SetButtonVisible(kSideColours[i], on);
    }

    s.SetSliderPosition(backlightskin::kBrightness, st.Get<SettingsBlock::Brightness>());

    // Speed: only effects that have one, and not the user maps.
    const bool speed = effect.usesSpeed && !user;
    s.SetButtonTextColor(backlightskin::kSpeedCaption, speed ? kWhite : kDarkGrey, true);
    for (const char* c : {backlightskin::kSpeedSlowCaption, backlightskin::kSpeedFastCaption})
        s.SetButtonTextColor(c, speed ? kGrey : kDarkGrey, true);
    s.SetButtonEnabled(backlightskin::kSpeed, speed);
    // Where speed does not apply the slider rests at 0, while the stored speed is kept for the
    // next effect that uses it.
    s.SetSliderPosition(backlightskin::kSpeed, speed ? st.Get<SettingsBlock::EffectSpeed>() : 0);

    // Colour.
    const std::optional<int> colour = ShownColourIndex();
    s.SetButtonVisible(backlightskin::kBasicColorCaption, colour.has_value());
    for (const char* c : kPreviewCaptions)
        s.SetButtonTextColor(c, colour ? kGrey : kDarkGrey, true);
    for (const char* box : kPreviewBoxes) {
        s.SetButtonTextColor(box, colour ? kGrey : kDarkGrey, true);
        s.SetButtonEnabled(box, colour.has_value());
    }
    for (std::size_t i = 0; i < kBasicColours.size(); ++i) {
        s.SetButtonChecked(kBasicColours[i], colour && static_cast<int>(i) == *colour);
        s.SetButtonEnabled(kBasicColours[i], colour.has_value());
        s.SetButtonVisible(kBasicColours[i], colour.has_value());
    }
    // RefreshColorPreview returns early when there is no colour, so the old tint has to be cleared
    // here.
    if (!colour) s.SetButtonTint(backlightskin::kColorPreview, kColorUnchanged, kSwatchTint, true);
    // In a user map the last colour button switches keys off, so it shows the tint of a dark key
    // instead of the rainbow.
    if (user)
        s.SetButtonTint(kBasicColours[kMulticolour], kKeyOffTint, kSwatchTint, true);
    else
        s.SetButtonRainbow(kBasicColours[kMulticolour], true);

    // The colour editor belongs to the page on show only.
    if (ctx_.window.IsCurrentPage(ctx_.model, kBacklightPage))
        PlaceColourEditor(s, colour.has_value());

    RefreshColorPreview(true);
    // Keys can be selected only while a user map is edited; for other effects this also forgets
    // the marked state light changes.
    SetKeysSelectable(user);
}

// Shows or hides the Qt widgets of the colour editor over their places on the skin. Widgets
// already visible are left alone, so frequent refreshes do not place them again; after a hide they
// are placed anew.
void BacklightPage::PlaceColourEditor(TSkin& page, bool show) {
    if (picker_ == nullptr) return;
    RuntimeControls& controls = ctx_.window.Controls();
    if (!show) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 picker_->panel, picker_->trackBar, picker_->red, picker_->green, picker_->blue})
            if (w) w->hide();
        return;
    }
    if (picker_->panel && !picker_->panel->isVisible())
        controls.PlaceControlOnPicture(&page, kPanelPlace, picker_->panel, 0, 0, false);
    if (picker_->trackBar && !picker_->trackBar->isVisible())
        controls.PlaceControlOnPicture(&page, kTrackBarPlace, picker_->trackBar, 0, 0, false);
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (edits[i] && !edits[i]->isVisible())
            controls.PlaceControlOnSkin(&page, kEditPlaces[i], edits[i], false, kElementColour,
                                        kElementColour);
}

// Shows the current colour in the swatch, the number boxes and the line edits. With moveEditor the
// picker panel follows too; ColourChosen passes false so that the panel is not moved from within
// its own notification.
void BacklightPage::RefreshColorPreview(bool moveEditor) {
    TSkin* page = PageSkin();
    const std::optional<int> colour = ShownColourIndex();
    if (page == nullptr || !colour) return;
    const ProfileRecord* p = ShownProfile();
    const bool user = p && p->SettingsCopy().Get<SettingsBlock::UserMode>();
    std::optional<std::uint32_t> rgb;
    // An index inside the palette gives that colour. The one beyond it means "off" in user mode
    // and multicolour otherwise; multicolour leaves rgb empty, which leads to a rainbow swatch,
    // boxes at 0 and blank edits.
    if (*colour >= 0 && *colour < static_cast<int>(kBasicPalette.size()))
        rgb = kBasicPalette[static_cast<std::size_t>(*colour)];
    else if (user)
        rgb = kKeyOffTint;  // the ninth colour of a user map switches keys off

    if (rgb)
        page->SetButtonTint(backlightskin::kColorPreview, *rgb, kSwatchTint, true);
    else
        page->SetButtonRainbow(backlightskin::kColorPreview, true);  // multicolour has no one value
    // Splits a 0xRRGGBB value into bytes: 0xFF8000 gives 255, 128 and 0.
    const std::array<int, 3> parts{rgb ? int((*rgb >> 16) & 0xFF) : 0,
                                   rgb ? int((*rgb >> 8) & 0xFF) : 0, rgb ? int(*rgb & 0xFF) : 0};
    for (std::size_t i = 0; i < kPreviewBoxes.size(); ++i)
        page->SetSpinValue(kPreviewBoxes[i], parts[i], {});
    if (picker_ == nullptr) return;
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (!edits[i]) continue;
        // Setting the text emits a change signal; blocking it keeps a refresh from coming back as
        // if the user had typed. The block ends with each pass of the loop.
        const QSignalBlocker quiet(edits[i]);
        edits[i]->setText(rgb ? QString::number(parts[i]) : QString());
    }
    if (moveEditor && rgb && picker_->panel) picker_->panel->SetColour(QColor::fromRgb(*rgb));
}

void BacklightPage::ColourChosen(QColor colour) {
    // Compares the picked colour with the palette entry now selected. QColor::rgb() reports opaque
    // values on both sides, so alpha plays no part. Without a selected colour, or with multicolour
    // or "off", there is no match.
    const std::optional<int> index = ShownColourIndex();
    const bool basic = index && *index >= 0 && *index < static_cast<int>(kBasicPalette.size()) &&
                       colour.rgb() == QColor::fromRgb(kBasicPalette[std::size_t(*index)]).rgb();
    // Only the basic colours exist on the keyboard: a colour picked elsewhere is not kept.
    if (!basic) RefreshColorPreview(false);
}

// Finds which of the three edits changed, copies its number to the matching box and fires that
// box's event, as if the box itself had been used. Text that is not a number, such as an empty
// field, counts as 0.
void BacklightPage::ValueEdited(QLineEdit* edit) {
    TSkin* page = PageSkin();
    if (page == nullptr || picker_ == nullptr) return;
    const std::array<QLineEdit*, 3> edits{picker_->red, picker_->green, picker_->blue};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i] != edit) continue;
        bool ok = false;
        const int value = edit->text().toInt(&ok, 10);
        page->SetSpinValue(kPreviewBoxes[i], ok ? value : 0, {});
        page->FireButtonEvent(kPreviewBoxes[i]);
        return;
    }
}

// Dispatches by the name of the control; a name that matches no branch has no effect.
void BacklightPage::Handle(TSkin* skin, TSkinButton* control) {
    if (control == nullptr) return;
    TClassDeviceRV57& model = ctx_.model;
    ProfileRecord* p = ShownProfile();
    if (p == nullptr) return;
    const std::string& name = control->Name;
    // A snapshot from before the change, good for asking which mode is on but not for storing,
    // since SetSetting works on its own copy.
    const SettingsBlock st = p->SettingsCopy();

    if (name == backlightskin::kLightEffect || name == backlightskin::kLightEffectUserMode) {
        SetSetting<SettingsBlock::UserMode>(name == backlightskin::kLightEffectUserMode ? 1 : 0);
        RefreshBacklightPage();
        model.LiveUpdate(0, false, false);
        return;
    }
    for (std::size_t h = 0; h < kBasicColours.size(); ++h) {
        if (name != kBasicColours[h]) continue;
        // In user mode a colour button picks the paint and at once colours the selected keys;
        // otherwise it sets the colour of the effect.
        if (st.Get<SettingsBlock::UserMode>()) {
            p->Set<ProfileRecord::PaintColour>(static_cast<std::uint8_t>(h));
            RefreshBacklightPage();
            // Cells hold the colour plus one, because 0 is a dark key: button 2 paints 3. The
            // ninth button has index 8 and passes 9, which PaintSelectedKeys turns into 0. With
            // Ctrl held, any button paints 0. The keyboard is updated only if a key was selected.
            const bool erase = CurrentSkinInput().ControlKeyDown();
            if (PaintSelectedKeys(st.Get<SettingsBlock::UserModeIndex>(),
                                  erase ? 0 : static_cast<int>(h) + 1))
                model.LiveUpdate(1, false, false);
        } else {
            SetSetting<SettingsBlock::EffectColour>(static_cast<std::uint8_t>(h));
            RefreshBacklightPage();
            model.LiveUpdate(0, false, false);
        }
        return;
    }
    for (std::size_t l = 0; l < kSideColours.size(); ++l) {
        if (name != kSideColours[l]) continue;
        SetSetting<SettingsBlock::SideColour>(static_cast<std::uint8_t>(l));
        RefreshBacklightPage();
        model.LiveUpdate(0, false, false);
        return;
    }
    // Wraps a menu choice with the usual refresh and live update. It captures neither p nor st:
    // SetSetting asks for the shown profile again when the choice is made.
    auto chosen = [this, &model](auto apply) {
        return [this, &model, apply](int tag) {
            apply(static_cast<std::uint8_t>(tag));
            RefreshBacklightPage();
            model.LiveUpdate(0, false, false);
        };
    };
    if (name == backlightskin::kBacklightEffect) {
        ctx_.window.PopupAtElement(effectMenu_, skin, name, false, chosen([this](std::uint8_t tag) {
                                       // Choosing an effect also leaves user mode, just as
                                       // choosing a user map below enters it, so the choice is
                                       // visible at once.
                                       SetSetting<SettingsBlock::UserMode>(0);
                                       SetSetting<SettingsBlock::Effect>(tag);
                                   }));
        return;
    }
    if (name == backlightskin::kBacklightEffectUserMode) {
        ctx_.window.PopupAtElement(userModeMenu_, skin, name, false,
                                   chosen([this](std::uint8_t tag) {
                                       SetSetting<SettingsBlock::UserMode>(1);
                                       SetSetting<SettingsBlock::UserModeIndex>(tag);
                                   }));
        return;
    }
    if (name == backlightskin::kSideBacklightEffect) {
        ctx_.window.PopupAtElement(sideMenu_, skin, name, false, chosen([this](std::uint8_t tag) {
                                       SetSetting<SettingsBlock::SideEffect>(tag);
                                   }));
        return;
    }
    // Negative positions become 0 before the narrowing; -1 would otherwise turn into 255.
    const auto position = static_cast<std::uint8_t>(std::max(0, control->SliderPos));
    if (name == backlightskin::kBrightness || name == backlightskin::kSpeed) {
        SetSetting<SettingsBlock::UserChanged>(1);
        if (name == backlightskin::kBrightness)
            SetSetting<SettingsBlock::Brightness>(position);
        else
            SetSetting<SettingsBlock::EffectSpeed>(position);
        // The position came from the slider itself, so the page needs no refresh, only a throttled
        // push.
        PushSlider();
        return;
    }
    if (name == backlightskin::kSideBrightness || name == backlightskin::kSideSpeed) {
        if (name == backlightskin::kSideBrightness)
            SetSetting<SettingsBlock::SideBrightness>(position);
        else
            SetSetting<SettingsBlock::SideSpeed>(position);
        PushSlider();
        return;
    }
}

// Limits how often a dragged slider reaches the keyboard. With steps at 0, 30 and 60 ms, the first
// is pushed at once and the timer pushes the state of the last at about 100 ms. If there is no
// timer, each step is pushed directly.
void BacklightPage::PushSlider() {
    // The first step of a drag goes at once; later steps inside the period wait for its end,
    // which pushes what the settings then hold.
    if (sliderPush_ && sliderPush_->isActive()) {
        // A flag is enough, since the caller has already stored the new value in the profile.
        sliderPushPending_ = true;
        return;
    }
    ctx_.model.LiveUpdate(0, false, false);
    if (sliderPush_) sliderPush_->start();
}

void BacklightPage::SliderPushDue() {
    // Nothing moved during the period, so the timer is not restarted and the next step goes out at
    // once.
    if (!sliderPushPending_) return;
    sliderPushPending_ = false;
    ctx_.model.LiveUpdate(0, false, false);
    // Starts another period after a push, so a drag that goes on keeps its spacing.
    if (sliderPush_) sliderPush_->start();
}

// Changes one key in the caller's copy of the lighting; the caller has to store it. A key without
// a light address changes nothing and gives false. The key must be a picture index, since it also
// indexes the light map.
bool BacklightPage::SetKeyCell(LightingBlock& lighting, int matrix, int key, std::uint8_t value) {
    const auto address = ctx_.model.KeyLedAddress(key);
    if (!address) return false;
    lighting.Matrix(static_cast<std::size_t>(matrix))[MatrixCell(*address)] = value;
    const std::uint8_t entry = ctx_.model.KeyLedMap()[static_cast<std::size_t>(key)];
    // Keys whose map entry belongs to a state light are also marked in the model, one bit each:
    // bit 2 gives mask 4.
    for (const StateLedKey& s : kStateLedKeys)
        if (s.mapEntry == entry) ctx_.model.MarkStateLedChanges(std::uint8_t(1u << s.bit));
    return true;
}

// Gives all selected keys the same cell value and stores the block once. The result says whether
// any key was selected, not whether a cell changed, and decides in Handle if a live update
// follows.
bool BacklightPage::PaintSelectedKeys(int matrix, int value) {
    ProfileRecord* p = ShownProfile();
    if (picture_ == nullptr || p == nullptr) return false;
    // Only 1 to 8 are colours; 0 and everything outside, such as the 9 of the ninth button, make
    // the key dark.
    const auto cell = static_cast<std::uint8_t>(value < 0 || value > 8 ? 0 : value);
    LightingBlock lighting = p->LightingCopy();
    bool any = false;
    for (int k = 0; k < static_cast<int>(kPictureKeyCount); ++k) {
        if (!picture_->IsKeySelected(k)) continue;
        any = true;
        SetKeyCell(lighting, matrix, k, cell);
    }
    p->StoreLighting(lighting);
    return any;
}

// Handles a key of the keyboard picture, in user mode only: with Ctrl it changes the selection,
// without it paints that one key. Elements that are not keys give a negative index and are
// ignored.
void BacklightPage::PictureEvent(TSkin* skin, TSkinButton* control) {
    ProfileRecord* p = ShownProfile();
    if (picture_ == nullptr || p == nullptr) return;
    const int key = picture_->KeyIndex(control);
    if (key < 0) return;
    const SettingsBlock st = p->SettingsCopy();
    if (!st.Get<SettingsBlock::UserMode>()) return;
    // Ctrl-click, or Ctrl+Space on the key cursor, selects.
    const bool select = skin && skin->ClickedByKey() ? skin->KeyClickWithControl()
                                                     : CurrentSkinInput().ControlKeyDown();
    if (select) {
        picture_->SetKeySelected(key, !picture_->IsKeySelected(key));
        return;
    }
    // A plain click ends any selection first, even when the key has no light and nothing is
    // painted.
    picture_->DeselectAllKeys();
    const auto address = ctx_.model.KeyLedAddress(key);
    if (!address) return;
    const int matrix = st.Get<SettingsBlock::UserModeIndex>();
    LightingBlock lighting = p->LightingCopy();
    const std::uint8_t old =
        lighting.Matrix(static_cast<std::size_t>(matrix))[MatrixCell(*address)];
    // With paint colour 2, a dark key gets 3 and a key holding 5 goes to 0, so a second click
    // always undoes the first. Paint colour 8 gives 0 either way.
    const int paint = p->Get<ProfileRecord::PaintColour>();
    // A lit key goes dark; a dark one takes the paint colour (the ninth colour is "off").
    const std::uint8_t value =
        (old >= 1 && old <= 8) || paint >= kMulticolour ? 0 : static_cast<std::uint8_t>(paint + 1);
    SetKeyCell(lighting, matrix, key, value);
    // The changed copy must be stored before the live update, or the profile would still hold the
    // old colour of the key.
    p->StoreLighting(lighting);
    ctx_.model.LiveUpdate(1, false, false);
}

void BacklightPage::SetKeysSelectable(bool flag) {
    if (picture_ == nullptr) return;
    picture_->SetKeysSelectable(flag);
    // The marks come from painting user maps, so they are dropped once keys can no longer be
    // selected.
    if (!flag) ctx_.model.ClearStateLedChanges();
}

void BacklightPage::DeselectAllKeys() {
    if (picture_) picture_->DeselectAllKeys();
}

void BacklightPage::BringPictureToFront() {
    // The picture belongs over the backlight page; the other pages cover it.
    if (picture_ && ctx_.model.CurrentPage == kBacklightPage) picture_->Skin().BringSkinToFront();
}

void BacklightPage::ReleasePictureStates() {
    if (picture_) picture_->Skin().ReleaseStatePictures();
}

}  // namespace rv57
