/*
 * Lays out the macro manager's page on the skin, shows the edit record on it and reads it back.
 * Build runs first: it captions and groups the skin's buttons, places the lists and number fields
 * on their sections, and hands the measured row heights and columns to the manager and the code
 * list. Fill then carries the record to the controls, and Apply takes the code rows and the repeat
 * count back into it and stores it as the selected macro. Loop and delay modes are not read from
 * the buttons in Apply, because MacroManager::Event has already written them into the record.
 */
#include "macro/macropage.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <algorithm>
#include <tuple>

#include "common/appservices.h"
#include "controls/runtimecontrols.h"
#include "lang/textids.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/macromanager.h"
#include "macro/macrorecorder.h"
#include "macro/macrorename.h"
#include "macro/macrorows.h"
#include "macro/macroskinnames.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

// Used for either list when the skin gives no usable row height.
constexpr int kDefaultRowHeight = 16;

// Row menu items, in order, with their texts; their index is their Tag.
struct RowItem {
    const char* name;
    int text;
};
// The order must match the actions of TntPopupMenuMacroEdit, because Build assigns the texts by
// position and MacroManager::SetUpLists gives each action that position as its Tag.
constexpr RowItem kRowItems[] = {
    {"StartRecordBefore", text::kRecordBefore},
    {"StartRecordAfter", text::kRecordAfter},
    {"InsertDelay", text::kInsertDelayBefore},
    {"InsertDelay1", text::kInsertDelayAfter},
    {"EditDelay", text::kEditDelay},
    {"Delete", text::kDelete},
};
// Likewise in the order of the insert menu's actions: the two recording items first, then the two
// delay items.
constexpr int kInsertItemTexts[] = {text::kRecordBefore, text::kRecordAfter,
                                    text::kInsertDelayBefore, text::kInsertDelayAfter};

constexpr const char* kCodeListSection = macroskin::kButtonListKeySequenceEx;
// Entry c supplies columns[c] in Build, and kColKey is compared with the same index, so the order
// must follow that of CodeColumns.
constexpr const char* kColumnSections[] = {
    macroskin::kButtonListKeySequenceExNo, macroskin::kButtonListKeySequenceExDevice,
    macroskin::kButtonListKeySequenceExAction, macroskin::kButtonListKeySequenceExKey};

}  // namespace

MacroPage::MacroPage(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

// Needs a loaded skin, which it uses without a check. The lists have to be placed before their
// background is cut out, as the cut-out depends on their final position and size.
void MacroPage::Build() {
    TSkin& s = *form_.skin_;
    // 1. Menu captions.
    const QList<QAction*> rowItems = ui_.TntPopupMenuMacroEdit->actions();
    // Stops at the shorter of menu and table, so an extra action keeps its text and an extra table
    // entry is ignored.
    for (int i = 0; i < rowItems.size() && i < int(std::size(kRowItems)); ++i)
        rowItems[i]->setText(ServiceText(kRowItems[i].text));
    const QList<QAction*> insertItems = ui_.TntPopupMenuMacroInsert->actions();
    for (int i = 0; i < insertItems.size() && i < int(std::size(kInsertItemTexts)); ++i)
        insertItems[i]->setText(ServiceText(kInsertItemTexts[i]));

    // 2. Buttons.
    s.SetButtonCaption(macroskin::kOk, ServiceText(text::kSave));
    // Toggles that stand alone pass -1 as second argument; the loop, delay and record position
    // sets further down pass 1, 2 and 3.
    s.MakeToggleButton(macroskin::kMacroItemInsert, -1, false);
    s.MakeToggleButton(macroskin::kButtonStartRecord, -1, false);
    s.SetButtonLabelColors(macroskin::kButtonStartRecord, {}, 0, 10, kFontBold, kGrey, kSilver,
                           kRed, kDarkGrey, false, false, false);
    s.SetButtonLabelColors(macroskin::kMacroSelectBox, {}, -1, 10, kFontBold, kGrey, kSilver, kRed,
                           kDarkGrey, false, false, false);

    // 3. Macro choice and name.
    s.SetButtonLabel(macroskin::kCaptionMacroSelect, ServiceText(text::kMacroSelect), -1, 10,
                     kWhite, kFontBold, true, false, false);
    s.SetButtonLabel(macroskin::kEditMacroName, {}, -1, 9, kWhite, kFontBold, true, false, false);
    // Tells the rename part whether this skin has a name field of its own. NewMacro later asks for
    // this to decide between focusing the field and renaming in the list.
    form_.rename_->Reset(s.FindButton(macroskin::kEditMacroName) != nullptr);
    s.SetButtonLabel(macroskin::kCaptionMacroName, ServiceText(text::kAssignMacro), 0, 12, kWhite,
                     kFontBold, true, false, false);

    // Linked caption of a radio button, in the state colours.
    const auto linkedCaption = [&s](const char* button, const char* caption, int id, int size) {
        s.SetButtonLabelColors(caption, ServiceText(id), -1, size, kFontBold, kGrey, kSilver,
                               kWhite, kDarkGrey, false, false, false);
        s.LinkButtons(button, caption, true, true, false);
    };

    // 4. Loop mode.
    s.SetButtonLabelColors(macroskin::kCaptionInsertOption, ServiceText(text::kPlaybackOption), -1,
                           10, kFontBold, kGrey, kSilver, kWhite, kDarkGrey, false, false, false);
    // The index of a button in this set is the loop number that MacroManager::Event works out, so
    // the captions below have to keep the same order.
    s.MakeToggleButtons({kMacroLoopButtons[0], kMacroLoopButtons[1], kMacroLoopButtons[2]}, 1);
    linkedCaption(kMacroLoopButtons[0], macroskin::kCaptionEditTimes, text::kRepeat, 9);
    linkedCaption(kMacroLoopButtons[1], macroskin::kCaptionButtonLoopTimesUntilPress,
                  text::kRepeatUntilPress, 9);
    linkedCaption(kMacroLoopButtons[2], macroskin::kCaptionButtonLoopTimesUntilRelease,
                  text::kRepeatUntilRelease, 9);
    form_.PlaceNumberField(s, macroskin::kEditTimes, macroskin::kCaptionEditTimes,
                           QStringLiteral("Macro_RepeatEdit.bmp"), ui_.CenterEditRepeat, true);

    // 5. Delay mode.
    s.SetButtonLabel(macroskin::kCaptionDelayTime, ServiceText(text::kDelayTime), -1, 12, kWhite,
                     kFontBold, true, false, false);
    s.SetButtonLabel(macroskin::kCaptionEditDelay, QStringLiteral("ms"), -1, 9, kWhite, kFontBold,
                     true, false, false);
    s.MakeToggleButtons({kMacroDelayButtons[0], kMacroDelayButtons[1], kMacroDelayButtons[2]}, 2);
    linkedCaption(kMacroDelayButtons[0], macroskin::kCaptionDelayOn, text::kRecordDelay, 9);
    linkedCaption(kMacroDelayButtons[1], macroskin::kCaptionDelayOff, text::kWithoutDelay, 9);
    linkedCaption(kMacroDelayButtons[2], macroskin::kCaptionDelayFixed, text::kDelay, 9);
    form_.PlaceNumberField(s, macroskin::kEditFixedDelay, macroskin::kCaptionDelayFixed,
                           QStringLiteral("Macro_DelayEdit.bmp"), ui_.CenterEditFixedDelay, true);

    // 6. Record position.
    s.SetButtonLabel(macroskin::kCaptionRecordMode, ServiceText(text::kRecordMode), -1, 10, kWhite,
                     kFontBold, true, false, false);
    s.MakeToggleButtons({macroskin::kRecordBefore, macroskin::kRecordAfter}, 3);
    for (auto [button, caption, id] :
         {std::tuple{macroskin::kRecordBefore, macroskin::kCaptionRecordBefore,
                     text::kRecordBefore},
          std::tuple{macroskin::kRecordAfter, macroskin::kCaptionRecordAfter,
                     text::kRecordAfter}}) {
        s.SetButtonLabel(caption, ServiceText(id), -1, 10, kWhite, kFontBold, false, false, false);
        s.LinkButtons(button, caption, true, true, false);
    }

    // 7. Macro list.
    s.SetButtonLabel(macroskin::kButtonListMacroName, {}, 0, 9, kWhite, kFontBold, true, false,
                     false);
    form_.controls_.PlaceControlOnSkin(&s, macroskin::kButtonListMacroName, ui_.TntListBoxMacro,
                                       false, kElementColour, kElementColour);
    // This section serves only as a measure: its height becomes the row height. If it is absent or
    // has height 0, the rows are 16 high.
    const TSkinButton* itemHeight = s.FindButton(macroskin::kButtonListMacroNameItemHeight);
    form_.manager_->SetRowHeight(itemHeight && itemHeight->HitArea.Height() > 0
                                     ? itemHeight->HitArea.Height()
                                     : kDefaultRowHeight);

    // 8. Code list and its columns.
    s.SetButtonLabel(kCodeListSection, {}, 0, 9, kWhite, kFontBold, true, false, false);
    for (auto [caption, id] : {std::pair{macroskin::kCaptionKeySeqExNo, text::kColumnNumber},
                               std::pair{macroskin::kCaptionKeySeqExDevice, text::kColumnDevice},
                               std::pair{macroskin::kCaptionKeySeqExAction, text::kColumnAction},
                               std::pair{macroskin::kCaptionKeySeqExKey, text::kColumnKey}})
        s.SetButtonLabel(caption, ServiceText(id), 0, 9, kSilver, kFontBold, true, false, false);
    s.SetButtonLabel(macroskin::kCaptionMacroData, ServiceText(text::kKeyCombination), 0, 12,
                     kWhite, kFontBold, true, false, false);
    const TSkinButton* listSection = s.FindButton(kCodeListSection);
    // Column positions are stored relative to the list. With the list at 300 and a column at 340
    // that is 60 wide, the column becomes 40 and 60. Without a list section the offset is 0.
    const int listLeft = listSection ? listSection->HitArea.Left : 0;
    if (listSection) s.SetButtonEnabled(kCodeListSection, false);
    CodeColumns columns{};
    int codeRowHeight = kDefaultRowHeight;
    for (std::size_t c = 0; c < std::size(kColumnSections); ++c) {
        const TSkinButton* col = s.FindButton(kColumnSections[c]);
        // A column the skin lacks gets an empty entry, so the remaining ones keep their index.
        columns[c] =
            col ? CodeColumn{col->HitArea.Left - listLeft, col->HitArea.Width()} : CodeColumn{};
        if (col) s.SetButtonEnabled(kColumnSections[c], false);
        // Only the key column's section sets the height of the code rows; the others give just
        // position and width.
        if (c == kColKey && col && col->HitArea.Height() > 0) codeRowHeight = col->HitArea.Height();
    }
    form_.codeList_->SetLayout(columns, codeRowHeight);
    form_.controls_.PlaceControlOnSkin(&s, kCodeListSection, ui_.TntListBoxMacroData, false,
                                       kElementColour, kElementColour);
    // Below the last row the lists show the picture under them too.
    for (QListWidget* list : {ui_.TntListBoxMacro, ui_.TntListBoxMacroData}) {
        QPalette pal = list->palette();
        // The picture may hold several pixels for one on the form, so the rectangle is scaled
        // before the cut. A list at 40,100 of size 200 by 300 with scale 2 takes 400 by 600 pixels
        // from 80,200.
        const int scale = PictureScale(s.NormalImage);
        const QRect under(PictureOrigin(list, &form_, ui_.Image1), list->size());
        QImage base = s.NormalImage.copy(
            QRect(under.topLeft() * scale, under.size() * scale));  // keeps the picture's scale
        pal.setBrush(QPalette::Base, QBrush(base));
        list->setPalette(pal);
        // The row heights may have changed above, and a view keeps its old item positions until it
        // is laid out again.
        list->doItemsLayout();
    }

    // 9. Insert pages.
    form_.recorder_->BuildInsertPages();

    // 10. The rest.
    s.MakeToggleButton(macroskin::kButtonDelayOnOff, -1, false);
    // Comes after all controls are placed; the form's filter for picture order then raises the
    // visible ones over the picture again.
    s.BringSkinToFront();
    form_.SetRecording(false, false);
    ui_.TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
}

// With dialogToo false only the code rows are refreshed, so a number or name that the user is
// typing is not overwritten.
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
    // The main page and the insert page show their record's delay mode alike.
    const auto showDelayMode = [](TSkin& skin, const KeyRecord& settings) {
        const std::uint8_t flags = settings.Get<L::RecordFlags>();
        // For each combination of the two flags exactly one of the three mode buttons is checked.
        // The fixed bit wins: with it set the third button shows, whether or not delays are
        // recorded; without it the recording bit chooses between the first two.
        const bool on = flags & kFlagRecordDelays, fixed = flags & kFlagFixedDelay;
        skin.SetButtonChecked(macroskin::kButtonDelayOnOff, on);
        skin.SetButtonChecked(kMacroDelayButtons[0], on && !fixed);
        skin.SetButtonChecked(kMacroDelayButtons[1], !on && !fixed);
        skin.SetButtonChecked(kMacroDelayButtons[2], fixed);
    };
    const std::uint8_t f = edit.Get<L::RecordFlags>();
    if (TSkin* s = form_.Skin()) {
        s->SetButtonCaption(macroskin::kMacroSelectBox, name);
        showDelayMode(*s, edit);
        // The same three loop fields are shown under two sets of button names, here and with
        // kMacroLoopButtons below; a change to one set has to be made in the other too.
        s->SetButtonChecked(macroskin::kRepeatAlways, edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked(macroskin::kRepeatTimes, edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked(macroskin::kRepeatBreak, edit.Get<L::LoopUntilReleased>() != 0);
        s->SetButtonChecked(macroskin::kRecordAfter, (f & kFlagRecordAfter) != 0);
        s->SetButtonChecked(macroskin::kRecordBefore, (f & kFlagRecordAfter) == 0);
        s->SetButtonChecked(kMacroLoopButtons[0], edit.Get<L::LoopTimes>() != 0);
        s->SetButtonChecked(kMacroLoopButtons[1], edit.Get<L::LoopUntilPressed>() != 0);
        s->SetButtonChecked(kMacroLoopButtons[2], edit.Get<L::LoopUntilReleased>() != 0);
    }
    // The insert page shows the insert settings.
    const KeyRecord& insertSettings = form_.recorder_->InsertSettings();
    ui_.CenterEditFixedDelay1->setText(QString::number(insertSettings.Get<L::FixedDelay>()));
    if (TSkin* insert = form_.InsertSkin()) showDelayMode(*insert, insertSettings);
    if (TSkin* s = form_.Skin()) s->RedrawButton({}, false);
}

// Returns false without touching the record when no macro is selected or the list has more than
// kMaxCodeRows rows; otherwise the result is that of storing the record.
bool MacroPage::Apply(bool saving) {
    using L = KeyRecordLayout;
    QListWidget* list = ui_.TntListBoxMacroData;
    const int selected = form_.manager_->SelectedMacro();
    bool ok = list->count() <= kMaxCodeRows && selected >= 0;
    if (ok) {
        KeyRecord& edit = store_.EditRecord();
        edit.SetEvents(form_.codeList_->Words());
        // Cleared first because only one branch below sets it again; a macro switched from "until
        // pressed" to a fixed count would otherwise keep the old mark.
        edit.SetRepeatUntilPressed(false);
        bool number = false;
        int repeat = ui_.CenterEditRepeat->text().toInt(&number);
        // Text that is no number, an empty field included, counts as 1. The range is that of the
        // one byte it is stored in: 300 becomes 255 and -4 becomes 0.
        if (!number) repeat = 1;
        repeat = std::clamp(repeat, 0, 255);
        // Kept in every loop mode, so the number is still there when the user goes back to counted
        // repeats.
        edit.Set<L::RepeatValue>(static_cast<std::uint8_t>(repeat));
        // The loop fields only hold the choice made on the page; here it is turned into playback
        // settings. Counted repeats set the play count, "until pressed" sets its own mark, and
        // "until released" is written as play count 0.
        if (edit.Get<L::LoopTimes>())
            edit.SetPlayCount(static_cast<std::uint8_t>(repeat));
        else if (edit.Get<L::LoopUntilPressed>())
            edit.SetRepeatUntilPressed(true);
        else if (edit.Get<L::LoopUntilReleased>())
            edit.SetPlayCount(0);
        ok = store_.StoreEditRecord(selected);
    }
    // Does not depend on ok, so changes to the store are written even when no macro is selected,
    // for instance after the last one was deleted. In the other modes the macro store is not saved
    // from here.
    if (saving && form_.dialogMode_ == TFormSetup::kMacroManager) {
        // Names are given before saving, so that the saved store already contains them.
        store_.NameUnnamedMacros(true);
        store_.SaveMacroStoreOrTell();
    }
    return ok;
}

}  // namespace rv57
