// What a process' /proc files say about it: command lines, the environment variables that name
// a prefix or a Steam game, and a sandbox's application id, with malformed content dropped.

#include "platform/processinfo.h"

#include <gtest/gtest.h>

using namespace rv57;

TEST(ProcessInfo, CommandLinesAreZeroSeparatedWordsWithoutTheirPadding) {
    // The length is passed because QByteArray would otherwise stop at the first zero.
    EXPECT_EQ(ParseCommandLine(QByteArray("wine64\0x.exe\0", 13)),
              (QStringList{"wine64", "x.exe"}));
    // Wine rewrites its command line in place and leaves zeros behind.
    EXPECT_EQ(ParseCommandLine(QByteArray("C:\\x.exe\0\0\0\0", 12)), QStringList{"C:\\x.exe"});
    // Zeros at the end are padding, but an empty word between two others is a real argument and
    // keeps its place.
    EXPECT_EQ(ParseCommandLine(QByteArray("a\0\0b", 4)), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(ParseCommandLine({}).isEmpty());
}

TEST(ProcessInfo, TheEnvironmentKeepsPrefixesAndValidSteamIds) {
    struct Case {
        QByteArray environ;
        const char* appId;
        const char* prefix;
    };
    // SteamAppId wins even when SteamGameId comes first, but a value of 0 counts as none and
    // leaves the 9. Ids with a letter, a leading space or eleven digits are dropped, and so are
    // entries without a name or without "=".
    const Case cases[] = {
        {QByteArray("HOME=/h\0WINEPREFIX=/p\0SteamAppId=730\0", 36), "730", "/p"},
        {QByteArray("SteamGameId=570\0", 16), "570", ""},
        {QByteArray("SteamGameId=570\0SteamAppId=440\0", 32), "440", ""},
        {QByteArray("SteamAppId=0\0SteamGameId=9\0", 27), "9", ""},
        {QByteArray("SteamAppId=73x\0SteamAppId= 1\0=WINEPREFIX\0WINEPREFIX", 51), "", ""},
        {QByteArray("SteamAppId=12345678901\0", 23), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environ.toStdString());
        ProcessFacts facts;
        ParseEnvironment(c.environ, facts);
        EXPECT_EQ(facts.steamAppId, QString::fromLatin1(c.appId));
        EXPECT_EQ(facts.winePrefix, QString::fromLatin1(c.prefix));
    }
}

TEST(ProcessInfo, ASandboxNamesItsApplicationOrIsRefused) {
    struct Case {
        const char* info;
        const char* id;  // empty: refused
    };
    // The name counts only inside [Application], with blanks around key and value removed. The id
    // needs at least three parts separated by dots, none of them empty, starting with a digit or
    // holding a space.
    const Case cases[] = {
        {"[Application]\nname=org.example.Game\n", "org.example.Game"},
        {"[Runtime]\nname=org.x.Y\n[Application]\n name = com.valvesoftware.Steam \n",
         "com.valvesoftware.Steam"},
        {"[Runtime]\nname=org.freedesktop.Platform\n", ""},
        {"[Application]\nname=org.example\n", ""},
        {"[Application]\nname=org.exa mple.Game\n", ""},
        {"[Application]\nname=org.1example.Game\n", ""},
        {"[Application]\nname=org..Game\n", ""},
        {"name=org.example.Game\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        const Result<QString> id = ParseFlatpakInfo(QByteArray(c.info));
        EXPECT_EQ(id.ValueOr({}), QString::fromLatin1(c.id));
        if (id.IsError()) {
            EXPECT_FALSE(id.Err().Reason().empty());
        }
    }
}

TEST(ProcessInfo, TheStartTimeIsReadAfterTheCommandsName) {
    // The state S is field 3 of the stat line, so 1 to 18 are fields 4 to 21 and the start time is
    // field 22. Counting has to begin after the last closing parenthesis: in "(my) (game) x)" the
    // earlier ones belong to the name.
    const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 19 20\n";
    EXPECT_EQ(ParseStatStartTime("123 (game)" + tail).ValueOr(0), 424242u);
    // A name with spaces and parentheses of its own.
    EXPECT_EQ(ParseStatStartTime("123 (my) (game) x)" + tail).ValueOr(0), 424242u);
    // In turn: no parentheses, too few fields, no opening parenthesis, and a start time that is no
    // number.
    for (const QByteArray& bad :
         {QByteArray("123 game S 1 2"), QByteArray("123 (g) S 1 2 3"),
          QByteArray(") 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21"),
          QByteArray("1 (g) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_TRUE(ParseStatStartTime(bad).IsError());
    }
}
