#pragma once
// Recording keys into the macro manager's code list, and the two insert pages (record or insert
// a delay at the current row, with Cancel undoing everything the page did).

#include <QString>
#include <memory>

#include "keyfunc/keyrecord.h"

namespace rv57 {

class MacroStore;
struct RecordedKey;
struct SetupWidgets;
class TFormSetup;
class TSkin;
class TSkinButton;

class MacroRecorder {
public:
    explicit MacroRecorder(TFormSetup& form);
    ~MacroRecorder();

    bool Recording() const { return recording_; }
    bool InsertRecording() const { return insertRecording_; }
    int InsertPosition() const { return insertPosition_; }
    int InsertMenuTag() const { return insertMenuTag_; }
    TSkin* InsertSkin() const { return insert_.get(); }
    TSkin* InsertDelaySkin() const { return delay_.get(); }
    bool OwnsPage(const TSkin* skin) const;
    // Its first 46 bytes are the insert page's settings.
    KeyRecord& InsertSettings() { return insertSettings_; }

    // An opening begins: no insert recording and no snapshot from an earlier one.
    void ForgetInsert();
    // An opening ends, whichever way: recording stops without touching the macro.
    void EndOpening();
    // The store is reloaded under the window: recording stops and keeps what it took.
    void StopForReload();
    void DropPages();

    // The rows of one key the hook took, at the insert position.
    void AddKey(const RecordedKey& key, const QString& keyName);
    void SetRecording(bool on, bool apply);
    // The main page's record buttons ("BUTTON_Start_Record", "BUTTON_Record_Start",
    // "BUTTON_Record_Stop").
    void StartRecordFromMain();
    // The row menu's "Start Record before/after": recording inserts at `position` (-1 appends).
    void StartRecordAt(int position);

    void BuildInsertPages();
    void OpenInsertPage(int page);
    void UpdateInsertControls(bool flag);
    void PageEvent(TSkin* skin, TSkinButton* control);

private:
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

    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
    std::unique_ptr<TSkin> insert_;  // the insert page
    std::unique_ptr<TSkin> delay_;   // the insert delay page, inside the insert page
    bool recording_ = false;
    bool insertRecording_ = false;
    int insertPosition_ = -1;
    int insertMenuTag_ = 1;  // TntPopupMenuMacroInsert's own Tag (insert mode 0..3)
    // The main page's fixed-delay field was hidden for an insert page (shown again with the
    // main page).
    bool fixedDelayHidden_ = false;
    KeyRecord insertSettings_{};
    struct Snapshot {
        KeyRecord record{};
        int topRow = 0;
        int currentRow = -1;
        int rowCount = 0;
    } snapshot_;
    bool snapshotTaken_ = false;
};

}  // namespace rv57
