// The program's start-up with the emulated keyboard, as main() runs it: the shell, its device
// table and the first scan. What the keyboard connection does to the user's profile files is
// checked on disk.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>

#include "../../support/qtapp.h"
#include "common/ini.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "common/wait.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"
#include "shell/shell.h"

using namespace rv57;

namespace {

// Profile i as the user left it: a name of its own and settings of its own.
ProfileRecord UserProfile(int i) {
    ProfileRecord p = ProfileRecord::Default(i);
    WriteUtf16Buffer(p.Span<ProfileRecord::Name>(), QStringLiteral("Game %1").arg(i * 11));
    SettingsBlock s = p.SettingsCopy();
    s.Set<SettingsBlock::Brightness>(static_cast<std::uint8_t>(i));
    s.Set<SettingsBlock::Effect>(static_cast<std::uint8_t>(10 + i));
    s.UpdateChecksum();
    p.StoreSettings(s);
    p.UpdateChecksums();
    return p;
}

}  // namespace

TEST(AppStartup, AKeyboardThatNeedsAWriteBackKeepsEveryProfileFile) {
    test::EnsureCoreApp();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("prog/config")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A runtime folder of its own keeps the instance lock apart from other runs.
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toLocal8Bit());
    const QString config = root.filePath(QStringLiteral("prog/config/"));

    constexpr int kActive = 3;
    std::array<QByteArray, kProfileCount> before;
    for (int i = 0; i < kProfileCount; ++i) {
        const ProfileRecord p = UserProfile(i);
        ASSERT_TRUE(WriteFileAtomic(config + ProfileFileName(i), p.span()).IsOk());
        before[static_cast<std::size_t>(i)] = *ReadWholeFile(config + ProfileFileName(i));
    }
    ASSERT_TRUE(WriteIniValue(config + QStringLiteral("config_RV57.ini"), "Setting",
                              "ActiveProfile", std::to_string(kActive))
                    .IsOk());

    // The keyboard's settings fail their check: the connection writes the active profile back.
    auto made = MakeEmulatedKeyboardBus({});
    ASSERT_TRUE(made.IsOk());
    EmulatedKeyboardBus* emulated = &made.Value();
    const std::shared_ptr<EmulatedRv57> keyboard = emulated->keyboard;
    keyboard->CorruptChecksum(emu::MemoryBlock::Settings);

    TClassDeviceRV57* model = nullptr;
    {
        AppShell shell(root.filePath(QStringLiteral("prog/rv57")), {QStringLiteral("Emulate")},
                       std::move(emulated->bus), [&model] {
                           std::vector<std::unique_ptr<TClassDevice>> devices;
                           auto device = std::make_unique<TClassDeviceRV57>();
                           model = device.get();
                           devices.push_back(std::move(device));
                           return devices;
                       });
        ASSERT_TRUE(shell.Start());
        shell.PostInit();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(WaitUntil([&] { return model->Initialised; }, 20000), WaitResult::Done);
        EXPECT_TRUE(keyboard->AnsweredCount(kCmdBeginWrite) > 0);
    }

    // The active profile went to the keyboard whole; every file still holds the user's profile.
    const ProfileRecord active = UserProfile(kActive);
    const auto onKeyboard = keyboard->ReadBlock(emu::MemoryBlock::Settings);
    EXPECT_TRUE(std::ranges::equal(onKeyboard, active.Span<ProfileRecord::Settings>()));
    for (int i = 0; i < kProfileCount; ++i) {
        SCOPED_TRACE(i);
        const auto file = ReadProfileFile(config + ProfileFileName(i));
        ASSERT_TRUE(file.IsOk());
        EXPECT_EQ(file.Value().NameText(), QStringLiteral("Game %1").arg(i * 11));
        EXPECT_TRUE(std::ranges::equal(file.Value().Span<ProfileRecord::Settings>(),
                                       UserProfile(i).Span<ProfileRecord::Settings>()));
        EXPECT_EQ(*ReadWholeFile(config + ProfileFileName(i)), before[static_cast<std::size_t>(i)]);
    }
}
