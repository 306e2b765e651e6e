/*
 * Links the list box of macros, the store behind it and the one record being edited. Button clicks
 * arrive in Event and either change flags of the edit record directly or start an action on the
 * store. Choosing a macro, by whatever route, ends in SelectMacro, which loads it into the edit
 * record, refills the page and works out again which controls are usable. SetUpLists has to run
 * first, because it hangs the drawing, the mouse and keyboard hooks and the selection signals on
 * both lists. Code that changes the list's rows or selection itself sets busy_ meanwhile, so that
 * the signal handlers do not take the change for a user's choice.
 */
#include "macro/macromanager.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include "common/appservices.h"
#include "lang/textids.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/macropage.h"
#include "macro/macrorecorder.h"
#include "macro/macrorename.h"
#include "macro/macrorows.h"
#include "macro/macroskinnames.h"
#include "skin/errortext.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"
#include "skin/skinscrollbar.h"

namespace rv57 {

namespace {

// Hands events of a watched object to a function; true from it ends the event there.
class EventHook : public QObject {
public:
    using Fn = std::function<bool(QObject*, QEvent*)>;
    EventHook(QObject* parent, Fn fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* e) override { return fn_(watched, e); }

private:
    Fn fn_;
};

// Controls lie above the skins' pictures, as the skins expect: whenever a picture of the form
// comes to the front (a page of the form shown), the form's visible controls are raised over
// it again.
class ControlsAbovePictures : public QObject {
public:
    // The children present now are watched at once and later ones through ChildAdded, so it does
    // not matter whether a picture is created before or after this object.
    explicit ControlsAbovePictures(QWidget* form) : QObject(form), form_(form) {
        form->installEventFilter(this);
        for (QObject* child : form->children())
            if (child != this) child->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == form_) {
            // A child announced here may still be inside its constructor, where a cast to its real
            // class fails. It is therefore watched whatever it is, and its type is tested only
            // when a ZOrderChange arrives.
            if (e->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(e)->child();
                if (child != this) child->installEventFilter(this);
            }
            return false;
        }
        // raise() below sends a ZOrderChange for each control it moves; raising_ ends those nested
        // calls at once.
        if (e->type() != QEvent::ZOrderChange || raising_ || !qobject_cast<TSkinImage*>(watched))
            return false;
        raising_ = true;
        // raise() also moves the widget within its parent's child list, so the loop runs over a
        // copy. Going through it in order keeps the stacking of the controls among themselves.
        const QObjectList children = form_->children();
        for (QObject* child : children) {
            auto* w = qobject_cast<QWidget*>(child);
            // Child windows such as menus and dialogs are left alone, and hidden controls too; the
            // pictures are skipped, or they would cover the controls again.
            if (w && !w->isWindow() && !w->isHidden() && !qobject_cast<TSkinImage*>(w)) w->raise();
        }
        raising_ = false;
        return false;
    }

private:
    QWidget* form_;
    bool raising_ = false;
};

}  // namespace

MacroManager::MacroManager(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

// To be run once: a second run would install the hooks and connect the signals again, and each
// event would be handled twice. codeList_ must exist by then, since its row height is read here,
// while the lambdas reach the form's other parts only when an event comes.
void MacroManager::SetUpLists() {
    ui_.TntListBoxMacro->setSelectionMode(QAbstractItemView::SingleSelection);
    ui_.TntListBoxMacroData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {ui_.TntListBoxMacro, ui_.TntListBoxMacroData}) {
        list->setUniformItemSizes(true);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setFrameShape(QFrame::NoFrame);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::PreventContextMenu);
        AttachScrollBars(list);
    }

    // Macro list: the picture under the row, the name, the selection tint, the focus.
    ui_.TntListBoxMacro->setItemDelegate(new RowDelegate(
        ui_.TntListBoxMacro,
        [this](QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) {
            // The skin is asked for at each drawing, so a change of skin needs no new delegate;
            // without a skin the row gets no picture.
            const TSkin* skin = form_.Skin();
            DrawMacroRow(p, option, index, *ui_.TntListBoxMacro,
                         skin ? &skin->NormalImage : nullptr, ListOrigin(ui_.TntListBoxMacro));
        },
        rowHeight_));

    // Code list: the picture under the row, the number, the icons, the text, the selection
    // tint, the focus.
    ui_.TntListBoxMacroData->setItemDelegate(new RowDelegate(
        ui_.TntListBoxMacroData,
        [this](QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) {
            // Columns and row value are read at drawing time, so a new layout from
            // MacroPage::Build shows at the next repaint.
            const CodeListEditor& codeList = *form_.codeList_;
            const TSkin* skin = form_.Skin();
            DrawCodeRow(p, option, index, *ui_.TntListBoxMacroData,
                        skin ? &skin->NormalImage : nullptr, ListOrigin(ui_.TntListBoxMacroData),
                        codeList.Columns(), codeList.ValueAt(index.row()));
        },
        form_.codeList_->RowHeight()));

    // Mouse on the lists' rows.
    auto* hook = new EventHook(&form_, [this](QObject* watched, QEvent* e) {
        // One hook serves both lists. It sits on their viewports because an item view gets its
        // mouse events there, while key events go to the list widget itself.
        const bool codeList = watched == ui_.TntListBoxMacroData->viewport();
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                if (codeList && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                    // Ending the event here keeps the list from its own handling of the press,
                    // which could change the selection; RightPress alone decides what happens to
                    // it.
                    form_.codeList_->RightPress(static_cast<QMouseEvent*>(e));
                    return true;
                }
                return false;
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
                if (codeList) {
                    form_.codeList_->DoubleClicked();
                } else {
                    // The row under the mouse is renamed, not the selected one. Below the last row
                    // the index is invalid and nothing starts, yet the event still ends here.
                    const QModelIndex at = ui_.TntListBoxMacro->indexAt(
                        static_cast<QMouseEvent*>(e)->position().toPoint());
                    if (at.isValid()) form_.rename_->Start(at.row());
                }
                return true;
            default:
                return false;
        }
    });
    ui_.TntListBoxMacro->viewport()->installEventFilter(hook);
    // The code list's row menu from the keyboard: the Menu key or Shift+F10.
    ui_.TntListBoxMacroData->installEventFilter(new EventHook(&form_, [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only these four modifiers are compared; others, such as the keypad flag, do not stop a
        // match. Ctrl+Shift+F10 does not count, since Shift has to be the only one of the four.
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                            Qt::AltModifier | Qt::MetaModifier);
        const bool menuKey = (k->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                             (k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
        // When MenuKey returns false the key goes on to the list as usual.
        return menuKey && form_.codeList_->MenuKey();
    }));
    ui_.TntListBoxMacroData->viewport()->installEventFilter(hook);
    QObject::connect(ui_.TntListBoxMacroData, &QListWidget::clicked, &form_,
                     [this] { form_.codeList_->Clicked(); });
    // While the code list editor changes the selection itself, Busy() holds this back.
    QObject::connect(ui_.TntListBoxMacroData, &QListWidget::itemSelectionChanged, &form_, [this] {
        if (!form_.codeList_->Busy()) form_.codeList_->UpdateControls(true);
    });
    // A chosen macro stays chosen: Ctrl+click or Ctrl+Space on it would otherwise leave the
    // list without a selection while the window still shows and edits that macro.
    QObject::connect(ui_.TntListBoxMacro, &QListWidget::itemSelectionChanged, &form_, [this] {
        // SelectMacro clears the selection on purpose with busy_ set, so that passes. Selecting
        // the current item again fires this signal once more, but the selection is then no longer
        // empty and the nested call returns.
        if (busy_ || !ui_.TntListBoxMacro->selectedItems().isEmpty()) return;
        if (QListWidgetItem* current = ui_.TntListBoxMacro->currentItem())
            current->setSelected(true);
    });
    // A macro chosen in the list by mouse or keyboard is loaded.
    // The chosen row is also the one a cancelled rename goes back to.
    QObject::connect(ui_.TntListBoxMacro, &QListWidget::currentRowChanged, &form_, [this](int row) {
        // Row -1 comes when the list has no current row left. The load is queued because on a
        // mouse press Qt moves the current row before the selection, and SelectMacro needs both
        // settled. If rows 3 and 5 are chosen before the queued calls run, the one for 3 finds 5
        // selected and does nothing.
        if (busy_ || row < 0) return;
        form_.rename_->SetReturnRow(row);
        QMetaObject::invokeMethod(
            &form_,
            [this, row] {
                if (SelectedRow() == row) SelectMacro(row);
            },
            Qt::QueuedConnection);
    });
    // Leaving the delay editor for another control ends the edit as Enter does; a menu or
    // another window taking the focus for a while does not.
    ui_.TntEditDelayTime->installEventFilter(new EventHook(&form_, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::FocusOut && ui_.TntEditDelayTime->isVisible() &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
            form_.codeList_->EndDelayEdit(true);
        // The event is passed on in every case, as the field needs it for its own focus handling,
        // such as hiding the cursor.
        return false;
    }));

    // Owned by the form through its QObject parent, so no pointer is kept here.
    new ControlsAbovePictures(&form_);

    // The row menu's items carry their position as Tag.
    const QList<QAction*> items = ui_.TntPopupMenuMacroEdit->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setData(i);
}

// The list's offset on the page picture. MacroPage::Build uses the same calculation for the
// background below the last row; the two must agree or the picture would show a break there.
QPoint MacroManager::ListOrigin(const QListWidget* list) const {
    return PictureOrigin(list, &form_, ui_.Image1);
}

int MacroManager::RowCount() const {
    return ui_.TntListBoxMacro->count();
}

// busy_ keeps the signals of the emptied list from restoring a selection or loading a macro.
void MacroManager::ClearRows() {
    busy_ = true;
    ui_.TntListBoxMacro->clear();
    busy_ = false;
}

// Refuses a row beyond the store's capacity and leaves the list as it was; the caller learns of it
// only from the result.
bool MacroManager::AppendRow(const QString& name) {
    if (ui_.TntListBoxMacro->count() >= kMacroStoreCapacity) return false;
    busy_ = true;
    ui_.TntListBoxMacro->addItem(name);
    busy_ = false;
    return true;
}

// A row outside the list has no item and is ignored.
void MacroManager::SetRowText(int row, const QString& name) {
    if (QListWidgetItem* item = ui_.TntListBoxMacro->item(row)) item->setText(name);
}

// takeItem hands the item over to the caller, so it must be deleted here. Qt may make a
// neighbouring row current, but busy_ stops that from loading; whoever removes a row has to load
// the next macro, as AskDeleteMacro does.
void MacroManager::RemoveRow(int row) {
    busy_ = true;
    delete ui_.TntListBoxMacro->takeItem(row);
    busy_ = false;
}

// Goes by the selection and not by the current row, which can differ from it for a moment during a
// mouse press. Gives -1 when nothing is selected.
int MacroManager::SelectedRow() const {
    const QList<QListWidgetItem*> selected = ui_.TntListBoxMacro->selectedItems();
    return selected.isEmpty() ? -1 : ui_.TntListBoxMacro->row(selected.front());
}

// The list and the store can differ in length while one of them is being changed, so the row is
// checked against the store before it serves as a macro index.
int MacroManager::SelectedMacro() const {
    const int row = SelectedRow();
    return row >= 0 && row < store_.Count() ? row : -1;
}

// Finds the action by the control's name. Settings are written straight into the edit record and
// get into the macro store only when that record is stored, as MacroPage::Apply does. A name that
// matches nothing is ignored.
void MacroManager::Event(TSkin* skin, TSkinButton* control) {
    if (!skin || !control) return;
    const std::string& n = control->Name;
    KeyRecord& edit = store_.EditRecord();
    using L = KeyRecordLayout;
    // Sets first and clears afterwards, so a bit given in both masks ends up cleared. Bits in
    // neither mask keep their value.
    const auto setFlags = [&edit](std::uint8_t set, std::uint8_t clear) {
        const std::uint8_t f = edit.Get<L::RecordFlags>();
        edit.Set<L::RecordFlags>(static_cast<std::uint8_t>((f | set) & ~clear));
    };
    // "Ok", "Cancel" and "Exit" are the form's own (they close every mode alike).
    if (n == macroskin::kButtonNew) {
        NewMacro();
    } else if (n == macroskin::kButtonDelete) {
        AskDeleteMacro();
    } else if (n == macroskin::kButtonCopy) {
        CopyMacro();
    } else if (n == macroskin::kButtonExportMacro) {
        // A failed export without an error set stays silent; only a real error brings up the
        // message.
        std::optional<Error> failed;
        if (!store_.ExportMacro(form_.dialogs_, &failed) && failed)
            ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                            ErrorMessage(QStringLiteral("Not exported: %1."), *failed), {}, {});
    } else if (n == macroskin::kButtonImportMacro) {
        // The buttons are updated before the message appears, since the import may have used the
        // last free place. The message depends on the error alone.
        std::optional<Error> refused;
        store_.ImportMacro(form_.dialogs_, &refused);
        UpdateNewImport(true);
        if (refused)
            ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                            ErrorMessage(QStringLiteral("Not imported: %1."), *refused), {}, {});
    } else if (n == macroskin::kButtonStartRecord || n == macroskin::kButtonRecordStart ||
               n == macroskin::kButtonRecordStop) {
        // All three buttons make the same call; starting and stopping are not told apart here.
        form_.recorder_->StartRecordFromMain();
    } else if (n == macroskin::kButtonDelayOnOff) {
        // Touches only the recording bit and keeps the fixed-delay bit, whereas the three delay
        // buttons below set both: recorded delays are 1 and 0, no delays 0 and 0, a fixed delay 1
        // and 1.
        control->Checked ? setFlags(kFlagRecordDelays, 0) : setFlags(0, kFlagRecordDelays);
    } else if (n == kMacroDelayButtons[0]) {
        setFlags(kFlagRecordDelays, kFlagFixedDelay);
    } else if (n == kMacroDelayButtons[1]) {
        setFlags(0, kFlagRecordDelays | kFlagFixedDelay);
    } else if (n == kMacroDelayButtons[2]) {
        setFlags(kFlagRecordDelays | kFlagFixedDelay, 0);
    } else if (n == macroskin::kRecordBefore || n == macroskin::kRecordAfter) {
        // Whichever of the two was clicked, the state of the "after" button alone decides, so the
        // flag follows what the page shows.
        skin->IsButtonChecked(macroskin::kRecordAfter) ? setFlags(kFlagRecordAfter, 0)
                                                       : setFlags(0, kFlagRecordAfter);
    } else if (const int loop = IndexOfName(
                   {kMacroLoopButtons[0], kMacroLoopButtons[1], kMacroLoopButtons[2]}, n);
               loop >= 0) {
        // Exactly one of the three fields becomes 1. For the second button loop is 1, which gives
        // LoopTimes 0, LoopUntilPressed 1 and LoopUntilReleased 0. MacroPage::Apply reads them to
        // choose the playback.
        edit.Set<L::LoopTimes>(loop == 0 ? 1 : 0);
        edit.Set<L::LoopUntilPressed>(loop == 1 ? 1 : 0);
        edit.Set<L::LoopUntilReleased>(loop == 2 ? 1 : 0);
    } else if (n == macroskin::kMacroSelectBox) {
        // The host may provide no popup function, and then the box does nothing. The tag of the
        // chosen item is taken as the macro's index.
        if (form_.host_.popupAtElement)
            form_.host_.popupAtElement(ui_.TntPopupMenu, skin, macroskin::kMacroSelectBox,
                                       [this](int tag) { PickMacro(tag); });
    } else if (n == macroskin::kInsertDelay) {
        form_.codeList_->MenuCommand(QStringLiteral("InsertDelay"));
    } else if (n == macroskin::kMacroItemDelete) {
        form_.codeList_->MenuCommand(QStringLiteral("Delete"));
    } else if (n == macroskin::kMacroItemDeleteAll) {
        form_.codeList_->AskDeleteAll();
    } else if (n == macroskin::kMacroItemInsert) {
        // Integer division pairs the menu tags: 0 and 1 open page 1, 2 and 3 open page 2. An
        // unchecked button passes 0.
        form_.OpenInsertPage(control->Checked ? form_.recorder_->InsertMenuTag() / 2 + 1 : 0);
    } else if (n == macroskin::kMacroItemUp) {
        form_.codeList_->MoveRows(-1);
    } else if (n == macroskin::kMacroItemDown) {
        form_.codeList_->MoveRows(+1);
    }
}

// The return row is set by hand because SelectMacro works with busy_ set, which keeps the
// currentRowChanged handler from setting it. An index outside the store changes nothing.
void MacroManager::PickMacro(int index) {
    if (index < 0 || index >= store_.Count()) return;
    form_.ShowMacroName(store_.MacroName(index));
    form_.rename_->SetReturnRow(index);
    SelectMacro(index);
}

// Loads macro index into the edit record and brings the whole page in line with it. An index
// outside the list, such as -1, removes the selection and resets the record. The selection comes
// first because all later steps read it back through SelectedMacro.
void MacroManager::SelectMacro(int index) {
    busy_ = true;
    if (index >= 0 && index < ui_.TntListBoxMacro->count()) {
        ui_.TntListBoxMacro->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        ui_.TntListBoxMacro->clearSelection();
        ui_.TntListBoxMacro->setCurrentRow(-1);
    }
    busy_ = false;

    KeyRecord& edit = store_.EditRecord();
    const int selected = SelectedMacro();
    if (selected >= 0) {
        // Name and codes come from the macro; playback and dialog settings stay the key's.
        KeyRecord macro = store_.Macro(selected);
        // edit refers to the store's live record, so the mix is made in a local copy and assigned
        // whole. The bytes from RepeatValue up to kKeyHeadSize are taken from the present record,
        // those before and after from the macro. The stored macro itself is not changed.
        std::copy(edit.bytes.begin() + KeyRecordLayout::RepeatValue::offset,
                  edit.bytes.begin() + kKeyHeadSize,
                  macro.bytes.begin() + KeyRecordLayout::RepeatValue::offset);
        edit = macro;
    } else {
        store_.ResetRecord();
    }
    form_.FillDialog(true);
    // Must follow the loading above, because export depends on the name in the edit record.
    UpdateMacroButtons(true);

    const bool v = selected >= 0 && !form_.InsertRecording();
    ui_.CenterEditRepeat->setEnabled(v);
    ui_.CenterEditFixedDelay->setEnabled(v);
    ui_.TntEditMacroName->setEnabled(!form_.InsertRecording());
    if (TSkin* s = form_.Skin()) {
        s->SetButtonsEnabled(
            {macroskin::kButtonDelayOnOff, kMacroDelayButtons[0], kMacroDelayButtons[1],
             kMacroDelayButtons[2], macroskin::kRecordBefore, macroskin::kRecordAfter,
             kMacroLoopButtons[0], kMacroLoopButtons[1], kMacroLoopButtons[2]},
            v);
        // Needs only a filled list, not a selection; otherwise no macro could be picked from the
        // menu once nothing is selected.
        s->SetButtonEnabled(macroskin::kMacroSelectBox,
                            ui_.TntListBoxMacro->count() > 0 && !form_.InsertRecording());
    }
    form_.UpdateRowControls(v);
    UpdateNewImport(true);
    form_.SetRecording(form_.Recording(), false);
}

// enable can only restrict: with true the buttons still need a selected macro and no insert
// recording. A nameless macro cannot be exported, and a full store blocks copying while deleting
// stays possible.
void MacroManager::UpdateMacroButtons(bool enable) {
    TSkin* s = form_.Skin();
    if (!s) return;
    const bool on = enable && !form_.InsertRecording() && SelectedMacro() >= 0;
    s->SetButtonEnabled(macroskin::kButtonDelete, on);
    s->SetButtonEnabled(macroskin::kButtonExportMacro,
                        on && !MacroNameOf(store_.EditRecord()).isEmpty());
    s->SetButtonEnabled(macroskin::kButtonCopy, on && store_.Count() < kMacroStoreCapacity);
}

void MacroManager::UpdateNewImport(bool enable) {
    TSkin* s = form_.Skin();
    if (!s) return;
    // A full store still has room if it holds a nameless macro, because NewMacro reuses that one
    // instead of adding another.
    const bool room =
        store_.Count() < kMacroStoreCapacity || store_.FindMacroByName(QString()) >= 0;
    s->SetButtonsEnabled({macroskin::kButtonNew, macroskin::kButtonImportMacro},
                         enable && !form_.InsertRecording() && room);
}

// A running insert recording overrides the caller and keeps everything disabled. Unlike
// SelectMacro this does not ask whether a macro is selected, so NewMacro calls it only after
// choosing one.
void MacroManager::EnableMainControls(bool flag) {
    if (form_.InsertRecording()) flag = false;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_.TntListBoxMacro, ui_.TntListBoxMacroData, ui_.CenterEditRepeat,
             ui_.CenterEditFixedDelay, ui_.TntEditMacroName})
        if (w) w->setEnabled(flag);
    UpdateMacroButtons(flag);
    UpdateNewImport(flag);
    if (TSkin* s = form_.Skin())
        s->SetButtonsEnabled(
            {macroskin::kButtonDelayOnOff, macroskin::kRepeatAlways, macroskin::kMacroSelectBox,
             kMacroDelayButtons[0], kMacroDelayButtons[1], kMacroDelayButtons[2],
             macroskin::kRecordBefore, macroskin::kRecordAfter, kMacroLoopButtons[0],
             kMacroLoopButtons[1], kMacroLoopButtons[2], macroskin::kOk},
            flag);
    form_.UpdateRowControls(flag);
}

// The text in the name field becomes the new macro's name if no macro has it yet. With "Jump"
// free, a nameless macro is reused and named "Jump", or a new one is added. With "Jump" taken, the
// nameless macro is chosen, or a new one is added without a name. This way no second nameless
// macro is made.
void MacroManager::NewMacro() {
    const QString t = ui_.TntEditMacroName->text();
    // Taken before the selection moves, so a cancelled rename returns to the row that was chosen
    // until now.
    form_.rename_->SetReturnRow(SelectedRow());
    int index = -1;
    const int unnamed = store_.FindMacroByName(QString());
    if (store_.FindMacroByName(t) < 0) {
        if (unnamed >= 0) {
            // Without the reset the reused macro would take over the codes of the one being
            // edited.
            store_.ResetRecord();
            if (store_.StoreEditRecordAs(unnamed, t)) index = unnamed;
        } else {
            index = store_.AddMacro(t);
        }
    } else {
        index = unnamed >= 0 ? unnamed : store_.AddMacro(QString());
    }
    // Still -1 when the store refused the macro; the selection then stays where it was.
    if (index < 0) return;
    form_.RebuildMacroMenu();
    SelectMacro(index);
    EnableMainControls(true);
    form_.UpdateInsertControls(true);
    if (form_.rename_->FixedField()) {
        ui_.TntEditMacroName->setFocus(Qt::OtherFocusReason);
        ui_.TntEditMacroName->selectAll();
    } else {
        form_.rename_->Start(index);
    }
}

// Copies the edit record as it stands, not the stored macro. It is held by value, so it outlasts
// whatever AddMacro does to that record. The free name is sought before a place is taken, so
// running out of names leaves no empty macro behind.
void MacroManager::CopyMacro() {
    const KeyRecord kept = store_.EditRecord();
    const QString name = store_.FindFreeName(QStringLiteral("Copy-"), 0, 99);
    if (name.isEmpty()) return;
    const int index = store_.AddMacro(QString());
    if (index < 0) return;
    // The kept record is put back first, since StoreEditRecordAs writes the edit record.
    // SelectMacro then loads the result from the store like any other macro.
    store_.EditRecord() = kept;
    store_.StoreEditRecordAs(index, name);
    form_.RebuildMacroMenu();
    SelectMacro(index);
    form_.rename_->Start(index);
    UpdateNewImport(true);
}

// Any answer but Ok leaves everything alone. After the deletion the row that the list now has
// selected is loaded; if the last macro is gone, SelectedRow gives -1 and SelectMacro resets the
// record.
void MacroManager::AskDeleteMacro() {
    if (ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile),
                        ServiceText(text::kDeleteMacroQuestion), {}, {}) != kModalOk)
        return;
    store_.DeleteMacro(SelectedRow());
    form_.RebuildMacroMenu();
    SelectMacro(SelectedRow());
    UpdateNewImport(true);
}

}  // namespace rv57
