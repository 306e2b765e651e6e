// Room for the captions: every text the caption list puts on a control of the default skins, in
// each of the three string tables, fits the control's caption rectangle in the font the windows
// use, as the engine lays captions out (4 pixels kept clear at each side, one line unless the
// control wraps).

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QWidget>
#include <set>

#include "../../support/qtapp.h"
#include "common/appservices.h"
#include "skin/skin.h"
#include "skin/skinruntime.h"
#include "skincaptions/captionlist.h"

namespace {

namespace cap = rv57::captions;

// The folder comes from a compile-time macro and ends in a slash. The same string goes to the
// services and to CreateSkin.
QString SkinsFolder() {
    return QStringLiteral(RV57_PROGRAM_DIR "/skins/");
}

// Reads the list from the source tree, while the skins come from the program folder. A file that
// cannot be opened comes back as an error, so callers assert IsOk() before they touch Value().
rv57::Result<std::vector<cap::Window>> CaptionList() {
    QFile f(QStringLiteral(RV57_SOURCE_DIR "/data/skins/captions.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return rv57::Error(rv57::ErrorKind::NotFound, "cannot read the caption list");
    return cap::ParseCaptionList(QString::fromUtf8(f.readAll()));
}

constexpr int kMargin =
    4;  // the engine keeps this much clear beside a left or right aligned caption

// The size is set in pixels, so the measured widths do not hang on the screen's resolution. Bold
// has to be set before measuring because it usually widens the text.
QFont CaptionFont(const QString& face, const cap::Entry& e) {
    QFont font(face);
    font.setPixelSize(rv57::PointsToPixels(e.size));
    font.setBold(e.bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Windows beyond the names below are allowed; a missing one fails, and so does a window without
// entries. Names are compared as exact strings, so the backslash and the letter case must match
// the list.
TEST(SkinCaptions, ListCoversEveryWindowWithTexts) {
    const auto list = CaptionList();
    ASSERT_TRUE(list.IsOk()) << list.Err().Reason();
    std::set<QString> files;
    for (const cap::Window& w : list.Value()) {
        EXPECT_FALSE(w.entries.empty()) << w.file.toStdString();
        files.insert(w.file);
    }
    for (const char* f : {"skin_main.ini",
                          "skin_message.ini",
                          "skin_message_hint.ini",
                          "RV57\\skin_performance.ini",
                          "RV57\\skin_backlight.ini",
                          "RV57\\skin_assignment.ini",
                          "skin_update_hint.ini",
                          "skin_update_exe.ini",
                          "skin_macro_manager.ini",
                          "skin_macro_insert.ini",
                          "skin_macro_insert_delay.ini",
                          "skin_shortcut.ini",
                          "skin_fire_button.ini",
                          "skin_fire_keyboard.ini",
                          "skin_select_macro.ini",
                          "skin_lanuch_program.ini",
                          "skin_send_string.ini",
                          "skin_profile_manager.ini",
                          "skin_synchronize.ini",
                          "skin_color_choice.ini",
                          "skin_colorEx_choice.ini"})
        EXPECT_TRUE(files.count(QString::fromLatin1(f))) << f;
}

// The first two cases are well formed, with and without the optional colour, wrap and literal
// text; each refused one breaks a single rule. 4294967296 is 2 to the 32nd, which cut to 32 bits
// would become 0 and pass as a valid row.
TEST(SkinCaptions, ListRejectsMalformedLines) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"window a.ini\nOk | 0 12 bold | 80\n", true},
        {"window a.ini\nOk | 0 12 bold #FF0000 wrap | 86 \"5\"\n", true},
        {"Ok | 0 12 | 80\n", false},                        // no window yet
        {"window a.ini\nOk | 0 12 | 289\n", false},         // beyond the tables
        {"window a.ini\nOk | 0 12 | 4294967296\n", false},  // far beyond, not row 0
        {"window a.ini\nOk | 2 12 | 80\n", false},          // alignment
        {"window a.ini\nOk | 0 12 italic | 80\n", false},   // unknown style
        {"window a.ini\nOk | 0 12 | \"open\n", false},      // unterminated literal
        {"window a.ini\nOk | 0 12 | \n", false},            // no text
        {"window a.ini\nOk | 0 12 80\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cap::ParseCaptionList(QString::fromUtf8(c.text)).IsOk(), c.ok) << c.text;
}

// Loads each listed window as a real skin, then measures each entry's text once per string table.
// The GUI application must exist before any widget or font metrics are made.
TEST(SkinCaptions, EveryCaptionFitsItsControlInEveryLanguage) {
    rv57::test::EnsureGuiApp();
    const auto list = CaptionList();
    ASSERT_TRUE(list.IsOk()) << list.Err().Reason();
    rv57::PlainAppServices services(SkinsFolder(), QString());
    rv57::SetServices(&services);
    for (const cap::Window& w : list.Value()) {
        QWidget owner;
        const auto skin = rv57::TSkin::CreateSkin(SkinsFolder(), w.file, &owner, nullptr, 0, 0);
        ASSERT_TRUE(skin) << w.file.toStdString();
        for (const cap::Entry& e : w.entries) {
            // A name the skin lacks is reported with its line in the list and skipped, so one run
            // shows the other misfits too.
            const rv57::TSkinButton* b = skin->FindButton(e.name);
            EXPECT_TRUE(b) << w.file.toStdString() << " (line " << e.line << ") has no \"" << e.name
                           << "\"";
            if (!b) continue;
            const rv57::SkinRect box = b->CaptionRect;
            // A caption rectangle 80 pixels wide leaves 72 for text. One narrower than 8 gives a
            // negative room.
            const int room = box.Width() - 2 * kMargin;
            for (int t = 0; t < rv57::kStringTableCount; ++t) {
                const rv57::StringTable* table = rv57::BuiltInTable(t);
                ASSERT_TRUE(table && table->Usable());
                // Both the text and the font face depend on the table, so the metrics are made
                // anew for each one.
                const QString text = cap::CaptionText(e, table);
                const QFontMetrics fm(CaptionFont(cap::CaptionFontFace(*table), e));
                const std::string where = w.file.toStdString() + " \"" + e.name + "\" in " +
                                          table->Code().toStdString() + ": \"" +
                                          text.toStdString() + "\"";
                if (e.wrap) {
                    // The height of 1 << 20 is in effect unlimited, so only the width forces line
                    // breaks and the result tells the height needed. The width is kept at 1 or
                    // more for the layout, while the check below still uses the true room.
                    const QRect used = fm.boundingRect(QRect(0, 0, std::max(1, room), 1 << 20),
                                                       Qt::TextWordWrap, text);
                    // Wrapping breaks only between words, so a single long word can still stick
                    // out.
                    EXPECT_LE(used.width(), room)
                        << where << " has a word wider than " << room << " px";
                    EXPECT_LE(used.height(), box.Height())
                        << where << " needs " << used.height() << " px of height";
                } else {
                    // Without wrapping the whole text must fit on one line: with a room of 72, an
                    // advance of 73 fails.
                    EXPECT_LE(fm.horizontalAdvance(text), room)
                        << where << " needs " << fm.horizontalAdvance(text) << " px, has " << room;
                    // This is the font's line height, whatever the text, and no margin is taken
                    // off vertically.
                    EXPECT_LE(fm.height(), box.Height())
                        << where << " is taller than " << box.Height() << " px";
                }
            }
        }
    }
    rv57::SetServices(nullptr);
}

}  // namespace
