#include "lang/language.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ini.h"

namespace rv57 {
namespace {

// Opens without text mode, so line ends stay as they are and "\r\n" can be compared exactly. A
// file that can't be opened reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier contents, since opening for writing only truncates the file. The file is closed
// on return, so the code under test sees all the data.
bool WriteAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The territory decides for Chinese: Singapore, Hong Kong, Taiwan and Macau get the traditional
// table, while a bare "zh" gets the simplified one. Languages other than Chinese get English.
TEST(LanguageTest, SystemLocalePicksTheTable) {
    const struct {
        const char* locale;
        int table;
    } cases[] = {
        {"zh_SG", kTraditionalChineseTable},
        {"zh_HK", kTraditionalChineseTable},
        {"zh_TW", kTraditionalChineseTable},
        {"zh_MO", kTraditionalChineseTable},
        {"zh_CN", kSimplifiedChineseTable},
        {"zh", kSimplifiedChineseTable},
        {"en_US", kEnglishTable},
        {"de_DE", kEnglishTable},
        {"C", kEnglishTable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableIndexForLocale(QLocale(QString::fromLatin1(c.locale))), c.table) << c.locale;
}

TEST(LanguageTest, SettingOrSystemChoosesTheActiveTable) {
    const char* locales[] = {"zh_SG", "zh_HK", "zh_CN", "en_US", "de_DE"};
    // Runs parallel to the locales above. Plain numbers are used because the setting stores the
    // same ones.
    const int systemIndex[] = {2, 2, 1, 0, 0};
    for (int l = 0; l < 5; ++l) {
        const QLocale locale(QString::fromLatin1(locales[l]));
        // -1 and values the menu never stores follow the system; 0, 1, 2 override it.
        for (int setting : {-1, 0, 1, 2, 3, -7}) {
            SCOPED_TRACE(std::string(locales[l]) + " setting " + std::to_string(setting));
            // A new state for each pair, so no table chosen in an earlier round can hide a missing
            // assignment.
            LanguageState state;
            state.languageSetting = setting;
            ChooseActiveTable(state, locale);
            ASSERT_NE(state.systemTable, nullptr);
            ASSERT_NE(state.activeTable, nullptr);
            EXPECT_EQ(state.systemTable->Index(), systemIndex[l]);
            // With zh_HK and setting 0, the active table is 0 (English) while the system table
            // stays 2. Setting 3 is out of range, so both are 2.
            const int expected = (setting >= 0 && setting <= 2) ? setting : systemIndex[l];
            EXPECT_EQ(state.activeTable->Index(), expected);
            EXPECT_EQ(state.GetText(1), BuiltInTable(expected)->Row(1));
        }
    }
}

TEST(LanguageTest, SingaporeWithoutSettingShowsTraditionalTexts) {
    LanguageState state;
    ChooseActiveTable(state, QLocale(QLocale::Chinese, QLocale::Singapore));
    EXPECT_EQ(state.GetText(1), QString::fromUtf8("中文(繁體)"));
    EXPECT_EQ(state.GetText(-1), "[???]");
    EXPECT_EQ(state.GetText(kStringRowCount), "[289]");
}

TEST(LanguageTest, UnusableSystemTableFallsBackToEnglish) {
    // Has a valid index but no rows, so it is the missing contents that make it unusable.
    const StringTable broken(kTraditionalChineseTable, {});
    EXPECT_EQ(ActiveTableFor(-1, &broken), BuiltInTable(kEnglishTable));
    EXPECT_EQ(ActiveTableFor(-1, nullptr), BuiltInTable(kEnglishTable));
    // An explicit setting doesn't need the system table, so a null pointer there does no harm.
    EXPECT_EQ(ActiveTableFor(2, nullptr), BuiltInTable(kTraditionalChineseTable));
}

TEST(LanguageTest, LanguageCodeFollowsTheActiveTable) {
    EXPECT_EQ(GetLanguageCode(BuiltInTable(kTraditionalChineseTable), false), "ZH-TW");
    EXPECT_EQ(GetLanguageCode(BuiltInTable(kSimplifiedChineseTable), false), "ZH-CN");
    EXPECT_EQ(GetLanguageCode(BuiltInTable(kEnglishTable), false), "EN");
    // The flag forces "EN" whatever the table, and a missing table gives the same code.
    EXPECT_EQ(GetLanguageCode(BuiltInTable(kTraditionalChineseTable), true), "EN");
    EXPECT_EQ(GetLanguageCode(nullptr, false), "EN");
}

TEST(LanguageTest, ChangeLanguageSavesTheSettingAndKeepsTheRestOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("config_main.ini"));
    ASSERT_TRUE(WriteAll(file, "[Window]\r\nLeft=10\r\n[Setting]\r\nLanguage=0\r\nSound=on\r\n"));

    LanguageState state;
    state.languageSetting = LoadLanguageSetting(dir.path() + QLatin1Char('/'));
    ASSERT_EQ(state.languageSetting, 0);
    ChooseActiveTable(state, QLocale(QLocale::English, QLocale::UnitedStates));

    // The folder is passed with a trailing slash here and without one in the next load; both must
    // lead to the same file.
    EXPECT_TRUE(ChangeLanguage(state, 2, dir.path() + QLatin1Char('/'), QLocale(QLocale::English)));
    EXPECT_EQ(state.languageSetting, 2);
    EXPECT_EQ(state.activeTable, BuiltInTable(kTraditionalChineseTable));
    // Only the one value changes: the other section, the neighbouring key, their order and the
    // line ends are kept.
    EXPECT_EQ(ReadAll(file), "[Window]\r\nLeft=10\r\n[Setting]\r\nLanguage=2\r\nSound=on\r\n");
    EXPECT_EQ(LoadLanguageSetting(dir.path()), 2);

    // Picking the language already set leaves the file alone.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(ChangeLanguage(state, 2, dir.path(), QLocale(QLocale::English)));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(LanguageTest, ChangeLanguageCreatesTheFileAndSurvivesAFailedWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LanguageState state;
    ChooseActiveTable(state, QLocale(QLocale::German, QLocale::Germany));

    // Following the system (English here) and picking English is still a change of setting.
    EXPECT_TRUE(ChangeLanguage(state, 0, dir.path(), QLocale(QLocale::German, QLocale::Germany)));
    const IniDocument ini = ReadIniFile(dir.filePath(QStringLiteral("config_main.ini")));
    EXPECT_TRUE(ini.HasSection("Setting"));
    EXPECT_EQ(ini.Value("Setting", "Language"), std::optional<std::string>("0"));

    // A folder that cannot be written to keeps the choice for this run.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    EXPECT_TRUE(ChangeLanguage(state, 1, missing, QLocale(QLocale::German)));
    EXPECT_EQ(state.activeTable, BuiltInTable(kSimplifiedChineseTable));
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(SaveLanguageSetting(missing, 1).IsError());
}

TEST(LanguageTest, LoadLanguageSettingDefaultsToFollowTheSystem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(LoadLanguageSetting(dir.path()), -1);
    const QString file = dir.filePath(QStringLiteral("config_main.ini"));
    const struct {
        QByteArray text;
        int setting;
    } cases[] = {
        {"[setting]\nlanguage = 1\n", 1}, {"[Setting]\nLanguage=abc\n", -1},
        {"[Setting]\nLanguage=\n", -1},   {"[Other]\nLanguage=2\n", -1},
        {"[Setting]\nLanguage=5\n", 5},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteAll(file, c.text));
        EXPECT_EQ(LoadLanguageSetting(dir.path()), c.setting) << c.text.constData();
    }
}

}  // namespace
}  // namespace rv57
