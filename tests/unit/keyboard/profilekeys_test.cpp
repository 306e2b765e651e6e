// The launch and text keys an import lists: every key buffer that holds something, with what a
// person reading the list could otherwise miss made visible.

#include "keyboard/profilekeys.h"

#include <gtest/gtest.h>

#include "common/utf16.h"
#include "keyboard/profile.h"

namespace rv57 {
namespace {

TEST(ProfileKeys, ControlCharactersAndHidingMarksAreShown) {
    const struct {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("ls\n"), QStringLiteral("ls\\n")},
        {QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {QStringLiteral("back\\n"), QStringLiteral("back\\\\n")},  // a backslash is not a line feed
        {QString(QChar(0x1B)) + "[2J", QStringLiteral("\\x1b[2J")},
        {QString(QChar(0x7F)), QStringLiteral("\\x7f")},
        {QStringLiteral("safe") + QChar(0x202E) + "txt.exe",
         QStringLiteral("safe\\u{202e}txt.exe")},
        {QStringLiteral("\u00e9\u0416 \U0001F600"), QStringLiteral("\u00e9\u0416 \U0001F600")},
    };
    for (const auto& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown.toStdString();
}

TEST(ProfileKeys, EveryFilledBufferIsListedWhateverTheKeysFunction) {
    ProfileRecord p = ProfileRecord::Default(0);
    EXPECT_TRUE(LaunchAndTextKeys(p).empty());
    // A buffer filled to its end without a final 0 is read to its end.
    std::fill(p.ProgramPath(2).begin(), p.ProgramPath(2).end(), std::uint8_t{'a'});
    ASSERT_TRUE(WriteUtf16Buffer(p.SendString(0), QStringLiteral("hi\n")));
    const auto keys = LaunchAndTextKeys(p);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, 0);
    EXPECT_TRUE(keys[0].text);
    EXPECT_EQ(keys[1].key, 2);
    EXPECT_FALSE(keys[1].text);
    EXPECT_EQ(keys[1].content.size(), static_cast<qsizetype>(kKeyTextUnits + 1));
    EXPECT_EQ(DescribeLaunchAndTextKeys(keys).front(), QStringLiteral("M1 types \"hi\\n\""));
}

}  // namespace
}  // namespace rv57
