// The installed Steam games from Steam's own files (fixtures in steam/): a native Steam with a
// second library, a Flatpak Steam, Steam's tools left out, broken files skipped; and the
// reader's refusals of malformed text.

#include "platform/steamlibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/savefile.h"

using namespace rv57;

namespace {

QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(RV57_STEAM_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Copies fixture `name` to `to`, with its folder placeholders filled in.
void Place(const char* name, const QString& to, const QString& steam = {},
           const QString& lib = {}) {
    QByteArray bytes = Fixture(name);
    bytes.replace("@STEAM@", steam.toUtf8()).replace("@LIB@", lib.toUtf8());
    QDir().mkpath(QFileInfo(to).path());
    ASSERT_TRUE(WriteFileAtomic(to, bytes).IsOk());
}

}  // namespace

TEST(SteamLibrary, TheGamesOfEveryLibraryOfNativeAndFlatpakSteam) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString steam = home + "/.local/share/Steam";
    const QString lib = dir.filePath(QStringLiteral("disk/SteamLibrary"));
    Place("libraryfolders.vdf", steam + "/steamapps/libraryfolders.vdf", steam, lib);
    Place("appmanifest_730.acf", steam + "/steamapps/appmanifest_730.acf");
    Place("appmanifest_228980.acf", steam + "/steamapps/appmanifest_228980.acf");
    Place("appmanifest_440.acf", lib + "/steamapps/appmanifest_440.acf");
    Place("appmanifest_broken.acf", lib + "/steamapps/appmanifest_571.acf");
    // ~/.steam/steam leads to the same Steam: its games are listed once.
    QDir().mkpath(home + "/.steam");
    ASSERT_TRUE(QFile::link(steam, home + "/.steam/steam"));
    const QString flatpak = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    Place("appmanifest_570.acf", flatpak + "/steamapps/appmanifest_570.acf");
    Place("appmanifest_730.acf", flatpak + "/steamapps/appmanifest_730.acf");

    const std::vector<SteamGame> games = InstalledSteamGames(home);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].appId, QStringLiteral("730"));
    EXPECT_EQ(games[0].name, QStringLiteral("Counter-Strike 2"));
    EXPECT_EQ(games[0].folder, QFileInfo(steam + "/steamapps").canonicalFilePath() +
                                   "/common/Counter-Strike Global Offensive");
    EXPECT_EQ(games[1].appId, QStringLiteral("570"));
    EXPECT_EQ(games[1].name, QStringLiteral("Dota 2"));
    EXPECT_EQ(games[2].appId, QStringLiteral("440"));
    EXPECT_EQ(games[2].name, QStringLiteral("Team \"Fortress\" 2"));

    EXPECT_TRUE(InstalledSteamGames(dir.filePath(QStringLiteral("nobody"))).empty());
}

TEST(SteamLibrary, LibraryListsOfBothLayouts) {
    const QByteArray current =
        Fixture("libraryfolders.vdf").replace("@STEAM@", "/s").replace("@LIB@", "/mnt/lib");
    EXPECT_EQ(LibraryFoldersOf(current).ValueOr({}), (QStringList{"/s", "/mnt/lib"}));
    const QByteArray old = Fixture("libraryfolders_old.vdf").replace("@LIB@", "/mnt/old");
    EXPECT_EQ(LibraryFoldersOf(old).ValueOr({}), QStringList{"/mnt/old"});
    EXPECT_TRUE(LibraryFoldersOf(Fixture("appmanifest_730.acf")).IsError());
}

TEST(SteamLibrary, MalformedFilesAreRefusedWithAReason) {
    const char* bad[] = {
        "\"AppState\" { \"appid\" \"730\"",  // unclosed group
        "\"AppState\" { \"appid\" \"730 }",  // unclosed quote
        "\"AppState\" { \"appid\" }",        // key without value
        "}",                                 // closes nothing
        "{ \"a\" \"b\" }",                   // group without key
        "\"AppState\" { \"appid\" \"0\" }",  // not an id
        "\"AppState\" { \"appid\" { } }",    // id that is a group
        "\"Other\" { \"appid\" \"730\" }",   // not a manifest
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const Result<SteamGame> game = GameOfAppManifest(QByteArray(text), QStringLiteral("/s"));
        ASSERT_TRUE(game.IsError());
        EXPECT_FALSE(game.Err().Reason().empty());
    }
    QByteArray deep;
    for (int i = 0; i < 40; ++i) deep += "\"k\" {";
    for (int i = 0; i < 40; ++i) deep += "}";
    EXPECT_TRUE(ParseVdf(deep).IsError());
    // Comments, unquoted words and platform conditions are Steam's own syntax.
    const Result<std::vector<VdfNode>> ok =
        ParseVdf("// c\nAppState { appid 730 [$LINUX] name \"x\" }\n");
    ASSERT_TRUE(ok.IsOk());
    ASSERT_EQ(ok.Value().size(), 1u);
    EXPECT_EQ(ok.Value()[0].Child(QStringLiteral("APPID"))->value, QStringLiteral("730"));
    EXPECT_EQ(ok.Value()[0].Child(QStringLiteral("name"))->value, QStringLiteral("x"));
}
