// The game profile manager and the text entry dialog, driven through the real main window
// against the emulated keyboard: names and linked programs reach the profile files on Apply,
// Cancel keeps the caller's block, a program that does not exist is refused, a desktop entry
// stands for its program, and the fields take Enter and Escape as the dialogs say.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>

#include "common/savefile.h"
#include "editor/formedit.h"
#include "editorkit.h"

using namespace rv57;
using rv57::test::MainWindowRig;
using rv57::test::WhenEditorOpen;

namespace {

void Type(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return) {
    edit->setText(text);
    QTest::keyClick(edit, key);
}

QString Program() {
    return QCoreApplication::applicationFilePath();
}

}  // namespace

TEST(ProfileManager, ANameAndALinkedProgramReachTheProfileFileOnApply) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    const int shown = model->ShownProfile;
    WhenEditorOpen(
        rig,
        [](TFormEdit& f) {
            Type(f.EditName(), QStringLiteral("Racing"));
            Type(f.EditExeName(), Program());
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(model->Profile(shown)->NameText(), QStringLiteral("Racing"));

    ASSERT_TRUE(rig.Click("Apply"));
    const auto file = ReadProfileFile(rig.configFolder + ProfileFileName(shown));
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(file.Value().NameText(), QStringLiteral("Racing"));
    EXPECT_EQ(file.Value().LinkText(), Program());
    EXPECT_EQ(model->ProfileLink(shown), Program());
}

TEST(ProfileManager, CancelKeepsTheBlockButProfileApplyHadAlreadyApplied) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    const int shown = model->ShownProfile;
    const QString before = model->Profile(shown)->NameText();
    const auto file = ReadWholeFile(rig.configFolder + ProfileFileName(shown));

    WhenEditorOpen(
        rig, [](TFormEdit& f) { Type(f.EditName(), QStringLiteral("Not kept")); }, "Cancel");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(model->Profile(shown)->NameText(), before);

    WhenEditorOpen(
        rig,
        [&rig](TFormEdit& f) {
            Type(f.EditName(), QStringLiteral("Applied"));
            rig.ClickOn(f.Skin(), "Profile Apply");
            Type(f.EditName(), QStringLiteral("Dropped"));
        },
        "Cancel");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(model->Profile(shown)->NameText(), QStringLiteral("Applied"));
    // Nothing is written to the files before the main window's Apply.
    EXPECT_EQ(ReadWholeFile(rig.configFolder + ProfileFileName(shown)), file);
}

TEST(ProfileManager, AClickElsewhereStoresTheFieldAndProfileButtonsSwitch) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    QString shownBack;
    WhenEditorOpen(
        rig,
        [&rig, &shownBack](TFormEdit& f) {
            rig.ClickOn(f.Skin(), "Profile2");
            f.EditName()->setText(QStringLiteral("Edited two"));
            rig.ClickOn(f.Skin(), "Profile4");
            rig.ClickOn(f.Skin(), "Profile2");
            shownBack = f.EditName()->text();
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(shownBack, QStringLiteral("Edited two"));
    EXPECT_EQ(rig.Model()->Profile(1)->NameText(), QStringLiteral("Edited two"));
    EXPECT_EQ(rig.Model()->ShownProfile, 1);
}

TEST(ProfileManager, AProgramThatDoesNotExistIsRefusedWithAMessage) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const int shown = rig.Model()->ShownProfile;
    QString message, kept;
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            Type(f.EditExeName(), Program());
            rig.AnswerMessage("Ok", &message);
            Type(f.EditExeName(), QStringLiteral("/nonexistent/game"));
            kept = f.EditExeName()->text();
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_TRUE(message.contains(QStringLiteral("/nonexistent/game"))) << message.toStdString();
    EXPECT_EQ(kept, Program());
    EXPECT_EQ(rig.Model()->Profile(shown)->LinkText(), Program());
}

TEST(ProfileManager, ADesktopEntryChosenInTheDialogLinksItsProgram) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString entry = rig.dir.filePath(QStringLiteral("game.desktop"));
    ASSERT_TRUE(WriteFileAtomic(entry, QStringLiteral("[Desktop Entry]\nName=Game\nExec=\"%1\" "
                                                      "--fullscreen %U\n[Desktop Action x]\n"
                                                      "Exec=/bin/false\n")
                                           .arg(Program())
                                           .toUtf8())
                    .IsOk());
    rig.dialogs->answers.push_back(entry);
    WhenEditorOpen(
        rig, [&rig](TFormEdit& f) { rig.ClickOn(f.Skin(), "browser"); }, "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(rig.dialogs->opened, 1);
    EXPECT_EQ(rig.Model()->Profile(-1)->LinkText(), Program());
}

TEST(TextEntry, EnterStoresTheTextAndEscapeBringsTheStoredOneBack) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TFormEdit* form = rig.form->EditForm();
    QString afterEscape;
    MainWindowRig::Whenever([form] { return form->Skin() && IsInModalLoop(form); },
                            [&] {
                                Type(form->EditExeName(), QStringLiteral("/opt/first"));
                                Type(form->EditExeName(), QStringLiteral("/opt/second"),
                                     Qt::Key_Escape);
                                afterEscape = form->EditExeName()->text();
                                rig.ClickOn(form->Skin(), "Ok");
                            });
    const int result = form->ShowTextEntry(QStringLiteral("skin_lanuch_program.ini"), {},
                                           QStringLiteral("/opt/start"), QStringLiteral("Launch"),
                                           QStringLiteral("Enter or select program"), {});
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(afterEscape, QStringLiteral("/opt/first"));
    EXPECT_EQ(form->EditExeName()->text(), QStringLiteral("/opt/first"));

    // Without its skin the dialog answers "cancelled" at once.
    EXPECT_EQ(form->ShowTextEntry(QStringLiteral("skin_missing.ini"), {}, {}, {}, {}, {}),
              kModalCancel);
}
