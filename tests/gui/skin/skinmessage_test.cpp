// The skinned message box and rv57-skinview.

#include "skin/skinmessage.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QTimer>

#include "skintestkit.h"

namespace rv57 {
namespace {

using namespace rv57::test;

// Tests the skinned message box and the rv57-skinview program against small skins written into a
// fixture folder. ShowSkinMessage blocks in a modal loop until the box is answered, so the tests
// that open a box first queue a zero timer that clicks, types or closes once the loop runs, then
// compare the returned answer: 1 for Ok, 2 for Cancel, Exit or closing. The skinview test runs the
// program as a child process and checks its exit code, error text and the pixels of the PNG it
// writes.
class TextServices : public PlainAppServices {
public:
    using PlainAppServices::PlainAppServices;
    // The text carries its id, so a caption shows which text was asked for: id 80 gives "T80".
    QString GetText(int id) const override { return QStringLiteral("T%1").arg(id); }
    QRect MainWindowBounds() const override { return QRect(0, 0, 640, 480); }
};

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        SetSkinInput(&input);
        folder.Image("m.bmp", Solid(200, 100, kNormal));
        folder.Ini("skin_message.ini",
                   "[SCREEN]\nNormal=m.bmp\n[BUTTONPOS]\n"
                   "1=Caption Title,,0,0,200,20\n2=Caption Message,,0,20,200,30\n3=Caption "
                   "Message1,,0,50,200,20\n"
                   "4=Ok,,10,75,50,20\n5=Cancel,,70,75,50,20\n6=Exit,,180,0,20,20\n");
        services = std::make_unique<TextServices>(folder.Path(), folder.Path());
        SetServices(services.get());
    }
    // Runs before the fixture's members are destroyed, so the globally set pointers are cleared
    // while their targets still exist.
    void TearDown() override {
        SetServices(nullptr);
        SetSkinInput(nullptr);
    }
    // Clicks a control of the open box once its modal loop runs.
    void ClickLater(const char* name, std::function<void()> inside = {}) {
        // Fires only when an event loop runs, so it must be queued before ShowSkinMessage. The
        // name is kept as a bare pointer and has to outlive the call, as a string literal does.
        QTimer::singleShot(0, [this, name, inside] {
            TFormHint& f = FormHint();
            ASSERT_TRUE(f.MessageSkin);
            // Looks at the box before the click, because an answering click ends it and its skin
            // is gone afterwards.
            if (inside) inside();
            const TSkinButton* b = f.MessageSkin->FindButton(name);
            ASSERT_NE(b, nullptr);
            const QPoint p(b->HitArea.Left + 2, b->HitArea.Top + 2);
            // By Qt's convention a move names no button, and the release names the left button but
            // no longer lists it as held.
            for (auto [type, down] :
                 {std::pair{QEvent::MouseMove, false}, std::pair{QEvent::MouseButtonPress, true},
                  std::pair{QEvent::MouseButtonRelease, false}}) {
                QMouseEvent e(type, QPointF(p), QPointF(f.Image1->mapToGlobal(p)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(f.Image1, &e);
            }
        });
    }
    ScriptedInput input;
    SkinFolder folder;
    std::unique_ptr<TextServices> services;
};

TEST_F(MessageBox, AnswersAndLabels) {
    QString title, okCaption;
    bool okEnabled = false, titleEnabled = true;
    int depth = 0;
    // The locals are filled while the box is open and compared after it closes; capturing them by
    // reference works because ShowSkinMessage does not return before then.
    ClickLater("Ok", [&] {
        TSkin& s = *FormHint().MessageSkin;
        title = s.FindButton("Caption Title")->Caption;
        titleEnabled = s.IsButtonEnabled("Caption Title");
        okCaption = s.FindButton("Ok")->Caption;
        okEnabled = s.IsButtonEnabled("Ok");
        depth = SkinDialogDepth();
        EXPECT_EQ(s.FindButton("Caption Message")->Caption, "Main");
        EXPECT_EQ(s.FindButton("Cancel")->Caption, "T82");
        EXPECT_EQ(s.FindButton("Ok")->DownFont, (StateFont{10, kFontBold, 0xFFFFFF}));
        // The 200x100 picture is centred on the 640x480 main window: (640-200)/2 = 220 and
        // (480-100)/2 = 190.
        EXPECT_EQ(FormHint().geometry(), QRect(220, 190, 200, 100));
    });
    EXPECT_EQ(ShowSkinMessage("skin_message.ini", "Main", "", "Second"), 1);
    EXPECT_EQ(title, "T136");
    EXPECT_FALSE(titleEnabled);
    EXPECT_EQ(okCaption, "T80");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(SkinDialogDepth(), 0);
    EXPECT_FALSE(FormHint().MessageSkin);

    ClickLater("Exit");
    EXPECT_EQ(ShowSkinMessage("skin_message.ini", "Main", "Title", ""), 2);
    ClickLater("Cancel");
    EXPECT_EQ(ShowSkinMessage("skin_message.ini", "Main", "Title", ""), 2);
    // Clicking a label does nothing; closing from outside answers Cancel.
    ClickLater("Caption Message", [] { QTimer::singleShot(0, [] { CloseSkinMessage(); }); });
    EXPECT_EQ(ShowSkinMessage("skin_message.ini", "Main", "Title", ""), 2);
    QTimer::singleShot(0, [] { FormHint().close(); });
    EXPECT_EQ(ShowSkinMessage("skin_message.ini", "Main", "Title", ""), 2);
}

// Escape answers as Cancel, Enter as Ok; a notice without Cancel closes on Escape.
TEST_F(MessageBox, EscapeAndEnterAnswer) {
    folder.Ini("skin_notice.ini",
               "[SCREEN]\nNormal=m.bmp\n[BUTTONPOS]\n1=Caption Message,,0,20,200,30\n"
               "2=Ok,,10,75,50,20\n");
    const struct {
        const char* skin;
        Qt::Key key;
        int answer;
    } cases[] = {{"skin_message.ini", Qt::Key_Escape, 2},
                 {"skin_message.ini", Qt::Key_Return, 1},
                 {"skin_message.ini", Qt::Key_Enter, 1},
                 {"skin_notice.ini", Qt::Key_Return, 1},
                 {"skin_notice.ini", Qt::Key_Escape, 2}};
    for (const auto& c : cases) {
        // The reference to the case stays valid, since the box is answered within the same pass of
        // the loop.
        QTimer::singleShot(0, [&c] { QTest::keyClick(&FormHint(), c.key); });
        // A box that ignored the key would never end: end it as Ok's opposite after a while.
        QTimer guard;
        guard.setSingleShot(true);
        // 3 - answer swaps 1 and 2, so a timeout always fails the comparison below instead of
        // passing by chance.
        QObject::connect(&guard, &QTimer::timeout,
                         [&c] { EndModalLoop(&FormHint(), 3 - c.answer); });
        guard.start(5000);
        EXPECT_EQ(ShowSkinMessage(c.skin, "Main", "Title", ""), c.answer) << c.skin << " " << c.key;
    }
}

TEST_F(MessageBox, MissingSkinAnswersCancelWithoutShowing) {
    // No timer is queued here, so the call has to return without entering a modal loop.
    EXPECT_EQ(ShowSkinMessage("skin_nothing.ini", "Main", "", ""), 2);
    EXPECT_FALSE(FormHint().isVisible());
    EXPECT_EQ(SkinDialogDepth(), 0);
}

// ---------------------------------------------------------------------------------------------
// rv57-skinview

int RunSkinview(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(RV57_PROGRAM_DIR "/rv57-skinview"), args);
    // False both when the program could not start and when it ran past 60 seconds; -1 keeps this,
    // like a crash, apart from the program's own exit codes.
    if (!p.waitForFinished(60000)) return -1;
    if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(Skinview, RendersStatesAndOutline) {
    // Only the files this writes are needed; Build is not called, as the child process loads the
    // skin itself.
    SkinWindow w("b=Btn,,10,10,30,20\nc=Chk,,50,10,30,20\nd=Dis,,90,10,30,20\n", 200, 120,
                 "Mask=mask.bmp\n");
    // Palette index 0 (black) covers x 0 to 149 and index 1 (white) the rest, so x = 160 must come
    // out transparent.
    w.folder.Write("mask.bmp", MakeBmp(200, 120, 8, [](int x, int) { return x < 150 ? 0u : 1u; },
                                       {0x000000, 0xFFFFFF}));
    const QString out = w.folder.Path() + "out.png";
    EXPECT_EQ(RunSkinview({w.folder.Path(), "s.ini", out, "--hover", "Btn", "--check", "Chk",
                           "--disable", "Dis"}),
              0);
    const QImage png(out);
    ASSERT_EQ(png.size(), QSize(200, 120));
    // Each button is sampled 5 pixels inside its corner and must show the picture of the state
    // asked for; (5, 5) lies on no button and stays normal.
    EXPECT_EQ(Px(png, 15, 15), kOver);
    EXPECT_EQ(Px(png, 55, 15), kDown);
    EXPECT_EQ(Px(png, 95, 15), kDisabled);
    EXPECT_EQ(Px(png, 5, 5), kNormal);
    EXPECT_EQ(qAlpha(png.pixel(160, 5)), 0);  // outside the outline
    QString err;
    // A missing skin or an unknown button name exits with 1, a command line that is incomplete or
    // has an unknown option with 2.
    EXPECT_EQ(RunSkinview({w.folder.Path(), "none.ini", out}, &err), 1);
    EXPECT_TRUE(err.contains("none.ini"));
    EXPECT_EQ(RunSkinview({w.folder.Path(), "s.ini", out, "--press", "Nobody"}, &err), 1);
    EXPECT_EQ(RunSkinview({w.folder.Path(), "s.ini"}), 2);
    EXPECT_EQ(RunSkinview({w.folder.Path(), "s.ini", out, "--hover"}), 2);
    EXPECT_EQ(RunSkinview({w.folder.Path(), "s.ini", out, "--bogus", "Btn"}), 2);
}

}  // namespace
}  // namespace rv57
