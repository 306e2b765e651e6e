#pragma once
// TFormSetup: one borderless form that serves as the five key function dialogs. Each opening
// builds a skin from a different description and runs in one of five modes: 0 hot key, 1 fire
// mouse button, 2 fire keyboard key, 3 macro manager, 4 macro selection. The dialog works on a
// copy of the key's 300-byte record (EditRecord, kept by the macro store) and writes it back on
// OK.
//
// The form is the dispatcher: it holds the controls and the main skin, opens and closes the
// dialog and hands each event to the part of the current mode, each with its own state:
//   MacroManager    the macro list, choosing, creating, copying and deleting macros (mode 3)
//   MacroPage       the manager's page laid out, filled from the record and read back
//   CodeListEditor  the code list's rows, their editing and the delay editor
//   MacroRename     the macro name field and renaming in place
//   MacroRecorder   recording keys into the code list and the two insert pages
//   KeyDialogs      the hot key, fire-button, fire-key and macro selection modes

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
#include "macro/setupwidgets.h"
#include "skin/skin.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QKeyEvent;

namespace rv57 {

class CodeListEditor;
class FileDialogs;
class KeyDialogs;
class MacroManager;
class MacroPage;
class MacroRecorder;
class MacroRename;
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
    bool Recording() const;
    bool InsertRecording() const;
    bool HookWanted() const { return hookWanted_; }
    int InsertPosition() const;
    TSkin* Skin() const { return skin_.get(); }
    TSkin* InsertSkin() const;
    TSkin* InsertDelaySkin() const;
    MacroStore& Store() const { return store_; }
    QListWidget* MacroListBox() const { return ui_.TntListBoxMacro; }
    QListWidget* CodeListBox() const { return ui_.TntListBoxMacroData; }
    QLineEdit* MacroNameEdit() const { return ui_.TntEditMacroName; }
    QLineEdit* DelayEdit() const { return ui_.TntEditDelayTime; }
    QLineEdit* KeyCaptureEdit() const { return ui_.TntCenterEditKeyboard; }
    QLineEdit* NumberEdit(std::string_view name) const;  // "CenterEditSpeed" ...
    QMenu* ChoiceMenu() const { return ui_.TntPopupMenu; }
    QMenu* RowMenu() const { return ui_.TntPopupMenuMacroEdit; }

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

    // --- The code list's rows
    // Inserts a row at `position` (appended when -1 or past the end); false when the list
    // already holds 125 rows.
    bool InsertCodeRow(int position, const QString& text, std::uint32_t value);
    std::uint32_t CodeRowValueAt(int row) const;
    // "%d ms"
    static QString DelayRowText(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The parts of the modes work on the form's controls and reach each other through it.
    friend class CodeListEditor;
    friend class KeyDialogs;
    friend class MacroManager;
    friend class MacroPage;
    friend class MacroRecorder;
    friend class MacroRename;

    void SkinEvent(TSkin* skin, TSkinButton* control);
    void CloseDialog(int result);
    void FillChoiceMenu();
    void NumberFieldChanged(QLineEdit* edit);
    // The number field place: moves `field` next to `caption`, paints it with `picture` and,
    // with `place`, lays `edit` over it (on the main skin also its background colour).
    void PlaceNumberField(TSkin& skin, std::string_view field, std::string_view caption,
                          const QString& picture, QLineEdit* edit, bool place);
    void StyleOkCancel();
    // Lays out the freshly built main skin for the mode and fills it from EditRecord; false
    // when the dialog cannot open (a selection dialog without macros).
    bool Open();
    // The hook goes with the application's activation and comes back with it when wanted.
    void ApplicationActivation(bool active);
    // The name of the chosen macro on "Macro Select", "Macro_Select" and in the rename field.
    void ShowMacroName(const QString& name);
    // The stored macro named as the key's record is chosen (none when no macro has that name).
    void SelectEditedMacro();
    // The skin event handler of the form's pages (main and insert pages).
    std::function<void(TSkin*, TSkinButton*)> SkinHandler();

    // The file dialogs as the form hands them on: after each one, the form waits until the left
    // button is up, so that the release does not reach a skin control. Declared before dialogs_
    // (which refers to it) so that it exists first.
    std::unique_ptr<FileDialogs> releaseWaitingDialogs_;
    RuntimeControls& controls_;
    FileDialogs& dialogs_;
    MacroStore& store_;
    Host host_;
    SetupWidgets ui_;
    std::unique_ptr<TSkin> skin_;  // the main page

    std::unique_ptr<MacroManager> manager_;
    std::unique_ptr<MacroPage> page_;
    std::unique_ptr<CodeListEditor> codeList_;
    std::unique_ptr<MacroRename> rename_;
    std::unique_ptr<MacroRecorder> recorder_;
    std::unique_ptr<KeyDialogs> keys_;
    // The hook's keys as they come (repeats and timing), for capturing and recording alike.
    KeyRecorder hookKeys_;

    int dialogMode_ = 0;
    bool dialogOpen_ = false;
    int pendingRefresh_ = 0;
    bool hookWanted_ = false;
};

}  // namespace rv57
