// The light-sync setting through the program's start-up: the shell reads "lightSyncData.bin"
// before anything else of the configuration, replaces a damaged one, and keeps the tick timer
// that tells the devices the time, backing off while the window cannot be disturbed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../../support/qtapp.h"
#include "common/savefile.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"
#include "lightsync/lightsync.h"
#include "shell/shell.h"

using namespace rv57;

namespace {

struct ShellRun {
    QTemporaryDir root;
    QString config;
    std::unique_ptr<AppShell> shell;

    explicit ShellRun(const std::optional<QByteArray>& lightSyncFile) {
        test::EnsureCoreApp();
        QDir(root.path()).mkpath(QStringLiteral("prog/config"));
        QDir(root.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toLocal8Bit());
        config = root.filePath(QStringLiteral("prog/config/"));
        if (lightSyncFile) {
            EXPECT_TRUE(WriteFileAtomic(config + kLightSyncFileName, *lightSyncFile).IsOk());
        }
        auto made = MakeEmulatedKeyboardBus({});
        EmulatedKeyboardBus* emulated = &made.Value();  // no files asked for: it cannot fail
        shell = std::make_unique<AppShell>(
            root.filePath(QStringLiteral("prog/rv57")), QStringList{QStringLiteral("Emulate")},
            std::move(emulated->bus), [] {
                std::vector<std::unique_ptr<TClassDevice>> devices;
                devices.push_back(std::make_unique<TClassDeviceRV57>());
                return devices;
            });
    }
};

// Gives the exact bytes that the setting has on disk.
QByteArray FileOf(const LightSyncData& d) {
    const LightSyncFile f = LightSyncFile::From(d);
    return QByteArray(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
}

}  // namespace

TEST(LightSyncStartup, TheShellKeepsAGoodFileAndRewritesADamagedOne) {
    LightSyncData custom = LightSyncData::Default();
    // The two cases below can be told apart only while these values differ from the defaults.
    custom.Set<LightSyncData::Speed>(1);
    custom.Set<LightSyncData::DeviceTypes>(1);
    QByteArray damaged = FileOf(custom);
    // One changed byte is enough for the whole file to be rejected in favour of the defaults.
    damaged[49] = 0;
    for (const auto& [content, expected] :
         {std::pair{FileOf(custom), custom}, std::pair{damaged, LightSyncData::Default()}}) {
        ShellRun run(content);
        ASSERT_TRUE(run.shell->Start());
        EXPECT_EQ(run.shell->State().lightSync.saved, expected);
        EXPECT_EQ(run.shell->State().lightSync.working, expected);
        // The file is compared as well: a good one keeps its bytes, and a damaged one now holds
        // the defaults.
        EXPECT_EQ(*ReadWholeFile(run.config + kLightSyncFileName), FileOf(expected));
    }
}

TEST(LightSyncStartup, TheTickTimerWaitsWhileTheWindowIsBusyOrAMenuIsOpen) {
    ShellRun run(std::nullopt);
    ASSERT_TRUE(run.shell->Start());
    QTimer& timer = run.shell->LightSyncTimer();
    // Start leaves the timer idle; PostInit is what sets it going.
    EXPECT_FALSE(timer.isActive());
    run.shell->PostInit();
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), AppShell::kLightSyncTickMs);

    AppState& st = run.shell->State();
    st.menuOpen = true;
    // The tick is called directly, so the test does not wait for real periods.
    run.shell->LightSyncTick();
    EXPECT_EQ(timer.interval(), AppShell::kLightSyncRetryMs);
    // A second blocked tick keeps the same retry interval instead of lengthening it.
    run.shell->LightSyncTick();
    EXPECT_EQ(timer.interval(), AppShell::kLightSyncRetryMs);
    st.menuOpen = false;
    // The menu is closed first, so the busy count alone holds the tick back here. It is a depth,
    // and each increment needs its decrement.
    ++st.busyDepth;
    run.shell->LightSyncTick();
    EXPECT_EQ(timer.interval(), AppShell::kLightSyncRetryMs);
    --st.busyDepth;
    // The first tick that could send returns to the long period.
    run.shell->LightSyncTick();
    EXPECT_EQ(timer.interval(), AppShell::kLightSyncTickMs);
    EXPECT_TRUE(timer.isActive());

    // Sending the tick elsewhere restarts the period, and a stopped timer stays stopped.
    timer.stop();
    // Both calls set the period while the timer runs, so each must leave a stopped one alone.
    run.shell->SendTickToAll();
    run.shell->LightSyncTick();
    EXPECT_FALSE(timer.isActive());
}
