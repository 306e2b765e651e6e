// A real Windows program under Wine switches the emulated keyboard through the real main
// window: a tiny console program is cross-compiled with MinGW, run by wine64 in a private
// prefix, and the profile linked to its .exe is shown when it starts (and stays when it ends).
// Without Wine or the cross compiler the test says SKIPPED and why.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "../../support/mainwindowkit.h"
#include "common/savefile.h"
#include "common/wait.h"
#include "platform/processwatch.h"

using namespace rv57;
using rv57::test::MainWindowRig;

namespace {

// Waits until a file named "quit" appears beside it (at most a minute), then ends with 0.
constexpr char kGameSource[] = R"(#include <windows.h>
int main(void) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    while (n > 0 && path[n - 1] != '\\') --n;
    lstrcpyA(path + n, "quit");
    for (int i = 0; i < 1200; ++i) {
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(50);
    }
    return 3;
}
)";

QString Wine() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wine64"));
    if (!onPath.isEmpty()) return onPath;
    // Debian's wine64 package keeps the loader out of PATH.
    const QString debian = QStringLiteral("/usr/lib/wine/wine64");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

QString WineServer(const QString& wine) {
    const QString beside = QFileInfo(wine).dir().filePath(QStringLiteral("wineserver"));
    return QFileInfo(beside).isExecutable()
               ? beside
               : QStandardPaths::findExecutable(QStringLiteral("wineserver"));
}

// A private prefix, without a display and with Wine quiet.
QProcessEnvironment WineEnvironment(const QString& prefix) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No Mono or Gecko installer at the prefix's creation.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

void LinkProfile(TClassDeviceRV57* model, int profile, const QString& text) {
    char16_t* link = nullptr;
    model->GetProfileInfo(profile, link);
    ASSERT_NE(link, nullptr);
    std::fill_n(link, ProfileBlock::kPathChars + 1, u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), link);
    ASSERT_TRUE(model->SaveProfiles(profile).IsOk());
}

}  // namespace

TEST(WineGame, TheProfileLinkedToTheExeIsShownWhileItRunsUnderWine) {
    const QString wine = Wine();
    if (wine.isEmpty())
        GTEST_SKIP() << "wine64 is not installed (scripts/setup --tests installs it)";
    const QString cc = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc"));
    if (cc.isEmpty())
        GTEST_SKIP() << "x86_64-w64-mingw32-gcc is not installed (scripts/setup --tests installs "
                        "gcc-mingw-w64-x86-64)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("My Games/Tiny"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/tiny.c");
    const QString exe = folder + QStringLiteral("/Tiny.exe");
    ASSERT_TRUE(WriteFileAtomic(source, QByteArray(kGameSource)).IsOk());
    QProcess compile;
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(cc, {QStringLiteral("-O2"), QStringLiteral("-o"), exe, source});
    ASSERT_TRUE(compile.waitForFinished(120000));
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAll().toStdString();

    // The first run of a prefix creates it, which takes a while.
    const QProcessEnvironment env = WineEnvironment(dir.filePath(QStringLiteral("prefix")));
    QProcess boot;
    boot.setProcessEnvironment(env);
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.start(wine, {QStringLiteral("wineboot"), QStringLiteral("-i")});
    if (!boot.waitForFinished(240000) || boot.exitCode() != 0 ||
        !QFileInfo(dir.filePath(QStringLiteral("prefix/dosdevices/c:"))).exists()) {
        boot.kill();
        GTEST_SKIP() << "wine64 cannot create a prefix here: "
                     << boot.readAll().right(400).toStdString();
    }
    struct StopServer {
        QString server;
        QProcessEnvironment env;
        ~StopServer() {
            if (server.isEmpty()) return;
            QProcess kill;
            kill.setProcessEnvironment(env);
            kill.start(server, {QStringLiteral("-k")});
            kill.waitForFinished(10000);
        }
    } stopServer{WineServer(wine), env};

    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57* model = rig.Model();
    constexpr int kLinked = 3;
    rig.form->SelectProfile(1, 0);
    ASSERT_EQ(model->ShownProfile, 1);
    // Linked as the file picked on disk; the process names it on its command line.
    LinkProfile(model, kLinked, exe);
    ASSERT_TRUE(rig.shell->Games().Watcher().Running());

    QProcess game;
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::MergedChannels);
    game.start(wine, {exe});
    ASSERT_TRUE(game.waitForStarted());
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == kLinked; }, 60000), WaitResult::Done)
        << "the Windows program did not switch the profile";
    EXPECT_EQ(WaitUntil([&] { return model->ActiveProfile == kLinked; }, 10000), WaitResult::Done);

    ASSERT_TRUE(WriteFileAtomic(folder + QStringLiteral("/quit"), QByteArray("1")).IsOk());
    ASSERT_TRUE(game.waitForFinished(60000));
    EXPECT_EQ(game.exitCode(), 0) << game.readAll().toStdString();
    // The profile stays when the program ends (no switch back).
    SleepInEventLoop(3 * ProcessWatcher::kDefaultIntervalMs);
    EXPECT_EQ(model->ShownProfile, kLinked);

    // Typed as a Windows path instead, in other letter case, started by its Windows path.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/quit")));
    QString windowsPath = QStringLiteral("Z:") + exe;
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    LinkProfile(model, kLinked, QString());
    LinkProfile(model, 2,
                windowsPath.toUpper().replace(QStringLiteral(".EXE"), QStringLiteral(".exe")));
    game.start(wine, {windowsPath});
    ASSERT_TRUE(game.waitForStarted());
    EXPECT_EQ(WaitUntil([&] { return model->ShownProfile == 2; }, 60000), WaitResult::Done);
    ASSERT_TRUE(WriteFileAtomic(folder + QStringLiteral("/quit"), QByteArray("1")).IsOk());
    ASSERT_TRUE(game.waitForFinished(60000));
}
