// The names scripts give effects and colours, and their agreement with what the Backlight page
// offers (which settings each effect uses).

#include "dbus/keyboardops.h"

#include <gtest/gtest.h>

#include "dbus/keyfunctionops.h"
#include "dbus/lightops.h"
#include "keyfunc/keyrecord.h"
#include "pages/backlighttables.h"

using namespace rv57;
using namespace rv57::remote;

// The script tables and the page's tables are matched by position, so a new effect must go into
// both at the same index. The sizes are asserted first because the loops use one index for both.
TEST(ScriptNames, EachEffectUsesWhatThePageLetsItUse) {
    ASSERT_EQ(ScriptEffects().size(), kEffectTable.size());
    for (std::size_t i = 0; i < kEffectTable.size(); ++i) {
        EXPECT_EQ(ScriptEffects()[i].usesSpeed, kEffectTable[i].usesSpeed) << i;
        EXPECT_EQ(ScriptEffects()[i].usesColour, kEffectTable[i].usesColour) << i;
    }
    ASSERT_EQ(ScriptSideEffects().size(), kSideEffectTable.size());
    for (std::size_t i = 0; i < kSideEffectTable.size(); ++i) {
        EXPECT_EQ(ScriptSideEffects()[i].usesSpeed, kSideEffectTable[i].usesSpeed) << i;
        EXPECT_EQ(ScriptSideEffects()[i].usesColour, kSideEffectTable[i].usesColour) << i;
    }
    EXPECT_STREQ(ScriptSideEffects()[kSideAllLight].name, "all-light");
    EXPECT_EQ(ScriptColours().size(), kColourButtons);
}

TEST(ScriptNames, NamesAndNumbersAreTakenAndNothingElse) {
    // Names ignore case but must be complete, so "breath" is not taken for "breathe". Numbers run
    // from 0 to 17, one for each effect, and a blank in front is not trimmed away.
    const std::vector<std::pair<const char*, std::optional<int>>> effects{
        {"breathe", 3},
        {"BREATHE", 3},
        {"zhongzhichengcheng", 17},
        {"0", 0},
        {"17", 17},
        {"18", std::nullopt},
        {"-1", std::nullopt},
        {" 3", std::nullopt},
        {"", std::nullopt},
        {"breath", std::nullopt}};
    for (const auto& [text, want] : effects)
        EXPECT_EQ(EffectByName(QString::fromLatin1(text)), want) << text;
    // Here 8 is a colour of its own, multicolour; the first number refused is 9.
    const std::vector<std::pair<const char*, std::optional<int>>> colours{
        {"red", 0}, {"white", 7},        {"multicolour", 8},
        {"8", 8},   {"9", std::nullopt}, {"grey", std::nullopt}};
    for (const auto& [text, want] : colours)
        EXPECT_EQ(ColourByName(QString::fromLatin1(text)), want) << text;
}

TEST(ScriptNames, KeysAndMapColoursByTheirNames) {
    // One "KEY_" in front may be left out, but a second one is not stripped. Digits are key names
    // here, not indexes as they are for effects: "1" is the key with index 17.
    const std::vector<std::pair<const char*, std::optional<int>>> keys{
        {"KEY_ESC", 0},
        {"esc", 0},
        {"Esc", 0},
        {"KEY_NEXT_TRACK", 125},
        {"F1", 1},
        {"1", 17},
        {"KEY_", std::nullopt},
        {"", std::nullopt},
        {"KEY_KEY_ESC", std::nullopt},
        {"ESC ", std::nullopt},
        {"nope", std::nullopt}};
    for (const auto& [text, want] : keys)
        EXPECT_EQ(KeyByName(QString::fromLatin1(text)), want) << text;
    EXPECT_EQ(ShortKeyName(0), "ESC");
    // A key is painted with a basic colour or switched off; multicolour is an effect's.
    const std::vector<std::pair<const char*, std::optional<int>>> colours{
        {"red", 0},          {"WHITE", 7},        {"7", 7},
        {"off", kMapOff},    {"8", std::nullopt}, {"multicolour", std::nullopt},
        {"-1", std::nullopt}};
    for (const auto& [text, want] : colours)
        EXPECT_EQ(MapColourByName(QString::fromLatin1(text)), want) << text;
}

TEST(ScriptNames, KeysAreNamedAsTheKeyTableNamesThem) {
    // The table's full name is needed, in any case: "Delete" is found, "Del" is not, and neither
    // is "A" with a blank behind it. The result is a ready key word, so a consumer key must come
    // back in the consumer form rather than as a keyboard usage.
    const std::vector<std::pair<const char*, std::optional<std::uint16_t>>> keys{
        {"A", KeyPressWord(0x04)},
        {"a", KeyPressWord(0x04)},
        {"Delete", KeyPressWord(0x4C)},
        {"=+", KeyPressWord(0x2E)},               // a name with the combination's separator in it
        {"NPAD 7", KeyPressWord(0x5F)},           // and one with a space
        {"Next Track", ConsumerPressWord(0xB5)},  // a consumer key is pressed as one
        {"L-CTRL", KeyPressWord(0xE0)},
        {"Del", std::nullopt},
        {"", std::nullopt},
        {"A ", std::nullopt}};
    for (const auto& [name, want] : keys)
        EXPECT_EQ(KeyPressByName(QString::fromLatin1(name)), want) << name;
}
