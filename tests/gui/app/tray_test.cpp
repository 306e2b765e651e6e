// The tray icon's menu and rules, the update notice and the checks on key events posted to the
// main window, through the real window on the emulated keyboard (offscreen: no notification
// area, so notices go to stderr and the window stays reachable).

#include "app/tray.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../../support/envscope.h"
#include "../../support/mainwindowkit.h"
#include "app/keyactions.h"
#include "common/savefile.h"
#include "lang/textids.h"
#include "updatewindow/updatewindow.h"

using namespace rv57;
using rv57::test::MainWindowRig;

namespace {

// Writes `text` into a key's UTF-16 buffer (the model's own memory of the profile).
void SetKeyBuffer(char16_t* buffer, const QString& text) {
    ASSERT_NE(buffer, nullptr);
    for (qsizetype i = 0; i < text.size(); ++i) buffer[i] = text.at(i).unicode();
    buffer[text.size()] = 0;
}

void Post(MainWindowRig& rig, std::uintptr_t wParam, std::intptr_t lParam) {
    rig.shell->PostPrivateMessage(UM_RUN_KEY_ACTION, wParam, lParam);
    QCoreApplication::processEvents();
}

}  // namespace

TEST(Tray, MenuItemsFollowTheKeyboardAndTheBusyState) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TrayIcon& tray = *rig.form->Tray();
    QStringList names, texts;
    for (QAction* a : tray.Menu().actions()) {
        names << a->objectName();
        texts << (a->isVisible() ? a->text() : QStringLiteral("(hidden)"));
    }
    EXPECT_EQ(names, (QStringList{"Config", "N2", "CheckUpdate", "N1", "Exit"}));
    EXPECT_EQ(texts, (QStringList{rig.shell->GetText(text::kConfiguration), "(hidden)", "(hidden)",
                                  QString(), rig.shell->GetText(text::kExit)}));
    QAction* config = tray.Menu().actions().at(0);
    EXPECT_EQ(tray.Menu().defaultAction(), config);
    EXPECT_TRUE(config->font().bold());
    EXPECT_EQ(tray.Icon().toolTip(), QStringLiteral("Vantorix Gaming Keyboard RV57"));
    EXPECT_TRUE(tray.ConfigEnabled());
    EXPECT_TRUE(tray.Enabled());

    // Busy: clicks are ignored, and come back after.
    rig.form->hide();
    rig.form->SetBusy(true);
    EXPECT_FALSE(tray.Enabled());
    config->trigger();
    EXPECT_FALSE(rig.form->isVisible());
    rig.form->SetBusy(false);
    EXPECT_TRUE(tray.Enabled());
    tray.DoubleClick();
    EXPECT_TRUE(rig.WaitShown());

    // Unplugged: the unplugged picture, Config disabled, the window hidden; a double click
    // does nothing.
    rig.bus->Unplug(rig.slot);
    ASSERT_TRUE(rig.WaitShown(false, 10000));
    EXPECT_FALSE(tray.ConfigEnabled());
    tray.DoubleClick();
    config->trigger();
    SleepInEventLoop(100);
    EXPECT_FALSE(rig.form->isVisible());

    // Exit ends the program.
    tray.Menu().actions().at(4)->trigger();
    EXPECT_TRUE(rig.shell->Ending());
}

TEST(Tray, PicturesComeFromTheProgramFolder) {
    auto copyIcons = [](const QString& folder) {
        for (const char* name : {"Icon.ico", "IconUnplug.ico"})
            QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/") + name, folder + name);
    };
    MainWindowRig rig({QStringLiteral("Emulate")}, true, copyIcons);
    ASSERT_TRUE(rig.WaitShown());
    TrayIcon& tray = *rig.form->Tray();
    ASSERT_FALSE(tray.NormalPicture().isNull());
    ASSERT_FALSE(tray.UnpluggedPicture().isNull());
    EXPECT_FALSE(tray.ShowsUnplugged());
    rig.bus->Unplug(rig.slot);
    ASSERT_TRUE(rig.WaitShown(false, 10000));
    EXPECT_TRUE(tray.ShowsUnplugged());
    EXPECT_EQ(tray.Icon().icon().cacheKey(), tray.UnpluggedPicture().cacheKey());
    rig.slot = rig.bus->Plug(rig.kbd);
    EXPECT_EQ(WaitUntil([&] { return !tray.ShowsUnplugged(); }, 10000), WaitResult::Done);
    EXPECT_EQ(tray.Icon().icon().cacheKey(), tray.NormalPicture().cacheKey());

    // Without a normal picture the picture never changes, even to a usable unplugged one.
    MainWindowRig bare({QStringLiteral("Emulate")}, false, [](const QString& folder) {
        QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/IconUnplug.ico"), folder + "IconUnplug.ico");
    });
    EXPECT_TRUE(bare.form->Tray()->NormalPicture().isNull());
    EXPECT_FALSE(bare.form->Tray()->ShowsUnplugged());
    EXPECT_TRUE(bare.form->Tray()->Icon().icon().isNull());
}

TEST(Tray, AnUpdateShowsTheWindowThenTheNoticeWaitsForTheUser) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.form->hide();
    AppState& st = rig.shell->State();
    st.updateNoticePending = true;
    QTimer* timer = rig.form->AutoUpdateHintTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 250);
    rig.form->SetUpdateCount(2);
    EXPECT_TRUE(timer->isActive());
    // The window is hidden: the notice waits.
    rig.form->TimerAutoUpdateHintTimer();
    EXPECT_TRUE(timer->isActive());
    // While a skinned dialog is open it waits too.
    RaiseSkinDialogDepth();
    EXPECT_TRUE(rig.WaitShown());  // UM_SHOW_CONFIG
    rig.form->TimerAutoUpdateHintTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(st.updateNoticePending);
    // "Check for online updates" does nothing while the notice is under way.
    rig.form->CheckUpdateClick();
    EXPECT_TRUE(st.updateNoticePending);

    // The user is at the program (the window is shown and in front): the update window
    // opens, once.
    int opened = 0;
    TFormUpdate* update = rig.form->UpdateWindow();
    MainWindowRig::Whenever([update] { return IsInModalLoop(update); },
                            [&opened, update] {
                                ++opened;
                                EndModalLoop(update, 0);
                            });
    LowerSkinDialogDepth();
    EXPECT_EQ(WaitUntil([&] { return opened == 1 && !timer->isActive(); }, 10000),
              WaitResult::Done);
    EXPECT_FALSE(st.updateNoticePending);
    EXPECT_FALSE(st.showOnFirstPlug);
    // Not again until the program starts anew.
    rig.form->SetUpdateCount(3);
    EXPECT_FALSE(timer->isActive());
    SleepInEventLoop(600);
    EXPECT_EQ(opened, 1);
    rig.form->CheckUpdateClick();
    EXPECT_FALSE(st.updateNoticePending);
}

TEST(Tray, AnUpdateNoticeStopsWhenTheCountIsGone) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.shell->State().updateNoticePending = true;
    QTimer* timer = rig.form->AutoUpdateHintTimer();
    RaiseSkinDialogDepth();  // the user is not at the program
    rig.form->SetUpdateCount(1);
    EXPECT_TRUE(timer->isActive());
    rig.form->SetUpdateCount(0);
    EXPECT_FALSE(timer->isActive());
    rig.form->TimerAutoUpdateHintTimer();
    EXPECT_FALSE(timer->isActive());
    LowerSkinDialogDepth();
    EXPECT_TRUE(rig.shell->State().updateNoticePending);
}

TEST(KeyAction, OnlyTheProgramsOwnLaunchAndTextEventsAreRun) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    std::uint8_t code = 0;
    const QString script = rig.dir.filePath(QStringLiteral("launched.sh"));
    const QString out = rig.dir.filePath(QStringLiteral("launched.txt"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$0\" >> '%1'\n").arg(out).toLocal8Bit());
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    SetKeyBuffer(model->GetKeyProgramPath(1, code, model->ActiveProfile), script);
    std::vector<unsigned> accepted;
    QObject::connect(rig.shell.get(), &AppShell::MessageAccepted,
                     [&](unsigned m) { accepted.push_back(m); });
    const std::intptr_t own = rig.shell->ApplicationHandle();

    // Not ours, bit 7 clear, the keyboard's own codes, no such device: ignored.
    for (auto [wParam, lParam] : {std::pair<std::uintptr_t, std::intptr_t>{0x81, own + 2},
                                  {0x01, own},
                                  {0xF0, own},
                                  {0xF1, own},
                                  {0xF2, own},
                                  {0xF3, own},
                                  {0x181, own}})
        Post(rig, wParam, lParam);
    EXPECT_TRUE(accepted.empty());
    EXPECT_FALSE(QFile::exists(out));

    Post(rig, 0x81, own);
    EXPECT_EQ(accepted, std::vector<unsigned>{UM_RUN_KEY_ACTION});
    EXPECT_EQ(WaitUntil([&] { return QFile::exists(out); }, 10000), WaitResult::Done);

    // A desktop entry runs its Exec line's command with its arguments, in its Path folder, when
    // it lies where desktop entries live or is executable; elsewhere, as launchers do, it is
    // refused with its whole path.
    TrayIcon& tray = *rig.form->Tray();
    const QString args = rig.dir.filePath(QStringLiteral("args.txt"));
    const QByteArray entryText =
        QStringLiteral(
            "[Desktop Entry]\nType=Application\nName=Game\n"
            "Exec=sh -c \"echo \\\"$0 $1\\\" > '%1'; pwd >> '%1'\" \"the game\" %U\n"
            "Path=%2\n")
            .arg(args, rig.dir.path())
            .toUtf8();
    const QString stray = rig.dir.filePath(QStringLiteral("downloads/game.desktop"));
    const QString installed = rig.dir.filePath(QStringLiteral("data/applications/game.desktop"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stray).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    ASSERT_TRUE(WriteFileAtomic(stray, entryText).IsOk());
    ASSERT_TRUE(WriteFileAtomic(installed, entryText).IsOk());
    test::EnvScope dataHome("XDG_DATA_HOME", QFile::encodeName(rig.dir.filePath("data")));
    test::EnvScope dataDirs("XDG_DATA_DIRS", QFile::encodeName(rig.dir.filePath("none")));
    auto argsText = [&] {
        QFile f(args);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    SetKeyBuffer(model->GetKeyProgramPath(1, code, model->ActiveProfile), stray);
    Post(rig, 0x81, own);
    EXPECT_TRUE(tray.LastNotice().contains(stray + " is a desktop entry outside"))
        << tray.LastNotice().toStdString();
    for (const QString& entry : {installed, stray}) {
        SCOPED_TRACE(entry.toStdString());
        if (entry == stray) {
            ASSERT_TRUE(QFile::setPermissions(
                stray, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QFile::remove(args);
        SetKeyBuffer(model->GetKeyProgramPath(1, code, model->ActiveProfile), entry);
        Post(rig, 0x81, own);
        EXPECT_EQ(WaitUntil([&] { return argsText().count(QLatin1Char('\n')) >= 2; }, 10000),
                  WaitResult::Done);
        EXPECT_EQ(argsText(),
                  QStringLiteral("the game \n%1\n").arg(QDir(rig.dir.path()).canonicalPath()));
    }
    EXPECT_FALSE(MayRunDesktopEntry(rig.dir.filePath("data/applications/../elsewhere.desktop")));

    // A path that no longer exists is told to the user.
    const QString missing = rig.dir.filePath(QStringLiteral("gone/game"));
    SetKeyBuffer(model->GetKeyProgramPath(0, code, model->ActiveProfile), missing);
    Post(rig, 0x80, own);
    EXPECT_TRUE(tray.LastNotice().contains(missing)) << tray.LastNotice().toStdString();
    // A path that fills its buffer without a final 0 (an imported profile) ends with the buffer.
    {
        char16_t* path = model->GetKeyProgramPath(2, code, model->ActiveProfile);
        char16_t* next = model->GetKeyString(0, code, model->ActiveProfile);
        std::fill(path, path + kKeyTextUnits + 1, u'p');
        std::fill(next, next + kKeyTextUnits + 1, u'n');
        Post(rig, 0x82, own);
        EXPECT_TRUE(tray.LastNotice().endsWith(QString(kKeyTextUnits + 1, QLatin1Char('p'))))
            << tray.LastNotice().toStdString();
        SetKeyBuffer(next, QString());
    }

    // Without X11 a text key says once that typing needs an X11 session.
    SetKeyBuffer(model->GetKeyString(2, code, model->ActiveProfile), QStringLiteral("hello"));
    Post(rig, 0xC2, own);
    EXPECT_TRUE(tray.LastNotice().contains(QStringLiteral("X11")))
        << tray.LastNotice().toStdString();
    SetKeyBuffer(model->GetKeyProgramPath(0, code, model->ActiveProfile), missing + "2");
    Post(rig, 0x80, own);
    Post(rig, 0xC2, own);
    EXPECT_TRUE(tray.LastNotice().endsWith(QStringLiteral("2")));
}
