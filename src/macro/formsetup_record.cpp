// Recording keys into the code list, and the insert pages (record or insert a delay at the
// current row, with Cancel undoing everything the page did).
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/keynames.h"
#include "macro/formsetup.h"
#include "skin/skinmessage.h"

namespace rv57 {

namespace {

using L = KeyRecordLayout;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kInsertDelayDefaultMs = 20;

// Language texts.
constexpr int kTextSelectMacroFirst = 140;
constexpr int kTextInsertDelayCaption = 144;
constexpr int kTextDelayOn = 160, kTextDelayOff = 161, kTextDelayFixed = 162;
constexpr int kTextInsert = 183, kTextPlaybackOption = 184;
constexpr int kTextStart = 194, kTextStop = 195;
constexpr int kTextSave = 83;
// Captions of the insert modes 0..3: record before, record after, delay before, delay after.
constexpr std::array<int, 4> kInsertModeTexts{142, 143, 196, 197};

constexpr std::string_view kMainRecordButtons[] = {"BUTTON_Start_Record", "BUTTON_Record_Start",
                                                   "BUTTON_Record_Stop"};
constexpr std::string_view kDelayButtons[] = {"BUTTON_Delay_ON", "BUTTON_Delay_OFF",
                                              "BUTTON_Delay_ON_FIXED"};

void StyleStateButton(TSkin& skin, std::string_view name, const QString& text, int align,
                      std::uint32_t down) {
    skin.SetButtonLabelColors(name, text, align, 10, kFontBold, 0x808080, 0xC0C0C0, down, 0x4B4B4B,
                              false, false, false);
}

// The list's top: the scroll position, which the list keeps per row.
int TopRow(const QListWidget* list) {
    return list->verticalScrollBar()->value();
}

int InsertModeText(int mode) {
    return kInsertModeTexts[static_cast<std::size_t>(std::clamp(mode, 0, 3))];
}

}  // namespace

// ---- Recording ----------------------------------------------------------------------------

const KeyRecord& TFormSetup::RecordingHead() const {
    return insertRecording_ ? insertSettings_ : store_.EditRecord();
}

bool TFormSetup::RecordKeyEvent(std::uint32_t vk, std::uint16_t scan, std::uint8_t flags,
                                std::uint32_t time) {
    const bool active = isActiveWindow();
    QLineEdit* capture = TntCenterEditKeyboard;
    const bool capturing = capture && capture->isVisible() && capture->hasFocus();
    const KeyLookup key = KeyFromEvent(vk, scan, flags);

    if (const std::optional<RecordedKey> taken = recorder_.Take(key.code, flags, time)) {
        if (capturing) {
            if (taken->down) {
                capture->setText(key.name);
                captureTag_ = taken->word;
            }
        } else if (recording_) {
            const KeyRecord& head = RecordingHead();
            for (const RecordedRow& row :
                 RowsForKey(*taken, head.Get<L::RecordFlags>(), head.Get<L::FixedDelay>())) {
                const bool keyRow = row.kind != RecordedRow::Delay;
                const QString text = keyRow ? key.name : DelayRowText(row.word & kMaxDelayMs);
                if (!AddRecordedRow(
                        text, CodeRowValue(row.word, static_cast<CodeRowKind>(row.kind)), keyRow))
                    break;
            }
            if (TntListBoxMacroData->count() >= kMaxCodeRows) SetRecording(false, true);
        }
    }
    return active && (capturing || recording_);
}

bool TFormSetup::AddRecordedRow(const QString& text, std::uint32_t value, bool keyRow) {
    QListWidget* list = TntListBoxMacroData;
    const int before = list->count();
    if (!InsertCodeRow(insertPosition_, text, value)) return false;
    const bool appended = insertPosition_ < 0 || insertPosition_ >= before;
    if (keyRow) {
        listsBusy_ = true;
        if (insertPosition_ < 0) {
            list->setCurrentRow(list->count() - 1);
            list->scrollToBottom();
        } else {
            const int row = appended ? before : insertPosition_;
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
        }
        listsBusy_ = false;
    }
    if (insertPosition_ >= 0) ++insertPosition_;
    return true;
}

void TFormSetup::SetRecording(bool on, bool apply) {
    recording_ = on;
    if (TSkin* main = skins_[0].get()) {
        main->SetButtonChecked("BUTTON_Start_Record", on);
        main->SetButtonCaption("BUTTON_Start_Record", ServiceText(on ? kTextStop : kTextStart));
        main->SetButtonChecked("BUTTON_Record_Start", on);
        main->SetButtonEnabled("BUTTON_Record_Start", !on);
        main->SetButtonEnabled("BUTTON_Record_Stop", on);
        if (!apply && !insertRecording_) {
            const bool selected = SelectedMacro() >= 0;
            main->SetButtonEnabled("BUTTON_Start_Record", on || selected);
            main->SetButtonEnabled("BUTTON_Record_Start", !on && selected);
            main->SetButtonEnabled("BUTTON_Record_Stop", on && selected);
        }
    }
    if (!apply) return;

    QListWidget* list = TntListBoxMacroData;
    if (!on) {
        const int top = TopRow(list);
        const int current = list->currentRow();
        SwitchRecorderHook(false, true);
        if (list->count() > 0) BuildAction(false);
        // Reloads what was just stored, so the list shows the macro as the store holds it.
        SelectMacro(SelectedRow());
        list->verticalScrollBar()->setValue(top);
        MakeOnlySelected(current);
        EnableMainControls(true);
        UpdateInsertControls(true);
        return;
    }
    if (insertPosition_ == -1) {
        // Recording at the end replaces the macro's content.
        store_.EditRecord().SetAction(GetMacroTemplate());
        FillCodeList(false);
    }
    store_.NameUnnamedMacros(false);
    EnableMainControls(false);
    UpdateInsertControls(false);
    SwitchRecorderHook(true, true);
}

void TFormSetup::SwitchRecorderHook(bool on, bool remember) {
    recorder_.Reset();
    if (remember) hookWanted_ = on;
    if (host_.setKeyboardHook) host_.setKeyboardHook(on);
}

void TFormSetup::StartRecordFromMain() {
    insertRecording_ = false;
    if (!recording_ && SelectedMacro() < 0) {
        ShowSkinMessage(QStringLiteral("skin_message_hint.ini"), ServiceText(kTextSelectMacroFirst),
                        {}, {});
        SetRecording(false, false);
        if (TSkin* main = skins_[0].get()) main->ResetSkinMouse();
        return;
    }
    insertPosition_ = -1;
    SetRecording(!recording_, true);
    TntListBoxMacroData->setFocus();
}

void TFormSetup::StartRecordAt(int position) {
    insertPosition_ = position;
    SetRecording(!recording_, true);
}

// ---- The insert pages -----------------------------------------------------------------------

void TFormSetup::BuildInsertPages() {
    skins_[2].reset();
    skins_[1].reset();
    TSkin* main = skins_[0].get();
    const AppServices* services = Services();
    const TSkinButton* place = main ? main->FindButton("Page Insert Option") : nullptr;
    if (!place || !services) return;
    const int left = place->HitArea.Left, top = place->HitArea.Top;
    QPointer<TFormSetup> guard(this);
    const auto handler = [guard](TSkin* s, TSkinButton* c) {
        if (guard) guard->SkinEvent(s, c);
    };
    skins_[1] = TSkin::CreateSkin(services->SkinsFolder(), QStringLiteral("skin_macro_insert.ini"),
                                  this, handler, left, top);
    main->SetButtonVisible("Page Insert Option", false);
    if (!skins_[1]) return;
    TSkin& page = *skins_[1];
    if (const TSkinButton* inner = page.FindButton("Page Insert Option")) {
        skins_[2] = TSkin::CreateSkin(services->SkinsFolder(),
                                      QStringLiteral("skin_macro_insert_delay.ini"), this, handler,
                                      left + inner->HitArea.Left, top + inner->HitArea.Top);
        page.SetButtonVisible("Page Insert Option", false);
    }

    StyleStateButton(page, "Ok", ServiceText(kTextSave), 0, 0xFFFFFF);
    StyleStateButton(page, "Cancel", ServiceText(kTextCancel), 0, 0xFFFFFF);
    StyleStateButton(page, "BUTTON_Start_Record", ServiceText(kTextStart), 0, 0xFFFFFF);
    page.MakeToggleButton("BUTTON_Start_Record", -1, false);
    StyleStateButton(page, "Insert Mode Select", ServiceText(InsertModeText(insertMenuTag_)), -1,
                     0xFF0000);
    page.MakeToggleButtons({kDelayButtons[0], kDelayButtons[1], kDelayButtons[2]}, 1);
    page.MakeToggleButton("BUTTON_Delay_ON_OFF", -1, false);
    for (auto [caption, text] : {std::pair{"Caption Delay On", kTextDelayOn},
                                 std::pair{"Caption Delay Off", kTextDelayOff},
                                 std::pair{"Caption Delay Fixed", kTextDelayFixed}})
        page.SetButtonLabel(caption, ServiceText(text), -1, 8, kWhite, 0, false, false, false);
    PlaceNumberField(page, "Edit_Fixed_Delay", "Caption Delay Fixed",
                     QStringLiteral("Macro_DelayEdit.bmp"), CenterEditFixedDelay1, false);
    if (TSkin* delay = skins_[2].get()) {
        delay->SetButtonLabel("Caption Delay Fixed", ServiceText(kTextInsertDelayCaption), -1, 10,
                              kWhite, kFontBold, false, false, false);
        PlaceNumberField(*delay, "Edit_Fixed_Delay", "Caption Delay Fixed",
                         QStringLiteral("Macro_DelayEdit.bmp"), CenterEditInsertDelay, false);
    }
    for (int i = 0; i < static_cast<int>(kInsertModeTexts.size()); ++i)
        if (QAction* a = TntPopupMenuMacroInsert->actions().value(i))
            a->setText(ServiceText(kInsertModeTexts[static_cast<std::size_t>(i)]));
    if (main) main->BringSkinToFront();
}

void TFormSetup::OpenInsertPage(int page) {
    TSkin* main = skins_[0].get();
    TSkin* insert = skins_[1].get();
    TSkin* delay = skins_[2].get();
    if (!main || !insert || !delay) return;
    for (QLineEdit* e : {CenterEditRepeat, CenterEditFixedDelay1, CenterEditInsertDelay})
        if (e) e->hide();

    if (page == 0) {
        SetRecording(false, false);
        EnableMainControls(true);
        main->SetButtonCaption("Caption Insert Option", ServiceText(kTextPlaybackOption));
        main->SetButtonChecked("Macro_Item_Insert", false);
        UpdateRowControls(true);
        main->BringSkinToFront();
        controls_.PlaceControlOnSkin(main, "Edit_Times", CenterEditRepeat, false, kElementColour,
                                     kElementColour);
        return;
    }
    for (std::string_view b : kMainRecordButtons) main->SetButtonEnabled(b, false);
    EnableMainControls(false);
    UpdateInsertControls(true);
    main->SetButtonCaption("Caption Insert Option", ServiceText(kTextInsert));
    insert->SetButtonCaption("Insert Mode Select", ServiceText(InsertModeText(insertMenuTag_)));
    insert->BringSkinToFront();
    if (page == 1) {
        insert->SetButtonEnabled("Ok", false);
        controls_.PlaceControlOnSkin(insert, "Edit_Fixed_Delay", CenterEditFixedDelay1, false,
                                     kElementColour, kElementColour);
    } else {
        insert->SetButtonEnabled("Ok", true);
        delay->BringSkinToFront();
        controls_.PlaceControlOnSkin(delay, "Edit_Fixed_Delay", CenterEditInsertDelay, false,
                                     kElementColour, kElementColour);
    }
}

void TFormSetup::UpdateInsertControls(bool flag) {
    for (QLineEdit* e : {CenterEditFixedDelay1, CenterEditInsertDelay})
        if (e) e->setEnabled(flag);
    TSkin* insert = skins_[1].get();
    if (!insert) return;
    const bool recordingHere = insertRecording_ && recording_;
    const int rows = TntListBoxMacroData->count();
    insert->SetButtonChecked("BUTTON_Start_Record", recordingHere);
    insert->SetButtonCaption("BUTTON_Start_Record",
                             ServiceText(recordingHere ? kTextStop : kTextStart));
    insert->SetButtonEnabled("BUTTON_Start_Record", rows < kMaxCodeRows);
    insert->SetButtonEnabled("Insert Mode Select", flag);
    for (std::string_view b : kDelayButtons) insert->SetButtonEnabled(b, flag);
    insert->SetButtonEnabled("Ok", recording_ || (snapshotTaken_ && rows != snapshot_.rowCount));
}

void TFormSetup::InsertPageEvent(TSkin* skin, TSkinButton* control) {
    if (!control || skin != skins_[1].get()) return;
    const std::string& name = control->Name;
    auto& flags = insertSettings_.bytes[L::RecordFlags::offset];
    if (name == "Insert Mode Select") {
        if (host_.popupAtElement) {
            QPointer<TFormSetup> guard(this);
            host_.popupAtElement(TntPopupMenuMacroInsert, skin, "Insert Mode Select",
                                 [guard](int tag) {
                                     if (!guard || tag < 0 || tag > 3) return;
                                     guard->insertMenuTag_ = tag;
                                     guard->OpenInsertPage(tag / 2 + 1);
                                 });
        }
    } else if (name == "BUTTON_Delay_ON") {
        flags = static_cast<std::uint8_t>((flags | kFlagRecordDelays) & ~kFlagFixedDelay);
    } else if (name == "BUTTON_Delay_OFF") {
        flags = static_cast<std::uint8_t>(flags & ~(kFlagRecordDelays | kFlagFixedDelay));
    } else if (name == "BUTTON_Delay_ON_FIXED") {
        flags = static_cast<std::uint8_t>(flags | kFlagRecordDelays | kFlagFixedDelay);
    } else if (name == "BUTTON_Delay_ON_OFF") {
        flags = static_cast<std::uint8_t>(control->Checked ? flags | kFlagRecordDelays
                                                           : flags & ~kFlagRecordDelays);
    } else if (name == "BUTTON_Start_Record") {
        if (insertMenuTag_ == 0 || insertMenuTag_ == 1) StartInsertRecording();
    } else if (name == "Ok") {
        InsertPageOk();
    } else if (name == "Cancel") {
        InsertPageCancel();
    }
}

void TFormSetup::StartInsertRecording() {
    insertRecording_ = true;
    if (!recording_) TakeInsertSnapshot();
    if (!recording_ && SelectedMacro() < 0) {
        SetRecording(false, false);
        if (TSkin* main = skins_[0].get()) main->ResetSkinMouse();
        UpdateInsertControls(true);
        return;
    }
    const QListWidget* list = TntListBoxMacroData;
    const int rows = list->count(), current = list->currentRow();
    const bool after = insertMenuTag_ == 1;
    if (current >= 0 && current < rows)
        insertPosition_ = current + (after ? 1 : 0);
    else
        insertPosition_ = rows == 0 ? -1 : (after ? rows : 0);
    SetRecording(!recording_, true);
}

void TFormSetup::TakeInsertSnapshot() {
    if (snapshotTaken_) return;
    const QListWidget* list = TntListBoxMacroData;
    snapshot_.record = store_.EditRecord();
    snapshot_.topRow = TopRow(list);
    snapshot_.currentRow = list->currentRow();
    snapshot_.rowCount = list->count();
    snapshotTaken_ = true;
}

void TFormSetup::InsertPageOk() {
    insertRecording_ = false;
    if (recording_) SetRecording(false, true);
    QListWidget* list = TntListBoxMacroData;
    if (insertMenuTag_ >= 2) {
        bool number = false;
        int ms = CenterEditInsertDelay ? CenterEditInsertDelay->text().toInt(&number) : 0;
        if (!number) ms = kInsertDelayDefaultMs;
        const std::uint16_t word = DelayWord(static_cast<unsigned>(std::max(ms, 0)));
        const int current = list->currentRow();
        const int rows = list->count();
        int position = current < 0 ? rows : current + (insertMenuTag_ == 3 ? 1 : 0);
        position = std::min(position, rows);
        if (InsertCodeRow(position, DelayRowText(word & kMaxDelayMs),
                          CodeRowValue(word, kRowDelay)))
            MakeOnlySelected(position);
    }
    BuildAction(false);
    snapshotTaken_ = false;
    OpenInsertPage(0);
    list->setFocus();
}

void TFormSetup::InsertPageCancel() {
    insertRecording_ = false;
    if (recording_) SetRecording(false, true);
    QListWidget* list = TntListBoxMacroData;
    if (snapshotTaken_) {
        KeyRecord& edit = store_.EditRecord();
        const auto name = edit.Span<L::Name>();
        std::copy(name.begin(), name.end(), snapshot_.record.Span<L::Name>().begin());
        edit = snapshot_.record;
        snapshotTaken_ = false;
        // The store took every recorded row as it came; it gets the macro back as it was.
        if (SelectedMacro() >= 0) store_.StoreEditRecord(SelectedMacro());
        FillCodeList(false);
        list->verticalScrollBar()->setValue(snapshot_.topRow);
        MakeOnlySelected(snapshot_.currentRow);
        UpdateInsertControls(true);
    }
    OpenInsertPage(0);
    list->setFocus();
}

}  // namespace rv57
