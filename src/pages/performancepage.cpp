/*
 * Puts three values of the shown profile on a skin page: the rollover byte, the repeat delay and
 * the repeat speed. Build lays out labels, buttons and sliders and then fills them from the
 * profile. A user's action comes back through Handle, which tells controls apart by name, writes
 * the profile and hands the value to the model. The refresh methods run the other way, from
 * profile to skin, and do nothing while the page or the profile is null.
 */
#include "pages/performancepage.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <string_view>

#include "controls/runtimecontrols.h"
#include "keyboard/profile.h"
#include "lang/textids.h"
#include "pages/pageskinnames.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

// Settings byte of the rollover mode: 0 the 16-key mode, 1 full key rollover.
constexpr std::size_t kRolloverByte = 20;

// Slider ranges of the repeat values.
constexpr int kDelayMax = 3;
// RepeatSpeedText divides by the same 31, so that the top index comes out at 30.00; the two have
// to change together.
constexpr int kSpeedMax = 31;

// Caption colours.

enum Align : int { kLeft = -1, kCentre = 0 };

// Build hands every field to the skin, while UpdateCaptions sends only name and text again. The
// name is a view, so it must point at characters that outlive the table.
struct Label {
    std::string_view name;
    int text;
    int align;
    int size;
    std::uint32_t colour;
};

// The plain captions of the page (they do not react to the mouse).
constexpr std::array<Label, 8> kLabels{{
    {performanceskin::kKeyModeCaption, text::kNKeyRollover, kLeft, 12, kWhite},
    {performanceskin::kKeyStdModeCaption, text::kSixteenKey, kCentre, 10, kGrey},
    {performanceskin::kKeyGameModeCaption, text::kFullKey, kCentre, 10, kGrey},
    {performanceskin::kSlowCaption, text::kSlow, kCentre, 10, kGrey},
    {performanceskin::kFastCaption, text::kFast, kCentre, 10, kGrey},
    {performanceskin::kRepeatSpeedSlowCaption, text::kSlow, kCentre, 10, kGrey},
    {performanceskin::kRepeatSpeedFastCaption, text::kFast, kCentre, 10, kGrey},
    {performanceskin::kTestRepeatCaption, text::kTestRepeat, kLeft, 10, kGrey},
}};

// The two rollover buttons, one radio group.
struct ModeButton {
    std::string_view name;
    int text;
    // Handle writes this to the rollover byte as it stands.
    std::uint8_t value;
};
// The order matters: RefreshModeButtons takes entry 0 for a zero byte and entry 1 for any other.
constexpr std::array<ModeButton, 2> kModeButtons{{
    {performanceskin::kKeyStdMode, text::kSixteenKey, 0},
    {performanceskin::kKeyGameMode, text::kFullKey, 1},
}};
constexpr int kModeGroup = 0;

constexpr const char* kDelaySlider = performanceskin::kRepeatDelay;
constexpr const char* kSpeedSlider = performanceskin::kRepeatSpeed;
constexpr const char* kDelayCaption = performanceskin::kRepeatDelayCaption;
constexpr const char* kSpeedCaption = performanceskin::kRepeatSpeedCaption;
constexpr const char* kTestField = performanceskin::kRepeatDelayTest;

}  // namespace

// Each step adds a quarter of a second: index 0 gives 0.25 and index 3 gives (3 * 250 + 250) /
// 1000 = 1.00. The index is not clamped here; ShowRepeatDelay does that first.
QString RepeatDelayText(int delay) {
    return QString::asprintf("...%.2f Sec.", (delay * 250 + 250) / 1000.0);
}

// Linear from 2.50 at index 0 to 30.00 at index 31; index 1 gives 27.5 / 31 + 2.5, shown as 3.39.
QString RepeatSpeedText(int speed) {
    // Single precision, as the keyboard's own tools round it.
    const float rate = static_cast<float>(speed * 27.5 / 31 + 2.5);
    return QString::asprintf("...%.2f T/S.", static_cast<double>(rate));
}

bool PerformancePage::MakeAuxiliary(QWidget* owner) {
    // The member is a QPointer, so a plain pointer carries the edit through the call. It is stored
    // back even when the call fails, and the result tells the caller.
    QLineEdit* edit = testEdit_;
    const bool made = ctx_.window.Controls().CreateTextEdit(edit, false, owner, {}, {}, 0);
    testEdit_ = edit;
    return made && edit != nullptr;
}

bool PerformancePage::Build(TSkin& skin, QWidget* /*owner*/, int /*left*/, int /*top*/) {
    for (const Label& l : kLabels)
        skin.SetButtonLabel(l.name, ctx_.Text(l.text), l.align, l.size, l.colour, kFontBold, true,
                            false, false);
    // Left empty here: ShowRepeat below writes the word and its value together.
    for (const char* caption : {kDelayCaption, kSpeedCaption})
        skin.SetButtonLabel(caption, QString(), kLeft, 12, kWhite, kFontBold, true, false, false);
    skin.MakeToggleButtons({kModeButtons[0].name, kModeButtons[1].name}, kModeGroup);
    for (const ModeButton& m : kModeButtons)
        skin.SetButtonLabelColors(m.name, ctx_.Text(m.text), kLeft, 10, kFontBold, kGrey, kSilver,
                                  kWhite, kDarkGrey, false, false, false);
    skin.MakeSlider(kDelaySlider, 0, kDelayMax, 0, false, true, false, 0, 0, 0, 0, false);
    skin.MakeSlider(kSpeedSlider, 0, kSpeedMax, 0, false, true, false, 0, 0, 0, 0, false);
    // These come last because they set the state of the buttons and sliders made above. They find
    // the page through ctx_, not through `skin`.
    RefreshModeButtons();
    ShowRepeat();
    return true;
}

void PerformancePage::Handle(TSkin* skin, TSkinButton* control) {
    ProfileRecord* profile = ctx_.model.Profile(-1);
    if (skin == nullptr || control == nullptr || profile == nullptr) return;
    TClassDeviceRV57& m = ctx_.model;
    const std::string& name = control->Name;
    for (const ModeButton& b : kModeButtons)
        if (name == b.name) {
            // The profile is changed before the update, so that the new mode is already in it when
            // LiveUpdate runs.
            profile->Span<ProfileRecord::Settings>()[kRolloverByte] = b.value;
            m.LiveUpdate(0, false, false);
            return;
        }
    if (name == kDelaySlider) {
        // Clamped before it is stored, so a position of 5 would be kept, shown and applied as 3.
        const int value = std::clamp(control->SliderPos, 0, kDelayMax);
        profile->Set<ProfileRecord::RepeatDelay>(value);
        m.SetTrialRepeatDelay(value);
        ShowRepeatDelay(value);
        m.ApplyRepeatDelay(value, false);
    } else if (name == kSpeedSlider) {
        // The same sequence as for the delay: profile, trial value, caption, then the apply call.
        const int value = std::clamp(control->SliderPos, 0, kSpeedMax);
        profile->Set<ProfileRecord::RepeatSpeed>(value);
        m.SetTrialRepeatSpeed(value);
        ShowRepeatSpeed(value);
        m.ApplyRepeatSpeed(value, false);
    }
}

// The two value captions hold a translated word and a number, so ShowRepeat rebuilds them whole;
// they are not in kLabels.
void PerformancePage::UpdateCaptions() {
    TSkin* skin = ctx_.Page(kPerformancePage);
    if (skin == nullptr) return;
    for (const Label& l : kLabels) skin->SetButtonCaption(l.name, ctx_.Text(l.text));
    for (const ModeButton& m : kModeButtons) skin->SetButtonCaption(m.name, ctx_.Text(m.text));
    ShowRepeat();
}

void PerformancePage::Refresh() {
    ShowRepeat();
}

void PerformancePage::RefreshModeButtons() {
    TSkin* skin = ctx_.Page(kPerformancePage);
    const ProfileRecord* profile = ctx_.model.Profile(-1);
    if (skin == nullptr || profile == nullptr) return;
    // Any non-zero byte counts as full key rollover: a 5 checks the second button and stays 5 in
    // the profile.
    const bool game = profile->Span<ProfileRecord::Settings>()[kRolloverByte] != 0;
    skin->SetButtonChecked(kModeButtons[game ? 1 : 0].name, true);
}

void PerformancePage::Shown() {
    // The QPointer is null when the edit was not made or has since been destroyed.
    if (!testEdit_) return;
    testEdit_->clear();
    // Chosen from the keyboard, the tab keeps the focus so that the arrows go on along the row.
    const auto* focus = qobject_cast<TSkinImage*>(QApplication::focusWidget());
    const bool byKeys = focus && focus->Skin() && focus->Skin()->ClickedByKey();
    ctx_.window.Controls().PlaceControlOnSkin(ctx_.Page(kPerformancePage), kTestField, testEdit_,
                                              !byKeys, kElementColour, kElementColour);
}

// Only reads the profile: a stored delay of 7 is shown as 3 (1.00 Sec.) and stays 7 until the
// slider is used.
void PerformancePage::ShowRepeat() {
    const ProfileRecord* profile = ctx_.model.Profile(-1);
    if (profile == nullptr) return;
    ShowRepeatDelay(profile->Get<ProfileRecord::RepeatDelay>());
    ShowRepeatSpeed(profile->Get<ProfileRecord::RepeatSpeed>());
}

// A profile read from a file may hold any number: the page shows it within the slider's range,
// so that caption and slider agree.
void PerformancePage::ShowRepeatDelay(int delay) {
    TSkin* skin = ctx_.Page(kPerformancePage);
    if (skin == nullptr) return;
    delay = std::clamp(delay, 0, kDelayMax);
    skin->SetButtonCaption(kDelayCaption, ctx_.Text(text::kRepeatDelay) + RepeatDelayText(delay));
    skin->SetSliderPosition(kDelaySlider, delay);
}

void PerformancePage::ShowRepeatSpeed(int speed) {
    TSkin* skin = ctx_.Page(kPerformancePage);
    if (skin == nullptr) return;
    speed = std::clamp(speed, 0, kSpeedMax);
    skin->SetButtonCaption(kSpeedCaption, ctx_.Text(text::kRepeatSpeed) + RepeatSpeedText(speed));
    skin->SetSliderPosition(kSpeedSlider, speed);
}

}  // namespace rv57
