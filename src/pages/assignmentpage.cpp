/*
 * Shows a profile's key assignments and game mode options on one skin page and writes clicks back
 * to the profile. Build sets up the controls with mostly empty labels, then fills in texts and
 * states through the same refresh methods that serve later changes. Handle sends a key button to
 * the key function menu, whose callback redraws that caption, and sends the mode and option
 * buttons through SetSettingsByte. The profile record is the shared state; it is fetched anew for
 * each use, and without it nothing is read or written.
 */
#include "pages/assignmentpage.h"

#include <QFileInfo>
#include <array>
#include <string>

#include "common/utf16.h"
#include "keyboard/profilekeys.h"
#include "keyfunc/keydescription.h"
#include "keyfunc/keyfunctions.h"
#include "lang/textids.h"
#include "pages/pageskinnames.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

// Counts the buttons on the skin, not the keys that have a record: kDeviceKeyCount limits the
// latter in the refresh methods.
constexpr int kKeyButtons = 10;
// One index b runs through all three tables, so a table of another length would pair wrong names
// or be read past its end.
static_assert(assignmentskin::kMacroButtons.size() == kKeyButtons &&
              assignmentskin::kMacroExtRects.size() == kKeyButtons &&
              assignmentskin::kMacroLabels.size() == kKeyButtons);
// Settings block bytes the page edits.
constexpr std::size_t kGameModeByte = 0;
constexpr std::size_t kGameOptionsByte = 1;

struct OptionToggle {
    const char* name;
    int bit;  // in the game mode options byte
    int caption;
};
// Bit numbers are shifts, not masks: 6 stands for 0x40. Handle leaves the bits not listed here as
// it finds them.
constexpr std::array<OptionToggle, 4> kOptions{{
    {assignmentskin::kGModeOptionDisAltTab, 1, 120},
    {assignmentskin::kGModeOptionDisAltF4, 2, 121},
    {assignmentskin::kGModeOptionDisShiftTab, 0, 122},
    {assignmentskin::kGModeOptionSwapWasd, 6, 176},
}};
// Kept out of kOptions because it has no bit in the options byte; a click on it matches no branch
// in Handle and changes no setting.
constexpr const char* kWindowsKeyOption = assignmentskin::kGModeOptionDisWin;

// Toggle groups of the page: the game mode switch, and the Windows key option alone in its
// group, so that a click leaves it checked (the keyboard always locks that key in game mode).
constexpr int kGameModeGroup = 0;
constexpr int kWindowsKeyGroup = 1;

std::string KeyButton(int b) {
    return assignmentskin::kMacroButtons[static_cast<std::size_t>(b)];
}

// The key button `name` stands for (0 to 9), or -1.
int KeyButtonIndex(const std::string& name) {
    for (int b = 0; b < kKeyButtons; ++b)
        if (name == KeyButton(b)) return b;
    return -1;
}

void Label(TSkin& s, const char* name, const QString& text, int align, int size,
           std::uint32_t colour) {
    s.SetButtonLabel(name, text, align, size, colour, kFontBold, true, false, false);
}

}  // namespace

// Tries the most specific text first: a description for the four action types below, then the
// program's file name or the string to send, and last the general name of the function.
QString KeyCaption(const KeyRecord& record, const QString& programPath, const QString& sendString,
                   const std::function<QString(int)>& text) {
    // Repeats, key combinations and macros read as their dialogs show them.
    switch (record.ActionType() & 0x0F) {
        case kActionMouseRepeat:
            // The first argument is a numbering of its own, not the action type: 0 for a
            // combination, 1 for a mouse repeat, 2 for a key repeat, 3 for a macro.
            return DescribeKeyAction(1, record, text);
        case kActionKeyCombination:
            return DescribeKeyAction(0, record, text);
        case kActionKeyRepeat:
            return DescribeKeyAction(2, record, text);
        case kActionMacro:
            return DescribeKeyAction(3, record, text);
        default:
            break;
    }
    int code = record.FunctionCode();
    // Code 0 means that the record names no function itself, so the action is looked up in the
    // menu templates. An action without a template reads as switched off.
    if (code == 0) {
        const MenuItem* m = FindMenuTemplate(MenuItemId::None, record.Action());
        code = m ? FunctionCodeOf(MenuTemplate(m->id)) : kFunctionButtonOff;
    }
    // Backslashes become slashes because QFileInfo splits at them on every platform:
    // C:\Tools\edit.exe gives edit.exe.
    if (code == kFunctionLaunch && !programPath.isEmpty())
        return QFileInfo(QString(programPath).replace(QLatin1Char('\\'), QLatin1Char('/')))
            .fileName();
    if (code == kFunctionString && !sendString.isEmpty()) return sendString;
    return text(code);
}

// Adds what the caption may cut short, such as the whole program path instead of the file name. An
// empty result means that the button gets no hint.
QString KeyHint(const KeyRecord& record, const QString& programPath, const QString& sendString) {
    int code = record.FunctionCode();
    // Must resolve the code just as KeyCaption does, or caption and hint would describe different
    // functions.
    if (code == 0) {
        const MenuItem* m = FindMenuTemplate(MenuItemId::None, record.Action());
        code = m ? FunctionCodeOf(MenuTemplate(m->id)) : kFunctionButtonOff;
    }
    if (code == kFunctionLaunch && !programPath.isEmpty()) return VisibleText(programPath);
    if (code == kFunctionString && !sendString.isEmpty()) return VisibleText(sendString);
    return {};
}

bool AssignmentPage::MakeAuxiliary(QWidget* /*owner*/) {
    return true;  // the key function menu belongs to the main window
}

bool AssignmentPage::Build(TSkin& skin, QWidget* /*owner*/, int /*left*/, int /*top*/) {
    for (int b = 0; b < kKeyButtons; ++b) {
        const std::string button = KeyButton(b);
        const std::string rect = assignmentskin::kMacroExtRects[static_cast<std::size_t>(b)];
        skin.LinkButtons(button, rect, false, false, true);
        skin.SetButtonLabelColors3(button, QString(), 0, 10, kFontBold, kGrey, kSilver, kWhite,
                                   false, false, false);
        const std::string label = assignmentskin::kMacroLabels[static_cast<std::size_t>(b)];
        // The label counts from 1, the index from 0: b = 0 gives M1 and b = 9 gives M10.
        Label(skin, label.c_str(), QStringLiteral("M%1").arg(b + 1), 0, 10, kWhite);
    }
    Label(skin, assignmentskin::kMacroButtonCaption, QString(), -1, 12, kWhite);
    Label(skin, assignmentskin::kGModeFunctionCaption, QString(), -1, 12, kWhite);
    Label(skin, assignmentskin::kGModeOnCaption, QString(), 0, 10, kGrey);
    Label(skin, assignmentskin::kGModeOffCaption, QString(), 0, 10, kGrey);
    skin.MakeToggleButtons({assignmentskin::kGModeOn, assignmentskin::kGModeOff}, kGameModeGroup);
    for (const char* name : {assignmentskin::kGModeOn, assignmentskin::kGModeOff})
        skin.SetButtonLabelColors(name, QString(), 0, 10, kFontBold, kGrey, kSilver, kWhite,
                                  kDarkGrey, false, false, false);
    for (const OptionToggle& o : kOptions) {
        // The options pass -1 instead of one of the group numbers above; their bits are set and
        // cleared independently of each other.
        skin.MakeToggleButton(o.name, -1, false);
        skin.SetButtonLabelColors3(o.name, QString(), -1, 10, kFontBold, kGrey, kSilver, kWhite,
                                   false, false, false);
    }
    skin.MakeToggleButton(kWindowsKeyOption, kWindowsKeyGroup, false);
    skin.SetButtonLabel(kWindowsKeyOption, QString(), -1, 10, kWhite, kFontBold, false, false,
                        false);
    // These three find the page through ctx_.Page, not through the skin parameter, and do nothing
    // if it returns null. Texts come first, then the mode switch, then the option states.
    UpdateCaptions();
    RefreshModeButtons();
    Refresh();
    return true;
}

void AssignmentPage::Handle(TSkin* skin, TSkinButton* control) {
    if (skin == nullptr || control == nullptr) return;
    const std::string name = control->Name;
    // The callback holds this, so the page must still exist when a function is picked.
    if (const int b = KeyButtonIndex(name); b >= 0) {
        // Keys past the third have no record: the menu opens, a pick changes nothing.
        ctx_.window.OpenKeyFunctionMenu(skin, name, b, [this, b] { RefreshKeyCaption(b); });
        return;
    }
    if (name == assignmentskin::kGModeOn || name == assignmentskin::kGModeOff) {
        SetSettingsByte(kGameModeByte, name == assignmentskin::kGModeOn ? 1 : 0);
        return;
    }
    for (const OptionToggle& o : kOptions) {
        if (name != o.name) continue;
        ProfileRecord* p = ctx_.model.Profile(-1);
        if (p == nullptr) return;
        std::uint8_t bits = p->Span<ProfileRecord::Settings>()[kGameOptionsByte];
        const auto mask = static_cast<std::uint8_t>(1u << o.bit);
        // The bit follows the button's checked state and is not flipped blindly, so record and
        // button agree. With bits 0x06, checking the option on bit 6 gives 0x46; unchecking the
        // one on bit 2 then gives 0x42.
        bits =
            static_cast<std::uint8_t>(skin->IsButtonChecked(o.name) ? bits | mask : bits & ~mask);
        SetSettingsByte(kGameOptionsByte, bits);
        return;
    }
}

void AssignmentPage::SetSettingsByte(std::size_t offset, std::uint8_t value) {
    ProfileRecord* p = ctx_.model.Profile(-1);
    if (p == nullptr) return;
    // The byte is stored before LiveUpdate is called, so the update can work from the new value.
    p->Span<ProfileRecord::Settings>()[offset] = value;
    ctx_.model.LiveUpdate(0, false, false);
}

void AssignmentPage::UpdateCaptions() {
    TSkin* s = ctx_.Page(kAssignmentPage);
    if (s == nullptr) return;
    // Key captions contain texts from ctx_.Text too, so they are rebuilt along with the fixed
    // ones.
    for (int k = 0; k < static_cast<int>(kDeviceKeyCount); ++k) RefreshKeyCaption(k);
    s->SetButtonCaption(assignmentskin::kMacroButtonCaption, ctx_.Text(text::kKeySetting));
    s->SetButtonCaption(assignmentskin::kGModeOnCaption, ctx_.Text(text::kOn));
    s->SetButtonCaption(assignmentskin::kGModeOffCaption, ctx_.Text(text::kOff));
    s->SetButtonCaption(assignmentskin::kGModeFunctionCaption, ctx_.Text(text::kGModeFunction));
    s->SetButtonCaption(assignmentskin::kGModeOn, ctx_.Text(text::kOn));
    s->SetButtonCaption(assignmentskin::kGModeOff, ctx_.Text(text::kOff));
    for (const OptionToggle& o : kOptions) s->SetButtonCaption(o.name, ctx_.Text(o.caption));
    s->SetButtonCaption(kWindowsKeyOption, ctx_.Text(text::kDisableWindowsKey));
}

void AssignmentPage::RefreshModeButtons() {
    TSkin* s = ctx_.Page(kAssignmentPage);
    const ProfileRecord* p = ctx_.model.Profile(-1);
    if (s == nullptr || p == nullptr) return;
    // Any value other than 0 counts as on, though Handle writes only 0 or 1.
    const bool on = p->Span<ProfileRecord::Settings>()[kGameModeByte] != 0;
    s->SetButtonChecked(on ? assignmentskin::kGModeOn : assignmentskin::kGModeOff, true);
}

// Leaves the game mode switch alone; after a change of profile, RefreshModeButtons has to be
// called as well.
void AssignmentPage::Refresh() {
    TSkin* s = ctx_.Page(kAssignmentPage);
    const ProfileRecord* p = ctx_.model.Profile(-1);
    if (s == nullptr || p == nullptr) return;
    for (int k = 0; k < static_cast<int>(kDeviceKeyCount); ++k) RefreshKeyCaption(k);
    const std::uint8_t bits = p->Span<ProfileRecord::Settings>()[kGameOptionsByte];
    // For bits 0x46 this checks the options on bits 1, 2 and 6 and unchecks the one on bit 0.
    for (const OptionToggle& o : kOptions) s->SetButtonChecked(o.name, (bits >> o.bit) & 1);
    s->SetButtonChecked(kWindowsKeyOption, true);
}

void AssignmentPage::RefreshKeyCaption(int key) {
    TSkin* s = ctx_.Page(kAssignmentPage);
    const ProfileRecord* p = ctx_.model.Profile(-1);
    // Build and Handle may deal with buttons beyond the stored keys, so the index is checked
    // before it is used to reach into the record.
    if (s == nullptr || p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return;
    const auto k = static_cast<std::size_t>(key);
    KeyRecord record;
    record.Assign(std::span<const std::uint8_t>(p->KeyAction(k), kKeyRecordSize));
    const QString path = ReadUtf16Buffer(p->ProgramPath(k));
    const QString text = ReadUtf16Buffer(p->SendString(k));
    s->SetButtonCaption(KeyButton(key),
                        KeyCaption(record, path, text, [this](int id) { return ctx_.Text(id); }));
    // An empty hint is passed on as well, switched off, so that the text of an earlier assignment
    // does not linger.
    const QString hint = KeyHint(record, path, text);
    s->SetButtonHint(KeyButton(key), hint, !hint.isEmpty(), false);
}

}  // namespace rv57
