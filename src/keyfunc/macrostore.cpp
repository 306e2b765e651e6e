#include "keyfunc/macrostore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "common/appservices.h"
#include "common/checksum.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "keyfunc/keyfunctions.h"

namespace rv57 {

namespace {

using L = KeyRecordLayout;

// Bytes 0..45 of a default record: repeat value 1, record delays with the "Record After" mark,
// fixed delay 20 ms, loop times.
void WriteDefaultHead(KeyRecord& r) {
    auto head = r.Head();
    std::fill(head.begin(), head.end(), 0);
    r.Set<L::RepeatValue>(1);
    r.Set<L::RecordFlags>(kFlagRecordDelays | kFlagRecordAfter);
    r.Set<L::FixedDelay>(20);
    r.Set<L::LoopTimes>(1);
}

void CopyName(const KeyRecord& from, KeyRecord& to) {
    const auto src = from.Span<L::Name>();
    std::copy(src.begin(), src.end(), to.Span<L::Name>().begin());
}

// Guards the name searches; with fewer than 100 macros a free name is found long before.
constexpr int kNameSearchLimit = 1000;

}  // namespace

QString MacroNameOf(const KeyRecord& record) {
    return ReadUtf16Buffer(record.Span<L::Name>());
}

void SetMacroName(KeyRecord& record, const QString& name) {
    // 32 bytes: WriteUtf16Buffer keeps at most 15 units and a terminating zero.
    WriteUtf16Buffer(record.Span<L::Name>(), name);
}

QString NumberedMacroName(const QString& name, int n) {
    const QString suffix = QStringLiteral("#%1").arg(n);
    const qsizetype room = static_cast<qsizetype>(kMacroNameUnits) - suffix.size();
    return name.left(std::max<qsizetype>(room, 0)) + suffix;
}

MacroFileImage MakeMacroFile(const KeyRecord& record) {
    MacroFileImage f;
    std::copy(record.bytes.begin(), record.bytes.end(),
              f.Span<MacroFileLayout::KeyRecordBytes>().begin());
    f.Set<MacroFileLayout::Sum>(AddSum16(record.span(), kMacroFileSumStart));
    return f;
}

namespace {
Error MacroFileRefused(ErrorKind kind, const QString& why) {
    return Error(kind, why.toStdString());
}
}  // namespace

Result<KeyRecord> CheckMacroFile(std::span<const std::uint8_t> bytes, bool strict) {
    if (bytes.size() != MacroFileLayout::kSize)
        return MacroFileRefused(
            ErrorKind::Invalid,
            QStringLiteral("not a macro file (it is %1 bytes long; an exported macro is %2 bytes)")
                .arg(bytes.size())
                .arg(MacroFileLayout::kSize));
    MacroFileImage f;
    f.Assign(bytes);
    const auto body = f.Span<MacroFileLayout::KeyRecordBytes>();
    const std::uint16_t stored = f.Get<MacroFileLayout::Sum>();
    const std::uint16_t computed = AddSum16(body, kMacroFileSumStart);
    if (stored != computed)
        return MacroFileRefused(
            ErrorKind::Invalid,
            QStringLiteral("damaged (checksum: 0x%1 stored, its contents add up to 0x%2)")
                .arg(stored, 4, 16, QLatin1Char('0'))
                .arg(computed, 4, 16, QLatin1Char('0')));
    KeyRecord record;
    record.Assign(body);
    if (strict) {
        if (record.ActionType() != kActionMacro)
            return MacroFileRefused(
                ErrorKind::Invalid,
                QStringLiteral(
                    "not a macro file (it holds no macro: its action type is %1, a macro's is %2)")
                    .arg(record.ActionType())
                    .arg(int(kActionMacro)));
        if (record.EventCount() > kMaxEventWords)
            return MacroFileRefused(
                ErrorKind::Invalid,
                QStringLiteral("damaged (it claims %1 codes; a macro holds at most %2)")
                    .arg(record.EventCount())
                    .arg(kMaxEventWords));
    }
    return record;
}

Result<KeyRecord> CheckMacroFileAt(const QString& path, bool strict) {
    // Anything far beyond 302 bytes is refused by its size without reading it all.
    constexpr qint64 kReadLimit = 1 << 20;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return MacroFileRefused(ErrorKind::NotFound,
                                QStringLiteral("%1 does not exist or is not a file").arg(path));
    if (info.size() > kReadLimit)
        return MacroFileRefused(
            ErrorKind::TooLarge,
            QStringLiteral("the file is %1 bytes long; an exported macro is %2 bytes")
                .arg(info.size())
                .arg(MacroFileLayout::kSize));
    const auto data = ReadWholeFile(path, kReadLimit);
    if (!data)
        return MacroFileRefused(ErrorKind::Failed, QStringLiteral("%1 cannot be read").arg(path));
    return CheckMacroFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data->constData()),
                                      static_cast<std::size_t>(data->size())),
        strict);
}

MacroStore::MacroStore(QString configFolder) : folder_(std::move(configFolder)) {}

QString MacroStore::FilePath() const {
    return QDir(folder_).filePath(QString::fromLatin1(kMacroStoreFileName));
}

const KeyRecord& MacroStore::Macro(int index) const {
    return records_[static_cast<std::size_t>(std::clamp(index, 0, kMacroStoreCapacity - 1))];
}

QString MacroStore::MacroName(int index) const {
    return InRange(index) ? MacroNameOf(Macro(index)) : QString();
}

bool MacroStore::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    MacroStoreImage img;
    if (!img.Assign(bytes)) return false;
    const std::uint16_t count = img.Get<MacroStoreLayout::Count>();
    if (count > kMacroStoreCapacity) return false;
    const auto sumRange =
        std::span<const std::uint8_t>(img.bytes).first(MacroStoreLayout::Sum::offset);
    if (img.Get<MacroStoreLayout::Sum>() != AddSum16(sumRange, kMacroStoreSumStart)) return false;
    count_ = count;
    const auto recs = img.Span<MacroStoreLayout::Records>();
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i].Assign(recs.subspan(i * kKeyRecordSize, kKeyRecordSize));
    return true;
}

MacroStoreImage MacroStore::Image() const {
    MacroStoreImage img;
    img.Set<MacroStoreLayout::Count>(static_cast<std::uint16_t>(count_));
    auto recs = img.Span<MacroStoreLayout::Records>();
    for (std::size_t i = 0; i < records_.size(); ++i)
        std::copy(records_[i].bytes.begin(), records_[i].bytes.end(),
                  recs.begin() + static_cast<std::ptrdiff_t>(i * kKeyRecordSize));
    const auto sumRange =
        std::span<const std::uint8_t>(img.bytes).first(MacroStoreLayout::Sum::offset);
    img.Set<MacroStoreLayout::Sum>(AddSum16(sumRange, kMacroStoreSumStart));
    return img;
}

void MacroStore::LoadMacroStore(bool fillList) {
    const auto data = ReadWholeFile(FilePath(), MacroStoreLayout::kSize);
    const bool valid = data && LoadFromBytes(std::span<const std::uint8_t>(
                                   reinterpret_cast<const std::uint8_t*>(data->constData()),
                                   static_cast<std::size_t>(data->size())));
    if (!valid) {
        // Missing or damaged: an empty store, written back at once (a damaged file is kept).
        count_ = 0;
        for (auto& r : records_) r.Clear();
        if (SetDamagedFileAside(FilePath(), QStringLiteral("not a whole macro store"),
                                QStringLiteral("the macro list starts empty")))
            SaveMacroStoreOrTell();
    }
    if (!fillList) return;
    if (list_) list_->ClearRows();
    for (int i = 0; i < count_; ++i) {
        auto& r = records_[static_cast<std::size_t>(i)];
        r[30] = 0;  // a name never shows more than 15 units
        r[31] = 0;
        if (list_) list_->AppendRow(MacroNameOf(r));
    }
}

Result<void> MacroStore::SaveMacroStore() {
    QDir dir(folder_);
    if (!dir.exists() && !QDir().mkdir(folder_)) {
        const int why = errno;
        return why != 0 ? ErrorFromErrno(why, folder_)
                        : Error(ErrorKind::Failed, "the folder could not be made")
                              .In(folder_.toStdString());
    }
    return WriteFileAtomic(FilePath(), Image().span());
}

void MacroStore::SaveMacroStoreOrTell() {
    if (const auto saved = SaveMacroStore(); saved.IsError())
        TellUser(QString::fromStdString(saved.Err().Reason()));
}

int MacroStore::FindMacroByName(const QString& name) const {
    for (int i = 0; i < count_; ++i)
        if (MacroNameOf(records_[static_cast<std::size_t>(i)]) == name) return i;
    return -1;
}

int MacroStore::FindMacroByCodes(ConstActionSpan action, int start) const {
    for (int i = std::max(start, 0); i < count_; ++i)
        if (SameEvents(records_[static_cast<std::size_t>(i)].Action(), action)) return i;
    return -1;
}

QString MacroStore::FindFreeName(const QString& prefix, int from, int to,
                                 const QString& suffix) const {
    for (int n = from; n <= to; ++n) {
        const QString candidate =
            prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + suffix;
        if (FindMacroByName(candidate) < 0) return candidate;
    }
    return {};
}

void MacroStore::ResetRecord(KeyRecord* record) {
    KeyRecord& r = record ? *record : edit_;
    r.Clear();
    WriteDefaultHead(r);
    r.SetAction(GetMacroTemplate());
}

int MacroStore::ListRowCount() const {
    return list_ ? list_->RowCount() : count_;
}

void MacroStore::SetListRow(int row, const QString& name) {
    if (list_ && row >= 0 && row < list_->RowCount()) list_->SetRowText(row, name);
}

bool MacroStore::StoreEditRecord(int index) {
    if (!InRange(index)) return false;
    SetListRow(index, MacroNameOf(edit_));
    records_[static_cast<std::size_t>(index)] = edit_;
    return true;
}

bool MacroStore::StoreEditRecordAs(int index, const QString& name) {
    if (!InRange(index) || name.isEmpty()) return false;
    SetMacroName(edit_, name);
    return StoreEditRecord(index);
}

bool MacroStore::RenameMacro(int index, const QString& name, bool alsoEdit) {
    if (!InRange(index) || name.isEmpty()) return false;
    KeyRecord& r = records_[static_cast<std::size_t>(index)];
    SetMacroName(r, name);
    SetListRow(index, MacroNameOf(r));
    if (alsoEdit) CopyName(r, edit_);
    return true;
}

int MacroStore::AddMacro(const QString& name) {
    if (ListRowCount() >= kMacroStoreCapacity || count_ >= kMacroStoreCapacity) return -1;
    if (list_ && !list_->AppendRow(QString())) return -1;
    ResetRecord(&edit_);
    const int index = count_++;
    const bool stored = name.isEmpty() ? StoreEditRecord(index) : StoreEditRecordAs(index, name);
    if (list_) list_->SetNameEdit(MacroNameOf(edit_));
    if (!stored) {
        --count_;
        return -1;
    }
    return index;
}

int MacroStore::AppendMacro(const QString& name, KeyRecord& record) {
    if (count_ >= kMacroStoreCapacity) return -1;
    const int index = count_++;
    KeyRecord m;
    ResetRecord(&m);
    SetMacroName(m, name);
    m.SetAction(record.Action());
    records_[static_cast<std::size_t>(index)] = m;
    record = m;
    return index;
}

void MacroStore::DeleteMacro(int index) {
    if (!InRange(index) || index >= ListRowCount()) return;
    const int selected = list_ ? list_->SelectedRow() : -1;
    if (list_) list_->RemoveRow(index);
    // Records above the count keep what they held; only the used ones move down.
    for (int i = index; i + 1 < count_; ++i)
        records_[static_cast<std::size_t>(i)] = records_[static_cast<std::size_t>(i + 1)];
    --count_;
    if (!list_) return;
    const int rows = list_->RowCount();
    if (rows == 0)
        list_->SelectRow(-1);
    else if (selected >= 0 && selected < rows)
        list_->SelectRow(selected);
    else
        list_->SelectRow(rows - 1);
}

void MacroStore::NameUnnamedMacros(bool all) {
    const int rows = std::min(ListRowCount(), count_);
    const int selected = list_ ? list_->SelectedRow() : -1;
    bool named = false;
    int n = 1;
    for (int row = 0; row < rows; ++row) {
        if (!all && row != selected) continue;
        if (!MacroName(row).isEmpty()) continue;
        QString candidate;
        for (; n <= kMacroStoreCapacity && candidate.isEmpty(); ++n) {
            const QString c = QStringLiteral("New-%1").arg(n, 5, 10, QLatin1Char('0'));
            if (FindMacroByName(c) < 0) candidate = c;
        }
        if (candidate.isEmpty()) break;  // all taken: the remaining rows stay unnamed
        RenameMacro(row, candidate, false);
        named = true;
    }
    if (named && list_) {
        list_->RebuildMacroMenu();
        list_->SelectRow(selected);
    }
}

bool MacroStore::ExportMacro(FileDialogs& dialogs, std::optional<Error>* failed) {
    if (!list_ || list_->RowCount() <= 0 || list_->SelectedRow() < 0 || list_->CodeRowCount() < 1)
        return false;
    const QString name = MacroNameOf(edit_);
    if (name.isEmpty()) return false;
    // The macro as it is now: the file dialog lets events run, and a refresh of the window
    // meanwhile may reload the store under it.
    const auto file = MakeMacroFile(edit_);
    const QString path =
        dialogs.GetSaveFileName(FilePurpose::Macros, QString::fromLatin1(kMacroFileFilter),
                                QString::fromLatin1(kMacroFileExtension), name);
    if (path.isEmpty()) return false;
    const Result<void> written = WriteFileAtomic(path, file.span());
    if (written.IsOk()) return true;
    if (failed) *failed = written.Err();
    return false;
}

int MacroStore::ImportMacro(FileDialogs& dialogs, std::optional<Error>* refused) {
    if (ListRowCount() >= kMacroStoreCapacity || count_ >= kMacroStoreCapacity) return -1;
    const QString path =
        dialogs.GetOpenFileName(FilePurpose::Macros, QString::fromLatin1(kMacroFileFilter),
                                QString::fromLatin1(kMacroFileExtension));
    if (path.isEmpty()) return -1;
    const Result<int> imported = ImportMacroFile(path);
    if (imported.IsOk()) return imported.Value();
    if (refused) *refused = imported.Err();
    return -1;
}

Result<int> MacroStore::ImportMacroFile(const QString& path) {
    const auto refuse = [&](const Error& why) {
        return why.In(QFileInfo(path).fileName().toStdString());
    };
    if (count_ >= kMacroStoreCapacity)
        return refuse(Error(ErrorKind::Refused, "the macro list is full (100 macros)"));
    // A file somewhat off in size is told apart from one far too large to be read at all.
    constexpr qint64 kImportReadLimit = 64 * 1024;
    const Result<QByteArray> read = ReadRegularFile(path, kImportReadLimit);
    if (read.IsError()) {
        if (read.Err().Kind() != ErrorKind::TooLarge) return refuse(read.Err());
        return refuse(Error(ErrorKind::TooLarge,
                            QStringLiteral("too large (%1 bytes; an exported macro is %2 bytes)")
                                .arg(QFileInfo(path).size())
                                .arg(MacroFileLayout::kSize)
                                .toStdString()));
    }
    const QByteArray* data = &read.Value();
    // Only a macro is taken: another key function would reach the key with macro codes as its
    // events once the macro is assigned, and a code count above 125 runs past the record.
    const Result<KeyRecord> file = CheckMacroFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data->constData()),
                                      static_cast<std::size_t>(data->size())),
        true);
    if (file.IsError()) return refuse(file.Err());

    const QString base = MacroNameOf(file.Value()).left(static_cast<qsizetype>(kMacroNameUnits));
    QString name = base;
    for (int n = 1; FindMacroByName(name) >= 0 && n <= kNameSearchLimit; ++n)
        name = NumberedMacroName(base, n);

    int target = -1;
    for (int i = 0; i < count_ && target < 0; ++i)
        if (MacroName(i).isEmpty()) target = i;
    if (target < 0) target = AddMacro(name);
    if (target < 0) return refuse(Error(ErrorKind::Refused, "the macro list is full"));

    // The file supplies the action; the head (playback settings) stays the window's.
    edit_.SetAction(file.Value().Action());
    // A nameless import is still stored; NameUnnamedMacros names it below.
    if (!StoreEditRecordAs(target, name)) StoreEditRecord(target);
    NameUnnamedMacros(true);
    if (list_) {
        list_->RebuildMacroMenu();
        list_->SelectRow(target);
    }
    return target;
}

void MacroStore::MergeKeyboardMacro(KeyRecord& keyRecord) {
    if (keyRecord.EventCount() == 0) return;
    KeyRecord kept = keyRecord;
    LoadMacroStore(false);

    // The keyboard knows only the action: rebuild the playback settings from it.
    auto head = keyRecord.Head();
    std::fill(head.begin(), head.begin() + L::LoopUntilReleased::end, 0);
    keyRecord.Set<L::RecordFlags>(kFlagRecordDelays | kFlagRecordAfter);
    keyRecord.Set<L::FixedDelay>(20);
    const std::uint8_t plays = keyRecord.PlayCount();
    keyRecord.Set<L::RepeatValue>(plays != 0 ? plays : 1);
    if (keyRecord.RepeatUntilPressed())
        keyRecord.Set<L::LoopUntilPressed>(1);
    else if (plays != 0)
        keyRecord.Set<L::LoopTimes>(1);
    else
        keyRecord.Set<L::LoopUntilReleased>(1);

    const int same = FindMacroByCodes(keyRecord.Action(), 0);
    if (same >= 0) {
        CopyName(Macro(same), keyRecord);
    } else {
        const QString name =
            FindFreeName(QStringLiteral("["), 0, kMacroStoreCapacity - 1, QStringLiteral("]"));
        if (!name.isEmpty()) {
            const int index = AppendMacro(name, kept);
            if (index >= 0) {
                CopyName(Macro(index), keyRecord);
                SaveMacroStoreOrTell();
            }
        }
    }
    if (list_) list_->RefreshWindow();
}

void MacroStore::AddProfileMacro(KeyRecord& keyRecord, const QString& name) {
    KeyRecord copy = keyRecord;
    const int index = AppendMacro(name, copy);
    if (index < 0) return;
    CopyName(Macro(index), keyRecord);
    // The stored macro keeps the profile's playback settings.
    auto& stored = records_[static_cast<std::size_t>(index)];
    std::copy(keyRecord.Head().begin(), keyRecord.Head().end(), stored.Head().begin());
    SaveMacroStoreOrTell();
    if (list_) list_->RefreshWindow();
}

void MacroStore::MergeProfileMacro(KeyRecord& keyRecord) {
    if (keyRecord.EventCount() == 0) return;
    LoadMacroStore(false);
    const QString name = MacroNameOf(keyRecord);
    const int a = FindMacroByName(name);
    if (a < 0) {
        AddProfileMacro(keyRecord, name);
        return;
    }
    const int b = FindMacroByCodes(keyRecord.Action(), a);
    if (b == a) return;  // the named macro is this very macro
    for (int n = 1; n <= kMacroStoreCapacity; ++n) {
        const QString candidate = NumberedMacroName(name, n);
        if (FindMacroByName(candidate) < 0) {
            AddProfileMacro(keyRecord, candidate);
            return;
        }
        if (b >= 0 && MacroName(b) == candidate) {
            CopyName(Macro(b), keyRecord);
            return;
        }
    }
    if (b >= 0) CopyName(Macro(b), keyRecord);
}

}  // namespace rv57
