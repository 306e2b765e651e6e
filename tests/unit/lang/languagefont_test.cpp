#include "lang/languagefont.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <memory>

#include "../../support/qtapp.h"

namespace rv57 {
namespace {

// Application fonts need a GUI application.
class GuiApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { test::EnsureGuiApp(); }
};
[[maybe_unused]] ::testing::Environment* const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A table with the given font rows and nothing else.
StringTable FontTable(int index, const char* file, const char* face, const char* second) {
    std::vector<QString> rows(kStringRowCount);
    rows[kRowFontFile] = QString::fromUtf8(file);
    rows[kRowFontFace] = QString::fromUtf8(face);
    rows[kRowSecondFontFace] = QString::fromUtf8(second);
    return StringTable(index, std::move(rows));
}

TEST(LanguageFontTest, FaceComesFromTheFirstInstalledCandidate) {
    const StringTable active = FontTable(kSimplifiedChineseTable, "", "Face A", "Face B");
    const StringTable system = FontTable(kTraditionalChineseTable, "", "Face C", "Face D");
    const struct {
        QStringList installed;
        bool privateAdded;
        const char* face;
    } cases[] = {
        {{"Face D", "Face C", "Face B", "Face A"}, false, "Face A"},
        {{"Face D", "Face C", "Face B"}, false, "Face B"},
        {{"Face D", "Face C"}, false, "Face C"},
        {{"Face D", "Other"}, false, "Face D"},
        {{"face a", "FACE B", "Face  C"}, false, "Arial Unicode MS"},  // names compare exactly
        {{}, false, "Arial Unicode MS"},
        {{"Face B"}, true, "Face A"},  // the private font stands in for the preferred face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ChooseFontFace(active, &system, c.installed, c.privateAdded),
                  QString::fromUtf8(c.face));
    }
    EXPECT_EQ(ChooseFontFace(active, nullptr, {"Face C", "Face D"}, false), "Arial Unicode MS");
}

TEST(LanguageFontTest, CharsetFollowsTheTableUnlessAFallbackFaceServesTraditionalChinese) {
    const StringTable* en = BuiltInTable(kEnglishTable);
    const StringTable* cn = BuiltInTable(kSimplifiedChineseTable);
    const StringTable* tw = BuiltInTable(kTraditionalChineseTable);
    const struct {
        const StringTable* active;
        const StringTable* system;
        const char* face;
        FontCharset charset;
    } cases[] = {
        {nullptr, tw, "Arial", kDefaultCharset},      {en, en, "Arial", kDefaultCharset},
        {en, tw, "Arial", kDefaultCharset},           {en, tw, "Arial Unicode MS", kDefaultCharset},
        {en, tw, "Microsoft JhengHei", kBig5Charset}, {cn, tw, "Microsoft YaHei", kBig5Charset},
        {cn, tw, "微软雅黑体", kGb2312Charset},       {cn, cn, "Microsoft YaHei", kGb2312Charset},
        {tw, en, "Microsoft JhengHei", kBig5Charset}, {en, cn, "Microsoft YaHei", kDefaultCharset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(GetFontCharset(c.active, c.system, QString::fromUtf8(c.face)), c.charset)
            << StringTableIndex(c.active) << " on " << StringTableIndex(c.system);
    }
}

TEST(LanguageFontTest, PrivateFontFileMustBeNamedAndPresent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("cjk")));
    QFile font(folder + QStringLiteral("cjk/face.ttf"));
    ASSERT_TRUE(font.open(QIODevice::WriteOnly));
    font.close();

    EXPECT_EQ(PrivateFontFile(FontTable(1, "", "A", "B"), folder), "");
    EXPECT_EQ(PrivateFontFile(FontTable(1, "missing.ttf", "A", "B"), folder), "");
    EXPECT_EQ(PrivateFontFile(FontTable(1, "cjk", "A", "B"), folder), "");  // a folder is no font
    EXPECT_EQ(PrivateFontFile(FontTable(1, "cjk/face.ttf", "A", "B"), folder),
              folder + "cjk/face.ttf");
    EXPECT_EQ(PrivateFontFile(FontTable(1, "cjk\\face.ttf", "A", "B"), folder),
              folder + "cjk/face.ttf");
    EXPECT_EQ(PrivateFontFile(FontTable(1, "cjk/face.ttf", "A", "B"), folder + "elsewhere/"), "");
}

TEST(LanguageFontTest, MissingOrBrokenFontFileFallsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QFile junk(folder + QStringLiteral("junk.ttf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a font");
    junk.close();

    const StringTable system = FontTable(kEnglishTable, "", "Face C", "Face D");
    PrivateFont privateFont;
    for (const char* file : {"absent.ttf", "junk.ttf"}) {
        SCOPED_TRACE(file);
        const StringTable active = FontTable(kTraditionalChineseTable, file, "Face A", "Face B");
        const FontChoice choice =
            ChooseWindowFont(&active, &system, folder, {"Face D"}, privateFont);
        EXPECT_EQ(choice.face, "Face D");
        EXPECT_EQ(choice.charset, kBig5Charset);
        EXPECT_FALSE(choice.fontListChanged);
        EXPECT_FALSE(privateFont.IsAdded());
    }
}

TEST(LanguageFontTest, PrivateFontIsAddedForAMissingFaceAndRemovedAtTheNextChoice) {
    if (!QFile::exists(QString::fromLatin1(kDejaVu)))
        GTEST_SKIP() << "no DejaVu Sans on this system";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kDejaVu), folder + QStringLiteral("Private.ttf")));

    const StringTable active =
        FontTable(kSimplifiedChineseTable, "Private.ttf", "Face A", "Face B");
    const StringTable system = FontTable(kSimplifiedChineseTable, "", "Face C", "Face D");
    PrivateFont privateFont;

    // The preferred face is installed: the file is not needed.
    FontChoice choice = ChooseWindowFont(&active, &system, folder, {"Face A"}, privateFont);
    EXPECT_EQ(choice.face, "Face A");
    EXPECT_FALSE(privateFont.IsAdded());

    choice = ChooseWindowFont(&active, &system, folder, {"Face B"}, privateFont);
    EXPECT_EQ(choice.face, "Face A");
    EXPECT_EQ(choice.charset, kGb2312Charset);
    EXPECT_TRUE(choice.fontListChanged);
    ASSERT_TRUE(privateFont.IsAdded());
    EXPECT_EQ(privateFont.File(), folder + "Private.ttf");
    EXPECT_TRUE(privateFont.Families().contains(QStringLiteral("DejaVu Sans")));

    // English needs no file: the private font goes again.
    const StringTable english = FontTable(kEnglishTable, "", "Arial", "Arial");
    choice = ChooseWindowFont(&english, &system, folder, {"Face C"}, privateFont);
    EXPECT_EQ(choice.face, "Face C");
    EXPECT_TRUE(choice.fontListChanged);
    EXPECT_FALSE(privateFont.IsAdded());
    EXPECT_EQ(privateFont.File(), "");
}

TEST(LanguageFontTest, NoActiveTableChoosesNoFace) {
    PrivateFont privateFont;
    const FontChoice choice = ChooseWindowFont(nullptr, nullptr, QString(), privateFont);
    EXPECT_EQ(choice.face, "");
    EXPECT_EQ(choice.charset, kDefaultCharset);
}

TEST(LanguageFontTest, BuiltInTablesOnASystemWithoutTheirFaces) {
    PrivateFont privateFont;
    const FontChoice choice =
        ChooseWindowFont(BuiltInTable(kEnglishTable), BuiltInTable(kTraditionalChineseTable),
                         QString(), {"DejaVu Sans"}, privateFont);
    EXPECT_EQ(choice.face, "Arial Unicode MS");
    EXPECT_EQ(choice.charset, kDefaultCharset);
    EXPECT_FALSE(privateFont.IsAdded());
}

}  // namespace
}  // namespace rv57
