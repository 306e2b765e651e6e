// Profile switching by program through the real main window on the emulated keyboard: a
// program linked to a profile starts and the keyboard gets that profile (it stays when the
// program ends); the switching is off while the window is busy or no keyboard is present.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "../../support/mainwindowkit.h"
#include "common/utf16.h"

using namespace rv57;
using rv57::test::MainWindowRig;

namespace {

QString Sleep() {
    return QStandardPaths::findExecutable(QStringLiteral("sleep"));
}

// Links `text` to `profile` as the profile manager's APPLY and SAVE do: in the profile itself,
// so that it stays when the shown profile changes.
void LinkProfile(TClassDeviceRV57* model, int profile, const QString& text) {
    char16_t* link = nullptr;
    model->GetProfileInfo(profile, link);
    ASSERT_NE(link, nullptr);
    std::fill_n(link, ProfileBlock::kPathChars + 1, u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), link);
    ASSERT_TRUE(model->SaveProfiles(profile).IsOk());
    ASSERT_EQ(model->ProfileLink(profile), text);
}

}  // namespace

TEST(GameSwitch, AProgramLinkedToAProfileSwitchesTheKeyboardToIt) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    GameSwitcher& games = rig.shell->Games();
    ASSERT_TRUE(games.Active());
    ASSERT_FALSE(Sleep().isEmpty());
    constexpr int kLinked = 2;  // the third profile
    ASSERT_NE(model->ShownProfile, kLinked);
    const int before = model->ShownProfile;
    model->SetProfileLink(kLinked, Sleep());
    const auto settingsWrites = rig.kbd->AnsweredCount(kCmdBeginWrite);

    QProcess game;
    game.start(Sleep(), {QStringLiteral("30")});
    ASSERT_TRUE(game.waitForStarted());
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == kLinked; }, 10000), WaitResult::Done);
    EXPECT_TRUE(rig.form->ProfileMenu()->actions().at(kLinked)->isChecked());
    // The profile went to the keyboard as its active profile.
    EXPECT_EQ(WaitUntil([&] { return model->ActiveProfile == kLinked; }, 10000), WaitResult::Done);
    EXPECT_GT(rig.kbd->AnsweredCount(kCmdBeginWrite), settingsWrites);

    // Ending the program does not switch back; a program linked to nothing changes nothing.
    game.kill();
    game.waitForFinished();
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(model->ShownProfile, kLinked);
    EXPECT_NE(before, kLinked);
    rig.form->SelectProfile(0, 0);
    QProcess other;
    other.start(QStandardPaths::findExecutable(QStringLiteral("true")));
    ASSERT_TRUE(other.waitForFinished());
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(model->ShownProfile, 0);
}

TEST(GameSwitch, AProcessSwitchesOnceForEachProgramItRuns) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    GameSwitcher& games = rig.shell->Games();
    const QString game = QStringLiteral("/opt/game/bin/game");
    model->SetProfileLink(3, game);
    ASSERT_NE(model->ShownProfile, 3);

    // A wrapper seen first under its own program, then as the game it execs.
    constexpr int kPid = 4242;
    games.ProgramEvent(GameSwitcher::kProgramStarted, kPid, QStringLiteral("/bin/sh"));
    games.ProgramEvent(GameSwitcher::kProgramStarted, kPid, game);
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 3; }, 10000), WaitResult::Done);

    // The game's window reported later for the same process does not switch again.
    rig.form->SelectProfile(0, 0);
    games.ProgramEvent(GameSwitcher::kProgramStarted, kPid, game);
    SleepInEventLoop(100);
    EXPECT_EQ(model->ShownProfile, 0);
}

// Found through windows alone (no /proc watcher to report ends), a game's second process while
// the first runs switches no more, and its next start after both ended switches again.
TEST(GameSwitch, WithoutTheProcessWatcherAGameSwitchesAgainOnceItsProcessesAreGone) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    GameSwitcher& games = rig.shell->Games();
    games.SetSources(false, false);
    ASSERT_FALSE(games.Watcher().Running());
    const QString game = QStringLiteral("/opt/game/bin/game");
    LinkProfile(model, 3, game);
    ASSERT_NE(model->ShownProfile, 3);
    const auto start = [](QProcess& p) {
        p.start(Sleep(), {QStringLiteral("30")});
        return p.waitForStarted();
    };
    const auto seen = [&](QProcess& p) {
        games.ProgramEvent(GameSwitcher::kProgramStarted, static_cast<int>(p.processId()), game);
    };

    QProcess first, second, next;
    ASSERT_TRUE(start(first));
    seen(first);
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 3; }, 10000), WaitResult::Done);
    rig.form->SelectProfile(0, 0);
    ASSERT_TRUE(start(second));
    seen(second);
    SleepInEventLoop(100);
    EXPECT_EQ(model->ShownProfile, 0);

    for (QProcess* p : {&first, &second}) {
        p->kill();
        p->waitForFinished();
    }
    ASSERT_TRUE(start(next));
    seen(next);
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 3; }, 10000), WaitResult::Done);
    next.kill();
    next.waitForFinished();
}

TEST(GameSwitch, ProcessesAreWatchedOnlyWhileAProfileIsLinked) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    GameSwitcher& games = rig.shell->Games();
    TClassDeviceRV57* model = rig.Model();
    // The default profiles link nothing: the switching is on, /proc is not scanned.
    ASSERT_FALSE(model->AnyProfileLinked());
    EXPECT_TRUE(games.Active());
    EXPECT_FALSE(games.Watcher().Running());
    model->SetProfileLink(1, Sleep());
    EXPECT_TRUE(games.Watcher().Running());
    model->SetProfileLink(1, QString());
    EXPECT_FALSE(games.Watcher().Running());
    // Links read back from the profiles count as well: a link saved into a profile starts the
    // watcher, and clearing it there stops it.
    WriteUtf16Buffer(model->Profile(4)->Span<ProfileRecord::Link>(),
                     QStringLiteral("/opt/game/bin/game"));
    ASSERT_TRUE(model->SaveProfiles(4).IsOk());
    EXPECT_TRUE(games.Watcher().Running());
    WriteUtf16Buffer(model->Profile(4)->Span<ProfileRecord::Link>(), QString());
    ASSERT_TRUE(model->SaveProfiles(4).IsOk());
    EXPECT_FALSE(games.Watcher().Running());

    // A link saved in a profile file starts the watcher at the next start.
    WriteUtf16Buffer(model->Profile(1)->Span<ProfileRecord::Link>(),
                     QStringLiteral("/opt/game/bin/game"));
    ASSERT_TRUE(model->SaveProfiles(1).IsOk());
    const QString folder = rig.programFolder;
    rig.form.reset();
    rig.shell.reset();
    MainWindowRig again({QStringLiteral("Emulate")}, true, {}, folder);
    ASSERT_TRUE(again.WaitShown());
    EXPECT_TRUE(again.Model()->AnyProfileLinked());
    EXPECT_TRUE(again.shell->Games().Watcher().Running());
}

TEST(GameSwitch, SwitchingIsOffWhileBusyWithoutKeyboardAndAfterTheEnd) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    GameSwitcher& games = rig.shell->Games();
    rig.Model()->SetProfileLink(2, Sleep());
    EXPECT_TRUE(games.Active() && games.Watcher().Running());
    rig.form->SetBusy(true);
    EXPECT_FALSE(games.Active() || games.Watcher().Running());
    EXPECT_TRUE(games.Wanted());
    rig.form->SetBusy(false);
    EXPECT_TRUE(games.Active() && games.Watcher().Running());

    rig.bus->Unplug(rig.slot);
    EXPECT_EQ(WaitUntil([&] { return !games.Active(); }, 10000), WaitResult::Done);
    EXPECT_FALSE(games.Wanted());

    rig.slot = rig.bus->Plug(rig.kbd);
    EXPECT_EQ(WaitUntil([&] { return games.Active(); }, 10000), WaitResult::Done);
    rig.form.reset();
    EXPECT_FALSE(games.Active() || games.Watcher().Running());
}

TEST(GameSwitch, ALinkThroughASymbolicLinkMatchesTheProgramItLeadsTo) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    const QString link = rig.dir.filePath(QStringLiteral("game-link"));
    ASSERT_TRUE(QFile::link(Sleep(), link));
    TClassDeviceRV57* model = rig.Model();
    model->SetProfileLink(4, link);
    EXPECT_TRUE(IsLinkedProgram(*model, 4, QFileInfo(Sleep()).canonicalFilePath()));
    EXPECT_FALSE(IsLinkedProgram(*model, 3, QFileInfo(Sleep()).canonicalFilePath()));
    EXPECT_FALSE(IsLinkedProgram(*model, 4, QStringLiteral("/usr/bin/other")));
}

// A game that runs as several processes (Steam's launcher and the game, all with the game's
// SteamAppId) switches once; its profile stays when it ends, and the game switches again when it
// starts the next time.
TEST(GameSwitch, ASteamGameSwitchesOnceWhileItsProcessesRunAndAgainAtItsNextStart) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    ASSERT_FALSE(Sleep().isEmpty());
    rig.form->SelectProfile(0, 0);
    LinkProfile(model, 3, QStringLiteral("steam:4000"));
    LinkProfile(model, 1, QStringLiteral("steam:400"));  // a lookalike id

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SteamAppId"), QStringLiteral("4000"));
    QProcess launcher, game;
    for (QProcess* p : {&launcher, &game}) p->setProcessEnvironment(env);
    launcher.start(Sleep(), {QStringLiteral("30")});
    ASSERT_TRUE(launcher.waitForStarted());
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 3; }, 10000), WaitResult::Done);
    const auto writes = rig.kbd->AnsweredCount(kCmdBeginWrite);
    game.start(Sleep(), {QStringLiteral("30")});
    ASSERT_TRUE(game.waitForStarted());
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(rig.kbd->AnsweredCount(kCmdBeginWrite), writes);  // no second switch

    launcher.kill();
    launcher.waitForFinished();
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(model->ShownProfile, 3);  // the game still runs
    game.kill();
    game.waitForFinished();
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(model->ShownProfile, 3);  // no switch back

    // Another profile picked by hand; the game's next start switches again.
    rig.form->SelectProfile(4, 0);
    game.start(Sleep(), {QStringLiteral("30")});
    ASSERT_TRUE(game.waitForStarted());
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 3; }, 10000), WaitResult::Done);
    game.kill();
    game.waitForFinished();
}
