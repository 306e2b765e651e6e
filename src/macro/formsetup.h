#pragma once
// TFormSetup: one borderless form that serves as the five key function dialogs. Each opening
// builds a skin from a different description and runs in one of five modes: 0 hot key, 1 fire
// mouse button, 2 fire keyboard key, 3 macro manager, 4 macro selection. The dialog works on a
// copy of the key's 300-byte record (EditRecord, kept by the macro store) and writes it back on
// OK.
//
// The form's code is spread over four files by concern:
//   formsetup.cpp        construction, the opening and closing common to all modes, the number
//                        fields, FillDialog/BuildAction dispatch, the keyboard hook switching
//                        on activation, RefreshMacroWindow
//   formsetup_macro.cpp  the macro manager (mode 3): both lists and their drawing, choosing,
//                        creating, copying, renaming, deleting, importing and exporting macros,
//                        editing rows; SelectMacro, FillCodeList, BuildAction for macros
//   formsetup_record.cpp recording (RecordKeyEvent, SetRecording) and the two insert pages
//   formsetup_keys.cpp   the hot key, fire-button, fire-key and macro selection modes

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "keyfunc/keyrecord.h"
#include "keyfunc/keyrecorder.h"
#include "keyfunc/macrostore.h"
#include "skin/skin.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QKeyEvent;

namespace rv57 {

class FileDialogs;
class RuntimeControls;

// A code list row carries its text and the value (code word << 16) | row kind.
enum CodeRowKind : std::uint32_t {
    kRowKeyPress = 0,
    kRowKeyRelease = 1,
    kRowDelay = 2,
    kRowMousePress = 3,
    kRowMouseRelease = 4,
};
inline constexpr int kMaxCodeRows = 125;
inline constexpr std::uint32_t CodeRowValue(std::uint16_t word, CodeRowKind kind) {
    return (static_cast<std::uint32_t>(word) << 16) | kind;
}

class TFormSetup : public QWidget, public MacroList {
    Q_OBJECT
public:
    enum Mode : int {
        kHotKey = 0,
        kFireButton = 1,
        kFireKey = 2,
        kMacroManager = 3,
        kMacroSelect = 4
    };

    // What the dialogs ask of the main window.
    struct Host {
        // Opens a menu at a skin element (below it); a picked item's tag goes to the handler.
        std::function<void(QMenu*, TSkin*, std::string_view, const std::function<void(int)>&)>
            popupAtElement;
        // Installs or removes the desktop-wide keyboard hook, whose events come back through
        // RecordKeyEvent. Answers whether the hook is installed afterwards.
        std::function<bool(bool on)> setKeyboardHook;
    };

    TFormSetup(RuntimeControls& controls, FileDialogs& dialogs, MacroStore& store, Host host);
    ~TFormSetup() override;

    // Opens the dialog modally on `record`: 1 (OK, the record holds the result) or 2 (cancelled,
    // or the dialog could not be built; the record is unchanged).
    int ShowKeyFunctionDialog(const QString& skinFile, int mode, KeyRecord& record);
    // The store changed (a merge: now = false) or an opening ends (now = true).
    void RefreshMacroWindow(bool now);
    // One key event from the keyboard hook (flags: 0x01 extended, 0x10 injected, 0x80 release;
    // time in milliseconds of the event clock). True: the event is swallowed.
    bool RecordKeyEvent(std::uint32_t vk, std::uint16_t scan, std::uint8_t flags,
                        std::uint32_t time);

    // --- State and controls, for the windows' tests
    int DialogMode() const { return dialogMode_; }
    bool DialogOpen() const { return dialogOpen_; }
    bool Recording() const { return recording_; }
    bool InsertRecording() const { return insertRecording_; }
    bool HookWanted() const { return hookWanted_; }
    int InsertPosition() const { return insertPosition_; }
    TSkin* Skin() const { return skins_[0].get(); }
    TSkin* InsertSkin() const { return skins_[1].get(); }
    TSkin* InsertDelaySkin() const { return skins_[2].get(); }
    MacroStore& Store() const { return store_; }
    QListWidget* MacroListBox() const { return TntListBoxMacro; }
    QListWidget* CodeListBox() const { return TntListBoxMacroData; }
    QLineEdit* MacroNameEdit() const { return TntEditMacroName; }
    QLineEdit* DelayEdit() const { return TntEditDelayTime; }
    QLineEdit* KeyCaptureEdit() const { return TntCenterEditKeyboard; }
    QLineEdit* NumberEdit(std::string_view name) const;  // "CenterEditSpeed" ...
    QMenu* ChoiceMenu() const { return TntPopupMenu; }
    QMenu* RowMenu() const { return TntPopupMenuMacroEdit; }

    // --- MacroList (the store keeps the macro list box in step through these)
    int RowCount() const override;
    void ClearRows() override;
    bool AppendRow(const QString& name) override;
    void SetRowText(int row, const QString& name) override;
    void RemoveRow(int row) override;
    int SelectedRow() const override;
    void SelectRow(int row) override;
    int CodeRowCount() const override;
    void SetNameEdit(const QString& name) override;
    void RebuildMacroMenu() override;
    void RefreshWindow() override { RefreshMacroWindow(false); }

    // --- Operations shared by the modes
    void SelectMacro(int index);
    void FillDialog(bool dialogToo);
    bool BuildAction(bool saving);
    void FillCodeList(bool dialogToo);
    void UpdateMacroButtons(bool enable);
    void UpdateNewImport(bool enable);
    bool UpdateRowControls(bool allowed);
    void EnableMainControls(bool flag);
    void SetRecording(bool on, bool apply);
    void OpenInsertPage(int page);
    void UpdateInsertControls(bool flag);
    void SwitchRecorderHook(bool on, bool remember);

    // --- The code list's rows (formsetup_macro.cpp)
    // Inserts a row at `position` (appended when -1 or past the end); false when the list
    // already holds 125 rows.
    bool InsertCodeRow(int position, const QString& text, std::uint32_t value);
    std::uint32_t CodeRowValueAt(int row) const;
    // "%d ms"
    static QString DelayRowText(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // formsetup.cpp
    void SkinEvent(TSkin* skin, TSkinButton* control);
    void CloseDialog(int result);
    void FillChoiceMenu();
    void NumberFieldChanged(QLineEdit* edit);
    // The number field place: moves `field` next to `caption`, paints it with `picture` and,
    // with `place`, lays `edit` over it (on the main skin also its background colour).
    void PlaceNumberField(TSkin& skin, std::string_view field, std::string_view caption,
                          const QString& picture, QLineEdit* edit, bool place);
    void StyleOkCancel();

    // formsetup.cpp: own helpers and members
    // Lays out the freshly built main skin for the mode and fills it from EditRecord; false
    // when the dialog cannot open (a selection dialog without macros).
    bool Open();
    // The hook goes with the application's activation and comes back with it when wanted.
    void ApplicationActivation(bool active);
    // The name of the chosen macro on "Macro Select", "Macro_Select" and in the rename field.
    void ShowMacroName(const QString& name);
    // The file dialogs as the form hands them on: after each one, the form waits until the left
    // button is up, so that the release does not reach a skin control. Declared before dialogs_
    // (which refers to it) so that it exists first.
    std::unique_ptr<FileDialogs> releaseWaitingDialogs_;

    // formsetup_macro.cpp
    void SetUpLists();  // from the constructor: drawing, signals, scroll bars of both lists
    void BuildMacroManager();
    void MacroManagerEvent(TSkin* skin, TSkinButton* control);
    bool BuildMacroAction(bool saving);  // BuildAction for action type 8
    void MacroNameChanged(QLineEdit* edit);
    bool MacroNameKey(QLineEdit* edit, QKeyEvent* key);
    bool DelayEditKey(QLineEdit* edit, QKeyEvent* key);
    void RowMenuCommand(const QString& item);
    // A mouse press anywhere in the application while the form is in front (rename field and
    // delay editor); true when it was consumed.
    bool MacroFieldsMousePress(QObject* watched, QMouseEvent* e);

    // --- formsetup_macro.cpp: helpers and state of the macro manager
    // The selected macro when it is one of the store, else -1.
    int SelectedMacro() const;
    int CurrentCodeRow() const;  // -1 when the code list has no valid current row
    void MakeOnlySelected(int row);
    void NewMacro();
    void CopyMacro();
    void AskDeleteMacro();
    void AskDeleteAllRows();
    void PickMacro(int index);  // a macro chosen from the macro menu
    void StartRename(int row);  // the rename field laid over a row of the macro list
    void EndRename(bool enter);
    void PlaceNameField();  // the rename field back on its fixed place (or hidden)
    void EditDelay(int row);
    void EndDelayEdit(bool enter);
    void MoveRows(int d);
    void RowMousePress(QMouseEvent* e);
    void CodeRowClicked();
    void CodeRowDoubleClicked();
    // The skin picture's point under the top-left corner of a list's rows.
    QPoint PictureOrigin(const QListWidget* list) const;
    // Left edge (relative to the list) and width of the columns No, Device, Action and Key.
    struct CodeColumn {
        int left = 0;
        int width = 0;
    };
    std::array<CodeColumn, 4> codeColumns_{};
    int macroRowHeight_ = 16;
    int codeRowHeight_ = 20;
    bool listsBusy_ = false;            // the program sets the lists' selections
    bool endingDelayEdit_ = false;      // EndDelayEdit runs (hiding the editor moves the focus)
    bool renamingInPlace_ = false;      // the rename field lies over a row of the macro list
    std::uint32_t nameTextColour_ = 0;  // the rename field's normal font colour

    // formsetup_record.cpp
    void BuildInsertPages();
    void InsertPageEvent(TSkin* skin, TSkinButton* control);
    // The main page's record buttons ("BUTTON_Start_Record", "BUTTON_Record_Start",
    // "BUTTON_Record_Stop").
    void StartRecordFromMain();
    // The row menu's "Start Record before/after": recording inserts at `position` (-1 appends).
    void StartRecordAt(int position);
    // formsetup_record.cpp: helpers
    // Inserts a recorded row at insertPosition_ and moves the current row and the insert
    // position on; false when the list refused it.
    bool AddRecordedRow(const QString& text, std::uint32_t value, bool keyRow);
    // The head whose record flags and fixed delay the recording uses: the insert settings while
    // the insert page records, else the key's own.
    const KeyRecord& RecordingHead() const;
    void StartInsertRecording();
    void TakeInsertSnapshot();
    void InsertPageOk();
    void InsertPageCancel();
    KeyRecorder recorder_;

    // formsetup_keys.cpp
    void BuildKeyDialog();
    void KeyDialogEvent(TSkin* skin, TSkinButton* control);
    void FillKeyDialog(bool dialogToo);
    bool BuildKeyAction();

    // formsetup_keys.cpp: own helpers
    // The capture field's text and Tag.
    void ShowCapturedKey(const QString& name, std::uint16_t word);
    // "None" and the four modifier sections from the edit record's head.
    void ShowModifiers();

    RuntimeControls& controls_;
    FileDialogs& dialogs_;
    MacroStore& store_;
    Host host_;

    TSkinImage* Image1 = nullptr;
    QListWidget* TntListBoxMacro = nullptr;
    QListWidget* TntListBoxMacroData = nullptr;
    QLineEdit* TntEditMacroName = nullptr;
    QLineEdit* TntEditDelayTime = nullptr;
    QLineEdit* CenterEditSpeed = nullptr;
    QLineEdit* CenterEditRepeat = nullptr;
    QLineEdit* CenterEditFixedDelay = nullptr;
    QLineEdit* CenterEditSmartKey = nullptr;
    QLineEdit* CenterEditInsertDelay = nullptr;
    QLineEdit* CenterEditFixedDelay1 = nullptr;
    QLineEdit* TntCenterEditKeyboard = nullptr;
    QMenu* TntPopupMenu = nullptr;
    QMenu* TntPopupMenuMacroEdit = nullptr;
    QMenu* TntPopupMenuMacroInsert = nullptr;
    int choiceMenuTag_ = 0;         // TntPopupMenu's own Tag (mode 1)
    int insertMenuTag_ = 1;         // TntPopupMenuMacroInsert's own Tag (insert mode 0..3)
    int macroListTag_ = -1;         // TntListBoxMacro's Tag (row to go back to)
    std::uint16_t captureTag_ = 0;  // TntCenterEditKeyboard's Tag (captured code word)

    // Dialog state
    int dialogMode_ = 0;
    bool dialogOpen_ = false;
    int pendingRefresh_ = 0;
    bool recording_ = false;
    bool insertRecording_ = false;
    bool hookWanted_ = false;
    int delayEditRow_ = -1;
    bool fixedNameField_ = false;
    std::array<std::unique_ptr<TSkin>, 3> skins_;  // main, insert page, insert delay page

    // Recorder state (the last key and the timing are recorder_'s)
    int insertPosition_ = -1;
    KeyRecord insertSettings_{};  // its first 46 bytes are the insert page's settings
    struct Snapshot {
        KeyRecord record{};
        int topRow = 0;
        int currentRow = -1;
        int rowCount = 0;
    } snapshot_;
    bool snapshotTaken_ = false;
};

}  // namespace rv57
