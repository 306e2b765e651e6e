// Recording keys into the code list, and the insert pages (record or insert a delay at the
// current row, with Cancel undoing everything the page did).
#include "macro/macrorecorder.h"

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
#include "keyfunc/keyrecorder.h"
#include "lang/textids.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/macromanager.h"
#include "macro/macropage.h"
#include "macro/macroskinnames.h"
#include "skin/colours.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"

namespace rv57 {

namespace {

using L = KeyRecordLayout;

// Stands in when the delay field is absent or its text isn't a whole number, so confirming the
// page with an empty field still inserts a delay row of 20 ms.
constexpr int kInsertDelayDefaultMs = 20;

// Captions of the insert modes 0..3: record before, record after, delay before, delay after.
constexpr std::array<int, 4> kInsertModeTexts{text::kRecordBefore, text::kRecordAfter,
                                              text::kInsertDelayBefore, text::kInsertDelayAfter};

// OpenInsertPage switches these off while an insert page is in front; going back to page 0 sets
// them again through SetRecording(false, false), which looks at the selected macro.
constexpr std::string_view kMainRecordButtons[] = {
    macroskin::kButtonStartRecord, macroskin::kButtonRecordStart, macroskin::kButtonRecordStop};

void StyleStateButton(TSkin& skin, std::string_view name, const QString& text, int align,
                      std::uint32_t down) {
    skin.SetButtonLabelColors(name, text, align, 10, kFontBold, kGrey, kSilver, down, kDarkGrey,
                              false, false, false);
}

// The list's top: the scroll position, which the list keeps per row.
int TopRow(const QListWidget* list) {
    return list->verticalScrollBar()->value();
}

// The clamp keeps the array index valid for any mode: 5 gives the caption of mode 3, and -1 that
// of mode 0.
int InsertModeText(int mode) {
    return kInsertModeTexts[static_cast<std::size_t>(std::clamp(mode, 0, 3))];
}

}  // namespace

// Only references into the form are kept, so the form's widgets and store have to outlive this
// object.
MacroRecorder::MacroRecorder(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

// Defined here and not in the header, where TSkin is only forward declared: destroying the two
// unique_ptr members needs the complete type.
MacroRecorder::~MacroRecorder() = default;

bool MacroRecorder::OwnsPage(const TSkin* skin) const {
    return skin == insert_.get() || skin == delay_.get();
}

// Leaves recording_ alone. Clearing fixedDelayHidden_ means the next return to page 0 won't show a
// field that an earlier opening had hidden.
void MacroRecorder::ForgetInsert() {
    snapshotTaken_ = false;
    insertRecording_ = false;
    fixedDelayHidden_ = false;
}

// With `apply` false, SetRecording only brings the main skin's buttons up to date; it neither
// builds the record nor switches the hook. The flags are cleared afterwards as well, because the
// call is skipped when there is no main skin.
void MacroRecorder::EndOpening() {
    if (recording_ && form_.skin_) SetRecording(false, false);
    recording_ = false;
    insertRecording_ = false;
    snapshotTaken_ = false;
}

// The insert flags go first: the applying stop ends in UpdateInsertControls, which reads both of
// them to set the insert page's buttons. That stop also builds the record from the rows taken so
// far and selects the macro again.
void MacroRecorder::StopForReload() {
    snapshotTaken_ = false;
    insertRecording_ = false;
    if (recording_) SetRecording(false, true);
}

void MacroRecorder::DropPages() {
    insert_.reset();
    delay_.reset();
}

// One key can yield several rows, key rows and delay rows, depending on the record flags and the
// fixed delay of the head in use. They are added in order, and the first refused row ends the
// loop, so later rows of the same key never appear without the earlier ones.
void MacroRecorder::AddKey(const RecordedKey& key, const QString& keyName) {
    const KeyRecord& head = RecordingHead();
    for (const RecordedRow& row :
         RowsForKey(key, head.Get<L::RecordFlags>(), head.Get<L::FixedDelay>())) {
        const bool keyRow = row.kind != RecordedRow::Delay;
        const QString text =
            keyRow ? keyName : CodeListEditor::DelayRowText(row.word & kMaxDelayMs);
        if (!AddRecordedRow(text, CodeRowValue(row.word, static_cast<CodeRowKind>(row.kind)),
                            keyRow))
            break;
    }
    // Checked after the loop and not inside it, since stopping reloads the list. A full list stops
    // the recording with `apply` set, so the rows already taken are stored.
    if (ui_.TntListBoxMacroData->count() >= kMaxCodeRows) SetRecording(false, true);
}

const KeyRecord& MacroRecorder::RecordingHead() const {
    return insertRecording_ ? insertSettings_ : store_.EditRecord();
}

// insertPosition_ is either -1, which appends and stays -1, or a row index that moves down with
// each insertion so that the rows keep their recorded order. At position 3 in a list of 5, the new
// row becomes row 3 and the next one goes to 4. At position 5 the row is appended as row 5, which
// is why the count is read before inserting.
bool MacroRecorder::AddRecordedRow(const QString& text, std::uint32_t value, bool keyRow) {
    QListWidget* list = ui_.TntListBoxMacroData;
    const int before = list->count();
    if (!form_.codeList_->InsertRow(insertPosition_, text, value)) return false;
    const bool appended = insertPosition_ < 0 || insertPosition_ >= before;
    // Delay rows leave the selection and the scroll position as they are; just the key rows are
    // followed on screen.
    if (keyRow) {
        form_.codeList_->Quietly([&] {
            if (insertPosition_ < 0) {
                list->setCurrentRow(list->count() - 1);
                list->scrollToBottom();
            } else {
                const int row = appended ? before : insertPosition_;
                list->setCurrentRow(row);
                list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
            }
        });
    }
    if (insertPosition_ >= 0) ++insertPosition_;
    return true;
}

// With `apply` false this only sets the flag and the main skin's buttons. With it true, a start
// also prepares the record and list and switches the hook on, and a stop switches it off, builds
// the record and reloads the macro. recording_ changes first because UpdateInsertControls reads it
// further down.
void MacroRecorder::SetRecording(bool on, bool apply) {
    recording_ = on;
    if (TSkin* main = form_.skin_.get()) {
        main->SetButtonChecked(macroskin::kButtonStartRecord, on);
        main->SetButtonCaption(macroskin::kButtonStartRecord,
                               ServiceText(on ? text::kStop : text::kStart));
        main->SetButtonChecked(macroskin::kButtonRecordStart, on);
        main->SetButtonEnabled(macroskin::kButtonRecordStart, !on);
        main->SetButtonEnabled(macroskin::kButtonRecordStop, on);
        // Overrides the states set just above when no macro is selected: a stop then leaves all
        // three buttons disabled, whereas with a selection both start buttons are enabled and the
        // stop button isn't. It is skipped while the insert page records, because the main buttons
        // stay disabled behind that page.
        if (!apply && !insertRecording_) {
            const bool selected = form_.manager_->SelectedMacro() >= 0;
            main->SetButtonEnabled(macroskin::kButtonStartRecord, on || selected);
            main->SetButtonEnabled(macroskin::kButtonRecordStart, !on && selected);
            main->SetButtonEnabled(macroskin::kButtonRecordStop, on && selected);
        }
    }
    if (!apply) return;

    QListWidget* list = ui_.TntListBoxMacroData;
    if (!on) {
        // Scroll position and current row are read before the macro is selected again, since that
        // refills the list; both are put back afterwards.
        const int top = TopRow(list);
        const int current = list->currentRow();
        form_.SwitchRecorderHook(false, true);
        // With no rows, BuildAction is skipped and the edit record isn't rebuilt from an empty
        // list.
        if (list->count() > 0) form_.BuildAction(false);
        // Reloads what was just stored, so the list shows the macro as the store holds it.
        form_.SelectMacro(form_.SelectedRow());
        list->verticalScrollBar()->setValue(top);
        form_.codeList_->MakeOnlySelected(current);
        form_.EnableMainControls(true);
        UpdateInsertControls(true);
        return;
    }
    // Only exactly -1 clears the content. A start at row 0 or further down keeps the existing rows
    // and records between them.
    if (insertPosition_ == -1) {
        // Recording at the end replaces the macro's content.
        store_.EditRecord().SetAction(GetMacroTemplate());
        form_.FillCodeList(false);
    }
    store_.NameUnnamedMacros(false);
    form_.EnableMainControls(false);
    UpdateInsertControls(false);
    // Switched on last, when the list is already filled and the controls are disabled, so the
    // first key meets a prepared list.
    form_.SwitchRecorderHook(true, true);
}

// Works as a toggle: the same call starts and stops. The selection is checked only for a start, so
// a running recording can be stopped whatever is selected. Clearing insertRecording_ makes
// RecordingHead use the macro's own flags and delay.
void MacroRecorder::StartRecordFromMain() {
    insertRecording_ = false;
    if (!recording_ && form_.manager_->SelectedMacro() < 0) {
        ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile),
                        ServiceText(text::kSelectMacroFirst), {}, {});
        SetRecording(false, false);
        if (TSkin* main = form_.skin_.get()) main->ResetSkinMouse();
        return;
    }
    // Matters for a start, where it makes SetRecording replace the macro's content; the stopping
    // path doesn't read it.
    insertPosition_ = -1;
    SetRecording(!recording_, true);
    ui_.TntListBoxMacroData->setFocus();
}

// Also a toggle: when a recording is already running, this stops it and the position has no
// effect.
void MacroRecorder::StartRecordAt(int position) {
    insertPosition_ = position;
    SetRecording(!recording_, true);
}

// Both pages are placed by an element that serves purely as a position marker. If the main skin,
// the marker or the services are missing, both pointers stay null and OpenInsertPage then does
// nothing.
void MacroRecorder::BuildInsertPages() {
    delay_.reset();
    insert_.reset();
    TSkin* main = form_.skin_.get();
    const AppServices* services = Services();
    const TSkinButton* place = main ? main->FindButton(macroskin::kPageInsertOption) : nullptr;
    if (!place || !services) return;
    // The second page's marker is relative to the first page, so the offsets add up: a main marker
    // at 100,50 and an inner one at 10,20 put the delay page at 110,70.
    const int left = place->HitArea.Left, top = place->HitArea.Top;
    const auto handler = form_.SkinHandler();
    insert_ =
        TSkin::CreateSkin(services->SkinsFolder(), QString::fromLatin1(macroskin::kMacroInsertFile),
                          &form_, handler, left, top);
    main->SetButtonVisible(macroskin::kPageInsertOption, false);
    // Without the insert page there is no marker for the delay page, so neither is built.
    if (!insert_) return;
    TSkin& page = *insert_;
    if (const TSkinButton* inner = page.FindButton(macroskin::kPageInsertOption)) {
        delay_ = TSkin::CreateSkin(services->SkinsFolder(),
                                   QString::fromLatin1(macroskin::kMacroInsertDelayFile), &form_,
                                   handler, left + inner->HitArea.Left, top + inner->HitArea.Top);
        page.SetButtonVisible(macroskin::kPageInsertOption, false);
    }

    StyleStateButton(page, macroskin::kOk, ServiceText(text::kSave), 0, kWhite);
    StyleStateButton(page, macroskin::kCancel, ServiceText(text::kCancel), 0, kWhite);
    StyleStateButton(page, macroskin::kButtonStartRecord, ServiceText(text::kStart), 0, kWhite);
    page.MakeToggleButton(macroskin::kButtonStartRecord, -1, false);
    StyleStateButton(page, macroskin::kInsertModeSelect,
                     ServiceText(InsertModeText(insertMenuTag_)), -1, kRed);
    page.MakeToggleButtons({kMacroDelayButtons[0], kMacroDelayButtons[1], kMacroDelayButtons[2]},
                           1);
    page.MakeToggleButton(macroskin::kButtonDelayOnOff, -1, false);
    for (auto [caption, id] : {std::pair{macroskin::kCaptionDelayOn, text::kRecordDelay},
                               std::pair{macroskin::kCaptionDelayOff, text::kWithoutDelay},
                               std::pair{macroskin::kCaptionDelayFixed, text::kDelay}})
        page.SetButtonLabel(caption, ServiceText(id), -1, 8, kWhite, 0, false, false, false);
    form_.PlaceNumberField(page, macroskin::kEditFixedDelay, macroskin::kCaptionDelayFixed,
                           QStringLiteral("Macro_DelayEdit.bmp"), ui_.CenterEditFixedDelay1, false);
    if (TSkin* delay = delay_.get()) {
        delay->SetButtonLabel(macroskin::kCaptionDelayFixed, ServiceText(text::kInsertDelay), -1,
                              10, kWhite, kFontBold, false, false, false);
        form_.PlaceNumberField(*delay, macroskin::kEditFixedDelay, macroskin::kCaptionDelayFixed,
                               QStringLiteral("Macro_DelayEdit.bmp"), ui_.CenterEditInsertDelay,
                               false);
    }
    // Leaves the main page on top of the pages just created; they come forward only through
    // OpenInsertPage.
    if (main) main->BringSkinToFront();
}

// Page 0 is the main page, 1 records at the row and 2 inserts a delay. All three skins must exist,
// otherwise nothing changes. The number fields are hidden first, and the one belonging to the
// chosen page is placed again at the end.
void MacroRecorder::OpenInsertPage(int page) {
    TSkin* main = form_.skin_.get();
    TSkin* insert = insert_.get();
    TSkin* delay = delay_.get();
    if (!main || !insert || !delay) return;
    for (QLineEdit* e :
         {ui_.CenterEditRepeat, ui_.CenterEditFixedDelay1, ui_.CenterEditInsertDelay})
        if (e) e->hide();
    // The main page's own fields lie over the controls of the insert pages.
    QLineEdit* fixedDelay = ui_.CenterEditFixedDelay;
    // The flag remembers that the field was visible. Moving from page 1 to page 2 finds it already
    // hidden and leaves the flag set, so page 0 still shows it again; a field that was hidden all
    // along stays hidden.
    if (page != 0 && fixedDelay && fixedDelay->isVisible()) {
        fixedDelay->hide();
        fixedDelayHidden_ = true;
    } else if (page == 0 && fixedDelay && fixedDelayHidden_) {
        fixedDelay->show();
        fixedDelayHidden_ = false;
    }

    if (page == 0) {
        // Runs before EnableMainControls and only resets the flag and buttons. The callers that
        // end a page have already stopped a running recording with `apply`.
        SetRecording(false, false);
        form_.EnableMainControls(true);
        main->SetButtonCaption(macroskin::kCaptionInsertOption, ServiceText(text::kPlaybackOption));
        main->SetButtonChecked(macroskin::kMacroItemInsert, false);
        form_.UpdateRowControls(true);
        main->BringSkinToFront();
        form_.controls_.PlaceControlOnSkin(main, macroskin::kEditTimes, ui_.CenterEditRepeat, false,
                                           kElementColour, kElementColour);
        return;
    }
    for (std::string_view b : kMainRecordButtons) main->SetButtonEnabled(b, false);
    form_.EnableMainControls(false);
    UpdateInsertControls(true);
    main->SetButtonCaption(macroskin::kCaptionInsertOption, ServiceText(text::kInsert));
    insert->SetButtonCaption(macroskin::kInsertModeSelect,
                             ServiceText(InsertModeText(insertMenuTag_)));
    insert->BringSkinToFront();
    if (page == 1) {
        // Set after UpdateInsertControls, whose row count comparison may have enabled it. On this
        // page it becomes available again once a recording starts.
        insert->SetButtonEnabled(macroskin::kOk, false);
        form_.controls_.PlaceControlOnSkin(insert, macroskin::kEditFixedDelay,
                                           ui_.CenterEditFixedDelay1, false, kElementColour,
                                           kElementColour);
    } else {
        insert->SetButtonEnabled(macroskin::kOk, true);
        // Raised after the insert page, because it lies inside that page and would be covered by
        // it in the other order.
        delay->BringSkinToFront();
        form_.controls_.PlaceControlOnSkin(delay, macroskin::kEditFixedDelay,
                                           ui_.CenterEditInsertDelay, false, kElementColour,
                                           kElementColour);
    }
}

// `flag` is false while a recording runs and locks the fields, the mode selector and the delay
// choice. The start button ignores it, since it also stops the recording.
void MacroRecorder::UpdateInsertControls(bool flag) {
    for (QLineEdit* e : {ui_.CenterEditFixedDelay1, ui_.CenterEditInsertDelay})
        if (e) e->setEnabled(flag);
    TSkin* insert = insert_.get();
    if (!insert) return;
    const bool recordingHere = insertRecording_ && recording_;
    const int rows = ui_.TntListBoxMacroData->count();
    insert->SetButtonChecked(macroskin::kButtonStartRecord, recordingHere);
    insert->SetButtonCaption(macroskin::kButtonStartRecord,
                             ServiceText(recordingHere ? text::kStop : text::kStart));
    insert->SetButtonEnabled(macroskin::kButtonStartRecord, rows < kMaxCodeRows);
    insert->SetButtonEnabled(macroskin::kInsertModeSelect, flag);
    for (std::string_view b : kMacroDelayButtons) insert->SetButtonEnabled(b, flag);
    // Saving is possible during a recording or once the row count differs from the snapshot: 4
    // rows before and 6 now enable it, 4 and 4 don't.
    insert->SetButtonEnabled(macroskin::kOk,
                             recording_ || (snapshotTaken_ && rows != snapshot_.rowCount));
}

// Handles controls of the insert page only; events from any other skin are ignored. The delay
// choices change the flags byte of insertSettings_, which RecordingHead supplies while this page
// records, so the macro's own flags stay untouched.
void MacroRecorder::PageEvent(TSkin* skin, TSkinButton* control) {
    if (!control || skin != insert_.get()) return;
    const std::string& name = control->Name;
    auto& flags = insertSettings_.bytes[L::RecordFlags::offset];
    if (name == macroskin::kInsertModeSelect) {
        if (form_.host_.popupAtElement) {
            // The QPointer turns null when the form is destroyed, so a choice delivered after that
            // is dropped before form_ is used.
            QPointer<TFormSetup> guard(&form_);
            form_.host_.popupAtElement(ui_.TntPopupMenuMacroInsert, skin,
                                       macroskin::kInsertModeSelect, [this, guard](int tag) {
                                           if (!guard || tag < 0 || tag > 3) return;
                                           insertMenuTag_ = tag;
                                           // Integer division maps the four modes to two pages:
                                           // tags 0 and 1 open page 1, tags 2 and 3 open page 2.
                                           OpenInsertPage(tag / 2 + 1);
                                       });
        }
    } else if (name == macroskin::kButtonDelayOn) {
        // Recorded delays and the fixed delay share this byte: "on" sets the first bit and clears
        // the second, "off" clears both, and "fixed" sets both. The other bits are kept.
        flags = static_cast<std::uint8_t>((flags | kFlagRecordDelays) & ~kFlagFixedDelay);
    } else if (name == macroskin::kButtonDelayOff) {
        flags = static_cast<std::uint8_t>(flags & ~(kFlagRecordDelays | kFlagFixedDelay));
    } else if (name == macroskin::kButtonDelayOnFixed) {
        flags = static_cast<std::uint8_t>(flags | kFlagRecordDelays | kFlagFixedDelay);
    } else if (name == macroskin::kButtonDelayOnOff) {
        // Changes only the recording bit; the fixed delay bit keeps its value, so switching off
        // and on again returns to the same kind of delay.
        flags = static_cast<std::uint8_t>(control->Checked ? flags | kFlagRecordDelays
                                                           : flags & ~kFlagRecordDelays);
    } else if (name == macroskin::kButtonStartRecord) {
        if (insertMenuTag_ == 0 || insertMenuTag_ == 1) StartInsertRecording();
    } else if (name == macroskin::kOk) {
        InsertPageOk();
    } else if (name == macroskin::kCancel) {
        InsertPageCancel();
    }
}

// Starts or stops, like the main button. The snapshot is taken only for a start and before any row
// is added, because Cancel restores from it.
void MacroRecorder::StartInsertRecording() {
    insertRecording_ = true;
    if (!recording_) TakeInsertSnapshot();
    if (!recording_ && form_.manager_->SelectedMacro() < 0) {
        SetRecording(false, false);
        if (TSkin* main = form_.skin_.get()) main->ResetSkinMouse();
        UpdateInsertControls(true);
        return;
    }
    const QListWidget* list = ui_.TntListBoxMacroData;
    const int rows = list->count(), current = list->currentRow();
    const bool after = insertMenuTag_ == 1;
    // With row 2 current, "before" inserts at 2 and "after" at 3. With no current row in a list of
    // 5, they use 0 and 5. An empty list gives -1, so SetRecording begins from the macro template.
    if (current >= 0 && current < rows)
        insertPosition_ = current + (after ? 1 : 0);
    else
        insertPosition_ = rows == 0 ? -1 : (after ? rows : 0);
    SetRecording(!recording_, true);
}

// Several recordings on one page keep the first snapshot, so Cancel goes back to the state before
// all of them. It is dropped when the page is confirmed or cancelled.
void MacroRecorder::TakeInsertSnapshot() {
    if (snapshotTaken_) return;
    const QListWidget* list = ui_.TntListBoxMacroData;
    snapshot_.record = store_.EditRecord();
    snapshot_.topRow = TopRow(list);
    snapshot_.currentRow = list->currentRow();
    snapshot_.rowCount = list->count();
    snapshotTaken_ = true;
}

void MacroRecorder::InsertPageOk() {
    // Cleared before the stop so that UpdateInsertControls shows the page's button as not
    // recording.
    insertRecording_ = false;
    if (recording_) SetRecording(false, true);
    QListWidget* list = ui_.TntListBoxMacroData;
    if (insertMenuTag_ >= 2) {
        bool number = false;
        int ms = ui_.CenterEditInsertDelay ? ui_.CenterEditInsertDelay->text().toInt(&number) : 0;
        // Text that isn't a number gives the default, while a negative number becomes 0 before it
        // is turned into a delay word.
        if (!number) ms = kInsertDelayDefaultMs;
        const std::uint16_t word = DelayWord(static_cast<unsigned>(std::max(ms, 0)));
        const int current = list->currentRow();
        const int rows = list->count();
        // With row 2 of 5 current, mode 2 inserts at 2 and mode 3 at 3. With no current row, both
        // put the delay at the end, position 5.
        int position = current < 0 ? rows : current + (insertMenuTag_ == 3 ? 1 : 0);
        position = std::min(position, rows);
        if (form_.codeList_->InsertRow(position, CodeListEditor::DelayRowText(word & kMaxDelayMs),
                                       CodeRowValue(word, kRowDelay)))
            form_.codeList_->MakeOnlySelected(position);
    }
    form_.BuildAction(false);
    snapshotTaken_ = false;
    OpenInsertPage(0);
    list->setFocus();
}

// A running recording is stopped first with `apply`, which stores its rows and switches the hook
// off; the snapshot then overwrites that result in the edit record and the store.
void MacroRecorder::InsertPageCancel() {
    insertRecording_ = false;
    if (recording_) SetRecording(false, true);
    QListWidget* list = ui_.TntListBoxMacroData;
    if (snapshotTaken_) {
        // The current name is copied into the snapshot before it is restored. Starting a recording
        // names unnamed macros after the snapshot was taken, and restoring the old name would undo
        // that.
        KeyRecord& edit = store_.EditRecord();
        const auto name = edit.Span<L::Name>();
        std::copy(name.begin(), name.end(), snapshot_.record.Span<L::Name>().begin());
        edit = snapshot_.record;
        snapshotTaken_ = false;
        // The store took every recorded row as it came; it gets the macro back as it was.
        if (form_.manager_->SelectedMacro() >= 0)
            store_.StoreEditRecord(form_.manager_->SelectedMacro());
        form_.FillCodeList(false);
        // Set after FillCodeList, which rebuilds the rows that the scroll position and current row
        // refer to.
        list->verticalScrollBar()->setValue(snapshot_.topRow);
        form_.codeList_->MakeOnlySelected(snapshot_.currentRow);
        UpdateInsertControls(true);
    }
    OpenInsertPage(0);
    list->setFocus();
}

}  // namespace rv57
