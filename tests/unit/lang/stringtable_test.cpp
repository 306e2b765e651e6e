/*
 * Checks the built-in English and Chinese string tables and the parser that reads their text form.
 * The table tests fetch rows through Table() or BuiltInTable() and hold the two Chinese tables
 * against the English one: the same rows filled, the same placeholders in the same order. The
 * parser tests feed small texts to ParseStringTable() with a row count of 3 and look at the rows
 * or at the error's reason. No test changes state that another one reads.
 */
#include "lang/stringtable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <climits>

namespace rv57 {
namespace {

const StringTable& Table(int index) {
    const StringTable* table = BuiltInTable(index);
    EXPECT_NE(table, nullptr);
    return *table;
}

// The format placeholders of a text, in order and separated by "|": printf conversions
// ("%s", "%5.2d", "%%"), numbered arguments ("%1") and line breaks (shown as "\n").
std::string Placeholders(const QString& text) {
    // The conversion pattern is tried first and needs a letter or % at its end. In "(%1)" it finds
    // none after the 1, so the second pattern takes "%1"; "%1s" would count as a conversion of
    // width 1.
    static const QRegularExpression re(
        QStringLiteral(R"(%[-+ #0]*\d*(?:\.\d+)?[a-zA-Z%]|%\d+|\n)"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();) found << it.next().captured(0);
    return found.join(QLatin1Char('|'))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .toStdString();
}

// Valid ids run from 0 to 288. Past the end the id itself is shown in brackets, a negative id
// gives question marks, and a row that is empty in the table (78) stays empty.
TEST(StringTableTest, GetTextAnswersOutsideTheTable) {
    const StringTable* english = BuiltInTable(kEnglishTable);
    EXPECT_EQ(GetText(english, -1), "[???]");
    EXPECT_EQ(GetText(english, INT_MIN), "[???]");
    EXPECT_EQ(GetText(english, kStringRowCount), "[289]");
    EXPECT_EQ(GetText(english, 300), "[300]");
    EXPECT_EQ(GetText(english, INT_MAX), QStringLiteral("[%1]").arg(INT_MAX));
    EXPECT_EQ(GetText(english, 0), QString::fromUtf8("英文"));
    EXPECT_EQ(GetText(english, 286), "Side light speed");
    EXPECT_EQ(GetText(english, 78), "");
    // A null table takes precedence over a bad id, so even -1 gives an empty text here.
    EXPECT_EQ(GetText(nullptr, 5), "");
    EXPECT_EQ(GetText(nullptr, -1), "");

    // A table that failed to load answers every id with its number rather than an empty text.
    const StringTable broken(kEnglishTable, {});
    EXPECT_EQ(GetText(&broken, 5), "[5]");
    EXPECT_FALSE(broken.Usable());
}

TEST(StringTableTest, BuiltInTablesAreCompleteAndDescribeThemselves) {
    struct Expected {
        const char* code;
        FontCharset charset;
        // Rows 0 to 4 describe the table: its language's name in Traditional Chinese, then in the
        // language itself, an empty row, and a font name in local and in English spelling.
        const char* rows[5];
    };
    const Expected expected[] = {
        {"EN", kDefaultCharset, {"英文", "ENGLISH", "", "Arial", "Arial"}},
        {"ZH-CN", kGb2312Charset, {"簡體中文", "中文(简体)", "", "微软雅黑体", "Microsoft YaHei"}},
        {"ZH-TW", kBig5Charset, {"繁體中文", "中文(繁體)", "", "微軟正黑體", "Microsoft JhengHei"}},
    };
    // expected is indexed by table number, so it needs an entry for each built-in table, in that
    // order.
    for (int i = 0; i < kStringTableCount; ++i) {
        SCOPED_TRACE(i);
        const StringTable& table = Table(i);
        EXPECT_EQ(table.Index(), i);
        EXPECT_EQ(StringTableIndex(&table), i);
        EXPECT_EQ(table.RowCount(), kStringRowCount);
        EXPECT_TRUE(table.Usable());
        EXPECT_EQ(table.Code(), expected[i].code);
        EXPECT_EQ(table.Charset(), expected[i].charset);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(table.Row(row), QString::fromUtf8(expected[i].rows[row])) << row;
    }
    EXPECT_EQ(BuiltInTable(3), nullptr);
    EXPECT_EQ(BuiltInTable(-1), nullptr);
    EXPECT_EQ(StringTableIndex(nullptr), -1);
    EXPECT_EQ(LanguageCode(5), "EN");
    EXPECT_EQ(LanguageCode(-1), "EN");
}

TEST(StringTableTest, EnglishRowsKeepTheirExactWording) {
    const StringTable& en = Table(kEnglishTable);
    EXPECT_EQ(en.Row(5), "Configuration");
    EXPECT_EQ(en.Row(25), "Play / pause");
    EXPECT_EQ(en.Row(124), "Exchange keys(P1 ~ P4 & F1 ~ F4)");
    EXPECT_EQ(en.Row(159), "Key Combinnation");
    EXPECT_EQ(en.Row(174), "Speed (values range from 1 to 255. The smaller the value, the faster)");
    EXPECT_EQ(en.Row(222), QString::fromUtf8("Device initial\u2026"));
    EXPECT_EQ(en.Row(224), "Data written in ...");
    EXPECT_EQ(en.Row(240), "AT LEAST ONE BUTTON MUST BE \"CLICK\"");
    EXPECT_EQ(en.Row(282), "Zhongzhichengcheng");
}

TEST(StringTableTest, TranslationsFillEveryRowEnglishFills) {
    const StringTable& en = Table(kEnglishTable);
    for (int index : {kSimplifiedChineseTable, kTraditionalChineseTable}) {
        const StringTable& zh = Table(index);
        int sameAsEnglish = 0;
        for (int id = 5; id < kStringRowCount; ++id) {
            EXPECT_EQ(zh.Row(id).isEmpty(), en.Row(id).isEmpty())
                << "table " << index << " row " << id;
            EXPECT_EQ(zh.Row(id), zh.Row(id).trimmed()) << "table " << index << " row " << id;
            if (!en.Row(id).isEmpty() && zh.Row(id) == en.Row(id)) ++sameAsEnglish;
        }
        // Only rows such as "DPI" and "SHIFT" read the same in every language.
        EXPECT_LT(sameAsEnglish, 8) << "table " << index;
    }
    // Fails if both indexes lead to the same Chinese text, which the comparisons with English
    // would let through.
    EXPECT_NE(Table(kSimplifiedChineseTable).Row(36), Table(kTraditionalChineseTable).Row(36));
}

TEST(StringTableTest, PlaceholderCheckNoticesADroppedOne) {
    EXPECT_EQ(Placeholders("Copied %s of %d files (%1)\nDone 100%%"), "%s|%d|%1|\\n|%%");
    EXPECT_NE(Placeholders("Saved %s"), Placeholders(QString::fromUtf8("已保存")));
    EXPECT_NE(Placeholders("%d of %s"), Placeholders("%s of %d"));
}

TEST(StringTableTest, TranslationsKeepEnglishPlaceholders) {
    const StringTable& en = Table(kEnglishTable);
    for (int index : {kSimplifiedChineseTable, kTraditionalChineseTable}) {
        const StringTable& zh = Table(index);
        // printf-style arguments are taken by position, so a translation with %s and %d swapped
        // would read the wrong argument.
        for (int id = 0; id < kStringRowCount; ++id)
            EXPECT_EQ(Placeholders(zh.Row(id)), Placeholders(en.Row(id)))
                << "table " << index << " row " << id;
    }
}

TEST(StringTableTest, ResourceFilesParseWithoutComplaint) {
    for (int i = 0; i < kStringTableCount; ++i) {
        QFile file(BuiltInTableResource(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        const Result<std::vector<QString>> parsed = ParseStringTable(file.readAll());
        ASSERT_TRUE(parsed.IsOk()) << i << ": " << parsed.Err().Reason();
        EXPECT_EQ(parsed.Value().size(), std::size_t(kStringRowCount));
    }
}

TEST(StringTableTest, ParserReadsRowsEscapesAndLineEnds) {
    // Covers a byte order mark, a comment, CRLF and LF ends, a blank line and a row with a number
    // but no text. The doubled backslashes put a backslash and a letter into the text, which the
    // parser turns into one character.
    const QByteArray text =
        "\xEF\xBB\xBF# comment\r\n"
        "0 first  line\r\n"
        "\n"
        "1\n"
        "2 a\\nb\\tc\\\\d \xE4\xB8\xAD";  // no final line end
    const Result<std::vector<QString>> parsed = ParseStringTable(text, 3);
    ASSERT_TRUE(parsed.IsOk()) << parsed.Err().Reason();
    const std::vector<QString>& rows = parsed.Value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "first  line");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], QString::fromUtf8("a\nb\tc\\d 中"));
}

TEST(StringTableTest, ParserRejectsMalformedTables) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* where;
    };
    const Case cases[] = {
        {"gap", "0 a\n2 c\n", "line 2"},
        {"repeated row", "0 a\n0 b\n1 c\n", "line 2"},
        {"no number", "0 a\nx b\n", "line 2"},
        {"negative number", "-1 a\n", "line 1"},
        {"no space", "0 a\n1b\n", "line 2"},
        {"unknown escape", "0 a\n1 \\q\n", "line 2"},
        {"trailing backslash", "0 a\\\n", "line 1"},
        {"not UTF-8", "0 a\n1 \xC3\x28\n", "line 2"},
        {"too many rows", "0 a\n1 b\n2 c\n3 d\n", "line 4"},
        {"too few rows", "0 a\n1 b\n", "instead of 3"},
        {"empty", "", "0 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<QString>> parsed = ParseStringTable(c.text, 3);
        ASSERT_TRUE(parsed.IsError());
        EXPECT_NE(parsed.Err().Reason().find(c.where), std::string::npos) << parsed.Err().Reason();
    }
}

}  // namespace
}  // namespace rv57
