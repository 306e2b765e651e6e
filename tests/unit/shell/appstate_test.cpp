/*
 * Tests how start parameters are parsed and how AppState behaves before the program has set
 * anything up. Each test builds its own AppState, so nothing carries over from one to the next.
 * Paths are resolved from a given executable path, and the language setting makes a round trip
 * through an INI file in a temporary folder. Loading and saving depend on the config folder, so
 * that test calls ResolveFolders first or sets the folder by hand.
 */
#include "shell/appstate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ini.h"
#include "common/savefile.h"
#include "shell/shell.h"

using namespace rv57;

namespace {

TEST(StartOptions, ComparedExactly) {
    // All five flags are compared for each row, so a row also proves that a word sets no flag but
    // its own: "DestroyDelete" alone must leave destroy false.
    struct Case {
        QStringList params;
        bool destroy, destroyDelete, hide, demo, beta;
    } cases[] = {
        {{}, false, false, false, false, false},
        {{"Hide", "Demo", "Beta"}, false, false, true, true, true},
        {{"hide", "DEMO", "beta", "Destroy "}, false, false, false, false, false},  // letter case,
                                                                                    // blanks
        {{"DestroyDelete"}, false, true, false, false, false},
        {{"x", "DestroyDelete", "Destroy"}, true, true, false, false, false},  // order does not
                                                                               // matter
        {{"/Destroy", "-Hide"}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const auto o = ParseStartOptions(c.params);
        EXPECT_EQ(o.destroy, c.destroy) << c.params.join(' ').toStdString();
        EXPECT_EQ(o.destroyDelete, c.destroyDelete) << c.params.join(' ').toStdString();
        EXPECT_EQ(o.hide, c.hide) << c.params.join(' ').toStdString();
        EXPECT_EQ(o.demo, c.demo) << c.params.join(' ').toStdString();
        EXPECT_EQ(o.beta, c.beta) << c.params.join(' ').toStdString();
    }
}

TEST(AppState, FoldersFromTheExecutable) {
    AppState s;
    // The path need not exist. Everything up to and including the last slash becomes the program
    // folder, and the skins and font folders are appended to it, each with its own trailing slash.
    s.ResolveFolders(QStringLiteral("/opt/rv57/bin/rv57"));
    EXPECT_EQ(s.programFolder, QStringLiteral("/opt/rv57/bin/"));
    EXPECT_EQ(s.GetSkinsFolder(), QStringLiteral("/opt/rv57/bin/skins/"));
    // A folder the user cannot write (here: one that does not exist) keeps no user files.
    EXPECT_FALSE(s.GetConfigFolder().startsWith(QStringLiteral("/opt/")));
    EXPECT_EQ(s.fontFolder, QStringLiteral("/opt/rv57/bin/font/"));
}

TEST(AppState, DeviceTableBounds) {
    AppState s;
    EXPECT_EQ(s.GetCurrentDevice(), nullptr);  // before the table is filled
    EXPECT_EQ(s.GetDevice(0), nullptr);
    EXPECT_EQ(s.GetDevice(-1), nullptr);
    // A null device is refused and takes no slot, so the count stays 0.
    EXPECT_FALSE(s.AddDevice(nullptr));
    EXPECT_EQ(s.GetDeviceCount(), 0);
}

TEST(AppState, LanguageSettingFile) {
    QTemporaryDir dir;
    AppState s;
    s.ResolveFolders(dir.filePath("rv57"));
    const QString file = s.configFolder + "config_main.ini";
    // Starts from a value that is not the default, so the -1 below proves that loading resets the
    // setting when there is no file, instead of leaving the old one.
    s.languageSetting = 5;
    s.LoadLanguageSetting();  // no folder, no file: follow the system
    EXPECT_EQ(s.languageSetting, -1);
    // QDir::mkdir makes a single level and fails on a folder that is already there, so this also
    // holds that neither resolving nor loading created it.
    ASSERT_TRUE(QDir().mkdir(s.configFolder));
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("\x01\x02garbage[[[\n=\n")).IsOk());
    s.LoadLanguageSetting();
    EXPECT_EQ(s.languageSetting, -1);
    s.languageSetting = 2;
    ASSERT_TRUE(s.SaveLanguageSetting().IsOk());
    EXPECT_EQ(ReadIniFile(file).ReadInteger("Setting", "Language", -1), 2);
    // Changed in memory after saving, so the 2 expected below can only have come from the file.
    s.languageSetting = 0;
    s.LoadLanguageSetting();
    EXPECT_EQ(s.languageSetting, 2);
    // A folder that cannot take the file keeps the choice in memory, silently.
    AppState t;
    // Nothing creates the folder "missing", so the save has nowhere to write and returns an error.
    t.configFolder = dir.filePath("missing/config/");
    t.languageSetting = 1;
    EXPECT_TRUE(t.SaveLanguageSetting().IsError());
    EXPECT_EQ(t.languageSetting, 1);
}

TEST(AppState, LanguageCodeForced) {
    AppState s;
    EXPECT_EQ(s.GetLanguageCode(true), QStringLiteral("EN"));
    EXPECT_EQ(s.GetLanguageCode(false), QStringLiteral("EN"));  // no table yet
}

}  // namespace
