#pragma once
// The macro manager's code list: its rows (one code word each), the row menu, moving and
// deleting rows, and the delay editor laid over a delay row.

#include <QString>
#include <cstdint>
#include <vector>

#include "macro/macrorows.h"

class QKeyEvent;
class QMouseEvent;

namespace rv57 {

class MacroStore;
struct KeyRecord;
struct SetupWidgets;
class TFormSetup;

class CodeListEditor {
public:
    explicit CodeListEditor(TFormSetup& form);

    // The columns and the row height, as the page lays them out.
    void SetLayout(const CodeColumns& columns, int rowHeight);
    const CodeColumns& Columns() const { return columns_; }
    const int& RowHeight() const { return rowHeight_; }

    // The program changes the list: its selection signals are not the user's.
    bool Busy() const { return busy_; }
    template <class Change>
    void Quietly(Change&& change) {
        busy_ = true;
        change();
        busy_ = false;
    }

    // Inserts a row at `position` (appended when -1 or past the end); false when the list
    // already holds 125 rows.
    bool InsertRow(int position, const QString& text, std::uint32_t value);
    std::uint32_t ValueAt(int row) const;
    static QString DelayRowText(int ms);
    int CurrentRow() const;  // -1 when the list has no valid current row
    void MakeOnlySelected(int row);
    // The rows of the record's codes (words the list does not show are left out); a delay row
    // turns the record's delay recording on.
    void ShowCodes(KeyRecord& edit);
    // The code words of the rows, in order.
    std::vector<std::uint16_t> Words() const;

    // The row buttons and the row menu's items for the selection; false when no row is usable.
    bool UpdateControls(bool allowed);
    void MenuCommand(const QString& item);
    void RightPress(QMouseEvent* e);
    // The Menu key or Shift+F10 on the list: the row menu at the current row, its first item
    // selected; false when the list has no current row.
    bool MenuKey();
    void Clicked();
    void DoubleClicked();
    void MoveRows(int d);
    void AskDeleteAll();

    void EndDelayEdit(bool enter);
    bool DelayEditKey(QKeyEvent* key);

private:
    void EditDelay(int row);

    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
    CodeColumns columns_{};
    int rowHeight_ = 20;
    bool busy_ = false;
    bool endingDelayEdit_ = false;  // EndDelayEdit runs (hiding the editor moves the focus)
    int delayEditRow_ = -1;
};

}  // namespace rv57
