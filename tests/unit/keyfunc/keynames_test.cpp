#include "keyfunc/keynames.h"

#include <gtest/gtest.h>

#include <set>

namespace rv57 {
namespace {

constexpr std::uint8_t kExt = kKeyEventExtended;
constexpr std::uint8_t kInj = kKeyEventInjected;
constexpr std::uint8_t kUp = kKeyEventRelease;

struct EventCase {
    std::uint16_t scan;
    std::uint8_t flags;
    const char* name;
    std::uint16_t code;
};

TEST(KeyNames, EventsGiveTheirKeys) {
    const EventCase cases[] = {
        {0x1E, 0, "A", 0x04},
        {0x1E, kUp, "A", 0x04},  // the release flag does not pick a column
        {0x02, 0, "1", 0x1E},
        {0x1C, 0, "Enter", 0x28},
        {0x1C, kExt, "NPAD Enter", 0x58},
        {0x45, 0, "Pause", 0x48},
        {0x45, kExt, "NumLock", 0x53},
        {0x36, 0, "", 0},  // right shift is only extended
        {0x36, kExt, "R-SHIFT", 0xE5},
        {0x28, 0, "'\"", 0x34},
        {0x29, 0, "`~", 0x35},
        {0x2B, 0, "\\|", 0x31},
        {0x56, 0, "\\|", 0x64},
        {0x73, 0, "\\", 0x87},
        {0x76, 0, "F24", 0x73},
        {0x5D, kExt, "Menu", 0x65},
        // Consumer keys: extended and injected.
        {0x20, kExt | kInj, "Mute", 0x80E2},
        {0x22, kExt | kInj | kUp, "Play/Pause", 0x80CD},
        {0x6D, kExt | kInj, "MediaSelect", 0x8183},
        // Software-typed keys: plain ones read the plain column, extended ones without a
        // consumer cell the extended column.
        {0x20, kInj, "D", 0x07},
        {0x48, kExt | kInj, "Up", 0x52},
        {0x1C, kExt | kInj, "NPAD Enter", 0x58},
        // The Korean keys arrive as extended 0xF1/0xF2.
        {0xF1, kExt, "HANJA/KANJI", 0x91},
        {0xF2, kExt | kUp, "KANA/HANGUL", 0x90},
        {0xF1, 0, "", 0},
        // No key.
        {0x00, 0, "", 0},
        {0x54, 0, "", 0},
        {0x7F, 0, "", 0},
        {0x80, 0, "", 0},
        {0x9E, kExt, "", 0},
        {0x1E, kExt, "", 0},
        {0x47, kExt | kInj, "Home", 0x4A},
    };
    for (const auto& c : cases) {
        const KeyLookup key = KeyFromEvent(0, c.scan, c.flags);
        EXPECT_EQ(key.name, QString::fromLatin1(c.name))
            << std::hex << c.scan << " " << int(c.flags);
        EXPECT_EQ(key.code, c.code) << std::hex << c.scan << " " << int(c.flags);
    }
}

// Every named cell's code leads back to a name, and the event for the cell gives it.
TEST(KeyNames, EveryNamedCodeRoundTrips) {
    const std::uint8_t flagsOf[] = {0, kExt, kExt | kInj};
    int named = 0;
    for (int scan = 0; scan < 128; ++scan)
        for (int col = 0; col < 3; ++col) {
            const KeyNameCell& cell = KeyNameTableCell(scan, static_cast<KeyColumn>(col));
            if (cell.code == 0) {
                EXPECT_TRUE(cell.name.empty()) << scan << "/" << col;
                continue;
            }
            ++named;
            const QString own = QString::fromLatin1(cell.name.data(), qsizetype(cell.name.size()));
            EXPECT_FALSE(own.isEmpty());
            EXPECT_EQ(KeyName(cell.code), own) << std::hex << cell.code;
            const KeyLookup key = KeyFromEvent(0, static_cast<std::uint16_t>(scan), flagsOf[col]);
            EXPECT_EQ(key.code, cell.code) << std::hex << scan << "/" << col;
            EXPECT_EQ(key.name, own);
        }
    EXPECT_GT(named, 100);
}

TEST(KeyNames, ConsumerAndExtendedCellsNeverShareAScanCode) {
    int consumer = 0;
    for (int scan = 0; scan < 128; ++scan) {
        const auto& x = KeyNameTableCell(scan, KeyColumn::ExtendedInjected);
        if (x.code == 0) continue;
        ++consumer;
        EXPECT_TRUE(x.code & 0x8000) << scan;
        EXPECT_EQ(KeyNameTableCell(scan, KeyColumn::Extended).code, 0) << scan;
    }
    EXPECT_EQ(consumer, 18);
}

TEST(KeyNames, UnknownCodesAndCellsAreEmpty) {
    for (std::uint16_t code :
         {0x0000, 0x0001, 0x00FF, 0x0100, 0x4004, 0x8000, 0x8001, 0x83FF, 0x8400, 0xFFFF})
        EXPECT_TRUE(KeyName(code).isEmpty()) << std::hex << code;
    EXPECT_EQ(KeyNameTableCell(-1, KeyColumn::Plain).code, 0);
    EXPECT_EQ(KeyNameTableCell(128, KeyColumn::Plain).code, 0);
    EXPECT_EQ(KeyNameTableCell(0x1E, static_cast<KeyColumn>(3)).code, 0);
}

// The desktop's names stand in for the plain and extended cells, never for consumer keys.
TEST(KeyNames, DesktopNamesReplaceTheTablesWhereTheyExist) {
    std::set<std::pair<int, bool>> asked;
    SystemKeyNames names;
    names.name = [&](int scan, bool extended) {
        asked.insert({scan, extended});
        if (scan == 0x1E && !extended) return QStringLiteral("Ä");
        if (scan == 0x1C && extended) return QStringLiteral("KP ENTER");
        if (scan == 0xF2 && extended) return QStringLiteral("HANGUL");
        if (scan == 0x20) return QStringLiteral("never");
        return QString();
    };
    names.scanForVirtualKey = [](std::uint32_t vk) { return vk == 173 ? 0x20 : 0; };
    SetSystemKeyNames(names);

    EXPECT_EQ(KeyFromEvent(0, 0x1E, 0).name, QStringLiteral("Ä"));
    EXPECT_EQ(KeyName(0x04), QStringLiteral("Ä"));
    EXPECT_EQ(KeyFromEvent(0, 0x1C, kExt).name, QStringLiteral("KP ENTER"));
    EXPECT_EQ(KeyName(0x58), QStringLiteral("KP ENTER"));
    EXPECT_EQ(KeyName(0x28), QStringLiteral("Enter"));  // no desktop name: the table's
    // The Hangul key is named by its event's scan code, also through its code.
    EXPECT_EQ(KeyFromEvent(0, 0xF2, kExt).name, QStringLiteral("HANGUL"));
    EXPECT_EQ(KeyName(0x90), QStringLiteral("HANGUL"));
    EXPECT_TRUE(asked.count({0xF2, true}));
    // Consumer cells keep their own names.
    EXPECT_EQ(KeyFromEvent(0, 0x20, kExt | kInj).name, QStringLiteral("Mute"));
    EXPECT_EQ(KeyName(0x80E2), QStringLiteral("Mute"));
    // A consumer event without a scan code takes the desktop's scan code for its key.
    EXPECT_EQ(KeyFromEvent(173, 0, kExt | kInj).code, 0x80E2);
    EXPECT_EQ(KeyFromEvent(173, 0, kExt).code, 0);
    EXPECT_EQ(KeyFromEvent(174, 0, kExt | kInj).code, 0);

    SetSystemKeyNames({});
    EXPECT_EQ(KeyName(0x04), QStringLiteral("A"));
}

}  // namespace
}  // namespace rv57
