// The service over the real main window: a change asked for over the bus shows in the window's
// controls at once, as if the user had made it, and reaches the keyboard; a call that arrives
// while the window saves is refused as busy and changes nothing.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <utility>

#include "../../support/mainwindowkit.h"
#include "../../support/sessionbus.h"
#include "../pages/pagekit.h"
#include "app/mainskinnames.h"
#include "app/mainwindow.h"
#include "app/remotehost.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "dbus/macroinfo.h"
#include "dbus/names.h"
#include "keyboard/profile.h"
#include "keyfunc/keyrecord.h"
#include "pages/pagecontext.h"
#include "pages/pageskinnames.h"
#include "updatewindow/updatedriver.h"

using namespace rv57;

namespace {

// Collects the device signals a client receives.
class SignalLog : public QObject {
    Q_OBJECT
public:
    std::vector<int> active, files;
public Q_SLOTS:
    void ActiveProfileChanged(int profile) { active.push_back(profile); }
    void ProfileFileChanged(int profile) { files.push_back(profile); }
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().isEmpty());
        ASSERT_TRUE(rig.form->Constructed());
        ASSERT_NE(rig.Model(), nullptr);
        ASSERT_TRUE(rig.Model()->IsConnected());
        const QDBusConnection server =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("rv57-service"));
        auto started = StartRemoteService(*rig.form, server);
        ASSERT_TRUE(started.IsOk()) << started.Err().Reason();
        control = std::move(started.Value());
    }
    void TearDown() override {
        control.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("rv57-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rv57-service"));
    }

    // Sends a call to keyboard 0 from a client connection of its own; the reply comes while
    // the event loop runs.
    QDBusPendingCall Send(const char* method, const QList<QVariant>& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QLatin1String(remote::kServiceName), remote::DevicePath(0),
            QLatin1String(remote::kDeviceInterface), QLatin1String(method));
        m.setArguments(args);
        return client.asyncCall(m, 60000);
    }
    static bool Wait(QDBusPendingCall& call) {
        return WaitUntil([&] { return call.isFinished(); }, 60000) == WaitResult::Done;
    }

    test::SessionBus bus;
    test::MainWindowRig rig;
    std::unique_ptr<RemoteControl> control;
    QDBusConnection client =
        QDBusConnection::connectToBus(bus.Address(), QStringLiteral("rv57-client"));
};

}  // namespace

TEST_F(ServiceTest, AChangeOverTheBusShowsInTheWindowAndOnTheKeyboard) {
    QDBusPendingCall activate = Send("ActivateProfile", {2});
    ASSERT_TRUE(Wait(activate));
    ASSERT_FALSE(activate.isError()) << activate.error().message().toStdString();
    EXPECT_EQ(rig.Model()->ActiveProfile, 2);
    EXPECT_EQ(rig.Model()->ShownProfile, 2);
    EXPECT_EQ(rig.Skin().FindButton(mainskin::kProfileSelect)->Caption,
              rig.form->GetProfileCaption(2));

    // The Backlight page on show, as the user would have it to watch the change.
    rig.form->ShowPage(kBacklightPage);
    ASSERT_NE(test::PagesOf(rig).Page(kBacklightPage), nullptr);
    QDBusPendingCall effect = Send("SetLightEffect", {3, 0, 2, 4});
    ASSERT_TRUE(Wait(effect));
    ASSERT_FALSE(effect.isError()) << effect.error().message().toStdString();
    TSkin& page = test::PageSkin(rig, kBacklightPage);
    EXPECT_EQ(page.FindButton(backlightskin::kBacklightEffect)->Caption, "Breathe");
    const auto& s = rig.kbd->Memory().settings;
    EXPECT_EQ(s.Get<emu::settings::Effect>(), 3);
    EXPECT_EQ(s.Get<emu::settings::Brightness>(), 4);

    // Refused by the page's own checks: the window keeps what it shows.
    QDBusPendingCall refused = Send("SetLightEffect", {4, 1, -1, -1});  // trial of light
    ASSERT_TRUE(Wait(refused));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().name(), remote::kErrorInvalid);
    EXPECT_EQ(page.FindButton(backlightskin::kBacklightEffect)->Caption, "Breathe");
}

TEST_F(ServiceTest, AUserMapPaintedOverTheBusShowsOnTheBacklightPage) {
    rig.form->ShowPage(kBacklightPage);
    ASSERT_NE(test::PagesOf(rig).Page(kBacklightPage), nullptr);
    QMap<QString, int> keys{{QStringLiteral("ESC"), 0}, {QStringLiteral("KEY_W"), 5}};
    QDBusPendingCall paint = Send("SetLightMap", {3, true, QVariant::fromValue(keys)});
    ASSERT_TRUE(Wait(paint));
    ASSERT_FALSE(paint.isError()) << paint.error().message().toStdString();
    TSkin& page = test::PageSkin(rig, kBacklightPage);
    EXPECT_TRUE(page.IsButtonChecked(backlightskin::kLightEffectUserMode));
    EXPECT_EQ(page.FindButton(backlightskin::kBacklightEffectUserMode)->Caption, "Customize-3");
    const auto& settings = rig.kbd->Memory().settings;
    EXPECT_EQ(settings.Get<emu::settings::UserMode>(), 1);
    EXPECT_EQ(settings.Get<emu::settings::UserModeIndex>(), 2);

    // The frame the keyboard shows now: ESC red, W blue, by the picture's names.
    QDBusPendingReply<QMap<QString, uint>> frame = Send("LightPreview");
    ASSERT_TRUE(Wait(frame));
    ASSERT_FALSE(frame.isError()) << frame.error().message().toStdString();
    EXPECT_EQ(frame.value().value(QStringLiteral("KEY_ESC")), 0xFF0000u);
    EXPECT_EQ(frame.value().value(QStringLiteral("KEY_W")), 0x0000FFu);
    EXPECT_TRUE(frame.value().contains(QStringLiteral("SIDE_LED16")));

    // A key without an LED: refused, nothing changed.
    QDBusPendingCall refused =
        Send("SetLightMap", {1, false, QVariant::fromValue(QMap<QString, int>{{"FN", 0}})});
    ASSERT_TRUE(Wait(refused));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().name(), remote::kErrorInvalid);
    EXPECT_EQ(settings.Get<emu::settings::UserModeIndex>(), 2);
}

TEST_F(ServiceTest, AKeyFunctionWithAValueOverTheBusShowsOnTheAssignmentPage) {
    rig.form->ShowPage(kAssignmentPage);
    QDBusPendingCall combo =
        Send("AssignKeyFunction", {0, QStringLiteral("combo"), QStringLiteral("Ctrl+Alt+Delete"),
                                   QVariant::fromValue(QVariantMap{})});
    ASSERT_TRUE(Wait(combo));
    ASSERT_FALSE(combo.isError()) << combo.error().message().toStdString();
    EXPECT_EQ(rig.AssignmentPage().FindButton("Macro Button1")->Caption, "Ctrl+Alt+Delete");
    const std::vector<std::uint8_t> key = rig.kbd->ReadBlock(emu::MemoryBlock::Key0);
    ASSERT_GE(key.size(), 14u);
    EXPECT_EQ(key[0], kActionKeyCombination);
    EXPECT_EQ(LoadLE<std::uint16_t>(key.data() + 12), KeyPressWord(0x4C));

    // A refusal leaves the key and what the page shows as they were.
    const QString before = rig.AssignmentPage().FindButton("Macro Button2")->Caption;
    const std::vector<std::uint8_t> keyBefore = rig.kbd->ReadBlock(emu::MemoryBlock::Key1);
    QDBusPendingCall refused = Send(
        "AssignKeyFunction", {1, QStringLiteral("repeat"), QStringLiteral("A"),
                              QVariant::fromValue(QVariantMap{{QStringLiteral("speed"), 300}})});
    ASSERT_TRUE(Wait(refused));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().name(), remote::kErrorInvalid);
    EXPECT_EQ(rig.AssignmentPage().FindButton("Macro Button2")->Caption, before);
    EXPECT_EQ(rig.kbd->ReadBlock(emu::MemoryBlock::Key1), keyBefore);
}

TEST_F(ServiceTest, ACallDuringASaveIsRefusedAsBusy) {
    const int effectBefore = rig.kbd->Memory().settings.Get<emu::settings::Effect>();
    const int wanted = effectBefore == 5 ? 6 : 5;
    // Replies come late, so the SAVE waits for them in the event loop, where the calls arrive.
    rig.bus->SetReplyDelay(100);
    QDBusPendingCall during = Send("SetLightEffect", {wanted, -1, -1, -1});
    QDBusPendingCall sync = Send("SyncKeyboard");
    ASSERT_TRUE(rig.Click(mainskin::kApply));
    rig.bus->SetReplyDelay(0);
    for (QDBusPendingCall* call : {&during, &sync}) {
        ASSERT_TRUE(Wait(*call));
        ASSERT_TRUE(call->isError());
        EXPECT_EQ(call->error().name(), remote::kErrorBusy);
        EXPECT_TRUE(call->error().message().contains("busy"));
    }
    EXPECT_EQ(rig.kbd->Memory().settings.Get<emu::settings::Effect>(), effectBefore);

    // Once the SAVE is over the same call goes through.
    QDBusPendingCall after = Send("SetLightEffect", {wanted, -1, -1, -1});
    ASSERT_TRUE(Wait(after));
    EXPECT_FALSE(after.isError()) << after.error().message().toStdString();
    EXPECT_EQ(rig.kbd->Memory().settings.Get<emu::settings::Effect>(), wanted);
}

TEST_F(ServiceTest, ACallerThatLeavesMidCallLeavesTheServiceWorking) {
    const int wanted = rig.kbd->Memory().settings.Get<emu::settings::Effect>() == 5 ? 6 : 5;
    QDBusConnection caller =
        QDBusConnection::connectToBus(bus.Address(), QStringLiteral("rv57-gone"));
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(remote::kServiceName), remote::DevicePath(0),
        QLatin1String(remote::kDeviceInterface), QStringLiteral("SetLightEffect"));
    m.setArguments({wanted, -1, -1, -1});
    QDBusPendingCall call = caller.asyncCall(m, 60000);
    // The caller goes at the call's first transfer to the keyboard.
    bool left = false;
    rig.bus->OnTransfer = [&](const auto&) {
        if (std::exchange(left, true)) return;
        QDBusConnection::disconnectFromBus(QStringLiteral("rv57-gone"));
    };
    EXPECT_EQ(WaitUntil([&] { return left && rig.Model()->WriteNesting() == 0; }, 20000),
              WaitResult::Done);
    rig.bus->OnTransfer = nullptr;
    // The call was carried out for nobody; the next caller is served.
    EXPECT_EQ(rig.kbd->Memory().settings.Get<emu::settings::Effect>(), wanted);
    QDBusPendingCall list = Send("ListProfiles");
    ASSERT_TRUE(Wait(list));
    EXPECT_FALSE(list.isError()) << list.error().message().toStdString();
}

TEST_F(ServiceTest, SignalsFollowTheWindowAndTheBus) {
    SignalLog log;
    for (const char* name : {"ActiveProfileChanged", "ProfileFileChanged"})
        ASSERT_TRUE(client.connect(
            QLatin1String(remote::kServiceName), remote::DevicePath(0),
            QLatin1String(remote::kDeviceInterface), QLatin1String(name), &log,
            std::string_view(name) == "ActiveProfileChanged" ? SLOT(ActiveProfileChanged(int))
                                                             : SLOT(ProfileFileChanged(int))));
    // The user picks profile 4 and saves it in the window.
    rig.form->SelectProfile(4, 0);
    ASSERT_TRUE(rig.Click(mainskin::kApply));
    EXPECT_EQ(WaitUntil([&] { return !log.active.empty(); }, 20000), WaitResult::Done);
    EXPECT_EQ(log.active, std::vector<int>{4});

    // A script changes the active profile's effect: its file changes.
    const int wanted = rig.kbd->Memory().settings.Get<emu::settings::Effect>() == 5 ? 6 : 5;
    QDBusPendingCall effect = Send("SetLightEffect", {wanted, -1, -1, -1});
    ASSERT_TRUE(Wait(effect));
    ASSERT_FALSE(effect.isError()) << effect.error().message().toStdString();
    EXPECT_EQ(WaitUntil([&] { return !log.files.empty(); }, 20000), WaitResult::Done);
    EXPECT_EQ(log.files, std::vector<int>{4});
    EXPECT_EQ(log.active, std::vector<int>{4});
}

namespace {

std::vector<std::uint8_t> Blocks(const emu::KeyboardMemory& m) {
    std::vector<std::uint8_t> all;
    for (auto part : {std::span<const std::uint8_t>(m.settings.span()),
                      std::span<const std::uint8_t>(m.lighting.span()),
                      std::span<const std::uint8_t>(m.keys.span())})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::uint8_t> Blocks(const ProfileRecord& p) {
    std::vector<std::uint8_t> all;
    for (auto part : {std::span<const std::uint8_t>(p.Span<ProfileRecord::Settings>()),
                      std::span<const std::uint8_t>(p.Span<ProfileRecord::Lighting>()),
                      std::span<const std::uint8_t>(p.Span<ProfileRecord::DeviceKeys>())})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::uint8_t> Blocks(const QList<QVariant>& reply) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 3 && i < reply.size(); ++i) {
        const QByteArray b = reply[i].toByteArray();
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

}  // namespace

TEST_F(ServiceTest, ASyncCutAtAnyTransferLeavesTheKeyboardAsTheFileOrSaysWhyNot) {
    const QString file = rig.configFolder + ProfileFileName(rig.Model()->ActiveProfile);
    const std::optional<QByteArray> saved = ReadWholeFile(file);
    ASSERT_TRUE(saved);
    const auto profile = ReadProfileFile(file);
    ASSERT_TRUE(profile.IsOk());
    const std::vector<std::uint8_t> truth = Blocks(profile.Value());
    // The keyboard's settings damaged (its checksum no longer holds): the sync puts the file's
    // profile back whole.
    auto damage = [&] {
        const std::uint8_t effect =
            rig.kbd->Memory().settings.Get<emu::settings::Effect>() == 5 ? 6 : 5;
        ASSERT_TRUE(rig.kbd->PokeMemory(0x0005, std::span(&effect, 1)));
        ASSERT_NE(Blocks(rig.kbd->Memory()), truth);
    };
    auto sync = [&](QList<QVariant>& out, QString& error) {
        QDBusPendingCall call = Send("SyncKeyboard");
        ASSERT_TRUE(Wait(call));
        error = call.isError() ? call.error().message() : QString();
        out = call.reply().arguments();
    };

    ASSERT_NO_FATAL_FAILURE(damage());
    const int start = rig.bus->HostTransferCount();
    QList<QVariant> out;
    QString error;
    ASSERT_NO_FATAL_FAILURE(sync(out, error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(out.size(), 4);
    EXPECT_TRUE(out[3].toString().isEmpty()) << out[3].toString().toStdString();
    EXPECT_EQ(Blocks(rig.kbd->Memory()), truth);
    EXPECT_EQ(Blocks(out), truth);
    const int transfers = rig.bus->HostTransferCount() - start;
    ASSERT_GT(transfers, 10);

    // The window tells the user of a write-back that failed in a message box: it is answered
    // as the user would.
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (FormHint().MessageSkin && IsInModalLoop(&FormHint()))
            rig.ClickOn(FormHint().MessageSkin.get(), "Ok");
    });
    answerer.start();
    int toldOfACut = 0;
    for (int n = 1; n <= transfers; ++n) {
        ASSERT_NO_FATAL_FAILURE(damage());
        rig.bus->FailTransfer(n);  // counted from now
        ASSERT_NO_FATAL_FAILURE(sync(out, error));
        rig.bus->ClearFaults();
        // The file is never what a cut sync damages.
        EXPECT_EQ(ReadWholeFile(file), saved) << n;
        const bool told = !error.isEmpty() || (out.size() == 4 && !out[3].toString().isEmpty());
        // Success is said only of a keyboard that holds the file's profile, and what the
        // answer shows is what the keyboard holds.
        if (!told) {
            EXPECT_EQ(Blocks(rig.kbd->Memory()), truth) << n;
        }
        toldOfACut += told ? 1 : 0;
        ASSERT_EQ(
            WaitUntil(
                [&] { return rig.form->PendingNotices().isEmpty() && SkinDialogDepth() == 0; },
                20000),
            WaitResult::Done)
            << n;
        if (error.isEmpty()) {
            EXPECT_EQ(Blocks(out), Blocks(rig.kbd->Memory())) << n;
        }
        // The next sync brings the keyboard back in line.
        ASSERT_NO_FATAL_FAILURE(sync(out, error));
        EXPECT_TRUE(error.isEmpty() && out.size() == 4 && out[3].toString().isEmpty())
            << n << ": " << error.toStdString();
        EXPECT_EQ(Blocks(rig.kbd->Memory()), truth) << n;
    }
    // The cuts reached the sync: most of its transfers, failed, leave something to tell.
    EXPECT_GT(toldOfACut, transfers / 2);
}

// A flash over the bus cut at a transfer of the download, early, midway and late: the caller is
// told why (an error reply, or a failed answer with the state texts the download showed),
// nothing says success of a keyboard that does not run the image, the window is free again,
// and the next flash brings the keyboard back.
TEST_F(ServiceTest, AFlashCutAtATransferSaysWhyAndTheNextFlashRecovers) {
    struct Answer {
        QString error;
        QList<QVariant> out;
        bool Done() const { return error.isEmpty() && out.size() == 4 && out[0].toBool(); }
    };
    auto flash = [&](Answer& answer) {
        QDBusPendingCall call = Send("FlashFirmware", {QString(), false});
        ASSERT_TRUE(Wait(call));
        answer.error = call.isError() ? call.error().message() : QString();
        answer.out = call.reply().arguments();
    };
    auto runsTheImage = [&] {
        return rig.Model() != nullptr && rig.Model()->IsConnected() &&
               rig.Model()->FirmwareVersion == 0x0006;
    };
    const int start = rig.bus->HostTransferCount();
    Answer answer;
    ASSERT_NO_FATAL_FAILURE(flash(answer));
    ASSERT_TRUE(answer.Done()) << answer.error.toStdString();
    EXPECT_TRUE(answer.out[1].toString().startsWith(
        "updating the RV57 from firmware 0.06 to firmware 0.06 with "));
    ASSERT_TRUE(runsTheImage());
    const int transfers = rig.bus->HostTransferCount() - start;
    ASSERT_GT(transfers, 20);

    for (const int n : {3, transfers / 2, transfers - 3}) {
        rig.bus->FailTransfer(n);  // counted from now
        ASSERT_NO_FATAL_FAILURE(flash(answer));
        rig.bus->ClearFaults();
        if (answer.Done()) {
            EXPECT_TRUE(runsTheImage()) << n;
        } else {
            QList<int> states;
            if (answer.out.size() == 4) answer.out[2].value<QDBusArgument>() >> states;
            const bool told = !answer.error.isEmpty() ||
                              (answer.out.size() == 4 &&
                               (!answer.out[3].toString().isEmpty() || !states.isEmpty()));
            EXPECT_TRUE(told) << n;
        }
        EXPECT_FALSE(rig.form->UpdateDriver().UpdateBusy()) << n;
        EXPECT_TRUE(rig.form->isEnabled()) << n;
        ASSERT_NO_FATAL_FAILURE(flash(answer));
        EXPECT_TRUE(answer.Done()) << n << ": " << answer.error.toStdString();
        EXPECT_TRUE(runsTheImage()) << n;
    }
}

// A name or link whose file cannot be saved is refused with the reason, and the program keeps
// what its file holds.
TEST_F(ServiceTest, ARenameOrLinkThatCannotBeSavedLeavesTheProfileAsItsFile) {
    TClassDeviceRV57& m = *rig.Model();
    const QString name = ReadUtf16Buffer(m.Profile(1)->Span<ProfileRecord::Name>());
    const QString link = ReadUtf16Buffer(m.Profile(1)->Span<ProfileRecord::Link>());
    // Something that is not a file where the profile goes: no save can replace it (the test may
    // run as root, whom permissions do not stop).
    const QString path = m.ProfilePath(1);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    const struct {
        const char* method;
        QString value;
    } calls[] = {{"RenameProfile", QStringLiteral("Racing")},
                 {"LinkProfile", QStringLiteral("/usr/games/racer")}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.method);
        QDBusPendingCall call = Send(c.method, {1, c.value});
        ASSERT_TRUE(Wait(call));
        ASSERT_TRUE(call.isError());
        EXPECT_TRUE(call.error().message().contains("Default2.RV57"))
            << call.error().message().toStdString();
        EXPECT_EQ(ReadUtf16Buffer(m.Profile(1)->Span<ProfileRecord::Name>()), name);
        EXPECT_EQ(ReadUtf16Buffer(m.Profile(1)->Span<ProfileRecord::Link>()), link);
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

#include "service_test.moc"
