#include "macro/macropage.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <algorithm>
#include <tuple>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/macromanager.h"
#include "macro/macrorecorder.h"
#include "macro/macrorename.h"
#include "macro/macrorows.h"

namespace rv57 {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xC0C0C0;
constexpr int kDefaultRowHeight = 16;

enum TextId : int {
    kTextSave = 83,
    kTextRecordBefore = 142,
    kTextRecordAfter = 143,
    kTextEditDelay = 146,
    kTextDelete = 147,
    kTextMacroName = 158,
    kTextMacroData = 159,
    kTextDelayOn = 160,
    kTextDelayOff = 161,
    kTextDelayFixed = 162,
    kTextRepeat = 163,
    kTextRepeatUntilPress = 164,
    kTextRepeatUntilRelease = 165,
    kTextPlaybackOption = 184,
    kTextMacroSelect = 185,
    kTextDelayTime = 186,
    kTextRecordMode = 187,
    kTextColumnNo = 188,
    kTextColumnDevice = 189,
    kTextColumnAction = 190,
    kTextColumnKey = 191,
    kTextInsertDelayBefore = 196,
    kTextInsertDelayAfter = 197,
};

// Row menu items, in order, with their texts; their index is their Tag.
struct RowItem {
    const char* name;
    int text;
};
constexpr RowItem kRowItems[] = {
    {"StartRecordBefore", kTextRecordBefore},
    {"StartRecordAfter", kTextRecordAfter},
    {"InsertDelay", kTextInsertDelayBefore},
    {"InsertDelay1", kTextInsertDelayAfter},
    {"EditDelay", kTextEditDelay},
    {"Delete", kTextDelete},
};
constexpr int kInsertItemTexts[] = {kTextRecordBefore, kTextRecordAfter, kTextInsertDelayBefore,
                                    kTextInsertDelayAfter};

constexpr const char* kCodeListSection = "BUTTON_List_key_sequence_ex";
constexpr const char* kColumnSections[] = {
    "BUTTON_List_key_sequence_ex_No", "BUTTON_List_key_sequence_ex_Device",
    "BUTTON_List_key_sequence_ex_Action", "BUTTON_List_key_sequence_ex_Key"};

}  // namespace

MacroPage::MacroPage(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

void MacroPage::Build() {
    TSkin& s = *form_.skin_;
    // 1. Menu captions.
    const QList<QAction*> rowItems = ui_.TntPopupMenuMacroEdit->actions();
    for (int i = 0; i < rowItems.size() && i < int(std::size(kRowItems)); ++i)
        rowItems[i]->setText(ServiceText(kRowItems[i].text));
    const QList<QAction*> insertItems = ui_.TntPopupMenuMacroInsert->actions();
    for (int i = 0; i < insertItems.size() && i < int(std::size(kInsertItemTexts)); ++i)
        insertItems[i]->setText(ServiceText(kInsertItemTexts[i]));

    // 2. Buttons.
    s.SetButtonCaption("Ok", ServiceText(kTextSave));
    s.MakeToggleButton("Macro_Item_Insert", -1, false);
    s.MakeToggleButton("BUTTON_Start_Record", -1, false);
    s.SetButtonLabelColors("BUTTON_Start_Record", {}, 0, 10, kFontBold, 0x808080, kGrey, 0xFF0000,
                           0x4B4B4B, false, false, false);
    s.SetButtonLabelColors("Macro_Select", {}, -1, 10, kFontBold, 0x808080, kGrey, 0xFF0000,
                           0x4B4B4B, false, false, false);

    // 3. Macro choice and name.
    s.SetButtonLabel("Caption Macro Select", ServiceText(kTextMacroSelect), -1, 10, kWhite,
                     kFontBold, true, false, false);
    s.SetButtonLabel("Edit_Macro_Name", {}, -1, 9, kWhite, kFontBold, true, false, false);
    form_.rename_->Reset(s.FindButton("Edit_Macro_Name") != nullptr);
    s.SetButtonLabel("Caption Macro Name", ServiceText(kTextMacroName), 0, 12, kWhite, kFontBold,
                     true, false, false);

    // Linked caption of a radio button, in the state colours.
    const auto linkedCaption = [&s](const char* button, const char* caption, int text, int size) {
        s.SetButtonLabelColors(caption, ServiceText(text), -1, size, kFontBold, 0x808080, kGrey,
                               kWhite, 0x4B4B4B, false, false, false);
        s.LinkButtons(button, caption, true, true, false);
    };

    // 4. Loop mode.
    s.SetButtonLabelColors("Caption Insert Option", ServiceText(kTextPlaybackOption), -1, 10,
                           kFontBold, 0x808080, kGrey, kWhite, 0x4B4B4B, false, false, false);
    s.MakeToggleButtons({kMacroLoopButtons[0], kMacroLoopButtons[1], kMacroLoopButtons[2]}, 1);
    linkedCaption(kMacroLoopButtons[0], "Caption Edit Times", kTextRepeat, 9);
    linkedCaption(kMacroLoopButtons[1], "Caption BUTTON_LoopTimes_Until_Press",
                  kTextRepeatUntilPress, 9);
    linkedCaption(kMacroLoopButtons[2], "Caption BUTTON_LoopTimes_Until_Release",
                  kTextRepeatUntilRelease, 9);
    form_.PlaceNumberField(s, "Edit_Times", "Caption Edit Times",
                           QStringLiteral("Macro_RepeatEdit.bmp"), ui_.CenterEditRepeat, true);

    // 5. Delay mode.
    s.SetButtonLabel("Caption Delay Time", ServiceText(kTextDelayTime), -1, 12, kWhite, kFontBold,
                     true, false, false);
    s.SetButtonLabel("Caption Edit Delay", QStringLiteral("ms"), -1, 9, kWhite, kFontBold, true,
                     false, false);
    s.MakeToggleButtons({kMacroDelayButtons[0], kMacroDelayButtons[1], kMacroDelayButtons[2]}, 2);
    linkedCaption(kMacroDelayButtons[0], "Caption Delay On", kTextDelayOn, 9);
    linkedCaption(kMacroDelayButtons[1], "Caption Delay Off", kTextDelayOff, 9);
    linkedCaption(kMacroDelayButtons[2], "Caption Delay Fixed", kTextDelayFixed, 9);
    form_.PlaceNumberField(s, "Edit_Fixed_Delay", "Caption Delay Fixed",
                           QStringLiteral("Macro_DelayEdit.bmp"), ui_.CenterEditFixedDelay, true);

    // 6. Record position.
    s.SetButtonLabel("Caption Record Mode", ServiceText(kTextRecordMode), -1, 10, kWhite, kFontBold,
                     true, false, false);
    s.MakeToggleButtons({"Record Before", "Record After"}, 3);
    for (auto [button, caption, text] :
         {std::tuple{"Record Before", "Caption Record Before", kTextRecordBefore},
          std::tuple{"Record After", "Caption Record After", kTextRecordAfter}}) {
        s.SetButtonLabel(caption, ServiceText(text), -1, 10, kWhite, kFontBold, false, false,
                         false);
        s.LinkButtons(button, caption, true, true, false);
    }

    // 7. Macro list.
    s.SetButtonLabel("BUTTON_List_MacroName", {}, 0, 9, kWhite, kFontBold, true, false, false);
    form_.controls_.PlaceControlOnSkin(&s, "BUTTON_List_MacroName", ui_.TntListBoxMacro, false,
                                       kElementColour, kElementColour);
    const TSkinButton* itemHeight = s.FindButton("BUTTON_List_MacroName ItemHeight");
    form_.manager_->SetRowHeight(itemHeight && itemHeight->HitArea.Height() > 0
                                     ? itemHeight->HitArea.Height()
                                     : kDefaultRowHeight);

    // 8. Code list and its columns.
    s.SetButtonLabel(kCodeListSection, {}, 0, 9, kWhite, kFontBold, true, false, false);
    for (auto [caption, text] : {std::pair{"Caption Key SeqEx NO", kTextColumnNo},
                                 std::pair{"Caption Key SeqEx Device", kTextColumnDevice},
                                 std::pair{"Caption Key SeqEx Action", kTextColumnAction},
                                 std::pair{"Caption Key SeqEx Key", kTextColumnKey}})
        s.SetButtonLabel(caption, ServiceText(text), 0, 9, kGrey, kFontBold, true, false, false);
    s.SetButtonLabel("Caption Macro Data", ServiceText(kTextMacroData), 0, 12, kWhite, kFontBold,
                     true, false, false);
    const TSkinButton* listSection = s.FindButton(kCodeListSection);
    const int listLeft = listSection ? listSection->HitArea.Left : 0;
    if (listSection) s.SetButtonEnabled(kCodeListSection, false);
    CodeColumns columns{};
    int codeRowHeight = kDefaultRowHeight;
    for (std::size_t c = 0; c < std::size(kColumnSections); ++c) {
        const TSkinButton* col = s.FindButton(kColumnSections[c]);
        columns[c] =
            col ? CodeColumn{col->HitArea.Left - listLeft, col->HitArea.Width()} : CodeColumn{};
        if (col) s.SetButtonEnabled(kColumnSections[c], false);
        if (c == kColKey && col && col->HitArea.Height() > 0) codeRowHeight = col->HitArea.Height();
    }
    form_.codeList_->SetLayout(columns, codeRowHeight);
    form_.controls_.PlaceControlOnSkin(&s, kCodeListSection, ui_.TntListBoxMacroData, false,
                                       kElementColour, kElementColour);
    // Below the last row the lists show the picture under them too.
    for (QListWidget* list : {ui_.TntListBoxMacro, ui_.TntListBoxMacroData}) {
        QPalette pal = list->palette();
        pal.setBrush(QPalette::Base, QBrush(s.NormalImage.copy(QRect(
                                         PictureOrigin(list, &form_, ui_.Image1), list->size()))));
        list->setPalette(pal);
        list->doItemsLayout();
    }

    // 9. Insert pages.
    form_.recorder_->BuildInsertPages();

    // 10. The rest.
    s.MakeToggleButton("BUTTON_Delay_ON_OFF", -1, false);
    s.BringSkinToFront();
    form_.SetRecording(false, false);
    ui_.TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
}

void MacroPage::Fill(bool dialogToo) {
    KeyRecord& edit = store_.EditRecord();
    using L = KeyRecordLayout;
    form_.codeList_->ShowCodes(edit);
    if (!dialogToo) return;

    ui_.CenterEditRepeat->setText(QString::number(edit.Get<L::RepeatValue>()));
    ui_.CenterEditFixedDelay->setText(QString::number(edit.Get<L::FixedDelay>()));
    const QString name = MacroNameOf(edit);
    ui_.TntEditMacroName->setText(name);
    form_.rename_->NameChanged(ui_.TntEditMacroName);
    const std::uint8_t f = edit.Get<L::RecordFlags>();
    const bool on = f & kFlagRecordDelays, fixed = f & kFlagFixedDelay;
    if (TSkin* s = form_.Skin()) {
        s->SetButtonCaption("Macro_Select", name);
        s->SetButtonChecked("BUTTON_Delay_ON_OFF", on);
        s->SetButtonChecked("Repeat Always", edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked("Repeat Times", edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked("Repeat Break", edit.Get<L::LoopUntilReleased>() != 0);
        s->SetButtonChecked(kMacroDelayButtons[0], on && !fixed);
        s->SetButtonChecked(kMacroDelayButtons[1], !on && !fixed);
        s->SetButtonChecked(kMacroDelayButtons[2], fixed);
        s->SetButtonChecked("Record After", (f & kFlagRecordAfter) != 0);
        s->SetButtonChecked("Record Before", (f & kFlagRecordAfter) == 0);
        s->SetButtonChecked(kMacroLoopButtons[0], edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked(kMacroLoopButtons[1], edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked(kMacroLoopButtons[2], edit.Get<L::LoopUntilReleased>() != 0);
    }
    // The insert page shows the insert settings.
    const KeyRecord& insertSettings = form_.recorder_->InsertSettings();
    const std::uint8_t insertFlags = insertSettings.Get<L::RecordFlags>();
    const bool insertOn = insertFlags & kFlagRecordDelays,
               insertFixed = insertFlags & kFlagFixedDelay;
    ui_.CenterEditFixedDelay1->setText(QString::number(insertSettings.Get<L::FixedDelay>()));
    if (TSkin* insert = form_.InsertSkin()) {
        insert->SetButtonChecked(kMacroDelayButtons[0], insertOn && !insertFixed);
        insert->SetButtonChecked(kMacroDelayButtons[1], !insertOn && !insertFixed);
        insert->SetButtonChecked(kMacroDelayButtons[2], insertFixed);
        insert->SetButtonChecked("BUTTON_Delay_ON_OFF", insertOn);
    }
    if (TSkin* s = form_.Skin()) s->RedrawButton({}, false);
}

bool MacroPage::Apply(bool saving) {
    using L = KeyRecordLayout;
    QListWidget* list = ui_.TntListBoxMacroData;
    const int selected = form_.manager_->SelectedMacro();
    bool ok = list->count() <= kMaxCodeRows && selected >= 0;
    if (ok) {
        KeyRecord& edit = store_.EditRecord();
        edit.SetEvents(form_.codeList_->Words());
        edit.SetRepeatUntilPressed(false);
        bool number = false;
        int repeat = ui_.CenterEditRepeat->text().toInt(&number);
        if (!number) repeat = 1;
        repeat = std::clamp(repeat, 0, 255);
        edit.Set<L::RepeatValue>(static_cast<std::uint8_t>(repeat));
        if (edit.Get<L::LoopTimes>())
            edit.SetPlayCount(static_cast<std::uint8_t>(repeat));
        else if (edit.Get<L::LoopUntilPressed>())
            edit.SetRepeatUntilPressed(true);
        else if (edit.Get<L::LoopUntilReleased>())
            edit.SetPlayCount(0);
        ok = store_.StoreEditRecord(selected);
    }
    if (saving && form_.dialogMode_ == TFormSetup::kMacroManager) {
        store_.NameUnnamedMacros(true);
        store_.SaveMacroStore();
    }
    return ok;
}

}  // namespace rv57
