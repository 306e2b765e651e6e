// The hot key (mode 0), fire mouse button (1), fire keyboard key (2) and macro selection (4)
// dialogs.
#include "macro/keydialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "keyfunc/keydescription.h"
#include "lang/textids.h"
#include "macro/formsetup.h"
#include "macro/macroskinnames.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

constexpr int kLeft = -1, kCentre = 0, kRight = 1;

constexpr std::array<const char*, 3> kLoopButtons{macroskin::kRepeatTimes, macroskin::kRepeatAlways,
                                                  macroskin::kRepeatBreak};
// Head bytes of the three loop modes, in the order of kLoopButtons.
constexpr std::array<std::size_t, 3> kLoopBytes{KeyRecordLayout::LoopTimes::offset,
                                                KeyRecordLayout::LoopUntilPressed::offset,
                                                KeyRecordLayout::LoopUntilReleased::offset};
// The loop buttons are one radio group of the selection dialog.
constexpr int kLoopGroup = 1;

QString Latin(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::uint8_t ActionKind(const KeyRecord& record) {
    return record.Get<KeyRecordLayout::TypeByte>() & 0x0F;
}

// A number field's value; 0 when it holds no number.
int FieldNumber(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit ? edit->text().toInt(&ok) : 0;
    return ok ? value : 0;
}

}  // namespace

KeyDialogs::KeyDialogs(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

void KeyDialogs::Build() {
    TSkin* skin = form_.skin_.get();
    if (skin == nullptr) return;
    TSkin& s = *skin;
    switch (form_.dialogMode_) {
        case TFormSetup::kHotKey: {
            s.SetButtonLabelColors(macroskin::kNone, ServiceText(text::kNone), kLeft, 9, kFontBold,
                                   kGrey, kSilver, kWhite, kDarkGrey, false, false, false);
            s.MakeToggleButton(macroskin::kNone, -1, false);
            for (const HotKeyModifier& m : kHotKeyModifiers) {
                s.SetButtonLabelColors(m.section, Latin(m.caption), kLeft, 9, kFontBold, kGrey,
                                       kSilver, kWhite, kDarkGrey, false, false, false);
                s.MakeToggleButton(m.section, -1, false);
            }
            s.SetButtonLabel(macroskin::kCaptionSingleKey, ServiceText(text::kSingleKey), kLeft, 10,
                             kWhite, kFontBold, true, false, false);
            s.SetButtonLabel(macroskin::kSingleKey, {}, kCentre, 8, kWhite, 0, false, false, false);
            form_.controls_.PlaceControlOnSkin(&s, macroskin::kSingleKey, ui_.TntCenterEditKeyboard,
                                               false, kElementColour, kElementColour);
            break;
        }
        case TFormSetup::kFireButton:
        case TFormSetup::kFireKey: {
            for (auto [name, id] : {std::pair{macroskin::kButtonCaption, text::kButton},
                                    std::pair{macroskin::kSpeedCaption, text::kFireSpeed},
                                    std::pair{macroskin::kTimesCaption, text::kFrequency}})
                s.SetButtonLabel(name, ServiceText(id), kRight, 10, kWhite, kFontBold, true, false,
                                 false);
            for (auto [name, id] :
                 {std::pair{macroskin::kSpeedHintCaption, text::kSpeedRangeHint},
                  std::pair{macroskin::kTimesHintCaption, text::kNumberRangeHint}})
                s.SetButtonLabel(name, ServiceText(id), kLeft, 8, kSilver, 0, true, false, false);
            for (auto [name, edit] : {std::pair{macroskin::kSpeed, ui_.CenterEditSpeed},
                                      std::pair{macroskin::kTimes, ui_.CenterEditRepeat}}) {
                s.SetButtonLabel(name, {}, kCentre, 9, kWhite, kFontBold, false, false, false);
                form_.controls_.PlaceControlOnSkin(&s, name, edit, false, kElementColour,
                                                   kElementColour);
            }
            if (form_.dialogMode_ == TFormSetup::kFireButton) {
                s.SetButtonLabelColors(macroskin::kBtn, {}, kCentre, 10, kFontBold, kGrey, kSilver,
                                       kRed, kDarkGrey, false, false, false);
            } else {
                s.SetButtonLabel(macroskin::kBtn, {}, kCentre, 9, kWhite, kFontBold, false, false,
                                 false);
                form_.controls_.PlaceControlOnSkin(&s, macroskin::kBtn, ui_.TntCenterEditKeyboard,
                                                   true, kElementColour, kElementColour);
            }
            break;
        }
        case TFormSetup::kMacroSelect: {
            s.MakeToggleButtons({kLoopButtons[0], kLoopButtons[1], kLoopButtons[2]}, kLoopGroup);
            for (const char* name :
                 {macroskin::kMacroSelect, kLoopButtons[0], kLoopButtons[1], kLoopButtons[2]})
                s.SetButtonLabelColors(name, {}, kCentre, 10, kFontBold, kGrey, kSilver, kRed,
                                       kDarkGrey, false, false, false);
            for (auto [name, id] :
                 {std::pair{macroskin::kCaptionMacroSelect, text::kSelectMacroFromList},
                  std::pair{macroskin::kCaptionRepeatTimes, text::kRepeat},
                  std::pair{macroskin::kCaptionRepeatAlways, text::kRepeatUntilPress},
                  std::pair{macroskin::kCaptionRepeatBreak, text::kRepeatUntilRelease}})
                s.SetButtonLabel(name, ServiceText(id), kLeft, 8, kWhite, 0, true, false, false);
            break;
        }
        default:
            break;
    }
}

void KeyDialogs::ShowCapturedKey(const QString& name, std::uint16_t word) {
    ui_.TntCenterEditKeyboard->setText(name);
    captureTag_ = word;
}

void KeyDialogs::ShowModifiers() {
    TSkin* s = form_.skin_.get();
    if (s == nullptr) return;
    const KeyRecord& r = store_.EditRecord();
    const bool none = r.Get<KeyRecordLayout::HotKeyNone>() != 0;
    s->SetButtonChecked(macroskin::kNone, none);
    for (const HotKeyModifier& m : kHotKeyModifiers) {
        s->SetButtonEnabled(m.section, !none);
        s->SetButtonChecked(m.section, !none && r.bytes[m.headByte] != 0);
    }
}

void KeyDialogs::Fill(bool dialogToo) {
    const KeyRecord& r = store_.EditRecord();
    TSkin* s = form_.skin_.get();
    switch (ActionKind(r)) {
        case kActionKeyCombination: {
            const CapturedKey key = RecordKeyAt(r, kHotKeyKeyIndex);
            ShowCapturedKey(key.name, key.word);
            ShowModifiers();
            break;
        }
        case kActionMouseRepeat:
        case kActionKeyRepeat:
            // A speed is shown from its low byte; the field's own check turns 0 into 1.
            ui_.CenterEditSpeed->setText(QString::number(r.EventWord(1) & 0xFF));
            ui_.CenterEditRepeat->setText(QString::number(r.PlayCount()));
            if (ActionKind(r) == kActionMouseRepeat) {
                choiceMenuTag_ = MouseChoiceOf(r);
                if (s)
                    s->SetButtonCaption(
                        macroskin::kBtn,
                        ServiceText(kMouseChoiceTexts[static_cast<std::size_t>(choiceMenuTag_)]));
            } else {
                const CapturedKey key = RecordKeyAt(r, kFireKeyIndex);
                ShowCapturedKey(key.name, key.word);
            }
            break;
        default:
            break;
    }
    if (dialogToo && s) s->RedrawButton({}, false);
}

void KeyDialogs::Event(TSkin* skin, TSkinButton* control) {
    if (skin == nullptr || control == nullptr) return;
    const std::string& name = control->Name;
    KeyRecord& r = store_.EditRecord();
    switch (form_.dialogMode_) {
        case TFormSetup::kHotKey:
            if (name == macroskin::kNone) {
                r.Set<KeyRecordLayout::HotKeyNone>(control->Checked ? 1 : 0);
                ShowModifiers();
                return;
            }
            for (const HotKeyModifier& m : kHotKeyModifiers)
                if (name == m.section) r.bytes[m.headByte] = control->Checked ? 1 : 0;
            return;
        case TFormSetup::kFireButton:
            if (name != macroskin::kBtn || !form_.host_.popupAtElement) return;
            form_.host_.popupAtElement(ui_.TntPopupMenu, skin, macroskin::kBtn, [this](int tag) {
                if (tag < 0 || tag >= static_cast<int>(kMouseChoiceTexts.size())) return;
                choiceMenuTag_ = tag;
                if (TSkin* s = form_.skin_.get())
                    s->SetButtonCaption(
                        macroskin::kBtn,
                        ServiceText(kMouseChoiceTexts[static_cast<std::size_t>(tag)]));
            });
            return;
        case TFormSetup::kMacroSelect: {
            if (name == macroskin::kMacroSelect) {
                if (!form_.host_.popupAtElement) return;
                form_.host_.popupAtElement(ui_.TntPopupMenu, skin, macroskin::kMacroSelect,
                                           [this](int tag) {
                                               if (tag < 0 || tag >= store_.Count()) return;
                                               form_.ShowMacroName(store_.MacroName(tag));
                                               form_.SelectMacro(tag);
                                           });
                return;
            }
            const auto it = std::find_if(kLoopButtons.begin(), kLoopButtons.end(),
                                         [&name](const char* b) { return name == b; });
            if (it == kLoopButtons.end()) return;
            for (std::size_t b : kLoopBytes) r.bytes[b] = 0;
            r.bytes[kLoopBytes[static_cast<std::size_t>(it - kLoopButtons.begin())]] = 1;
            return;
        }
        default:
            return;
    }
}

bool KeyDialogs::BuildAction() {
    KeyRecord& r = store_.EditRecord();
    switch (ActionKind(r)) {
        case kActionKeyCombination: {
            std::array<std::uint16_t, 5> codes{};
            codes[kHotKeyKeyIndex] = captureTag_;
            bool none = true;
            if (r.Get<KeyRecordLayout::HotKeyNone>() == 0) {
                const TSkin* s = form_.skin_.get();
                for (std::size_t i = 0; i < kHotKeyModifiers.size(); ++i) {
                    const HotKeyModifier& m = kHotKeyModifiers[i];
                    const bool on = s ? s->IsButtonChecked(m.section) : r.bytes[m.headByte] != 0;
                    codes[i] = on ? m.code : 0;
                    r.bytes[m.headByte] = on ? 1 : 0;
                    if (on) none = false;
                }
            }
            if (captureTag_ == 0 && none) return false;
            r.SetEvents(codes);
            r.SetPlayCount(0);
            return true;
        }
        case kActionMouseRepeat:
        case kActionKeyRepeat: {
            std::uint16_t press = 0;
            if (ActionKind(r) == kActionMouseRepeat) {
                static constexpr std::array<std::uint16_t, 3> kPresses{0x2001, 0x2002, 0x2004};
                const bool known = choiceMenuTag_ >= 0 && choiceMenuTag_ < 3;
                press = kPresses[known ? static_cast<std::size_t>(choiceMenuTag_) : 0];
            } else {
                press = captureTag_;
                if (press == 0) return false;
            }
            const int speed = FieldNumber(ui_.CenterEditSpeed);
            const auto delay =
                static_cast<std::uint16_t>(speed >= 0 && speed < 256 ? 0xC000 | speed : 0xC0FF);
            const auto times =
                static_cast<std::uint8_t>(std::clamp(FieldNumber(ui_.CenterEditRepeat), 0, 255));
            const auto release = static_cast<std::uint16_t>((press & 0x3FFF) | 0x4000);
            r.SetEvents({press, delay, release, delay});
            r.SetPlayCount(times);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace rv57
