// The installed Flatpak applications from the desktop entries their installations export
// (fixtures in flatpak/: a user and a system installation and an export folder of
// XDG_DATA_DIRS, with an id in both installations, an application of two entries, a bad id, a
// file that is no entry, a deleted and a broken one), and the refusals of single entries.

#include "shell/flatpakapps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace rv57;

namespace {

const QString kFixtures = QStringLiteral(RV57_FLATPAK_FIXTURES);

QString Applications(const QString& installation) {
    return QFileInfo(kFixtures + '/' + installation + "/exports/share/applications")
        .canonicalFilePath();
}

}  // namespace

TEST(FlatpakApps, TheExportFoldersOfBothInstallationsAndOfTheDataDirsEachOnce) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(".local/share/flatpak/exports/share/applications")));
    const QString user = QFileInfo(home.filePath(".local/share/flatpak/exports/share/applications"))
                             .canonicalFilePath();
    const QString extra = kFixtures + "/extra/flatpak/exports/share";
    // Data dirs: a plain one, a missing export folder, the user's export folder again, and one
    // written with a trailing slash.
    const QString dataDirs = "/usr/share:/nowhere/flatpak/exports/share:" + home.path() +
                             "/.local/share/flatpak/exports/share::" + extra + '/';
    EXPECT_EQ(FlatpakExportFolders(home.path(), {}, kFixtures + "/system", dataDirs),
              (QStringList{user, Applications("system"),
                           QFileInfo(extra + "/applications").canonicalFilePath()}));
    // Flatpak's own variables move the installations; folders that do not exist are left out.
    EXPECT_EQ(FlatpakExportFolders(home.path(), kFixtures + "/user", "/nowhere", {}),
              QStringList{Applications("user")});
}

TEST(FlatpakApps, EachInstalledApplicationOnceByNameAndTheBadEntriesSkipped) {
    const QStringList folders =
        FlatpakExportFolders("/nowhere", kFixtures + "/user", kFixtures + "/system",
                             kFixtures + "/extra/flatpak/exports/share");
    ASSERT_EQ(folders.size(), 3);
    QStringList found;
    for (const FlatpakApp& app : InstalledFlatpakApps(folders)) found << app.id + '=' + app.name;
    // Racer is in both installations (the user's entry wins) and exports a second entry named
    // after its id; org.example is no valid id; README.txt, the deleted entry, the one without
    // a group and the one without a name are no applications to offer.
    EXPECT_EQ(found, (QStringList{"net.example.Chess=Chess", "org.example.Puzzle=Puzzle Quest",
                                  "org.example.Racer=Racer"}));
    EXPECT_TRUE(InstalledFlatpakApps({"/nowhere"}).empty());
}

TEST(FlatpakApps, AnEntryIsRefusedWithAReasonUnlessItNamesAValidApplication) {
    struct Case {
        QByteArray content;
        QByteArray fileName;
        QByteArray app;  // "id=name"; empty: refused
    };
    const QByteArray game = "[Desktop Entry]\nType=Application\nName=Game\n";
    const Case cases[] = {
        {game, "org.example.Game.desktop", "org.example.Game=Game"},
        {game + "X-Flatpak=org.example.Other\n", "org.example.Game.Tool.desktop",
         "org.example.Other=Game"},
        {"[Desktop Entry]\nName=  A\\tB\\\\C \x01 D  \n", "a.b.c.desktop", "a.b.c=A B\\C D"},
        {"[Desktop Entry]\nName=" + QByteArray(300, 'x') + "\n", "a.b.c.desktop",
         "a.b.c=" + QByteArray(kMaxFlatpakAppName, 'x')},
        {game, "org.example.desktop", ""},
        {game, "org.3example.Game.desktop", ""},
        {game, "org.exa mple.Game.desktop", ""},
        {game, "org..Game.desktop", ""},
        {game, "org.example.Game.txt", ""},
        {game, "org.example." + QByteArray(250, 'G') + ".desktop", ""},
        {game + "X-Flatpak=not-an-id\n", "org.example.Game.desktop", ""},
        {"Name=Game\n", "org.example.Game.desktop", ""},
        {"[Desktop Entry]\nType=Application\n", "org.example.Game.desktop", ""},
        {"[Desktop Entry]\nName=\\s\n", "org.example.Game.desktop", ""},
        {game + "Hidden=true\n", "org.example.Game.desktop", ""},
        {"[Desktop Entry]\nType=Link\nName=Site\n", "org.example.Game.desktop", ""},
        {"[Desktop Action x]\nName=Play\n[Desktop Entry]\nType=Application\n",
         "org.example.Game.desktop", ""},
        {game + QByteArray(300 * 1024, '#'), "org.example.Game.desktop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.content.left(80) + " / " + c.fileName).toStdString());
        const Result<FlatpakApp> app =
            FlatpakAppOfDesktopEntry(c.content, QString::fromUtf8(c.fileName));
        if (c.app.isEmpty()) {
            ASSERT_TRUE(app.IsError());
            EXPECT_FALSE(app.Err().Reason().empty());
        } else {
            ASSERT_TRUE(app.IsOk()) << app.Err().Reason();
            EXPECT_EQ(app.Value().id + '=' + app.Value().name, QString::fromUtf8(c.app));
        }
    }
}
