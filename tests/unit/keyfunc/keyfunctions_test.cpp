#include "keyfunc/keyfunctions.h"

#include <gtest/gtest.h>

#include <set>

#include "common/utf16.h"

namespace rv57 {
namespace {

KeyRecord WithAction(std::uint8_t type, std::uint8_t code, std::uint8_t play,
                     std::initializer_list<std::uint16_t> words) {
    KeyRecord r;
    r.SetActionType(type);
    r.SetFunctionCode(code);
    r.SetPlayCount(play);
    r.SetEvents(words);
    return r;
}

TEST(KeyFunctions, CopyReadBackWithoutCodeIsCompletedTo36) {
    KeyRecord r = WithAction(6, 0, 0, {0x0100, 0x0006});
    EXPECT_TRUE(CompleteActionName(r.Action()));
    EXPECT_EQ(r.FunctionCode(), 36);
    EXPECT_TRUE(std::ranges::equal(r.Action(), MenuTemplate(MenuItemId::Copy)));
    // A record that already has its code is left alone.
    EXPECT_FALSE(CompleteActionName(r.Action()));
}

TEST(KeyFunctions, UnknownActionBecomesButtonOff) {
    // Right type and words of "Copy" but another play count, plus stray bytes after the words.
    KeyRecord r = WithAction(6, 0, 5, {0x0100, 0x0006});
    r[200] = 0x55;
    EXPECT_EQ(FindMenuTemplate(MenuItemId::None, r.Action()), nullptr);
    EXPECT_TRUE(CompleteActionName(r.Action()));
    EXPECT_TRUE(std::ranges::equal(r.Action(), ButtonOffAction()));
    EXPECT_TRUE(std::ranges::equal(r.Action(), KeyRecord::Default().Action()));
}

TEST(KeyFunctions, AnyMacroMatchesTheFirstMacroTemplate) {
    for (auto words : {std::initializer_list<std::uint16_t>{},
                       std::initializer_list<std::uint16_t>{0x0004, 0xC014, 0x4004}}) {
        KeyRecord r = WithAction(kActionMacro, 0, 9, words);
        r.SetRepeatUntilPressed(true);
        const MenuItem* m = FindMenuTemplate(MenuItemId::None, r.Action());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->id, MenuItemId::MacroSelect);
        EXPECT_TRUE(CompleteActionName(r.Action()));
        EXPECT_EQ(r.FunctionCode(), 7);
        EXPECT_EQ(r.EventCount(), words.size());  // the macro itself is kept
    }
}

// Every template, read back from the keyboard without its code, is recognised as itself: catches
// two items sharing the same bytes or a template that an earlier item shadows.
TEST(KeyFunctions, EveryTemplateIsRecognisedAsItsOwnFunction) {
    std::set<int> codes;
    for (const MenuItem& item : KeyFunctionMenu()) {
        if (!item.hasTemplate) continue;
        SCOPED_TRACE(std::string(item.name));
        KeyRecord r;
        r.SetAction(MenuTemplate(item.id));
        const std::uint8_t code = r.FunctionCode();
        r.SetFunctionCode(0);
        ASSERT_TRUE(CompleteActionName(r.Action()));
        EXPECT_EQ(r.FunctionCode(), code);
        EXPECT_TRUE(std::ranges::equal(r.Action(), MenuTemplate(item.id)));
        if (r.ActionType() != kActionMacro) {
            EXPECT_TRUE(codes.insert(code).second);
        }
    }
    EXPECT_EQ(codes.size(), 63u);  // 65 templates, two of them macros
}

TEST(KeyFunctions, TemplatesHoldTheirBytes) {
    const auto max = MenuTemplate(MenuItemId::Max);
    EXPECT_EQ(max[0], 7);
    EXPECT_EQ(max[1], 50);
    EXPECT_EQ(max[2], 1);
    EXPECT_EQ(max[3], 9);
    EXPECT_EQ(EventWordAt(max, 8), 0x401B);
    EXPECT_EQ(EventWordAt(MenuTemplate(MenuItemId::Min), 8), 0x4011);
    EXPECT_EQ(EventWordAt(max, 9), 0);
    const auto mac = GetMacroTemplate();
    EXPECT_EQ(mac[0], 8);
    EXPECT_EQ(mac[1], 7);
    EXPECT_EQ(mac[2], 1);
    EXPECT_EQ(mac[3], 0);
    EXPECT_EQ(mac[4], 0x0A);
    EXPECT_EQ(mac[5], 0xC0);
    const auto off = MenuTemplate(MenuItemId::KeyDisabled);
    EXPECT_TRUE(std::ranges::equal(off, ButtonOffAction()));
}

TEST(KeyFunctions, KeyboardMenuShowsNoMouseItems) {
    const MenuDeviceFunctions keyboard{};
    const MenuDeviceFunctions mouse{true, true, true, true};
    std::set<std::string_view> shownOnKeyboard, extraOnMouse;
    for (const MenuItem& item : KeyFunctionMenu()) {
        if (item.parent != MenuItemId::None) continue;
        if (IsMenuItemShown(item, keyboard)) {
            shownOnKeyboard.insert(item.name);
        } else if (IsMenuItemShown(item, mouse)) {
            extraOnMouse.insert(item.name);
        }
    }
    EXPECT_EQ(shownOnKeyboard, (std::set<std::string_view>{
                                   "MacroManagement", "AssignLaunch", "AssignString", "MultiMedia",
                                   "Window", "Editor", "KeyboardRepeat", "HotKey", "KeyDisabled"}));
    EXPECT_EQ(extraOnMouse.size(), 11u);  // eight mouse items, Dpi, ReportRate, Shift
    EXPECT_FALSE(IsMenuItemShown(GetMenuItem(MenuItemId::Dpi), {true, false, true, true}));
}

TEST(KeyFunctions, PlainItemsWriteTheirTemplateOthersNeedTheirDialog) {
    KeyRecord r = KeyRecord::Default();
    r[0] = 0x41;  // head survives
    EXPECT_TRUE(AssignKeyFunction(MenuItemId::Mute, &r));
    EXPECT_TRUE(std::ranges::equal(r.Action(), MenuTemplate(MenuItemId::Mute)));
    EXPECT_EQ(r[0], 0x41);
    const KeyRecord before = r;
    for (auto id : {MenuItemId::HotKey, MenuItemId::AssignLaunch, MenuItemId::MultiMedia,
                    MenuItemId::MacroManagement, MenuItemId::None})
        EXPECT_FALSE(AssignKeyFunction(id, &r));
    EXPECT_EQ(r, before);
    EXPECT_FALSE(AssignKeyFunction(MenuItemId::Mute, static_cast<KeyRecord*>(nullptr)));
}

TEST(KeyFunctions, TextFunctionsCutTheTextAndCarryTheSlot) {
    KeyRecord r = KeyRecord::Default();
    std::array<std::uint8_t, kKeyTextBufferSize> buffer{};
    buffer.fill(0x77);
    const KeyRecord before = r;
    EXPECT_FALSE(AssignTextFunction(MenuItemId::AssignString, r.Action(), buffer, QString(), 2));
    EXPECT_EQ(r, before);
    EXPECT_EQ(buffer[0], 0x77);

    const QString text(600, QLatin1Char('x'));
    ASSERT_TRUE(AssignTextFunction(MenuItemId::AssignString, r.Action(), buffer, text, 2));
    EXPECT_EQ(ReadUtf16Buffer(buffer), text.left(520));
    EXPECT_EQ(buffer[1040], 0);
    EXPECT_EQ(buffer[1041], 0);
    EXPECT_EQ(r.FunctionCode(), 101);
    EXPECT_EQ(r.EventWord(0), 0x30C2);

    ASSERT_TRUE(AssignTextFunction(MenuItemId::AssignLaunch, r.Action(), buffer,
                                   QStringLiteral("C:\\Games\\run.exe"), 1));
    EXPECT_EQ(r.EventWord(0), 0x3081);
    EXPECT_EQ(KeyFunctionName(r, ReadUtf16Buffer(buffer)), QStringLiteral("run.exe"));
    EXPECT_EQ(KeyFunctionName(r), QStringLiteral("Launch Program"));
}

TEST(KeyFunctions, DialogScratchRecords) {
    KeyRecord key = WithAction(kActionKeyRepeat, 17, 3, {0x0004, 0xC00A});
    key[5] = 0x99;
    // Keyboard repeat (mode 2) takes only the action; same code keeps the key's action.
    auto s = PrepareDialogRecord(MenuItemId::KeyboardRepeat, &key);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Head()[5], 0);
    EXPECT_TRUE(std::ranges::equal(s->Action(), key.Action()));
    // Combo key (mode 0) takes the whole record; another code puts the template in.
    s = PrepareDialogRecord(MenuItemId::HotKey, &key);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Head()[5], 0x99);
    EXPECT_TRUE(std::ranges::equal(s->Action(), MenuTemplate(MenuItemId::HotKey)));
    // No key: the template alone.
    s = PrepareDialogRecord(MenuItemId::MacroManagement, nullptr);
    ASSERT_TRUE(s);
    EXPECT_TRUE(std::ranges::equal(s->Action(), GetMacroTemplate()));
    EXPECT_FALSE(PrepareDialogRecord(MenuItemId::Copy, &key));
}

TEST(KeyFunctions, ReadableNames) {
    KeyRecord r;
    r.SetAction(MenuTemplate(MenuItemId::Copy));
    EXPECT_EQ(KeyFunctionName(r), QStringLiteral("Copy"));
    r.SetFunctionCode(0);
    EXPECT_EQ(KeyFunctionName(r), QStringLiteral("Copy"));
    EXPECT_EQ(KeyFunctionName(KeyRecord::Default()), QStringLiteral("Button off"));
    r.SetAction(GetMacroTemplate());
    WriteUtf16Buffer(r.Span<KeyRecordLayout::Name>(), QStringLiteral("Jump"));
    EXPECT_EQ(KeyFunctionName(r), QStringLiteral("Assign Macro: Jump"));
    EXPECT_EQ(EnglishFunctionCaption(101), QStringLiteral("Assign a string"));
    EXPECT_EQ(EnglishFunctionCaption(200), QStringLiteral("[200]"));
    EXPECT_EQ(FindMenuItemByName("VolDec")->caption, 29);
    EXPECT_EQ(FindMenuItemByName("Nope"), nullptr);
}

}  // namespace
}  // namespace rv57
