// The main window when something fails: a file that cannot be saved, a damaged profile file,
// Default on another profile than the active one, Default while a command waits for its
// reply, and Export through a link to the configuration folder. Nothing is lost, and the user
// is told.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include "../../support/mainwindowkit.h"
#include "common/savefile.h"
#include "keyboard/profile.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

std::optional<QByteArray> FileOf(const TClassDeviceRV57& m, int index) {
    return ReadWholeFile(m.ProfilePath(index));
}

QByteArray Bytes(const ProfileRecord& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

std::vector<std::uint8_t> Block(std::span<const std::uint8_t> b) {
    return {b.begin(), b.end()};
}

// Another backlight effect and brightness in profile `index`, as the pages make such edits.
void Edit(TClassDeviceRV57& m, int index) {
    auto s = m.Profile(index)->Span<ProfileRecord::Settings>();
    s[8] = static_cast<std::uint8_t>(s[8] == 2 ? 3 : 2);
    s[2] = static_cast<std::uint8_t>(s[2] == 1 ? 2 : 1);
}

void ShowProfile(MainWindowRig& rig, int index) {
    rig.PickMenuItem(index);
    ASSERT_TRUE(rig.Click("Profile Select"));
    ASSERT_EQ(rig.Model()->ShownProfile, index);
}

TEST(MainWindowFaults, DefaultOnAnotherProfileResetsOnlyThatOne) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    Edit(m, 0);
    ASSERT_TRUE(rig.Click("Apply"));
    const auto active = FileOf(m, 0);
    ASSERT_TRUE(active.has_value());
    ASSERT_NE(*active, Bytes(ProfileRecord::Default(0)));
    const auto keyboard = Block(rig.kbd->ReadBlock(emu::MemoryBlock::Settings));
    ASSERT_EQ(keyboard, Block(m.Profile(0)->Span<ProfileRecord::Settings>()));

    // The third profile, edited and saved, then shown and reset.
    ShowProfile(rig, 2);
    Edit(m, 2);
    ASSERT_TRUE(rig.Click("Apply"));
    ShowProfile(rig, 0);
    ASSERT_TRUE(rig.Click("Apply"));
    ShowProfile(rig, 2);
    ASSERT_NE(FileOf(m, 2), Bytes(ProfileRecord::Default(2)));
    rig.AnswerMessage("Ok");
    ASSERT_TRUE(rig.Click("RESET DEFAULT"));

    EXPECT_EQ(FileOf(m, 2), Bytes(ProfileRecord::Default(2)));
    EXPECT_EQ(*m.Profile(2), ProfileRecord::Default(2));
    // The active profile, its file and the keyboard are as they were.
    EXPECT_EQ(m.ActiveProfile, 0);
    EXPECT_EQ(FileOf(m, 0), active);
    EXPECT_EQ(Block(rig.kbd->ReadBlock(emu::MemoryBlock::Settings)), keyboard);
}

TEST(MainWindowFaults, DefaultWhileACommandWaitsRunsWhenItIsDone) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    Edit(m, 0);
    ASSERT_TRUE(rig.Click("Apply"));
    ASSERT_NE(FileOf(m, 0), Bytes(ProfileRecord::Default(0)));

    rig.bus->SetReplyDelay(200);
    bool clicked = false;
    QTimer::singleShot(20, [&] {
        // The status command below is waiting for its reply.
        ASSERT_TRUE(m.Busy);
        rig.AnswerMessage("Ok");
        clicked = rig.Click("RESET DEFAULT");
    });
    EXPECT_TRUE(m.KeyboardCommand(kCmdStatus));
    EXPECT_TRUE(clicked);
    rig.bus->SetReplyDelay(0);
    // The reset ran once the command was done: the keyboard and the profile are factory-new.
    ASSERT_EQ(WaitUntil(
                  [&] {
                      return !m.Busy && FileOf(m, 0) &&
                             ProfileRecord::Default(0).Span<ProfileRecord::Settings>()[8] ==
                                 m.Profile(0)->Span<ProfileRecord::Settings>()[8];
                  },
                  10000),
              WaitResult::Done);
    EXPECT_EQ(Block(rig.kbd->ReadBlock(emu::MemoryBlock::Settings)),
              Block(m.Profile(0)->Span<ProfileRecord::Settings>()));
}

TEST(MainWindowFaults, AFileThatCannotBeSavedIsNamedAndTheKeyboardIsLeftAlone) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    const auto keyboard = Block(rig.kbd->ReadBlock(emu::MemoryBlock::Settings));
    // Something that is not a file where the profile goes: no save can replace it (the test
    // may run as root, whom permissions do not stop).
    const QString path = m.ProfilePath(0);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    Edit(m, 0);
    QString seen;
    rig.AnswerMessage("Ok", &seen);
    ASSERT_TRUE(rig.Click("Apply"));
    ASSERT_EQ(WaitUntil([&] { return !seen.isEmpty(); }, 5000), WaitResult::Done);
    EXPECT_TRUE(seen.contains("Default1.RV57")) << seen.toStdString();
    EXPECT_EQ(Block(rig.kbd->ReadBlock(emu::MemoryBlock::Settings)), keyboard);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(MainWindowFaults, ADamagedProfileFileIsKeptAsideAndTheUserIsTold) {
    QByteArray damaged = Bytes(ProfileRecord::Default(1));
    damaged[20] = static_cast<char>(damaged[20] ^ 0x04);
    QString seen;
    MainWindowRig rig({QStringLiteral("Emulate")}, true, [&](const QString& prog) {
        QDir().mkpath(prog + "config");
        ASSERT_TRUE(WriteFileAtomic(prog + "config/Default2.RV57", damaged).IsOk());
    });
    rig.AnswerMessage("Ok", &seen);
    ASSERT_TRUE(rig.WaitShown());
    ASSERT_EQ(WaitUntil([&] { return !seen.isEmpty(); }, 5000), WaitResult::Done);
    EXPECT_TRUE(seen.contains("Default2.RV57.damaged-")) << seen.toStdString();
    const QStringList kept =
        QDir(rig.configFolder).entryList({QStringLiteral("Default2.RV57.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Default2\\.RV57\\.damaged-\\d{8}-\\d{6}$"))
                    .match(kept.front())
                    .hasMatch())
        << kept.front().toStdString();
    EXPECT_EQ(ReadWholeFile(rig.configFolder + kept.front()), damaged);
    EXPECT_EQ(FileOf(*rig.Model(), 1), Bytes(ProfileRecord::Default(1)));
}

TEST(MainWindowFaults, ExportThroughALinkToTheConfigurationFolderIsRefused) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    Edit(m, 0);
    const auto third = FileOf(m, 2);
    ASSERT_TRUE(third.has_value());
    const QString link = rig.dir.filePath("link");
    ASSERT_TRUE(QFile::link(rig.configFolder, link));
    for (const QString& target : {link + "/Default3.RV57", link + "/../link/Default3.RV57"}) {
        SCOPED_TRACE(target.toStdString());
        rig.dialogs->answers = {target};
        ASSERT_TRUE(rig.Click("Export"));
        EXPECT_EQ(FileOf(m, 2), third);
    }
    // A file of another name beside them is a user's export.
    rig.dialogs->answers = {link + "/mine.RV57"};
    ASSERT_TRUE(rig.Click("Export"));
    EXPECT_TRUE(ReadProfileFile(rig.configFolder + "mine.RV57").IsOk());
}

}  // namespace
}  // namespace rv57
