#include "keyfunc/macrostore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "common/appservices.h"
#include "common/checksum.h"
#include "common/savefile.h"
#include "keyfunc/keyfunctions.h"

namespace rv57 {
namespace {

using L = KeyRecordLayout;

// The macro window's list, as the store sees it.
class FakeList : public MacroList {
public:
    std::vector<QString> rows;
    int selected = -1;
    int codeRows = 1;
    int refreshes = 0;
    int menuRebuilds = 0;
    QString nameEdit;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    void ClearRows() override { rows.clear(); }
    bool AppendRow(const QString& name) override {
        rows.push_back(name);
        return true;
    }
    void SetRowText(int row, const QString& name) override {
        rows.at(static_cast<std::size_t>(row)) = name;
    }
    void RemoveRow(int row) override { rows.erase(rows.begin() + row); }
    int SelectedRow() const override { return selected; }
    void SelectRow(int row) override { selected = row; }
    int CodeRowCount() const override { return codeRows; }
    void SetNameEdit(const QString& name) override { nameEdit = name; }
    void RebuildMacroMenu() override { ++menuRebuilds; }
    void RefreshWindow() override { ++refreshes; }
};

class ScriptedDialogs : public FileDialogs {
public:
    QString answer;
    QString lastFilter, lastExtension, lastFileName;
    std::optional<FilePurpose> lastPurpose;
    QString GetOpenFileName(FilePurpose purpose, const QString& filter,
                            const QString& ext) override {
        lastPurpose = purpose;
        lastFilter = filter;
        lastExtension = ext;
        return answer;
    }
    QString GetSaveFileName(FilePurpose purpose, const QString& filter, const QString& ext,
                            const QString& fileName) override {
        lastPurpose = purpose;
        lastFilter = filter;
        lastExtension = ext;
        lastFileName = fileName;
        return answer;
    }
};

KeyRecord MacroWith(const QString& name, std::initializer_list<std::uint16_t> codes,
                    std::uint8_t plays = 1) {
    KeyRecord r;
    r.SetAction(GetMacroTemplate());
    SetMacroName(r, name);
    r.SetEvents(codes);
    r.SetPlayCount(plays);
    return r;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, std::span<const std::uint8_t> b) {
    return WriteFileAtomic(path, b).IsOk();
}

class MacroStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MacroStore store{dir.path() + "/config"};
    FakeList list;
    ScriptedDialogs dialogs;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store.SetList(&list);
    }
    // Puts macros into the store and its file, and shows them in the list.
    void Fill(std::initializer_list<KeyRecord> macros) {
        for (const auto& m : macros) {
            KeyRecord copy = m;
            const int i = store.AppendMacro(MacroNameOf(m), copy);
            ASSERT_GE(i, 0);
            store.EditRecord() = m;
            ASSERT_TRUE(store.StoreEditRecord(i));  // keep the given head as well
        }
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
        store.LoadMacroStore(true);
    }
    QString WriteMacroFile(const KeyRecord& r, const QString& name = "in.macro") {
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(WriteBytes(path, MakeMacroFile(r).span()));
        return path;
    }
    std::vector<QString> Names() const {
        std::vector<QString> out;
        for (int i = 0; i < store.Count(); ++i) out.push_back(store.MacroName(i));
        return out;
    }
};

TEST_F(MacroStoreTest, DamagedStoreFilesBecomeAnEmptyStoreAndAreRewritten) {
    // A good image to damage in several ways.
    KeyRecord jump = MacroWith("Jump", {0x002C, 0x402C});
    Fill({jump});
    const QByteArray good = ReadFile(store.FilePath());
    ASSERT_EQ(good.size(), 30004);

    auto withCount101 = [&] {
        MacroStoreImage img;
        img.Set<MacroStoreLayout::Count>(101);
        img.Set<MacroStoreLayout::Sum>(
            AddSum16(std::span<const std::uint8_t>(img.bytes).first(30002), 0xDBDB));
        return QByteArray(reinterpret_cast<const char*>(img.data()), 30004);
    };
    QByteArray badSum = good;
    badSum[500] = static_cast<char>(badSum[500] ^ 0x10);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"count 101 with a right checksum", withCount101()},
        {"wrong checksum", badSum},
        {"one byte short", good.left(30003)},
        {"one byte long", good + QByteArray(1, '\0')},
        {"empty", QByteArray()},
    };
    QByteArray empty(30002, '\0');
    empty.append(char(0xDB)).append(char(0xDB));
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WriteFileAtomic(store.FilePath(), bytes).IsOk());
        QStringList told;
        PlainAppServices tell(QString(), dir.path());
        tell.onTellUser = [&](const QString& text) { told << text; };
        AppServices* previous = Services();
        SetServices(&tell);
        store.LoadMacroStore(true);
        SetServices(previous);
        // The damaged file is kept beside the new one, and the user hears of it.
        const QStringList kept = QDir(QFileInfo(store.FilePath()).path())
                                     .entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(ReadFile(QFileInfo(store.FilePath()).dir().filePath(kept.front())), bytes);
        ASSERT_TRUE(QFile::remove(QFileInfo(store.FilePath()).dir().filePath(kept.front())));
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(store.Count(), 0);
        EXPECT_TRUE(list.rows.empty());
        EXPECT_EQ(ReadFile(store.FilePath()), empty);
    }
    // A missing file (and folder) likewise.
    MacroStore fresh(dir.path() + "/new");
    fresh.LoadMacroStore(false);
    EXPECT_EQ(ReadFile(fresh.FilePath()), empty);

    // The good file loads as it is and is not rewritten.
    ASSERT_TRUE(WriteFileAtomic(store.FilePath(), good).IsOk());
    store.LoadMacroStore(true);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(list.rows, std::vector<QString>{"Jump"});
    EXPECT_EQ(store.Macro(0), jump);
    EXPECT_EQ(ReadFile(store.FilePath()), good);
}

TEST_F(MacroStoreTest, LoadingIntoTheListCutsNamesToFifteenUnits) {
    KeyRecord r = MacroWith("", {0x0004});
    for (int u = 0; u < 16; ++u)
        StoreLE<std::uint16_t>(r.data() + 2 * u, 'a' + u);  // no terminator
    Fill({r});
    EXPECT_EQ(list.rows.at(0), QStringLiteral("abcdefghijklmno"));
    EXPECT_EQ(store.Macro(0)[30], 0);
    EXPECT_EQ(store.Macro(0)[31], 0);
}

TEST_F(MacroStoreTest, ImportNamesTakenNamesWithANumber) {
    struct Case {
        std::vector<QString> existing;
        QString imported;
        QString expected;
    };
    const QString name14 = QStringLiteral("ABCDEFGHIJKLMN");
    const std::vector<Case> cases = {
        {{"Jump"}, "Jump", "Jump#1"},
        {{"Jump", "Jump#1"}, "Jump", "Jump#2"},
        {{"Walk"}, "Jump", "Jump"},
        {{name14}, name14, "ABCDEFGHIJKLM#1"},
    };
    int fileNo = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QFile::remove(store.FilePath());
        store.LoadMacroStore(true);
        std::uint16_t code = 1;
        for (const auto& n : c.existing) {
            KeyRecord m = MacroWith(n, {code++});
            store.AppendMacro(n, m);
        }
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
        store.LoadMacroStore(true);

        dialogs.answer = WriteMacroFile(MacroWith(c.imported, {0x0004, 0xC014, 0x4004}),
                                        QStringLiteral("f%1.macro").arg(fileNo++));
        const int target = store.ImportMacro(dialogs);
        ASSERT_EQ(target, static_cast<int>(c.existing.size()));
        EXPECT_EQ(store.MacroName(target), c.expected);
        EXPECT_EQ(list.rows.at(static_cast<std::size_t>(target)), c.expected);
        EXPECT_EQ(list.selected, target);
        EXPECT_EQ(store.Macro(target).EventCount(), 3);
        EXPECT_EQ(store.Macro(target).EventWord(1), 0xC014);
    }
    EXPECT_EQ(dialogs.lastFilter, QStringLiteral("Macro|*.macro"));
    EXPECT_EQ(dialogs.lastExtension, QStringLiteral(".macro"));
}

TEST_F(MacroStoreTest, ExportCarriesCodesButImportKeepsTheWindowsSettings) {
    KeyRecord src = MacroWith("Jump", {0x002C, 0xC00A, 0x402C}, 4);
    src.Set<L::LoopTimes>(0);
    src.Set<L::LoopUntilReleased>(1);
    src.Set<L::RepeatValue>(9);
    Fill({src});
    list.selected = 0;
    store.EditRecord() = store.Macro(0);
    const QString out = dir.path() + "/Jump.macro";
    dialogs.answer = out;
    ASSERT_TRUE(store.ExportMacro(dialogs));
    EXPECT_EQ(dialogs.lastFileName, QStringLiteral("Jump"));
    const QByteArray bytes = ReadFile(out);
    ASSERT_EQ(bytes.size(), 302);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(src.data()), 300), bytes.left(300));
    const auto check = CheckMacroFileAt(out);
    ASSERT_TRUE(check.IsOk()) << check.Err().Reason();
    EXPECT_EQ(check.Value(), src);
    EXPECT_TRUE(CheckMacroFileAt(dir.path() + "/missing.macro").IsError());
    EXPECT_TRUE(CheckMacroFileAt(dir.path()).IsError());

    // Into an empty store: the new macro gets a default head, not the exported one.
    QFile::remove(store.FilePath());
    store.LoadMacroStore(true);
    const int t = store.ImportMacro(dialogs);
    ASSERT_EQ(t, 0);
    EXPECT_EQ(store.MacroName(0), QStringLiteral("Jump"));
    EXPECT_TRUE(std::ranges::equal(store.Macro(0).Action(), src.Action()));
    EXPECT_EQ(store.Macro(0).Get<L::RepeatValue>(), 1);
    EXPECT_EQ(store.Macro(0).Get<L::LoopTimes>(), 1);
    EXPECT_EQ(store.Macro(0).Get<L::LoopUntilReleased>(), 0);

    // Nothing to export without a selection or codes.
    list.codeRows = 0;
    EXPECT_FALSE(store.ExportMacro(dialogs));
}

TEST_F(MacroStoreTest, BadMacroFilesAreIgnored) {
    Fill({MacroWith("Jump", {1})});
    const auto good = MakeMacroFile(MacroWith("Run", {2}));
    auto badSum = good;
    badSum[301] ^= 1;
    KeyRecord notMacro = MacroWith("Hot", {2});
    notMacro.SetActionType(kActionKeyCombination);
    const auto badType = MakeMacroFile(notMacro);
    KeyRecord many = MacroWith("Many", {2});
    many[49] = 126;
    const auto tooMany = MakeMacroFile(many);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"short", std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.end() - 1)},
        {"long",
         [&] {
             std::vector<std::uint8_t> v(good.bytes.begin(), good.bytes.end());
             v.push_back(0);
             return v;
         }()},
        {"checksum", std::vector<std::uint8_t>(badSum.bytes.begin(), badSum.bytes.end())},
        {"not a macro", std::vector<std::uint8_t>(badType.bytes.begin(), badType.bytes.end())},
        {"126 codes", std::vector<std::uint8_t>(tooMany.bytes.begin(), tooMany.bytes.end())},
    };
    const auto before = store.Image();
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        dialogs.answer = dir.path() + "/bad.macro";
        ASSERT_TRUE(WriteBytes(dialogs.answer, bytes));
        EXPECT_EQ(store.ImportMacro(dialogs), -1);
        EXPECT_EQ(store.Image(), before);
        EXPECT_EQ(list.rows.size(), 1u);
        ASSERT_TRUE(CheckMacroFile(bytes).IsError());
        EXPECT_FALSE(CheckMacroFile(bytes).Err().Reason().empty());
    }
    dialogs.answer.clear();  // cancelled
    EXPECT_EQ(store.ImportMacro(dialogs), -1);
}

// Why a file was refused; empty when it was taken.
QString Refusal(const Result<KeyRecord>& check) {
    return check.IsError() ? QString::fromStdString(check.Err().Reason()) : QString();
}

TEST(MacroFile, ChecksAndItsReasons) {
    KeyRecord zero;
    EXPECT_EQ(MakeMacroFile(zero).Get<MacroFileLayout::Sum>(), 0x9999);
    // A record of zeros is a valid file for the import, but holds no macro.
    auto img = MakeMacroFile(zero);
    EXPECT_TRUE(CheckMacroFile(img.span(), false).IsOk());
    EXPECT_TRUE(Refusal(CheckMacroFile(img.span())).contains("no macro"));
    KeyRecord many = MacroWith("X", {});
    many[49] = 126;
    img = MakeMacroFile(many);
    EXPECT_TRUE(Refusal(CheckMacroFile(img.span())).contains("126"));
    EXPECT_TRUE(Refusal(CheckMacroFile(std::span<const std::uint8_t>(img.bytes).first(10)))
                    .contains("10 bytes"));
    img[0] ^= 1;
    EXPECT_TRUE(Refusal(CheckMacroFile(img.span())).contains("checksum"));
}

TEST_F(MacroStoreTest, KeyboardMacroTakesTheNameOfAStoredMacroWithTheSameCodes) {
    Fill({MacroWith("Jump", {0x002C, 0x402C}), MacroWith("Run", {0x0015, 0xC014, 0x4015})});
    const QByteArray fileBefore = ReadFile(store.FilePath());

    KeyRecord key = MacroWith("", {0x0015, 0xC014, 0x4015}, 0);  // plays while held
    key.SetFunctionCode(0);
    key[41] = 1;  // hot key bytes are left alone
    store.MergeKeyboardMacro(key);
    EXPECT_EQ(MacroNameOf(key), QStringLiteral("Run"));
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(ReadFile(store.FilePath()), fileBefore);
    EXPECT_EQ(key.Get<L::RepeatValue>(), 1);
    EXPECT_EQ(key.Get<L::RecordFlags>(), 0x05);
    EXPECT_EQ(key.Get<L::FixedDelay>(), 20);
    EXPECT_EQ(key.Get<L::LoopUntilReleased>(), 1);
    EXPECT_EQ(key.Get<L::LoopTimes>() + key.Get<L::LoopUntilPressed>(), 0);
    EXPECT_EQ(key[41], 1);
    EXPECT_EQ(list.refreshes, 1);
}

TEST_F(MacroStoreTest, UnknownKeyboardMacrosAreAddedUnderBracketNumbers) {
    Fill({MacroWith("Jump", {0x002C, 0x402C})});
    KeyRecord a = MacroWith("stale", {0x0004, 0x4004}, 3);
    a.Set<L::RepeatValue>(77);
    store.MergeKeyboardMacro(a);
    EXPECT_EQ(MacroNameOf(a), QStringLiteral("[00000]"));
    EXPECT_EQ(a.Get<L::LoopTimes>(), 1);
    EXPECT_EQ(a.Get<L::RepeatValue>(), 3);

    KeyRecord b = MacroWith("", {0x0005, 0x4005}, 0);
    b.SetRepeatUntilPressed(true);
    store.MergeKeyboardMacro(b);
    EXPECT_EQ(MacroNameOf(b), QStringLiteral("[00001]"));
    EXPECT_EQ(b.Get<L::LoopUntilPressed>(), 1);

    // Saved at once, with default playback settings for the new macros.
    MacroStore reread(store.FilePath().section('/', 0, -2));
    reread.LoadMacroStore(false);
    ASSERT_EQ(reread.Count(), 3);
    EXPECT_EQ(reread.MacroName(1), QStringLiteral("[00000]"));
    EXPECT_EQ(reread.Macro(1).Get<L::RepeatValue>(), 1);
    EXPECT_EQ(reread.Macro(1).Get<L::FixedDelay>(), 20);
    EXPECT_TRUE(std::ranges::equal(reread.Macro(1).Action(), a.Action()));

    // No codes: nothing happens.
    KeyRecord none = MacroWith("x", {});
    const KeyRecord noneBefore = none;
    store.MergeKeyboardMacro(none);
    EXPECT_EQ(none, noneBefore);
    EXPECT_EQ(store.Count(), 3);
}

TEST_F(MacroStoreTest, ProfileMacrosAreLinkedByNameAndCodes) {
    Fill({MacroWith("Jump", {1, 2}), MacroWith("Jump#1", {3, 4}), MacroWith("Walk", {5})});

    // Same name, same codes: nothing to do.
    KeyRecord same = MacroWith("Jump", {1, 2});
    store.MergeProfileMacro(same);
    EXPECT_EQ(store.Count(), 3);

    // Same name, the codes of "Jump#1": takes that name, nothing added.
    KeyRecord other = MacroWith("Jump", {3, 4});
    store.MergeProfileMacro(other);
    EXPECT_EQ(MacroNameOf(other), QStringLiteral("Jump#1"));
    EXPECT_EQ(store.Count(), 3);

    // Same name, new codes: added as the next free number, keeping the profile's head.
    KeyRecord fresh = MacroWith("Jump", {7, 8, 9});
    fresh.Set<L::RepeatValue>(42);
    store.MergeProfileMacro(fresh);
    EXPECT_EQ(MacroNameOf(fresh), QStringLiteral("Jump#2"));
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store.Macro(3), fresh);
    EXPECT_EQ(store.Macro(3).Get<L::RepeatValue>(), 42);

    // A new name: added as it is.
    KeyRecord run = MacroWith("Run", {6});
    store.MergeProfileMacro(run);
    MacroStore reread(store.FilePath().section('/', 0, -2));
    reread.LoadMacroStore(false);
    EXPECT_EQ(reread.Count(), 5);
    EXPECT_EQ(reread.MacroName(4), QStringLiteral("Run"));
}

TEST_F(MacroStoreTest, AddingDeletingAndNaming) {
    Fill({});
    EXPECT_EQ(store.AddMacro("A"), 0);
    EXPECT_EQ(list.nameEdit, QStringLiteral("A"));
    EXPECT_EQ(store.AddMacro(""), 1);
    EXPECT_EQ(store.AddMacro(""), 2);
    EXPECT_EQ(store.AddMacro("New-00001"), 3);
    store.NameUnnamedMacros(true);
    EXPECT_EQ(Names(), (std::vector<QString>{"A", "New-00002", "New-00003", "New-00001"}));
    EXPECT_EQ(list.rows, Names());
    // The default record of a new macro.
    const KeyRecord& m = store.Macro(0);
    EXPECT_EQ(m.Get<L::RepeatValue>(), 1);
    EXPECT_EQ(m.Get<L::RecordFlags>(), 0x05);
    EXPECT_EQ(m.Get<L::FixedDelay>(), 20);
    EXPECT_EQ(m.Get<L::LoopTimes>(), 1);
    EXPECT_TRUE(std::ranges::equal(m.Action(), GetMacroTemplate()));

    list.selected = 3;
    store.DeleteMacro(3);  // the last: the new last is selected
    EXPECT_EQ(list.selected, 2);
    list.selected = 0;
    store.DeleteMacro(1);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(Names(), (std::vector<QString>{"A", "New-00003"}));
    store.DeleteMacro(5);  // out of range: ignored
    store.DeleteMacro(0);
    store.DeleteMacro(0);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(list.selected, -1);
    EXPECT_FALSE(store.RenameMacro(0, "x", false));
}

TEST_F(MacroStoreTest, HundredIsTheLimit) {
    Fill({});
    for (int i = 0; i < 100; ++i) ASSERT_EQ(store.AddMacro(QStringLiteral("M%1").arg(i)), i);
    EXPECT_EQ(store.AddMacro("more"), -1);
    KeyRecord r = MacroWith("x", {1});
    EXPECT_EQ(store.AppendMacro("x", r), -1);
    dialogs.answer = WriteMacroFile(MacroWith("x", {1}));
    EXPECT_EQ(store.ImportMacro(dialogs), -1);
    ASSERT_TRUE(store.SaveMacroStore().IsOk());
    KeyRecord k = MacroWith("", {0x0004});
    store.MergeKeyboardMacro(k);
    EXPECT_EQ(store.Count(), 100);
    EXPECT_EQ(MacroNameOf(k), QString());
}

}  // namespace
}  // namespace rv57
