#pragma once
// The macro manager (mode 3): the macro list, choosing a macro (also for the macro selection
// dialog), creating, copying, deleting, importing and exporting macros, and which of the page's
// controls are usable.

class QListWidget;
class QMouseEvent;
class QPoint;
class QString;

namespace rv57 {

class MacroStore;
struct SetupWidgets;
class TFormSetup;
class TSkin;
class TSkinButton;

class MacroManager {
public:
    explicit MacroManager(TFormSetup& form);

    // From the form's constructor: drawing, signals and scroll bars of both lists.
    void SetUpLists();
    // The macro list's row height, as the page lays it out.
    void SetRowHeight(int height) { rowHeight_ = height; }

    // The macro list box as the store keeps it in step.
    int RowCount() const;
    void ClearRows();
    bool AppendRow(const QString& name);
    void SetRowText(int row, const QString& name);
    void RemoveRow(int row);
    int SelectedRow() const;
    // The selected macro when it is one of the store, else -1.
    int SelectedMacro() const;

    void Event(TSkin* skin, TSkinButton* control);
    void SelectMacro(int index);
    void UpdateMacroButtons(bool enable);
    void UpdateNewImport(bool enable);
    void EnableMainControls(bool flag);

private:
    QPoint ListOrigin(const QListWidget* list) const;
    void NewMacro();
    void CopyMacro();
    void AskDeleteMacro();
    void PickMacro(int index);  // a macro chosen from the macro menu

    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
    int rowHeight_ = 16;
    bool busy_ = false;  // the program sets the macro list's selection
};

}  // namespace rv57
