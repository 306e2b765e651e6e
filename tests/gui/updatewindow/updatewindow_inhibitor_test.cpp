// The update window keeps the computer from suspending for the whole update, restart and
// return included, and lets go however the update ends: a private system bus with a logind
// stand-in records the lock. In a program of its own, so that the system bus is the private
// one from the first use on.

#include <gtest/gtest.h>

#include <QTimer>

#include "../../support/envscope.h"
#include "../../support/fakelogind.h"
#include "../../support/mainwindowkit.h"
#include "../../support/sessionbus.h"
#include "updatewindow/updatewindow.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

TEST(UpdateWindowInhibitor, HeldForTheWholeUpdateAndReleasedHoweverItEnds) {
    const test::SessionBus bus;
    const QString address = bus.Address();
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon is needed for this test";
    test::EnvScope systemBus("DBUS_SYSTEM_BUS_ADDRESS", address.toLatin1());

    MainWindowRig rig(QStringList{QStringLiteral("Emulate")}, false);
    test::FakeLogind logind;
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

    rig.kbd->SetFirmwareVersion(0x0005);  // unsupported: the built-in image is offered
    rig.slot = rig.bus->Plug(rig.kbd);
    rig.form->UpdateDriver().SetRestartTimeouts(10000, 10000);
    ASSERT_TRUE(rig.WaitShown());
    TFormUpdate& w = *rig.form->UpdateWindow();

    // Whether the lock was held at every look while the update ran: at each firmware transfer,
    // and every few milliseconds while the keyboard restarts off the bus.
    // Once the lock is let go the update may still be telling the user how it ended; from then
    // on no transfer may reach the keyboard.
    struct Watch {
        int looks = 0, held = 0, offBus = 0, transfersAfterRelease = 0;
    } watch;
    auto look = [&](bool transfer) {
        if (!rig.form->UpdateDriver().UpdateBusy() || logind.readEnd < 0) return;
        const int state = logind.LockState();
        if (state == 0) {
            watch.transfersAfterRelease += transfer;
            return;
        }
        ++watch.looks;
        watch.held += state == 1;
        watch.offBus += !rig.Model()->IsConnected();
    };
    rig.bus->OnTransfer = [&](const EmulatedBus::Transfer&) { look(true); };
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { look(false); });
    timer.start();

    struct Case {
        const char* name;
        int cutAt;  // 0: no cut
        int text;
    };
    for (const Case c : {Case{"whole update", 0, 230}, Case{"pulled out while writing", 40, 225}}) {
        SCOPED_TRACE(c.name);
        watch = {};
        if (c.cutAt > 0) {
            // Plugged in again as it left the factory, so that the update is offered again.
            rig.bus->UnplugAll();
            ASSERT_TRUE(WaitUntil([&] { return !rig.Model()->IsConnected(); }, 5000) ==
                        WaitResult::Done);
            emu::EmulatorState factory = rig.kbd->State();
            factory.firmwareVersion = 0x0005;
            factory.applicationWritten = false;
            rig.kbd->SetState(factory);
            rig.slot = rig.bus->Plug(rig.kbd);
            ASSERT_TRUE(rig.WaitShown());
            ASSERT_TRUE(WaitUntil([&] { return rig.shell->State().updateCount == 1; }, 5000) ==
                        WaitResult::Done);
        }
        const QString want = rig.form->GetText(c.text);
        bool ended = false;
        MainWindowRig::Whenever(
            [&w] { return IsInModalLoop(&w) && w.ProgressSkin() != nullptr; },
            [&] {
                MainWindowRig::Whenever(
                    [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
                    [&] {
                        if (c.cutAt > 0) rig.bus->UnplugAtTransfer(c.cutAt);
                        TFormHint& f = FormHint();
                        MainWindowRig::ClickIn(*f.MessageSkin, *f.Image1, "Ok", &rig.input);
                    });
                ended = WaitUntil(
                            [&] {
                                const TSkinButton* b =
                                    w.ProgressSkin()->FindButton("Caption State");
                                return !rig.form->UpdateDriver().UpdateBusy() && b &&
                                       b->Caption == want;
                            },
                            30000) == WaitResult::Done;
                MainWindowRig::ClickIn(*w.ProgressSkin(), *w.Image2, "Close", &rig.input);
            });
        ASSERT_TRUE(rig.Click("Update Button"));
        ASSERT_TRUE(ended);
        EXPECT_EQ(logind.arguments.value(0), QStringLiteral("sleep:shutdown"));
        EXPECT_EQ(logind.arguments.value(3), QStringLiteral("block"));
        EXPECT_GT(watch.looks, 0);
        EXPECT_EQ(watch.held, watch.looks);
        EXPECT_EQ(watch.transfersAfterRelease, 0);
        if (c.cutAt == 0) {
            EXPECT_GT(watch.offBus, 0) << "the restart was watched";
        }
        EXPECT_TRUE(logind.Released());
        rig.bus->ClearFaults();
        if (c.cutAt > 0) break;
        logind.arguments.clear();
    }
}

}  // namespace
}  // namespace rv57
