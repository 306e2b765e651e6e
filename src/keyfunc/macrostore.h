#pragma once
// The macro store: up to 100 named macros kept in "macro.kov" in the configuration folder, the
// working copy of the open key function dialog (EditRecord), single-macro ".macro" files, and the
// two merges that bring macros arriving in key records (from the keyboard, from an imported
// profile) into the store.
//
// A macro is a key record whose action type is 8; its head holds the name and the playback
// settings. The open macro window keeps its list in step with the store through MacroList; file
// dialogs come through FileDialogs. Both are implemented by the windows (and scripted in tests).

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/result.h"
#include "keyfunc/keyrecord.h"

namespace rv57 {

inline constexpr int kMacroStoreCapacity = 100;
inline constexpr std::uint16_t kMacroStoreSumStart = 0xDBDB;
inline constexpr std::uint16_t kMacroFileSumStart = 0x9999;

// "macro.kov": count, the 100 records (also those not in use), MacroStoreSum of bytes 0..30001.
struct MacroStoreLayout {
    using Count = Field<std::uint16_t, 0>;
    using Records = Bytes<2, kMacroStoreCapacity * kKeyRecordSize>;
    using Sum = Field<std::uint16_t, Records::end>;
    static constexpr std::size_t kSize = Sum::end;
};
static_assert(MacroStoreLayout::Records::size == 30000);
static_assert(MacroStoreLayout::Sum::offset == 30002 && MacroStoreLayout::kSize == 30004);
using MacroStoreImage = Record<MacroStoreLayout::kSize>;

// ".macro": the 300-byte key record, then MacroFileSum of those 300 bytes.
struct MacroFileLayout {
    using KeyRecordBytes = Bytes<0, kKeyRecordSize>;
    using Sum = Field<std::uint16_t, KeyRecordBytes::end>;
    static constexpr std::size_t kSize = Sum::end;
};
static_assert(MacroFileLayout::Sum::offset == 300 && MacroFileLayout::kSize == 302);
using MacroFileImage = Record<MacroFileLayout::kSize>;

inline constexpr char kMacroStoreFileName[] = "macro.kov";
inline constexpr char kMacroFileExtension[] = ".macro";
// The dialogs' filter, built with "%s|*%s" from "Macro" and ".macro".
inline constexpr char kMacroFileFilter[] = "Macro|*.macro";

// What the import accepts: exactly 302 bytes whose last two equal MacroFileSum of the first 300.
// `strict` also asks for what an exported macro always is: a macro record (type 8) of at most
// 125 codes (the import and rv57ctl macro check). The file's key record, or in plain words why
// it is refused.
Result<KeyRecord> CheckMacroFile(std::span<const std::uint8_t> bytes, bool strict = true);
// The same for a file on disk (rv57ctl macro check); a file that cannot be read says so.
Result<KeyRecord> CheckMacroFileAt(const QString& path, bool strict = true);
MacroFileImage MakeMacroFile(const KeyRecord& record);

// The macro window's list box (row i shows the name of macro i) and its neighbours.
class MacroList {
public:
    virtual ~MacroList() = default;
    virtual int RowCount() const = 0;
    virtual void ClearRows() = 0;
    // False when the list refuses the row.
    virtual bool AppendRow(const QString& name) = 0;
    virtual void SetRowText(int row, const QString& name) = 0;
    virtual void RemoveRow(int row) = 0;
    virtual int SelectedRow() const = 0;  // -1: none
    // Selects a row (-1: none). The window loads the selected macro into the edit record.
    virtual void SelectRow(int row) = 0;
    // Number of rows of the code list for the selected macro (export needs one at least).
    virtual int CodeRowCount() const = 0;
    virtual void SetNameEdit(const QString& name) { (void)name; }
    virtual void RebuildMacroMenu() {}
    // A merge changed the store: reload and redraw.
    virtual void RefreshWindow() {}
};

// What a file dialog is opened for: each purpose opens where the last dialog of that purpose
// was left, so that picking a game does not move where profiles are kept.
enum class FilePurpose { Profiles, Macros, Firmware, Programs };

// The open and save dialogs. Each answers the chosen path, or an empty text when cancelled.
// `filter` is in the "Name|*.ext" form; the save dialog asks before overwriting.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString GetOpenFileName(FilePurpose purpose, const QString& filter,
                                    const QString& defaultExtension) = 0;
    virtual QString GetSaveFileName(FilePurpose purpose, const QString& filter,
                                    const QString& defaultExtension, const QString& fileName) = 0;
};

class MacroStore {
public:
    explicit MacroStore(QString configFolder);

    void SetList(MacroList* list) { list_ = list; }
    MacroList* List() const { return list_; }
    QString FilePath() const;

    // --- The store and its file
    void LoadMacroStore(bool fillList);
    // Creates the folder (one level) when missing; the error names the file or the folder and
    // says why the store could not be saved.
    Result<void> SaveMacroStore();
    // The same, and the user is told when it failed.
    void SaveMacroStoreOrTell();
    // Takes a store image; false (and nothing changed) when it is not a valid "macro.kov".
    bool LoadFromBytes(std::span<const std::uint8_t> bytes);
    MacroStoreImage Image() const;

    int Count() const { return count_; }
    const KeyRecord& Macro(int index) const;  // index 0..99
    QString MacroName(int index) const;

    KeyRecord& EditRecord() { return edit_; }
    const KeyRecord& EditRecord() const { return edit_; }

    // --- Lookups
    int FindMacroByName(const QString& name) const;
    int FindMacroByCodes(ConstActionSpan action, int start) const;
    // The first of prefix + number (printf "%05d" digits, `from` to `to`) that no macro bears;
    // empty when all are taken. Used for "New-", "Copy-" and "[...]".
    QString FindFreeName(const QString& prefix, int from, int to, const QString& suffix = {}) const;

    // --- Editing
    void ResetRecord(KeyRecord* record = nullptr);
    bool StoreEditRecord(int index);
    bool StoreEditRecordAs(int index, const QString& name);
    bool RenameMacro(int index, const QString& name, bool alsoEdit);
    int AddMacro(const QString& name);
    int AppendMacro(const QString& name, KeyRecord& record);
    void DeleteMacro(int index);
    void NameUnnamedMacros(bool all);

    // --- Single-macro files
    // True when the file was written; `failed` (when given) gets why a chosen file could not be.
    bool ExportMacro(FileDialogs& dialogs, std::optional<Error>* failed = nullptr);
    // The index the macro was imported to, or -1; `refused` (when given) gets why a chosen file
    // was not taken, naming the file.
    int ImportMacro(FileDialogs& dialogs, std::optional<Error>* refused = nullptr);
    // The import of the file at `path` without a dialog: the index it was stored at, or why
    // not (naming the file). The store is not saved; the head comes from EditRecord.
    Result<int> ImportMacroFile(const QString& path);

    // --- Merges
    void MergeKeyboardMacro(KeyRecord& keyRecord);
    void MergeProfileMacro(KeyRecord& keyRecord);

private:
    bool InRange(int index) const { return index >= 0 && index < count_; }
    int ListRowCount() const;
    void SetListRow(int row, const QString& name);
    void AddProfileMacro(KeyRecord& keyRecord, const QString& name);

    QString folder_;
    MacroList* list_ = nullptr;
    int count_ = 0;
    std::array<KeyRecord, kMacroStoreCapacity> records_{};
    KeyRecord edit_{};
};

// Name text of a record's head (up to the first zero unit, at most 16 units).
QString MacroNameOf(const KeyRecord& record);
// Writes at most 15 units of `name` into the head, the rest zero.
void SetMacroName(KeyRecord& record, const QString& name);
// name + "#" + n, the name shortened so that the result has at most 15 units.
QString NumberedMacroName(const QString& name, int n);

}  // namespace rv57
