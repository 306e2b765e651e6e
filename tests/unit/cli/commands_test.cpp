// rv57ctl's context and commands in-process, where the bus's transfer log and the instance
// lock can be looked at while a command runs or right after it.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "../../support/qtapp.h"
#include "cli/cli.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"

namespace rv57 {
namespace {

int RunCommand(CliContext& ctx, const char* name, const QStringList& args = {}) {
    for (auto group : {DeviceCommands, KeyboardCommands, EmulatorCommands})
        for (const CliCommand& c : group())
            if (QLatin1String(c.name) == QLatin1String(name)) return c.run(ctx, args);
    ADD_FAILURE() << "no command " << name;
    return -1;
}

class CliContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath("config/");
        ctx.configDir = config;
        ctx.services = std::make_unique<PlainAppServices>(dir.filePath("skins/"), config);
        SetServices(ctx.services.get());
    }
    void TearDown() override { SetServices(nullptr); }

    QTemporaryDir dir;
    QString config;
    CliContext ctx;
};

// A damaged keyboard is only looked at: the transfers are the status query and the reads,
// nothing is set or written, and no file appears.
TEST_F(CliContextTest, ReadOfADamagedKeyboardOnlyReads) {
    ctx.emulate = true;
    EmulatedRv57* kb = ctx.Emulator();
    ASSERT_NE(kb, nullptr);
    ASSERT_TRUE(kb->PokeMemory(0x0002, std::vector<std::uint8_t>{3}));
    const auto before = kb->State();

    EXPECT_EQ(RunCommand(ctx, "read"), kExitFailed);  // checksums bad

    EXPECT_EQ(kb->State(), before);
    ASSERT_NE(ctx.Bus(), nullptr);
    int reads = 0;
    for (const auto& t : ctx.Bus()->Log()) {
        switch (t.kind) {
            case EmulatedBus::TransferKind::SetFeature:
                ADD_FAILURE() << "feature " << int(t.reportId) << " set";
                break;
            case EmulatedBus::TransferKind::Output:
                ASSERT_GE(t.bytes.size(), 2u);
                EXPECT_TRUE(t.bytes[1] == 0x01 || t.bytes[1] == 0x03)
                    << "command " << int(t.bytes[1]);
                reads += t.bytes[1] == 0x03;
                break;
            default:
                break;
        }
    }
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(QDir(config).exists());
}

// Once rv57ctl has a real controller, the program's instance lock stays taken until the
// context goes, and a held lock keeps rv57ctl away from the keyboard.
TEST(CliLockTest, HeldForTheWholeRunAndRespected) {
    test::EnsureCoreApp();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString lockPath = InstanceLockPath();
    ASSERT_TRUE(lockPath.startsWith(runtime.path()));
    {
        auto ctx = std::make_unique<CliContext>();
        ASSERT_NE(ctx->Controller(), nullptr);
        EXPECT_TRUE(ctx->HoldsInstanceLock());
        InstanceLock program(lockPath);
        EXPECT_EQ(program.Acquire(), InstanceLock::Result::AlreadyHeld);
        ctx.reset();
        EXPECT_EQ(program.Acquire(), InstanceLock::Result::Acquired);

        CliContext refused;
        EXPECT_EQ(refused.Controller(), nullptr);
        EXPECT_FALSE(refused.HoldsInstanceLock());
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

}  // namespace
}  // namespace rv57
