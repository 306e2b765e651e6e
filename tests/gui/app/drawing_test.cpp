// Where the windows open and what their pictures show, on a screen of 1920 x 1080 (the offscreen
// platform's configuration beside this file): the main window's header under every page tab,
// and every kind of dialog centred over the main window (the profile manager from its button:
// beside the button), kept on the screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <functional>

#include "../../support/mainwindowkit.h"
#include "editor/formedit.h"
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

}  // namespace
}  // namespace rv57
