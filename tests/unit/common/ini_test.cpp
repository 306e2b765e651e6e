/*
 * Checks the INI reader and writer, first on text held in memory, then on files in a temporary
 * folder. The in-memory tests parse a literal, look values up or change them, and compare the
 * result, down to the serialized bytes. The file tests save with WriteIniValue and read back
 * through ReadIniFile or as raw bytes. Each test builds its own document or folder, so their order
 * does not matter.
 */
#include "common/ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/savefile.h"

using namespace rv57;

namespace {

IniDocument Doc(const char* text) {
    return IniDocument::Parse(QByteArray(text));
}

TEST(Ini, ReadsWithWindowsRules) {
    const auto d =
        Doc("; comment\r\n"
            "[Setting]\r\n"
            "  Language =  2  \r\n"
            "Path=a=b\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "[ setting ]\r\n"
            "Language=1\r\n"
            "[Second]\n"
            "b=2\n"
            "A=1\n");
    EXPECT_EQ(d.ReadInteger("SETTING", "language", -1), 2);  // case, blanks, first section wins
    EXPECT_EQ(d.ReadString("Setting", "Path", "?"), "a=b");  // text after the first "="
    // A key with nothing after "=" exists and has an empty value, so the default "?" is not used.
    // A line without "=" is no key, and Value finds nothing.
    EXPECT_EQ(d.ReadString("Setting", "Empty", "?"), "");
    EXPECT_FALSE(d.Value("Setting", "NoEquals"));
    EXPECT_EQ(d.ReadString("Setting", "Missing", "dflt"), "dflt");
    EXPECT_EQ(d.Keys("second"), (std::vector<std::string>{"b", "A"}));  // file order
    EXPECT_TRUE(d.HasSection("SECOND"));
    EXPECT_FALSE(d.HasSection("Third"));
}

TEST(Ini, ValueIsCutAt2047Characters) {
    QByteArray text = "[S]\nk=" + QByteArray(3000, 'x') + "\n";
    EXPECT_EQ(IniDocument::Parse(text).ReadString("S", "k", "").size(), IniDocument::kMaxValue);
}

TEST(Ini, Integers) {
    // The whole text must be a number: "12a" gives nothing, not 12. A sign or a hex prefix needs a
    // digit after it. "$FFFFFFFF" fills 32 bits and reads as -1, while the decimal 99999999999
    // does not fit and is refused.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"12", 12}, {"-7", -7},  {"+3", 3},   {"$1F", 31},         {"0x10", 16},
                 {"", {}},   {"12a", {}}, {"abc", {}}, {"99999999999", {}}, {"$FFFFFFFF", -1},
                 {" 5 ", 5}, {"-", {}},   {"0x", {}}};
    for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.text;
}

TEST(Ini, WriteKeepsTheRestOfTheFile) {
    auto d = Doc("; keep me\r\n[Setting]\r\nLanguage=1\r\nOther=x\r\n\r\n[Next]\r\nk=v\r\n");
    // The key is found ignoring case, and its line takes the caller's spelling (LANGUAGE=2), while
    // the section header keeps its own.
    d.Write("setting", "LANGUAGE", "2");
    // A new key goes after the section's last entry, before the blank line that parts it from
    // [Next].
    d.Write("Setting", "Added", "3");
    d.Write("New", "Key", "4");
    EXPECT_EQ(
        d.Serialize(),
        QByteArray(
            "; keep me\r\n[Setting]\r\nLANGUAGE=2\r\nOther=x\r\nAdded=3\r\n\r\n[Next]\r\nk=v\r\n"
            "[New]\r\nKey=4\r\n"));
}

TEST(Ini, FileWriteCreatesFileAndSectionAndReplacesAtomically) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config_main.ini");
    ASSERT_TRUE(WriteIniValue(path, "Setting", "Language", "2").IsOk());
    EXPECT_EQ(ReadWholeFile(path).value(), QByteArray("[Setting]\r\nLanguage=2\r\n"));
    ASSERT_TRUE(WriteIniValue(path, "Setting", "Language", "0").IsOk());
    EXPECT_EQ(ReadIniFile(path).ReadInteger("Setting", "Language", -1), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{"config_main.ini"});  // no leftovers
}

TEST(Ini, UnwritablePlaceFailsWithoutDamage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    ASSERT_TRUE(WriteIniValue(path, "S", "k", "1").IsOk());
    // A folder standing where the file should be cannot be replaced (even by root).
    ASSERT_TRUE(QDir(dir.path()).mkdir("b.ini"));
    EXPECT_TRUE(WriteIniValue(dir.filePath("b.ini"), "S", "k", "2").IsError());
    // Missing parent folders are not created; the write fails instead.
    EXPECT_TRUE(WriteIniValue(dir.filePath("missing/c.ini"), "S", "k", "2").IsError());
    EXPECT_EQ(ReadIniFile(path).ReadInteger("S", "k", -1), 1);
}

TEST(Ini, MissingFileReadsEmpty) {
    // A missing file is no error for the reader: it gives an empty document, so lookups fall back
    // to their defaults.
    EXPECT_FALSE(ReadIniFile("/nonexistent/x.ini").HasSection("S"));
}

}  // namespace
