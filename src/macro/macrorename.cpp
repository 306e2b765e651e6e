/*
 * Edits a macro's name in one text field that either sits on the skin or is laid over a list row,
 * and settles what happens to the macro when the edit ends. Each text change is looked up in the
 * store and recolours the field. Enter, Escape and mouse presses outside the field all lead to the
 * same ending step, which stores the name, moves to the macro that already bears it, or goes back
 * to the remembered row. A selected macro that is still unnamed can be deleted there, so row
 * numbers held across that step have to be corrected.
 */
#include "macro/macrorename.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include "controls/runtimecontrols.h"
#include "macro/codelisteditor.h"
#include "macro/formsetup.h"
#include "macro/macromanager.h"
#include "macro/macroskinnames.h"
#include "skin/colours.h"

namespace rv57 {

namespace {

constexpr std::uint32_t kNameTaken = kFuchsia;  // another macro bears the typed name

}  // namespace

MacroRename::MacroRename(TFormSetup& form) : form_(form), ui_(form.ui_), store_(form.store_) {}

void MacroRename::Reset(bool fixedField) {
    fixedField_ = fixedField;
    inPlace_ = false;
    PlaceField();
}

// The text colour comes from the skin element, or is 0 when the skin has none. NameChanged runs
// last so that the field takes on this colour, or the warning colour, at once.
void MacroRename::PlaceField() {
    TSkin* s = form_.Skin();
    if (fixedField_ && s) {
        form_.controls_.PlaceControlOnSkin(s, macroskin::kEditMacroName, ui_.TntEditMacroName,
                                           false, kElementColour, kElementColour);
        const TSkinButton* b = s->FindButton(macroskin::kEditMacroName);
        nameTextColour_ = b ? b->NormalFont.Color : 0;
    } else {
        ui_.TntEditMacroName->hide();
    }
    NameChanged(ui_.TntEditMacroName);
}

void MacroRename::Start(int row) {
    QListWidget* list = ui_.TntListBoxMacro;
    if (row < 0 || row >= list->count()) return;
    // Selected before the field is shown, because NameChanged compares the name's owner with the
    // selected macro; otherwise the macro's own name could count as taken.
    form_.SelectMacro(row);
    returnRow_ = row;
    // Scrolling comes before the rectangle is read, as a row outside the view would put the field
    // off the list. The rectangle is in viewport coordinates and is mapped to the form.
    list->scrollToItem(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    ui_.TntEditMacroName->setGeometry(
        QRect(list->viewport()->mapTo(&form_, r.topLeft()), r.size()));
    ui_.TntEditMacroName->setFont(list->font());
    ui_.TntEditMacroName->setFrame(false);
    nameTextColour_ = kBlack;
    QPalette pal = ui_.TntEditMacroName->palette();
    pal.setColor(QPalette::Base, Qt::white);
    ui_.TntEditMacroName->setPalette(pal);
    inPlace_ = true;
    NameChanged(ui_.TntEditMacroName);
    ui_.TntEditMacroName->show();
    ui_.TntEditMacroName->raise();
    ui_.TntEditMacroName->setFocus(Qt::OtherFocusReason);
    ui_.TntEditMacroName->selectAll();
}

// The selected macro's own name doesn't count as taken. Colours are packed with red in the high
// byte: 0x112233 gives 17, 34, 51. The palette is set only when the colour really changes.
void MacroRename::NameChanged(QLineEdit* edit) {
    if (!edit) return;
    const int owner = store_.FindMacroByName(edit->text());
    const bool taken = owner >= 0 && owner != form_.manager_->SelectedMacro();
    const std::uint32_t c = taken ? kNameTaken : nameTextColour_;
    QPalette pal = edit->palette();
    const QColor colour(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
    if (pal.color(QPalette::Text) != colour) {
        pal.setColor(QPalette::Text, colour);
        edit->setPalette(pal);
    }
}

bool MacroRename::NameKey(QKeyEvent* key) {
    if (key->type() != QEvent::KeyPress) return false;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            End(true);
            return true;
        case Qt::Key_Escape:
            End(false);
            return true;
        default:
            return false;
    }
}

void MacroRename::End(bool enter) {
    // Read first, since putting the field back and selecting another macro may change its text.
    const QString text = ui_.TntEditMacroName->text();
    if (!fixedField_) ui_.TntEditMacroName->hide();
    if (inPlace_) {
        inPlace_ = false;
        PlaceField();
    }
    const int a = form_.SelectedRow();
    const int firstUnnamed = store_.FindMacroByName(QString());
    if (!enter) {
        int back = returnRow_;
        // Cancelling while the selected macro is the first unnamed one deletes it. With row 2
        // deleted, a return row of 5 becomes 4, 2 becomes -1 and 1 stays.
        if (a >= 0 && a == firstUnnamed) {
            store_.DeleteMacro(a);
            form_.RebuildMacroMenu();
            // The rows below the deleted one moved up.
            if (back > a)
                --back;
            else if (back == a)
                back = -1;
        }
        form_.SelectMacro(back);
        returnRow_ = form_.SelectedRow();
        return;
    }
    int r = store_.FindMacroByName(text);
    // No macro bears the name, so the edit record is stored under it in the selected row.
    if (r < 0) {
        store_.StoreEditRecordAs(a, text);
        form_.RebuildMacroMenu();
        form_.SelectMacro(a);
        returnRow_ = form_.SelectedRow();
        return;
    }
    bool deleted = false;
    if (text.isEmpty()) {
        store_.NameUnnamedMacros(false);
    } else if (a >= 0 && a == firstUnnamed) {
        // The name belongs to another macro and the selected one is unnamed, so the unnamed one is
        // dropped. With row 1 deleted, a target of 4 becomes 3.
        store_.DeleteMacro(a);
        form_.RebuildMacroMenu();
        deleted = true;
        // Going to the macro that bears the name: it moved up when it was below the deleted one.
        if (r > a) --r;
    }
    // After a deletion the row number alone proves nothing: deleting row 1 moves a target at 2 to
    // 1, the same number but a different macro, so it is selected regardless.
    if (deleted || r != form_.SelectedRow()) form_.SelectMacro(r);
    // A later cancel comes back here, not to a row chosen before.
    returnRow_ = form_.SelectedRow();
}

// Returns false on every path, even after ending an edit. Positions are compared in global
// coordinates because the widgets have different parents.
bool MacroRename::FieldsMousePress(QMouseEvent* e) {
    if (form_.Recording() || !e) return false;
    const bool left = e->button() == Qt::LeftButton;
    if (!left && e->button() != Qt::RightButton) return false;
    const QPoint global = e->globalPosition().toPoint();
    const auto on = [&global](const QWidget* w) {
        return w && w->isVisible() &&
               QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
    };
    if (ui_.TntEditDelayTime->isVisible()) {
        if (!on(ui_.TntEditDelayTime)) form_.codeList_->EndDelayEdit(left);
        return false;
    }
    if (!ui_.TntEditMacroName->isVisible() || !ui_.TntEditMacroName->isEnabled() ||
        on(ui_.TntEditMacroName))
        return false;
    // With the field on its fixed place, presses in the two lists don't end the edit; with the
    // field over a row, they do.
    if (fixedField_ && !inPlace_ &&
        (on(ui_.TntListBoxMacro) || on(ui_.TntListBoxMacroData) || on(ui_.TntEditDelayTime)))
        return false;
    if (form_.SelectedRow() < 0 && ui_.TntEditMacroName->text().isEmpty()) return false;
    // Skin controls under the press.
    const auto onSection = [this, &global](const char* name) {
        TSkin* s = form_.Skin();
        const TSkinButton* b = s ? s->FindButton(name) : nullptr;
        if (!b || !s->IsButtonActive(name)) return false;
        const QPoint at = ui_.Image1->mapFromGlobal(global);
        return b->HitArea.Contains(at.x(), at.y());
    };
    if (left && onSection(macroskin::kButtonNew)) return false;
    // Opening the selection box cancels the edit, whereas a left press elsewhere accepts the name
    // like Enter and a right press cancels it like Escape.
    if (left && onSection(macroskin::kMacroSelectBox)) {
        End(false);
        return false;
    }
    End(left);
    return false;
}

}  // namespace rv57
