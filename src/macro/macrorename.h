#pragma once
// The macro name field: on its fixed place on the page, or laid over a row of the macro list to
// rename that macro in place. Its text turns fuchsia while another macro bears the typed name;
// Enter names the macro, Escape goes back to the row chosen before.

#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;

namespace rv57 {

class MacroStore;
struct SetupWidgets;
class TFormSetup;

class MacroRename {
public:
    explicit MacroRename(TFormSetup& form);

    // A new page: `fixedField` when the page has a place for the name field.
    void Reset(bool fixedField);
    bool FixedField() const { return fixedField_; }
    // The row a cancelled rename goes back to.
    int ReturnRow() const { return returnRow_; }
    void SetReturnRow(int row) { returnRow_ = row; }

    void Start(int row);  // the field laid over a row of the macro list
    void End(bool enter);
    void NameChanged(QLineEdit* edit);
    bool NameKey(QKeyEvent* key);
    // A mouse press anywhere in the application while the form is in front ends the name or
    // delay edit it falls outside of; true when it was consumed.
    bool FieldsMousePress(QMouseEvent* e);

private:
    void PlaceField();  // the field back on its fixed place (or hidden)

    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
    bool fixedField_ = false;
    bool inPlace_ = false;              // the field lies over a row of the macro list
    std::uint32_t nameTextColour_ = 0;  // the field's normal font colour
    int returnRow_ = -1;                // TntListBoxMacro's Tag
};

}  // namespace rv57
