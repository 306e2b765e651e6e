// The game profile manager and the text entry dialog, driven through the real main window
// against the emulated keyboard: names and linked programs reach the profile files on Apply,
// Cancel keeps the caller's block, a program that does not exist is refused, a desktop entry
// stands for its program, and the fields take Enter and Escape as the dialogs say.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "../../support/envscope.h"
#include "common/savefile.h"
#include "editor/editorskinnames.h"
#include "editor/formedit.h"
#include "editorkit.h"
#include "lang/stringtable.h"

using namespace rv57;
using rv57::test::MainWindowRig;
using rv57::test::WhenEditorOpen;
constexpr const auto& kProfileButtonNames = profileskin::kProfileButtons;

namespace {

// setText replaces the whole content without any key press, so the key sent afterwards decides
// what happens to the text: Return stores it, while Escape brings back the text stored last.
void Type(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return) {
    edit->setText(text);
    QTest::keyClick(edit, key);
}

// The running test binary serves as the linked program because its absolute path is sure to exist,
// which the link field checks before it accepts an entry.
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
    bool secondButton = true;
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            Type(f.EditExeName(), Program());
            MainWindowRig::Whenever(
                [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
                [&] {
                    TSkin& box = *FormHint().MessageSkin;
                    message = box.FindButton("Caption Message")->Caption;
                    const TSkinButton* cancel = box.FindButton("Cancel");
                    secondButton = cancel && cancel->Visible;
                    rig.ClickOn(box, "Ok");
                });
            Type(f.EditExeName(), QStringLiteral("/nonexistent/game"));
            kept = f.EditExeName()->text();
        },
        // The click on Ok ends the field's editing again: the same refused path is not asked
        // about twice (a second box would never be answered).
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_TRUE(message.contains(QStringLiteral("/nonexistent/game"))) << message.toStdString();
    EXPECT_FALSE(secondButton) << "the notice offers one answer";
    EXPECT_EQ(kept, QStringLiteral("/nonexistent/game"));  // the typed path stays to be corrected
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

// Escape and Enter reaching the dialog answer as Cancel and Ok do; in a field they only store
// or bring back its text.
TEST(ProfileManager, EscapeCancelsAndEnterConfirmsOutsideTheFields) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    const int shown = model->ShownProfile;
    const QString before = model->Profile(shown)->NameText();
    TFormEdit* form = rig.form->EditForm();
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Enter}) {
        bool openAfterField = false, endedByGuard = false;
        // The dialog ends only by the key; one that ignored it is ended here after a while.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            endedByGuard = true;
            EndModalLoop(form, kModalCancel);
        });
        WhenEditorOpen(
            rig,
            [&](TFormEdit& f) {
                Type(f.EditName(), QStringLiteral("Typed"), Qt::Key_Return);
                Type(f.EditName(), QStringLiteral("Dropped"), Qt::Key_Escape);
                openAfterField = f.isVisible();
                guard.start(5000);
                QTest::keyClick(&f, closing);
            },
            "");
        ASSERT_TRUE(rig.Click("Profile Management"));
        EXPECT_TRUE(openAfterField) << closing;
        EXPECT_FALSE(endedByGuard) << closing;
        EXPECT_EQ(model->Profile(shown)->NameText(),
                  closing == Qt::Key_Enter ? QStringLiteral("Typed") : before)
            << closing;
    }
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

// The installed Steam games of the user's Steam folders are offered by name; picking one links
// it as steam:APPID and the game's name shows beside the field. A link the program does not
// recognise is kept and shown as it was.
TEST(ProfileManager, AnInstalledSteamGameIsLinkedByItsIdAndShownByName) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString home = rig.dir.filePath(QStringLiteral("home"));
    const QString steamapps = home + "/.local/share/Steam/steamapps";
    ASSERT_TRUE(QDir().mkpath(steamapps));
    ASSERT_TRUE(WriteFileAtomic(steamapps + "/appmanifest_440.acf",
                                "\"AppState\" { \"appid\" \"440\" \"name\" \"Team Fortress 2\" }")
                    .IsOk());
    ASSERT_TRUE(WriteFileAtomic(steamapps + "/appmanifest_730.acf",
                                "\"AppState\" { \"appid\" \"730\" \"name\" \"Counter-Strike 2\" }")
                    .IsOk());
    test::EnvScope homeScope("HOME", QFile::encodeName(home));
    // No Flatpak applications of this machine join the list.
    test::EnvScope systemScope("FLATPAK_SYSTEM_DIR", QFile::encodeName(rig.dir.filePath("none")));
    test::EnvScope dataScope("XDG_DATA_DIRS", "/usr/share");
    TClassDeviceRV57* model = rig.Model();
    const int shown = model->ShownProfile;
    const int other = (shown + 1) % kProfileCount;
    char16_t* otherLink = nullptr;
    model->GetProfileInfo(other, otherLink);
    ASSERT_NE(otherLink, nullptr);
    std::copy_n(u"old:link text", 14, otherLink);

    QStringList offered;
    QString linkedCaption, otherShown;
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            rig.PickMenuItem(1, &offered);  // by name: Counter-Strike 2, Team Fortress 2
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Installed Games"));
            linkedCaption = f.Skin()->FindButton("Caption Linked Game")->Caption;
            rig.ClickOn(f.Skin(), kProfileButtonNames[static_cast<std::size_t>(other)]);
            otherShown = f.EditExeName()->text();
            rig.ClickOn(f.Skin(), kProfileButtonNames[static_cast<std::size_t>(shown)]);
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(offered, (QStringList{"Counter-Strike 2", "Team Fortress 2"}));
    EXPECT_EQ(linkedCaption, QStringLiteral("Team Fortress 2"));
    EXPECT_EQ(model->Profile(shown)->LinkText(), QStringLiteral("steam:440"));
    EXPECT_EQ(otherShown, QStringLiteral("old:link text"));
    EXPECT_EQ(model->Profile(other)->LinkText(), QStringLiteral("old:link text"));
}

// The installed Flatpak applications of the user's and the system's installation follow the
// Steam games in the list, by name; picking one links it as flatpak:ID and its name shows
// beside the field, also when the manager opens again.
TEST(ProfileManager, AnInstalledFlatpakAppIsLinkedByItsIdAndShownByName) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString home = rig.dir.filePath(QStringLiteral("home"));
    const QString system = rig.dir.filePath(QStringLiteral("flatpak"));
    const QString steamapps = home + "/.steam/steam/steamapps";
    const QString user = home + "/.local/share/flatpak/exports/share/applications";
    const QString exports = system + "/exports/share/applications";
    for (const QString& folder : {steamapps, user, exports}) ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFileAtomic(steamapps + "/appmanifest_440.acf",
                                "\"AppState\" { \"appid\" \"440\" \"name\" \"Team Fortress 2\" }")
                    .IsOk());
    ASSERT_TRUE(WriteFileAtomic(user + "/org.example.Racer.desktop",
                                "[Desktop Entry]\nType=Application\nName=Racer\n"
                                "Exec=/usr/bin/flatpak run org.example.Racer\n"
                                "X-Flatpak=org.example.Racer\n")
                    .IsOk());
    ASSERT_TRUE(WriteFileAtomic(exports + "/org.example.Puzzle.desktop",
                                "[Desktop Entry]\nType=Application\nName=Puzzle Quest\n")
                    .IsOk());
    ASSERT_TRUE(WriteFileAtomic(exports + "/org.example.desktop",
                                "[Desktop Entry]\nType=Application\nName=Not an id\n")
                    .IsOk());
    test::EnvScope homeScope("HOME", QFile::encodeName(home));
    test::EnvScope systemScope("FLATPAK_SYSTEM_DIR", QFile::encodeName(system));
    test::EnvScope dataScope("XDG_DATA_DIRS", "/usr/share");
    const int shown = rig.Model()->ShownProfile;

    QStringList offered;
    QString linkedCaption, reopenedCaption;
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            rig.PickMenuItem(2, &offered);  // Team Fortress 2, then Puzzle Quest, Racer
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Installed Games"));
            linkedCaption = f.Skin()->FindButton("Caption Linked Game")->Caption;
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(offered, (QStringList{"Team Fortress 2", "", "Puzzle Quest", "Racer"}));
    EXPECT_EQ(linkedCaption, QStringLiteral("Racer"));
    EXPECT_EQ(rig.Model()->Profile(shown)->LinkText(), QStringLiteral("flatpak:org.example.Racer"));

    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            reopenedCaption = f.Skin()->FindButton("Caption Linked Game")->Caption;
        },
        "Cancel");
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(reopenedCaption, QStringLiteral("Racer"));
}

// The running programs are listed with a filter field that takes the typing; what the filter
// leaves shows, and picking an entry links it: here a Steam game's process by its SteamAppId.
TEST(ProfileManager, AProgramThatRunsIsPickedFromTheFilteredList) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SteamAppId"), QStringLiteral("987654"));
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(game.waitForStarted());
    // Its environment is its own once it runs sleep.
    ASSERT_EQ(WaitUntil(
                  [&] {
                      return QFileInfo(QStringLiteral("/proc/%1/exe").arg(game.processId()))
                                 .symLinkTarget() == QFileInfo(sleep).canonicalFilePath();
                  },
                  5000),
              WaitResult::Done);

    QStringList visible;
    bool focused = false;
    MainWindowRig::Whenever(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            auto* filter = menu->findChild<QLineEdit*>(QStringLiteral("RunningProgramsFilter"));
            if (filter == nullptr) {
                menu->close();
                return;
            }
            QTest::qWait(50);  // the filter takes the focus once the list shows
            focused = filter->hasFocus();
            QTest::keyClicks(filter, QStringLiteral("STEAM:98765"));
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                if (!a->isVisible() || a->data().toInt() < 0) continue;
                visible.push_back(a->text());
                if (a->text().contains(QStringLiteral("steam:987654"))) pick = a;
            }
            if (pick == nullptr) {
                menu->close();
                return;
            }
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    const int shown = rig.Model()->ShownProfile;
    WhenEditorOpen(
        rig, [&](TFormEdit& f) { EXPECT_TRUE(rig.ClickOn(f.Skin(), "Running Programs")); }, "Ok");
    ASSERT_TRUE(rig.Click("Profile Management"));
    game.kill();
    game.waitForFinished();
    EXPECT_TRUE(focused);
    EXPECT_EQ(visible, QStringList{"steam:987654"});
    EXPECT_EQ(rig.Model()->Profile(shown)->LinkText(), QStringLiteral("steam:987654"));
}

// A name of 20 characters, the most a profile takes, is shown whole in the name field and in the
// profile's row, in each language's font (the Chinese tables use the CJK face).
TEST(ProfileManager, TwentyCharacterNamesAreShownWholeInEveryLanguage) {
    const struct {
        int table;
        const char16_t* name;
    } cases[] = {
        {kEnglishTable, u"MY GAMING PROFILE 20"},
        {kEnglishTable, u"Counter-Strike Night"},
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
        bool seen = false;
        WhenEditorOpen(
            rig,
            [&](TFormEdit& f) {
                seen = true;
                QLineEdit* edit = f.EditName();
                Type(edit, name);
                QCoreApplication::processEvents();
                TSkin& s = *f.Skin();
                const TSkinButton* row = s.FindButton(kProfileButtonNames[0]);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->Caption, name);
                // The row's caption is centred in its rectangle and cut to its width.
                EXPECT_LE(QFontMetrics(s.CaptionFont(*row)).horizontalAdvance(name),
                          row->CaptionRect.Width())
                    << name.toStdString();
                EXPECT_EQ(edit->text(), name);
                const QRect room =
                    edit->contentsRect().adjusted(2, 0, -2, 0);  // the frame's margin
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(name), room.width())
                    << name.toStdString();
            },
            "Cancel");
        ASSERT_TRUE(rig.Click("Profile Management"));
        EXPECT_TRUE(seen);
    }
}
