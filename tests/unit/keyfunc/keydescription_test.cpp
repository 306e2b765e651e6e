#include "keyfunc/keydescription.h"

#include <gtest/gtest.h>

#include "keyfunc/keynames.h"
#include "keyfunc/macrostore.h"

namespace rv57 {
namespace {

using L = KeyRecordLayout;

QString Texts(int id) {
    return QStringLiteral("text %1").arg(id);
}

// A record of `type` with `words` and the hot key head bytes none, ctrl, shift, alt, win.
KeyRecord Record(std::uint8_t type, std::initializer_list<std::uint16_t> words,
                 std::array<std::uint8_t, 5> head = {}) {
    KeyRecord r;
    r.SetActionType(type);
    r.SetEvents(words);
    for (std::size_t i = 0; i < head.size(); ++i) r.bytes[L::HotKeyNone::offset + i] = head[i];
    return r;
}

TEST(KeyDescription, DescribesWhatTheDialogsShow) {
    struct Case {
        const char* what;
        int mode;
        KeyRecord record;
        const char* expected;
    };
    const Case cases[] = {
        {"modifiers in table order, then the key", 0,
         Record(3, {0x0100, 0, 0x0400, 0, 0x004C}, {0, 1, 0, 1, 0}), "Ctrl+Alt+Delete"},
        {"all four modifiers", 0,
         Record(3, {0x0100, 0x0200, 0x0400, 0x0800, 0x0004}, {0, 1, 1, 1, 1}),
         "Ctrl+Shift+Alt+Win+A"},
        {"none set: only the key, without a +", 0, Record(3, {0, 0, 0, 0, 0x0004}, {1, 1, 0, 0, 1}),
         "A"},
        {"modifiers without a key", 0, Record(3, {0x0200, 0, 0, 0, 0}, {0, 0, 1, 0, 0}), "Shift"},
        {"a consumer key by its name", 0, Record(3, {0, 0, 0, 0, 0x10E2}, {1, 0, 0, 0, 0}), "Mute"},
        {"a code without a name is left out", 0,
         Record(3, {0x0100, 0, 0, 0, 0x00FF}, {0, 1, 0, 0, 0}), "Ctrl"},
        {"no codes: no key", 0, Record(3, {}, {0, 1, 0, 0, 0}), "Ctrl"},
        {"left click", 1, Record(2, {0x2001, 0xC005, 0x6001, 0xC005}), "text 102"},
        {"right click", 1, Record(2, {0x2002, 0xC005, 0x6002, 0xC005}), "text 103"},
        {"middle click", 1, Record(2, {0x2004, 0xC005, 0x6004, 0xC005}), "text 104"},
        {"a fresh record (no codes) is a left click", 1, Record(2, {}), "text 102"},
        {"repeated key", 2, Record(4, {0x0028, 0xC001, 0x4028, 0xC001}), "Enter"},
        {"repeated key without codes", 2, Record(4, {}), ""},
        {"a mode without a description", 7, Record(3, {0, 0, 0, 0, 0x0004}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DescribeKeyAction(c.mode, c.record, Texts), QString::fromUtf8(c.expected));
    }

    // A fresh fire-button template keeps its marker word uncounted: that is not a right click.
    KeyRecord fresh = Record(2, {});
    SetEventWordAt(fresh.Action(), 0, kTemplateMarkerWord);
    EXPECT_EQ(DescribeKeyAction(1, fresh, Texts), "text 102");
}

TEST(KeyDescription, MacroNamesStopAtFifteenUnits) {
    KeyRecord r;
    r.SetActionType(kActionMacro);
    SetMacroName(r, QStringLiteral("Jump"));
    EXPECT_EQ(DescribeKeyAction(3, r, Texts), "Jump");
    EXPECT_EQ(DescribeKeyAction(4, r, Texts), "Jump");
    // A damaged name fills all 16 units without an end.
    for (std::size_t i = 0; i < 16; ++i) {
        r.bytes[2 * i] = 'x';
        r.bytes[2 * i + 1] = 0;
    }
    EXPECT_EQ(DescribeKeyAction(3, r, Texts), QString(15, QLatin1Char('x')));
}

}  // namespace
}  // namespace rv57
