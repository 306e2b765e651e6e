// Where the windows open and what their pictures show, on a screen of 1920 x 1080 (the offscreen
// platform's configuration beside this file): the main window's header under every page tab,
// its captions drawn whole in every language, and every kind of dialog centred over the main window
// (the profile manager from its button: beside the button), kept on the screen.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <functional>

#include "../../support/mainwindowkit.h"
#include "../editor/editorkit.h"
#include "editor/formedit.h"
#include "lang/stringtable.h"
#include "skin/skinmessage.h"

namespace rv57 {
namespace {

using namespace test;

QRect Section(TSkin& skin, const char* name) {
    const TSkinButton* b = skin.FindButton(name);
    EXPECT_NE(b, nullptr) << name;
    if (!b) return {};
    return QRect(b->ImageRect.Left, b->ImageRect.Top, b->ImageRect.Width(), b->ImageRect.Height());
}

// The header's last rows and the tab below them look alike under every tab not shown: none of
// them is marked as chosen.
TEST(WindowDrawing, OnlyTheShownPageTabLooksChosen) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const char* tabs[] = {"Page1", "Page2", "Page3", "Page4"};
    const int headerBottom = Section(rig.Skin(), "Page1").top() - 6;
    for (const char* shown : tabs) {
        ASSERT_TRUE(rig.Click(shown));
        QCoreApplication::processEvents();
        const QImage img = rig.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The strip from the header's last two rows down to the tab's bottom edge.
        const auto strip = [&](const char* tab) {
            const QRect r = Section(rig.Skin(), tab);
            return img.copy(
                QRect(r.left(), headerBottom, r.width(), r.bottom() - headerBottom + 1));
        };
        const char* reference = nullptr;
        for (const char* tab : tabs) {
            if (tab == shown) continue;
            if (!reference) {
                reference = tab;
                continue;
            }
            // Captions differ; the rows above and below them must not.
            const QImage a = strip(reference), b = strip(tab);
            for (const int y : {0, 1, a.height() - 3, a.height() - 2, a.height() - 1})
                for (int x = 0; x < a.width(); ++x)
                    ASSERT_EQ(a.pixel(x, y), b.pixel(x, y))
                        << tab << " beside " << reference << " at " << x << "," << y << " with "
                        << shown << " shown";
        }
        // The shown tab is marked along its bottom edge.
        const QImage chosen = strip(shown), other = strip(reference);
        EXPECT_NE(chosen.pixel(chosen.width() / 2, chosen.height() - 1),
                  other.pixel(other.width() / 2, other.height() - 1))
            << shown;
    }
}

// A dialog centred over `parent` (or at its top-left corner), moved only as far as the screen's
// edges need.
void ExpectPlaced(const QWidget& dialog, const QRect& parent, const std::string& what,
                  bool centred = true) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect g = dialog.geometry();
    ASSERT_GT(screen.width(), 1800) << "the wide screen's configuration was not read";
    EXPECT_TRUE(screen.contains(g)) << what;
    const int dx = centred ? (parent.width() - g.width()) / 2 : 0;
    const int dy = centred ? (parent.height() - g.height()) / 2 : 0;
    const int x = std::clamp(parent.left() + dx, screen.left(), screen.right() + 1 - g.width());
    const int y = std::clamp(parent.top() + dy, screen.top(), screen.bottom() + 1 - g.height());
    EXPECT_EQ(g.left(), x) << what << " over " << parent.left() << "+" << parent.width();
    EXPECT_EQ(g.top(), y) << what;
}

struct Opening {
    const char* what;
    const char* button;  // on the main window
    std::function<QWidget*()> dialog;
    bool besideTheButton;  // placed at the window moved right by the button's right edge
};

TEST(WindowDrawing, DialogsOpenCentredOverTheMainWindowAndStayOnTheScreen) {
    const Opening openings[] = {
        {"profile manager", "Profile Management", [] { return static_cast<QWidget*>(nullptr); },
         true},
        {"light sync", "Light Sync", [] { return static_cast<QWidget*>(nullptr); }, false},
        {"question", "RESET DEFAULT", [] { return static_cast<QWidget*>(&FormHint()); }, false},
    };
    // The main window where it opens, then dragged half off the screen's right edge, where a
    // dialog centred over it would spill over.
    for (const int right : {0, 1}) {
        for (const Opening& o : openings) {
            MainWindowRig rig;
            ASSERT_TRUE(rig.WaitShown());
            if (right) {
                const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
                rig.form->move(screen.right() + 1 - rig.form->width() / 2, 40);
            }
            QRect parent = rig.form->geometry();
            if (o.besideTheButton) {
                const TSkinButton* b = rig.Skin().FindButton(o.button);
                ASSERT_NE(b, nullptr);
                parent.translate(b->HitArea.Right, 0);
            }
            QWidget* dialog = o.dialog() ? o.dialog() : rig.form->EditForm();
            bool seen = false;
            MainWindowRig::Whenever(
                [dialog] { return dialog->isVisible() && IsInModalLoop(dialog); },
                [&, dialog] {
                    seen = true;
                    ExpectPlaced(*dialog, parent,
                                 std::string(o.what) + (right ? " at the right edge" : ""),
                                 !o.besideTheButton);
                    EndModalLoop(dialog, kModalCancel);
                });
            ASSERT_TRUE(rig.Click(o.button));
            EXPECT_TRUE(seen) << o.what;
        }
    }
}

// A message box asked from inside a dialog centres over the main window too, on its screen.
TEST(WindowDrawing, AMessageFromADialogCentresOverTheMainWindow) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TFormEdit* editor = rig.form->EditForm();
    bool seen = false;
    MainWindowRig::Whenever(
        [editor] { return editor->Skin() && IsInModalLoop(editor); },
        [&, editor] {
            editor->move(60, 500);
            const QRect parent = rig.form->geometry();
            MainWindowRig::Whenever([] { return IsInModalLoop(&FormHint()); },
                                    [&] {
                                        seen = true;
                                        ExpectPlaced(FormHint(), parent, "message");
                                        EndModalLoop(&FormHint(), kModalCancel);
                                    });
            ShowSkinMessage(QStringLiteral("skin_message.ini"), QStringLiteral("Sure?"), {}, {});
            EndModalLoop(editor, kModalCancel);
        });
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_TRUE(seen);
}

// Whether the engine draws `b`'s caption whole: one line cut to its rectangle with "…" (4 pixels
// kept clear beside a left or right aligned caption), or wrapped inside it.
bool CaptionDrawnWhole(const TSkin& skin, const TSkinButton& b, std::string* why) {
    const QFontMetrics fm(skin.CaptionFont(b));
    const QRect box(b.CaptionRect.Left, b.CaptionRect.Top, b.CaptionRect.Width(),
                    b.CaptionRect.Height());
    const int room = box.width() - (b.Align == 0 ? 0 : 4);
    const QRect used = b.WordWrap ? fm.boundingRect(QRect(0, 0, std::max(1, room), 1 << 20),
                                                    Qt::TextWordWrap, b.Caption)
                                  : QRect(0, 0, fm.horizontalAdvance(b.Caption), fm.height());
    *why = "\"" + b.Name + "\" shows \"" + b.Caption.toStdString() + "\" in " +
           std::to_string(used.width()) + " x " + std::to_string(used.height()) + " px, has " +
           std::to_string(room) + " x " + std::to_string(box.height());
    return used.width() <= room && used.height() <= box.height();
}

// Profiles named with 20 characters (the most a name holds), wide Latin capitals and CJK: the
// profile drop and every caption of the header and the tabs are drawn whole in each language.
TEST(WindowDrawing, HeaderCaptionsAreDrawnWholeInEveryLanguage) {
    const struct {
        int table;
        const char16_t* name;
    } cases[] = {
        {kEnglishTable, u"PROFILE NAME 20 CHAR"},
        {kEnglishTable, u"WWWWWWWWWWWWWWWWWWWW"},
        {kSimplifiedChineseTable, u"游戏配置文件游戏配置文件游戏配置文件游戏"},
        {kTraditionalChineseTable, u"遊戲設定檔遊戲設定檔遊戲設定檔遊戲設定檔"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        ASSERT_EQ(name.size(), 20);
        MainWindowRig rig;
        ASSERT_TRUE(rig.WaitShown());
        rig.PickMenuItem(c.table);
        ASSERT_TRUE(rig.Click("Language"));
        for (int profile = 0; profile < kProfileCount; ++profile) {
            rig.PickMenuItem(profile);
            ASSERT_TRUE(rig.Click("Profile Select"));
            WhenEditorOpen(
                rig,
                [&name](TFormEdit& f) {
                    f.EditName()->setText(name);
                    QTest::keyClick(f.EditName(), Qt::Key_Return);
                },
                "Ok");
            ASSERT_TRUE(rig.Click("Profile Management"));
            ASSERT_EQ(rig.Model()->Profile(profile)->NameText(), name);
        }
        TSkin& s = rig.Skin();
        const TSkinButton* drop = s.FindButton("Profile Select");
        const TSkinButton* pages = s.FindButton("Page Pos");
        ASSERT_TRUE(drop && pages);
        EXPECT_EQ(drop->Caption, rig.form->GetProfileCaption(kProfileCount - 1));
        int checked = 0;
        for (const auto& b : s.Buttons) {
            if (!b->Visible || b->Caption.isEmpty() || b->HitArea.Top >= pages->HitArea.Top)
                continue;
            ++checked;
            std::string why;
            EXPECT_TRUE(CaptionDrawnWhole(s, *b, &why)) << why << " (table " << c.table << ")";
        }
        EXPECT_GE(checked, 10);
    }
}

}  // namespace
}  // namespace rv57
