// Profile records, their files and the model's small settings file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

#include "../../support/qtapp.h"
#include "common/appservices.h"
#include "common/ini.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"

using namespace rv57;

namespace {

// Sets up the services and an empty config folder but no model. The model reads its settings file
// while it is being constructed, so each test first writes the files it needs and then creates its
// own. Those local models are destroyed before TearDown removes the services.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        services =
            std::make_unique<PlainAppServices>(dir.path() + "/skins/", dir.path() + "/config/");
        SetServices(services.get());
        QDir().mkpath(Config());
    }
    void TearDown() override { SetServices(nullptr); }
    QString Config() const { return dir.path() + "/config/"; }
    QString ProfileFile(int i) const {
        // File names count from 1 and indices from 0, so profile 0 is Default1.RV57.
        return Config() + QStringLiteral("Default%1.RV57").arg(i + 1);
    }
    QString Ini() const { return Config() + "config_RV57.ini"; }
    void WriteBytes(const QString& path, const QByteArray& bytes) {
        // The fatal assertion leaves only this helper; the calling test carries on after a failed
        // write.
        ASSERT_TRUE(WriteFileAtomic(path, bytes).IsOk());
    }
    // A profile file is the record's bytes with nothing around them, so this is also the expected
    // file content.
    static QByteArray Bytes(const ProfileRecord& p) {
        return QByteArray(reinterpret_cast<const char*>(p.data()),
                          static_cast<qsizetype>(p.size()));
    }
    // A valid record that differs from every default.
    static ProfileRecord Custom(int i) {
        ProfileRecord p = ProfileRecord::Default(i);
        WriteUtf16Buffer(p.Span<ProfileRecord::Name>(), QStringLiteral("Racing"));
        WriteUtf16Buffer(p.Span<ProfileRecord::Link>(), QStringLiteral("/usr/games/racer"));
        // Byte 8 is 5 in a default record, and the repeat speed below is 31, so both edits make a
        // real difference.
        p.Span<ProfileRecord::Settings>()[8] = 11;
        p.Set<ProfileRecord::RepeatSpeed>(12);
        // Must come last, since the sums cover the fields set above; an edit after it would make
        // the file fail to parse.
        p.UpdateChecksums();
        return p;
    }

    QTemporaryDir dir;
    std::unique_ptr<PlainAppServices> services;
};

}  // namespace

TEST(ProfileRecordTest, DefaultRecordHoldsFactoryBlocksAndButtonOffKeys) {
    const ProfileRecord p = ProfileRecord::Default(2);
    // The index is 0-based and the name 1-based, so index 2 gives PROFILE3.
    EXPECT_EQ(p.NameText(), QStringLiteral("PROFILE3"));
    EXPECT_TRUE(p.LinkText().isEmpty());

    const SettingsBlock s = p.SettingsCopy();
    const std::array<std::uint8_t, 21> factory{0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0,
                                               7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), s.bytes.begin()));
    // The 21 factory bytes add up to 45, and the sum starts at 0x8032, which gives 0x805F.
    EXPECT_EQ(s.Get<SettingsBlock::Checksum>(), 0x8032 + 45);

    const LightingBlock l = p.LightingCopy();
    int lit = 0;
    // Counts the cells that hold 8. Any value other than 8 or 0 adds 1000, so a single stray one
    // pushes the total far from 16.
    for (std::size_t i = 0; i < 520; ++i) lit += l[i] == 8 ? 1 : (l[i] == 0 ? 0 : 1000);
    EXPECT_EQ(lit, 16);
    EXPECT_EQ(l[MatrixCell(0x3C)], 8);  // row 4, column 7
    // The same cell by its number: 13 cells to a row, so 4 * 13 + 7 = 59.
    EXPECT_EQ(l[4 * 13 + 7], 8);
    EXPECT_EQ(l.Get<LightingBlock::Checksum>(), 0x8032 + 16 * 8);

    // "Button off": all zero but the action type, function code and play count.
    std::array<std::uint8_t, kKeyRecordSize> buttonOff{};
    buttonOff[46] = 7;
    buttonOff[47] = 77;
    buttonOff[48] = 1;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t* record = p.KeyAction(k);
        EXPECT_TRUE(std::equal(buttonOff.begin(), buttonOff.end(), record)) << k;
        const auto device = p.DeviceKey(k);
        // The device record is the stored one from byte 46 on: stored bytes 46, 47 and 48 are
        // device bytes 0, 1 and 2. Its first 254 bytes are copied, and the last two hold the
        // checksum, low byte first: 0x8032 + 85 = 0x8087.
        EXPECT_TRUE(std::equal(device.begin(), device.begin() + 254, record + 46));
        EXPECT_EQ(LoadLE<std::uint16_t>(device.data() + 254), 0x8032 + 7 + 77 + 1);
    }
    EXPECT_EQ(p.Get<ProfileRecord::RepeatDelay>(), 1);
    EXPECT_EQ(p.Get<ProfileRecord::RepeatSpeed>(), 31);
    EXPECT_EQ(p.Get<ProfileRecord::PaintColour>(), 0);
    EXPECT_TRUE(p.SumOk());
    // The sum starts at 0x8B5A and covers bytes 0 to 9557.
    std::uint16_t sum = 0x8B5A;
    // The cast keeps the running sum to 16 bits, so it wraps as the stored one does. The loop
    // stops before the last two bytes because they hold the sum itself.
    for (std::size_t i = 0; i < 9558; ++i) sum = static_cast<std::uint16_t>(sum + p[i]);
    EXPECT_EQ(p.Get<ProfileRecord::Sum>(), sum);
}

TEST(ProfileRecordTest, ParserAcceptsExactlyOneWholeRecord) {
    const ProfileRecord good = ProfileRecord::Default(0);
    QByteArray bytes(reinterpret_cast<const char*>(good.data()), 9560);
    struct Case {
        const char* name;
        QByteArray data;
        ProfileFileError error;
    };
    QByteArray flipped = bytes;
    // Flipping the lowest bit moves the byte by exactly 1, so the sum is sure to differ.
    flipped[5000] = static_cast<char>(flipped[5000] ^ 0x01);
    QByteArray sumOnly = bytes;
    // The last byte is part of the stored sum: here the content is intact and only the sum is
    // wrong.
    sumOnly[9559] = static_cast<char>(sumOnly[9559] + 1);
    // The longer file begins with a complete valid record and is still refused, so the size has to
    // match exactly and a good start is not enough.
    const Case cases[] = {
        {"valid", bytes, ProfileFileError::None},
        {"one byte more", bytes + QByteArray(1, '\0'), ProfileFileError::WrongSize},
        {"one byte less", bytes.left(9559), ProfileFileError::WrongSize},
        {"empty", QByteArray(), ProfileFileError::WrongSize},
        {"changed byte", flipped, ProfileFileError::BadSum},
        {"changed sum", sumOnly, ProfileFileError::BadSum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ParseProfileBytes(c.data);
        EXPECT_EQ(r.IsOk(), c.error == ProfileFileError::None);
        if (r.IsError()) {
            EXPECT_EQ(ProfileErrorOf(r.Err()), c.error);
            EXPECT_EQ(r.Err().Kind(), ErrorKind::Invalid);
        }
    }
}

TEST_F(ConfigFixture, DamagedProfileFilesAreReplacedByDefaults) {
    // Each file gets its own fault: profile 0 is a byte too long, 1 is good, 2 has a flipped bit,
    // 3 is cut short and 4 has no file at all.
    const ProfileRecord custom = Custom(1);
    QByteArray flipped = Bytes(Custom(2));
    flipped[100] = static_cast<char>(flipped[100] ^ 0x40);
    WriteBytes(ProfileFile(0), Bytes(Custom(0)) + QByteArray(1, '\0'));  // 9561 bytes
    WriteBytes(ProfileFile(1), Bytes(custom));
    WriteBytes(ProfileFile(2), flipped);
    WriteBytes(ProfileFile(3), Bytes(Custom(3)).left(9000));
    // profile 5's file is missing

    TClassDeviceRV57 model;
    // -1 loads all five profiles.
    model.LoadProfiles(-1);

    EXPECT_EQ(*model.Profile(1), custom);
    for (int i : {0, 2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*model.Profile(i), ProfileRecord::Default(i));
        // The default must be on disk as well as in memory, so the next load finds a valid file.
        const auto file = ReadWholeFile(ProfileFile(i));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, Bytes(ProfileRecord::Default(i)));
    }
    EXPECT_EQ(model.ProfileLink(1), QStringLiteral("/usr/games/racer"));
    // Loading one index touches only that profile.
    WriteBytes(ProfileFile(4), Bytes(Custom(4)));
    // The file on disk held the default until just now, so seeing Custom(4) proves that it was
    // read again.
    model.LoadProfiles(4);
    EXPECT_EQ(*model.Profile(4), Custom(4));
    EXPECT_EQ(*model.Profile(1), custom);
    model.LoadProfiles(5);  // out of range: nothing
    EXPECT_EQ(*model.Profile(4), Custom(4));
}

TEST_F(ConfigFixture, SettingsFileValuesAndDefaults) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        int profile, page;
        const char* written;  // the file afterwards (nullptr: still no file)
    };
    // A missing or empty value is written back with its default, while a value that is there but
    // unusable (7, "two", 3, -1) stays in the file and only the model falls back. Profiles run
    // from 0 to 4 with default 0, pages from 0 to 2 with default 2. A bad page is replaced, not
    // clamped: -1 gives 2, not 0. Section and key names match in any case.
    const Case cases[] = {
        {"no file", nullptr, 0, 2, nullptr},
        {"profile 7, page missing", "[Setting]\r\nActiveProfile=7\r\n", 0, 2,
         "[Setting]\r\nActiveProfile=7\r\nActivePage=2\r\n"},
        {"both set", "[setting]\r\nactiveprofile = 3\r\nActivePage=1\r\n", 3, 1,
         "[setting]\r\nactiveprofile = 3\r\nActivePage=1\r\n"},
        {"page too high, profile empty", "[Setting]\r\nActiveProfile=\r\nActivePage=3\r\n", 0, 2,
         "[Setting]\r\nActiveProfile=0\r\nActivePage=3\r\n"},
        {"negative page, words", "[Setting]\r\nActiveProfile=two\r\nActivePage=-1\r\n", 0, 2,
         "[Setting]\r\nActiveProfile=two\r\nActivePage=-1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that "no file" means what it says wherever it
        // stands in the table.
        QFile::remove(Ini());
        if (c.content) WriteBytes(Ini(), QByteArray(c.content));
        // The constructor reads the settings file, so the file must be in its final state by now.
        TClassDeviceRV57 model;
        EXPECT_EQ(model.ActiveProfile, c.profile);
        EXPECT_EQ(model.BaseProfile, c.profile);
        EXPECT_EQ(model.ShownProfile, c.profile);
        EXPECT_EQ(model.CurrentPage, c.page);
        const auto after = ReadWholeFile(Ini());
        if (c.written) {
            ASSERT_TRUE(after.has_value());
            // Compared byte for byte, so spacing, letter case and line ends of the existing lines
            // must survive the write.
            EXPECT_EQ(after->toStdString(), std::string(c.written));
        } else {
            EXPECT_FALSE(after.has_value());
        }
    }
}

TEST_F(ConfigFixture, SetActiveProfileWritesBothKeys) {
    TClassDeviceRV57 model;
    model.ShownProfile = 4;
    model.CurrentPage = 1;
    // -1 stands for the shown profile, here 4. The current page is saved in the same step.
    EXPECT_TRUE(model.SetActiveProfile(-1).IsOk());
    EXPECT_EQ(model.ActiveProfile, 4);
    const IniDocument doc = ReadIniFile(Ini());
    // The fallback of -1 is a value the model would not have saved, so a missing key fails the
    // test.
    EXPECT_EQ(doc.ReadInteger("Setting", "ActiveProfile", -1), 4);
    EXPECT_EQ(doc.ReadInteger("Setting", "ActivePage", -1), 1);
    EXPECT_TRUE(model.SetActiveProfile(5).IsOk());  // out of range: nothing to save
    EXPECT_EQ(model.ActiveProfile, 4);
}

TEST_F(ConfigFixture, ImportAndExportOfProfileFiles) {
    // The pages are asked to show the profiles again through the page set the window gives.
    struct RecordingPages : Rv57PageSet {
        int Build(const QString&, QWidget*, int, int) override { return 0; }
        bool BuildPage(int) override { return false; }
        void UpdateCaptions() override {}
        void PageShown(int) override {}
        // Keeps the argument of every refresh, so the test can check both how often the pages were
        // asked and with what.
        void Refresh(int which) override { refreshes.push_back(which); }
        void PagesDestroyed() override {}
        std::vector<int> refreshes;
    } pages;
    // Declared after the page set, so it is destroyed first and its pointer to the pages stays
    // valid for its whole life.
    TClassDeviceRV57 model;
    model.SetPageSet(&pages);
    model.LoadProfiles(-1);
    auto& refreshes = pages.refreshes;
    const QString external = dir.path() + "/racing.RV57";
    WriteBytes(external, Bytes(Custom(0)));

    // Import into profile 2 while profile 0 is shown.
    ASSERT_TRUE(model.TransferProfileFile(true, 2, external));
    // The source was made from profile 0, but its content goes unchanged into slot 2, name
    // included.
    EXPECT_EQ(*model.Profile(2), Custom(0));
    EXPECT_EQ(*model.Profile(0), ProfileRecord::Default(0));
    EXPECT_EQ(model.ProfileLink(2), QStringLiteral("/usr/games/racer"));
    // Exactly one refresh in total, so the LoadProfiles before the import asked for none.
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes.front(), -1);

    // A damaged file changes nothing.
    QByteArray bad = Bytes(Custom(1));
    // The byte is changed without renewing the sum, so the file has the right size but fails the
    // sum check.
    bad[7] = 'x';
    WriteBytes(external, bad);
    EXPECT_FALSE(model.TransferProfileFile(true, -1, external));
    EXPECT_EQ(*model.Profile(0), ProfileRecord::Default(0));
    EXPECT_FALSE(model.TransferProfileFile(true, 5, external));

    // Export fixes the sum of the edited record and writes it whole.
    model.Profile(2)->Span<ProfileRecord::Settings>()[2] = 1;
    ASSERT_TRUE(model.TransferProfileFile(false, 2, external));
    const auto back = ReadProfileFile(external);
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(back.Value().Span<ProfileRecord::Settings>()[2], 1);
    EXPECT_FALSE(model.TransferProfileFile(false, 1, dir.path() + "/no/such/folder/x.RV57"));

    EXPECT_TRUE(model.IsExternalProfilePath(external));
    EXPECT_FALSE(model.IsExternalProfilePath(ProfileFile(3)));
    // The same file as Default1.RV57 written with "./" still counts as the model's own, so
    // comparing the path texts alone would not do.
    EXPECT_FALSE(model.IsExternalProfilePath(Config() + "./Default1.RV57"));
}

TEST_F(ConfigFixture, KeyBuffersFollowTheRangeRules) {
    TClassDeviceRV57 model;
    model.LoadProfiles(-1);
    model.ShownProfile = 3;
    // The profile index -1 means the shown profile, here 3. Otherwise keys 0 to 2 and profiles 0
    // to 4 are valid, and anything outside gives a null pointer.
    EXPECT_EQ(model.GetKeyAction(0, -1), model.Profile(3)->KeyAction(0));
    EXPECT_EQ(model.GetKeyAction(2, 4), model.Profile(4)->KeyAction(2));
    EXPECT_EQ(model.GetKeyAction(3, 0), nullptr);
    EXPECT_EQ(model.GetKeyAction(0, 5), nullptr);
    EXPECT_EQ(model.GetKeyAction(-1, 0), nullptr);
    // 9 is not a valid key, so reading 2 afterwards proves that the call filled it in.
    std::uint8_t slot = 9;
    char16_t* path = model.GetKeyProgramPath(2, slot, 1);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(slot, 2);
    // The pointer leads into the profile record itself, so these writes change the model without
    // any further call.
    path[0] = u'/';
    path[1] = u'x';
    EXPECT_EQ(ReadUtf16Buffer(model.Profile(1)->ProgramPath(2)), QStringLiteral("/x"));
    EXPECT_EQ(model.GetKeyString(1, slot, 7), nullptr);
    // A non-null dummy that is never dereferenced; it lets the test see that a failed call resets
    // the output to null.
    char16_t* link = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(model.GetProfileInfo(6, link), nullptr);
    EXPECT_EQ(link, nullptr);
    char16_t* name = model.GetProfileInfo(-1, link);
    ASSERT_NE(name, nullptr);
    // fromUtf16 without a length reads up to the first zero, so the name buffer must be
    // terminated.
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("PROFILE4"));
    EXPECT_NE(link, nullptr);
}

TEST_F(ConfigFixture, DeleteSettingsFilesRemovesTheModelsFiles) {
    TClassDeviceRV57 model;
    // LoadProfiles writes a default file for each missing profile, and SetActiveProfile below
    // writes the settings file, so there is something of each kind to delete.
    model.LoadProfiles(-1);
    ASSERT_TRUE(model.SetActiveProfile(0).IsOk());
    WriteBytes(Config() + "macro.kov", QByteArray("keep"));
    model.DeleteSettingsFiles();
    // Comparing the whole list checks two things at once: the model's files are gone, and a file
    // it does not own is left in place.
    EXPECT_EQ(QDir(Config()).entryList(QDir::Files), QStringList{QStringLiteral("macro.kov")});
}
