// The update window started from the main window as the user starts it, on the emulated
// keyboard, driven by skin control names: whole updates from the list and from a chosen file,
// refused files, a declined confirmation, and an unplug in the middle of a download.

#include "updatewindow/updatewindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include "../../support/mainwindowkit.h"
#include "firmware/builtinimage.h"
#include "firmware/firmwareimage.h"
#include "firmware/hexfile.h"
#include "lang/textids.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

constexpr std::uint16_t kBuiltInVersion = 0x0006;
constexpr std::uint16_t kUnsupportedVersion = 0x0005;  // below what the program supports

QString Caption(const TSkin& s, const char* name) {
    const TSkinButton* b = s.FindButton(name);
    return b ? b->Caption : QStringLiteral("<missing>");
}

// The main window with the emulated keyboard plugged in at firmware `version`.
std::unique_ptr<MainWindowRig> StartWith(std::uint16_t version) {
    auto rig = std::make_unique<MainWindowRig>(QStringList{QStringLiteral("Emulate")}, false);
    rig->kbd->SetFirmwareVersion(version);
    rig->slot = rig->bus->Plug(rig->kbd);
    // A keyboard that never comes back would fail well within these.
    rig->form->UpdateDriver().SetRestartTimeouts(10000, 10000);
    return rig;
}

// Opens the update window with a click on `button` of the main window and runs `body` once the
// window's modal loop runs; answers whether `body` ran before the window closed.
bool InWindow(MainWindowRig& rig, const std::string& button,
              const std::function<void(TFormUpdate&)>& body) {
    TFormUpdate& w = *rig.form->UpdateWindow();
    bool ran = false;
    MainWindowRig::Whenever([&w] { return IsInModalLoop(&w) && w.ProgressSkin() != nullptr; },
                            [&] {
                                ran = true;
                                body(w);
                            });
    if (!rig.Click(button)) return false;
    return ran && !w.isVisible();
}

// Runs the loop until the driver is idle and the state caption shows text `id`.
bool WaitForState(MainWindowRig& rig, TFormUpdate& w, int id) {
    const QString want = rig.form->GetText(id);
    return WaitUntil(
               [&] {
                   return !rig.form->UpdateDriver().UpdateBusy() &&
                          Caption(*w.ProgressSkin(), "Caption State") == want;
               },
               30000) == WaitResult::Done;
}

// Watches a download: whether the main window and the close buttons were ever enabled while it
// ran, and whether the window stayed open when asked to close at its start.
struct RunWatch {
    bool sawDownload = false;
    bool keptOpen = false;
    bool mainEnabled = false;
    bool closeEnabled = false;
    // The keyboard restarting at the end of the update left the main window or its device list.
    bool mainHidden = false;
    bool deviceDropped = false;
    QTimer timer;
    RunWatch(MainWindowRig& rig, TFormUpdate& w) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, &rig, &w] {
            if (rig.form->UpdateDriver().UpdateBusy()) {
                mainHidden |= !rig.form->isVisible();
                deviceDropped |= !rig.Model()->IsAvailable(true);
            }
            if (!rig.form->UpdateDriver().DownloadRunning() || !w.ProgressSkin()) return;
            if (!sawDownload) {
                // A close request from the window manager must not end the window mid-run.
                w.close();
                keptOpen = w.isVisible() && IsInModalLoop(&w);
            }
            sawDownload = true;
            mainEnabled |= rig.form->isEnabled();
            const TSkin& s = *w.ProgressSkin();
            closeEnabled |= s.IsButtonEnabled("Close") || s.IsButtonEnabled("Exit");
        });
        timer.start();
    }
};

// The built-in image as a HEX file named `name` in the rig's folder, with its header rewritten
// for `version` when that is given (the name must then carry the new image sum).
QString WriteImageFile(MainWindowRig& rig, const QString& name, std::uint16_t* version = nullptr,
                       std::uint16_t* sum = nullptr) {
    fw::FirmwareImage image;
    const auto builtIn = fw::BuiltInFirmwareImage();
    std::copy(builtIn.begin(), builtIn.end(), image.Data().begin());
    if (version) {
        EXPECT_TRUE(
            fw::WriteImageHeader(image.Data(), "Vamu-KB-QP4412C", *version, image.EndAddress()));
    }
    image.Seal();
    if (sum) *sum = image.ImageSum();
    const QString path = rig.dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        QByteArray::fromStdString(fw::WriteHexText(image.Data(), 0, fw::kBuiltInImageSize - 1)));
    return path;
}

TEST(UpdateWindow, UpdatesTheTickedKeyboardFromTheList) {
    auto rigOwned = StartWith(kUnsupportedVersion);
    MainWindowRig& rig = *rigOwned;
    ASSERT_TRUE(rig.WaitShown());
    const TSkin& main = rig.Skin();
    EXPECT_EQ(rig.shell->State().updateCount, 1);
    EXPECT_EQ(Caption(main, "Update Tool"), "1");
    EXPECT_TRUE(main.IsButtonEnabled("Update Button"));
    const QString description =
        QStringLiteral("RV57(RV57 F/W file, V: %1)").arg(FormatVersion(kBuiltInVersion));
    EXPECT_TRUE(main.FindButton("Update Tool")->HintText.endsWith("\n" + description));

    bool checked = false;
    ASSERT_TRUE(InWindow(rig, "Update Tool", [&](TFormUpdate& w) {
        EXPECT_FALSE(w.LocalMode());
        const TSkin& list = *w.ListSkin();
        EXPECT_TRUE(list.FindButton("DeviceSel1")->Visible);
        EXPECT_FALSE(list.FindButton("DeviceSel2")->Visible);
        EXPECT_EQ(Caption(list, "DeviceSel1"), description);
        EXPECT_FALSE(list.IsButtonChecked("DeviceSel1"));
        EXPECT_FALSE(list.IsButtonEnabled("Download"));
        // Ticking the row enables "Update", unticking disables it again.
        for (bool tick : {true, false, true}) {
            ASSERT_TRUE(rig.ClickOn(w.ListSkin(), "DeviceSel1"));
            EXPECT_EQ(list.IsButtonEnabled("Update"), tick);
        }

        RunWatch watch(rig, w);
        ASSERT_TRUE(rig.ClickOn(w.ListSkin(), "Update"));
        ASSERT_TRUE(WaitForState(rig, w, 230));  // "Firmware update is successful."
        EXPECT_TRUE(w.ProgressViewActive());
        EXPECT_TRUE(watch.sawDownload);
        EXPECT_TRUE(watch.keptOpen);
        EXPECT_FALSE(watch.mainEnabled);
        EXPECT_FALSE(watch.closeEnabled);
        EXPECT_FALSE(watch.mainHidden);
        EXPECT_FALSE(watch.deviceDropped);
        EXPECT_GE(rig.kbd->RestartCount(), 1);
        EXPECT_TRUE(rig.form->isEnabled());
        const TSkin& progress = *w.ProgressSkin();
        EXPECT_EQ(progress.FindButton("ProgressBar")->ProgressValue,
                  progress.FindButton("ProgressBar")->ProgressMax);
        EXPECT_TRUE(progress.IsButtonEnabled("Close"));
        checked = true;
        rig.ClickOn(w.ProgressSkin(), "Close");
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(rig.kbd->FirmwareVersion(), kBuiltInVersion);
    ASSERT_TRUE(WaitUntil([&] { return rig.Model()->IsConnected(); }, 5000) == WaitResult::Done);
    EXPECT_EQ(rig.Model()->FirmwareVersion, kBuiltInVersion);
    EXPECT_TRUE(rig.Model()->FirmwareSupported);
    // Nothing is on offer any more.
    EXPECT_EQ(rig.shell->State().updateCount, 0);
    EXPECT_FALSE(main.IsButtonEnabled("Update Button"));
}

TEST(UpdateWindow, RefusesBadFilesAndWritesAGoodOne) {
    auto rigOwned = StartWith(kBuiltInVersion);
    MainWindowRig& rig = *rigOwned;
    ASSERT_TRUE(rig.WaitShown());
    EXPECT_EQ(rig.shell->State().updateCount, 0);
    EXPECT_TRUE(rig.Skin().IsButtonEnabled("Update Tool"));

    const QString errorText =
        rig.form->GetText(text::kFirmwareFileError);  // "Firmware file error!"
    const struct {
        const char* why;
        QString path;
    } refused[] = {
        {"sum in the name differs",
         WriteImageFile(rig, "Vamu-KB-QP4412C-190903-1.00-0006-DC72.hex")},
        {"mixed-case extension", WriteImageFile(rig, "Vamu-KB-QP4412C-190903-1.00-0006-DC71.Hex")},
        {"another prefix", WriteImageFile(rig, "Other-KB-QP4412C-190903-1.00-0006-DC71.hex")},
        {"no such file", rig.dir.filePath("Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex")},
    };
    std::uint16_t newVersion = 0x0007, sum = 0;
    const QString good = WriteImageFile(rig, "new.hex", &newVersion, &sum);
    const QString goodPath = rig.dir.filePath(
        QStringLiteral("Vamu-KB-QP4412C-201201-1.01-0007-%1.hex")
            .arg(QString::number(sum, 16).rightJustified(4, QLatin1Char('0')).toUpper()));
    ASSERT_TRUE(QFile::rename(good, goodPath));

    ASSERT_TRUE(InWindow(rig, "Update Tool", [&](TFormUpdate& w) {
        EXPECT_TRUE(w.LocalMode());
        EXPECT_TRUE(w.ProgressViewActive());
        const TSkin& s = *w.ProgressSkin();
        EXPECT_TRUE(s.IsButtonEnabled("Borwse"));

        // A cancelled dialog changes nothing.
        ASSERT_TRUE(rig.ClickOn(w.ProgressSkin(), "Borwse"));
        EXPECT_EQ(rig.dialogs->opened, 1);
        EXPECT_EQ(rig.dialogs->lastFilter,
                  "RV57 F/W file|Vamu-KB-QP4412C-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?.HEX");
        EXPECT_TRUE(w.EditLocalFirmwareName->text().isEmpty());

        for (const auto& c : refused) {
            rig.dialogs->answers = {c.path};
            QString seen;
            rig.AnswerMessage("Ok", &seen);
            ASSERT_TRUE(rig.ClickOn(w.ProgressSkin(), "Borwse")) << c.why;
            EXPECT_EQ(seen, errorText) << c.why;
            EXPECT_EQ(w.EditLocalFirmwareName->text(), c.path) << c.why;
            EXPECT_TRUE(s.IsButtonEnabled("Close")) << c.why;
            EXPECT_TRUE(s.IsButtonEnabled("Borwse")) << c.why;
        }
        EXPECT_EQ(rig.kbd->FirmwareVersion(), kBuiltInVersion);

        // A good file is confirmed with its version and written.
        rig.dialogs->answers = {goodPath};
        QString question;
        rig.AnswerMessage("Ok", &question);
        RunWatch watch(rig, w);
        ASSERT_TRUE(rig.ClickOn(w.ProgressSkin(), "Borwse"));
        EXPECT_EQ(question, rig.form->GetText(text::kConfirmUpdate) +
                                QStringLiteral("\n\n(FW: %1)").arg(FormatVersion(newVersion)));
        ASSERT_TRUE(WaitForState(rig, w, 230));
        EXPECT_TRUE(watch.sawDownload);
        EXPECT_FALSE(watch.closeEnabled);
        EXPECT_FALSE(watch.mainEnabled);
        rig.ClickOn(w.ProgressSkin(), "Close");
    }));
    EXPECT_EQ(rig.kbd->FirmwareVersion(), newVersion);
    ASSERT_TRUE(WaitUntil([&] { return rig.Model()->IsConnected(); }, 5000) == WaitResult::Done);
    EXPECT_EQ(rig.Model()->FirmwareVersion, newVersion);
}

TEST(UpdateWindow, FirmwareSideDeclinedClosesAndAnUnplugEndsInItsStateText) {
    auto rigOwned = StartWith(kUnsupportedVersion);
    MainWindowRig& rig = *rigOwned;
    ASSERT_TRUE(rig.WaitShown());
    TFormUpdate& w = *rig.form->UpdateWindow();

    // Declining the confirmation closes the window with nothing written.
    QString question, title;
    MainWindowRig::Whenever(
        [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
        [&] {
            TFormHint& f = FormHint();
            question = Caption(*f.MessageSkin, "Caption Message");
            title = Caption(*f.MessageSkin, "Caption Title");
            EXPECT_EQ(w.EditLocalFirmwareName->text(),
                      QStringLiteral("RV57(V: %1)").arg(FormatVersion(kBuiltInVersion)));
            rig.ClickOn(f.MessageSkin.get(), "Cancel");
        });
    ASSERT_TRUE(rig.Click("Update Button"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(question, rig.form->GetText(text::kConfirmUpdate) +
                            QStringLiteral("\n\n(FW: %1)").arg(FormatVersion(kBuiltInVersion)));
    EXPECT_EQ(title, "RV57");
    EXPECT_EQ(rig.kbd->FirmwareVersion(), kUnsupportedVersion);

    // Accepted, the keyboard leaves in the middle of writing.
    ASSERT_TRUE(InWindow(rig, "Update Button", [&](TFormUpdate& win) {
        MainWindowRig::Whenever([] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
                                [&] {
                                    rig.bus->UnplugAtTransfer(40);
                                    TFormHint& f = FormHint();
                                    rig.ClickOn(f.MessageSkin.get(), "Ok");
                                });
        ASSERT_TRUE(WaitForState(rig, win, 225));  // "Data write failed!"
        // The window is usable again: it closes by its buttons.
        const TSkin& s = *win.ProgressSkin();
        EXPECT_TRUE(s.IsButtonEnabled("Close"));
        EXPECT_TRUE(s.IsButtonEnabled("Exit"));
        EXPECT_FALSE(s.IsButtonEnabled("Borwse"));
        EXPECT_TRUE(rig.form->isEnabled());
        rig.ClickOn(win.ProgressSkin(), "Close");
    }));
    rig.bus->ClearFaults();

    // Plugged in again it is in its boot loader, the flash erased and half written; it is
    // offered, and a second attempt from the list succeeds.
    rig.slot = rig.bus->Plug(rig.kbd);
    ASSERT_TRUE(rig.WaitShown());
    ASSERT_TRUE(WaitUntil([&] { return rig.shell->State().updateCount == 1; }, 5000) ==
                WaitResult::Done);
    EXPECT_TRUE(rig.kbd->InBootLoader());
    EXPECT_EQ(rig.Model()->FirmwareVersion, 0);
    ASSERT_TRUE(InWindow(rig, "Update Tool", [&](TFormUpdate& win) {
        ASSERT_TRUE(rig.ClickOn(win.ListSkin(), "DeviceSel1"));
        ASSERT_TRUE(rig.ClickOn(win.ListSkin(), "Update"));
        ASSERT_TRUE(WaitForState(rig, win, 230));
        rig.ClickOn(win.ProgressSkin(), "Close");
    }));
    EXPECT_EQ(rig.kbd->FirmwareVersion(), kBuiltInVersion);
}

// Firmware newer than the image (here one the program does not support, so it is offered) is
// not replaced from the list unasked: declined, nothing is written; accepted, the image goes on.
TEST(UpdateWindow, NewerFirmwareIsReplacedOnlyWhenTheUserSaysSo) {
    constexpr std::uint16_t kNewer = 0x0100;
    auto rigOwned = StartWith(kNewer);
    MainWindowRig& rig = *rigOwned;
    ASSERT_TRUE(rig.WaitShown());
    EXPECT_EQ(rig.shell->State().updateCount, 1);
    for (const char* answer : {"Cancel", "Ok"}) {
        SCOPED_TRACE(answer);
        int asked = 0;
        ASSERT_TRUE(InWindow(rig, "Update Tool", [&](TFormUpdate& win) {
            MainWindowRig::Whenever(
                [] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
                [&] {
                    ++asked;
                    TFormHint& f = FormHint();
                    MainWindowRig::ClickIn(*f.MessageSkin, *f.Image1, answer, &rig.input);
                });
            // The row stays ticked from the first time.
            if (!win.ListSkin()->IsButtonChecked("DeviceSel1")) {
                ASSERT_TRUE(rig.ClickOn(win.ListSkin(), "DeviceSel1"));
            }
            ASSERT_TRUE(rig.ClickOn(win.ListSkin(), "Update"));
            ASSERT_TRUE(WaitUntil(
                            [&] {
                                return !rig.form->UpdateDriver().UpdateBusy() &&
                                       win.ProgressSkin()->IsButtonEnabled("Close");
                            },
                            30000) == WaitResult::Done);
            rig.ClickOn(win.ProgressSkin(), "Close");
        }));
        EXPECT_EQ(asked, 1);
    }
    EXPECT_EQ(rig.kbd->FirmwareVersion(), kBuiltInVersion);
}

}  // namespace
}  // namespace rv57
