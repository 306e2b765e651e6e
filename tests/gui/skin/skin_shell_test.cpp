// A skinned window dragged on the screen tells the main window it moved: the shell, started as
// the program starts it (emulated keyboard, its own program and runtime folders), receives
// UM_SKIN_MOVED from the skin of the window it names, and only from that one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "common/wait.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"
#include "shell/shell.h"
#include "skintestkit.h"

namespace rv57 {
namespace {

using namespace rv57::test;

class SkinShell : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("prog"));
        ASSERT_TRUE(QDir(root.path()).mkpath("run"));
        QFile::setPermissions(root.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The instance lock and channel live in a runtime folder of the test's own.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", root.filePath("run").toLocal8Bit());

        auto made = MakeEmulatedKeyboardBus({});
        ASSERT_TRUE(made.IsOk());
        EmulatedKeyboardBus* emulated = &made.Value();
        shell = std::make_unique<AppShell>(
            root.filePath("prog/rv57"), QStringList{"Emulate"}, std::move(emulated->bus), [] {
                std::vector<std::unique_ptr<TClassDevice>> devices;
                devices.push_back(std::make_unique<TClassDeviceRV57>());
                return devices;
            });
        QObject::connect(shell.get(), &AppShell::MessageAccepted,
                         [this](unsigned message) { accepted.push_back(message); });
        ASSERT_TRUE(shell->Start());
        shell->PostInit();
    }
    void TearDown() override {
        shell.reset();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    static void Drag(SkinWindow& w) {
        w.Move({60, 60});
        w.Press({60, 60});
        w.Move({70, 65}, true);
        w.Release({70, 65});
    }
    std::size_t Moved() const {
        return std::size_t(std::count(accepted.begin(), accepted.end(), unsigned(UM_SKIN_MOVED)));
    }

    QTemporaryDir root;
    QByteArray savedRuntime;
    std::unique_ptr<AppShell> shell;
    std::vector<unsigned> accepted;
};

TEST_F(SkinShell, TheNamedWindowsDragReachesTheShellADialogsDoesNot) {
    SkinWindow main("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(main.Build());
    shell->SetMessageWindow(main.owner.get());
    SkinWindow dialog("b=Btn,,10,10,30,20\n");
    ASSERT_TRUE(dialog.Build());

    // The dialog's drag goes to the dialog; the main window's, posted after it, to the shell.
    dialog.owner->move(100, 100);
    Drag(dialog);
    EXPECT_EQ(dialog.owner->pos(), QPoint(110, 105));
    Drag(main);
    ASSERT_EQ(WaitUntil([&] { return Moved() > 0; }, 5000), WaitResult::Done);
    QCoreApplication::processEvents();
    EXPECT_EQ(Moved(), 1u);
}

TEST_F(SkinShell, MessagesThroughTheNamedWindowAreChecked) {
    QWidget window;
    shell->SetMessageWindow(&window);
    EXPECT_EQ(shell->MessageWindow(), &window);
    // Wrong guard or code: ignored; then the right one, which arrives after them.
    shell->PostPrivateMessage(UM_SKIN_MOVED, kKeepCode, 0);
    shell->PostPrivateMessage(UM_SKIN_MOVED, kDeleteCode, kInstanceGuard);
    QCoreApplication::postEvent(&window,
                                new PrivateMessageEvent(UM_SKIN_MOVED, kKeepCode, kInstanceGuard));
    ASSERT_EQ(WaitUntil([&] { return Moved() > 0; }, 5000), WaitResult::Done);
    EXPECT_EQ(accepted, std::vector<unsigned>{UM_SKIN_MOVED});
}

}  // namespace
}  // namespace rv57
