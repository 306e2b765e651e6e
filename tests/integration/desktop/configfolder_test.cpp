// Where the program keeps the user's files: beside it in a folder the user can write to,
// else in the XDG configuration folder; the program folder is found through links.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../../support/envscope.h"
#include "../../support/qtapp.h"
#include "common/savefile.h"
#include "common/wait.h"
#include "device/emulatedbus.h"
#include "keyboard/rv57device.h"
#include "platform/session.h"
#include "platform/userfolders.h"
#include "shell/appstate.h"
#include "shell/shell.h"

using namespace rv57;

namespace {

constexpr auto kUserOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

unsigned ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777u;
}

using test::EnvScope;

TEST(ConfigFolder, Choice) {
    struct Case {
        const char* program;
        bool writable;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/w/prog/", true, "/x", "/h", "/w/prog/config/"},
        {"/w/prog", true, "", "/h", "/w/prog/config/"},
        {"/usr/lib/rv57/", false, "/x/cfg", "/h", "/x/cfg/rv57/"},
        {"/usr/lib/rv57/", false, "/x/cfg/", "/h", "/x/cfg/rv57/"},
        {"/usr/lib/rv57/", false, "", "/home/u", "/home/u/.config/rv57/"},
        {"/usr/lib/rv57/", false, "relative/cfg", "/home/u", "/home/u/.config/rv57/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseConfigFolder(c.program, c.writable, c.xdg, c.home), QString(c.expected))
            << c.program << " " << c.xdg;
}

TEST(ConfigFolder, WritableProgramFolderFoundThroughALink) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("lib/rv57"));
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
    const QString program = root.filePath("lib/rv57/rv57");
    ASSERT_TRUE(WriteFileAtomic(program, QByteArray("#!/bin/sh\n")).IsOk());
    ASSERT_TRUE(QFile::link("../lib/rv57/rv57", root.filePath("bin/rv57")));
    EnvScope xdg("XDG_CONFIG_HOME", root.filePath("xdg").toLocal8Bit());

    AppState s;
    s.ResolveFolders(root.filePath("bin/rv57"));
    const QString real = QFileInfo(root.filePath("lib/rv57")).canonicalFilePath() + "/";
    EXPECT_EQ(s.programFolder, real);
    EXPECT_EQ(s.GetSkinsFolder(), real + "skins/");
    EXPECT_EQ(s.GetConfigFolder(), real + "config/");
}

// An installed program folder keeps no user files even for a user who may write to it (root):
// removing the package would leave them behind.
TEST(ConfigFolder, InstalledProgramFolderUsesTheXdgFolderForAnyone) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EnvScope xdg("XDG_CONFIG_HOME", root.filePath("xdg").toLocal8Bit());
    ASSERT_TRUE(QDir(root.path()).mkpath("lib/rv57"));
    const QString folder = root.filePath("lib/rv57/");
    EXPECT_EQ(UserConfigFolder(folder), folder + "config/");
    ASSERT_TRUE(WriteFileAtomic(folder + kInstalledFolderMarker, QByteArray("installed\n")).IsOk());
    AppState s;
    s.ResolveFolders(folder + "rv57");
    EXPECT_EQ(s.GetConfigFolder(), root.filePath("xdg/rv57/"));
    EXPECT_FALSE(QFileInfo::exists(folder + "config"));
}

TEST(ConfigFolder, ReadOnlyProgramFolderUsesTheXdgFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EnvScope xdg("XDG_CONFIG_HOME", root.filePath("xdg").toLocal8Bit());
    const QString expected = root.filePath("xdg/rv57/");

    // A folder without write permission; root writes anywhere, so it is only checked for users.
    ASSERT_TRUE(QDir(root.path()).mkpath("ro"));
    ASSERT_TRUE(QFile::setPermissions(root.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner));
    if (geteuid() != 0) {
        AppState s;
        s.ResolveFolders(root.filePath("ro/rv57"));
        EXPECT_EQ(s.GetConfigFolder(), expected);
    }
    QFile::setPermissions(root.filePath("ro"), kUserOnly);
    // A program folder that cannot be written for any user: it does not exist.
    AppState s;
    s.ResolveFolders(root.filePath("gone/rv57"));
    EXPECT_EQ(s.GetConfigFolder(), expected);
    EXPECT_EQ(s.GetSkinsFolder(), root.filePath("gone/skins/"));
}

TEST(ConfigFolder, MadeForTheUserOnly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("home/.config/rv57/");
    ASSERT_TRUE(MakeConfigFolder(folder));
    for (const char* made : {"home/.config/rv57", "home/.config", "home"}) {
        EXPECT_TRUE(QFileInfo(root.filePath(made)).isDir()) << made;
        EXPECT_EQ(ModeOf(root.filePath(made)), 0700u) << made;
    }
    EXPECT_TRUE(MakeConfigFolder(folder));  // already there
    ASSERT_TRUE(WriteFileAtomic(root.filePath("file"), QByteArray("x")).IsOk());
    EXPECT_FALSE(MakeConfigFolder(root.filePath("file/rv57/")));  // a file in the way
}

// The installed program as it runs: the XDG folder is made at start, keeps the user's files, and
// "DestroyDelete" (the close request with the delete code) empties and removes it.
TEST(ConfigFolder, InstalledProgramKeepsAndDeletesTheXdgFolder) {
    test::EnsureCoreApp();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("run"));
    QFile::setPermissions(root.filePath("run"), kUserOnly);
    EnvScope runtime("XDG_RUNTIME_DIR", root.filePath("run").toLocal8Bit());
    EnvScope xdg("XDG_CONFIG_HOME", root.filePath("xdg").toLocal8Bit());
    const QString config = root.filePath("xdg/rv57/");

    auto owned = std::make_unique<AppShell>(
        root.filePath("usr/lib/rv57/rv57"), QStringList{}, std::make_unique<EmulatedBus>(), [] {
            std::vector<std::unique_ptr<TClassDevice>> devices;
            devices.push_back(std::make_unique<TClassDeviceRV57>());
            return devices;
        });
    AppShell& shell = *owned;
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(shell.ConfigFolder(), config);
    ASSERT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(ModeOf(config), 0700u);
    shell.State().languageSetting = 1;
    ASSERT_TRUE(shell.State().SaveLanguageSetting().IsOk());
    EXPECT_TRUE(QFile::exists(config + "config_main.ini"));

    shell.PostPrivateMessage(UM_CLOSE_INSTANCE, kDeleteCode,
                             static_cast<std::intptr_t>(kInstanceGuard));
    WaitUntil([&] { return shell.Ending(); }, 5000);
    ASSERT_TRUE(shell.Ending());
    owned.reset();  // the program's end
    SetApplicationEnding(false);
    EXPECT_FALSE(QFile::exists(config + "config_main.ini"));
    EXPECT_FALSE(QFileInfo::exists(config));
}

// On a Wayland session with XWayland the program asks for X11, unless the user chose a platform.
TEST(Session, QtPlatform) {
    struct Case {
        const char *qpa, *display, *wayland, *expected;
    } cases[] = {
        {"", ":0", "wayland-0", "xcb"},      // Wayland with XWayland
        {"wayland", ":0", "wayland-0", ""},  // the user's choice holds
        {"", "", "wayland-0", ""},           // no XWayland: Qt's own choice
        {"", ":0", "", ""},                  // X11 session
        {"offscreen", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredQtPlatform(c.qpa, c.display, c.wayland), QByteArray(c.expected))
            << c.qpa << "|" << c.display << "|" << c.wayland;
}

// What keeps Qt from starting the platform it would choose, for a one-line message instead of
// Qt's abort; "" where one of the platforms named can start.
TEST(Session, MissingPlatform) {
    const auto installed = [](const QString& file) {
        return file == "libqxcb.so" || file == "libqoffscreen.so";
    };
    struct Case {
        const char *qpa, *display, *wayland, *said;
    } cases[] = {
        {"", ":0", "", ""},
        {"", "", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"", "", "wayland-0",
         "Wayland platform plugin is not installed (Debian package qt6-wayland)"},
        {"wayland", ":0", "wayland-0", "qt6-wayland"},
        {"wayland;xcb", ":0", "wayland-0", ""},  // Qt goes on to the next platform named
        {"wayland-egl:foo;xcb", "", "wayland-0", "qt6-wayland"},  // the first reason is told
        {"xcb", "", "wayland-0", "the X11 platform needs DISPLAY, not set"},
        {"xcb:nograb", ":1", "", ""},
        {"offscreen", "", "", ""},
        {"vnc", "", "", "Qt has no platform plugin named \"vnc\""},
        {";", ":0", "", "names no platform"},
    };
    for (const auto& c : cases) {
        const QString said = MissingPlatform(c.qpa, c.display, c.wayland, installed);
        if (*c.said == 0)
            EXPECT_TRUE(said.isEmpty()) << c.qpa << " said " << said.toStdString();
        else
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.said)))
                << c.qpa << "|" << c.display << "|" << c.wayland << " said " << said.toStdString();
    }
    // An X server that does not answer is told too.
    const auto opens = [](const QByteArray& display) { return display == ":0"; };
    EXPECT_TRUE(MissingPlatform("", ":0", "", installed, opens).isEmpty());
    EXPECT_TRUE(MissingPlatform("xcb", ":7", "", installed, opens)
                    .contains("the X11 display :7 cannot be opened"));
    // With the Wayland plugin, a Wayland session without XWayland starts.
    EXPECT_TRUE(MissingPlatform("", "", "wayland-0", [](const QString& file) {
                    return file == "libqwayland-generic.so";
                }).isEmpty());
}

}  // namespace
