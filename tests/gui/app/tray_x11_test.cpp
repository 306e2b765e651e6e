// The tray icon, launch and text keys and profile switching by window on a real X server
// (Xvfb, started by the test program): a small notification area of the test's own takes the icon
// in; a test client records the keys typed into it and has a window whose program is linked to a
// profile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string_view>
#include <tuple>
#include <vector>

#include "../../support/envscope.h"
#include "../../support/mainwindowkit.h"
#include "../../support/x11main.h"
#include "app/keyactions.h"
#include "app/tray.h"
#include "keyfunc/keyfunctions.h"
#include "x11/x11typing.h"
#include "x11/x11windows.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "../../support/x11trayhost.h"

namespace rv57 {

namespace {

void CopyIcons(const QString& folder) {
    for (const char* name : {"Icon.ico", "IconUnplug.ico"})
        QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/") + name, folder + name);
}

// The server's whole keyboard mapping: every keysym of every key code.
std::vector<KeySym> KeyMapping(Display* dpy) {
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym* map =
        XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    std::vector<KeySym> v(map, map + (maxCode - minCode + 1) * perCode);
    XFree(map);
    return v;
}

// A test client with a window of its own; answers once it is shown and has the focus.
bool StartClient(QProcess& client, const QString& output) {
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(RV57_TEST_DIR "/x11keyrecorder"), {output});
    return client.waitForStarted(5000) &&
           WaitUntil([&] { return client.canReadLine(); }, 10000) == WaitResult::Done;
}

QString ClientProgram() {
    return QFileInfo(QStringLiteral(RV57_TEST_DIR "/x11keyrecorder")).canonicalFilePath();
}

TEST(TrayOnX, TheIconDocksAndShowsTheUnpluggedPicture) {
    test::TrayHost host;
    ASSERT_TRUE(host.Owns());
    test::MainWindowRig rig({QStringLiteral("Emulate")}, true, CopyIcons);
    ASSERT_TRUE(rig.WaitShown());
    TrayIcon& tray = *rig.form->Tray();
    EXPECT_TRUE(tray.Visible());
    ASSERT_EQ(WaitUntil([&] { return !host.Pump().empty(); }, 10000), WaitResult::Done);
    const Window icon = host.Pump().front();
    std::uint64_t plugged = 0;
    WaitUntil([&] { return (plugged = host.PictureSum(icon)) != 0; }, 5000);
    ASSERT_NE(plugged, 0u);

    rig.bus->Unplug(rig.slot);
    ASSERT_TRUE(rig.WaitShown(false, 10000));
    EXPECT_TRUE(tray.ShowsUnplugged());
    // The server shows another picture: the unplugged icon is darker.
    std::uint64_t unplugged = plugged;
    EXPECT_EQ(WaitUntil(
                  [&] {
                      host.Pump();
                      return (unplugged = host.PictureSum(icon)) != plugged;
                  },
                  5000),
              WaitResult::Done);
    EXPECT_LT(unplugged, plugged);

    // Plugged in again: the normal picture; the window stays in the tray until asked for.
    rig.slot = rig.bus->Plug(rig.kbd);
    EXPECT_EQ(WaitUntil(
                  [&] {
                      host.Pump();
                      return host.PictureSum(icon) == plugged;
                  },
                  10000),
              WaitResult::Done);
    EXPECT_TRUE(tray.ConfigEnabled());
    EXPECT_FALSE(rig.form->isVisible());
    tray.DoubleClick();
    EXPECT_TRUE(rig.WaitShown());
}

// A notification area that appears after the start (a panel started later, a restarted
// panel) takes the icon; until then the window opens at every arrival.
TEST(TrayOnX, ANotificationAreaThatAppearsLaterTakesTheIcon) {
    test::MainWindowRig rig({QStringLiteral("Emulate")}, true, CopyIcons);
    ASSERT_TRUE(rig.WaitShown());
    TrayIcon& tray = *rig.form->Tray();
    EXPECT_FALSE(tray.Visible());
    // Without a notification area a notice still reaches the screen, in a window of its own
    // that the next notice takes over.
    tray.Notify(QStringLiteral("first"));
    tray.Notify(QStringLiteral("second"));
    ASSERT_NE(tray.NoticeBox(), nullptr);
    EXPECT_TRUE(tray.NoticeBox()->isVisible());
    EXPECT_FALSE(tray.NoticeBox()->isModal());
    EXPECT_EQ(tray.NoticeBox()->text(), QStringLiteral("second"));
    EXPECT_EQ(tray.NoticeBox()->parentWidget(), nullptr);
    // A notice asked for from a dialog that holds the input opens over that dialog, as its
    // child, so that it can be answered while the dialog stays open.
    {
        QDialog dialog(rig.form.get());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        tray.Notify(QStringLiteral("from the dialog"));
        ASSERT_NE(tray.NoticeBox(), nullptr);
        EXPECT_EQ(tray.NoticeBox()->parentWidget(), &dialog);
        EXPECT_TRUE(tray.NoticeBox()->isVisible());
        ASSERT_NE(tray.NoticeBox()->windowHandle(), nullptr);
        EXPECT_EQ(tray.NoticeBox()->windowHandle()->transientParent(), dialog.windowHandle());
        EXPECT_EQ(tray.NoticeBox()->text(), QStringLiteral("from the dialog"));
    }
    EXPECT_EQ(tray.NoticeBox(), nullptr);  // it went with its dialog

    test::TrayHost host;
    ASSERT_TRUE(host.Owns());
    EXPECT_EQ(WaitUntil([&] { return !host.Pump().empty(); }, 10000), WaitResult::Done);
    EXPECT_TRUE(tray.Visible());
}

// The keys are assigned as the key function menu does, written to the keyboard and pressed
// there: the keyboard's notification takes the program's own path to the shell.
TEST(KeysOnX, ALaunchKeyStartsItsProgramAndATextKeyTypesItsText) {
    test::TrayHost host;
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    SleepInEventLoop(300);  // the window has taken the focus
    TClassDeviceRV57* model = rig.Model();
    ASSERT_EQ(model->ShownProfile, model->ActiveProfile);
    ProfileRecord& profile = *model->Profile(model->ActiveProfile);

    // Launch: a program of the test's own writes a file.
    const QString script = rig.dir.filePath(QStringLiteral("game.sh"));
    const QString started = rig.dir.filePath(QStringLiteral("started.txt"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho run > '%1'\n").arg(started).toLocal8Bit());
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    const QString text = QStringLiteral("Hi, RV57!\n\u00e9\u20ac\u0416 ok");
    ASSERT_TRUE(AssignTextFunction(MenuItemId::AssignLaunch, profile.KeyActionPart(0),
                                   profile.ProgramPath(0), script, 0));
    ASSERT_TRUE(AssignTextFunction(MenuItemId::AssignString, profile.KeyActionPart(1),
                                   profile.SendString(1), text, 1));
    model->ApplyChanges(false);

    ASSERT_TRUE(rig.kbd->PressKey(0));
    EXPECT_EQ(WaitUntil([&] { return QFile::exists(started); }, 10000), WaitResult::Done);

    // Text: into the focused test client, with characters the keyboard map lacks.
    const QString recorded = rig.dir.filePath(QStringLiteral("typed.txt"));
    QProcess client;
    ASSERT_TRUE(StartClient(client, recorded));
    ASSERT_TRUE(rig.kbd->PressKey(1));
    auto typed = [&] {
        QFile f(recorded);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    WaitUntil([&] { return typed().size() >= text.size(); }, 10000);
    EXPECT_EQ(typed().toStdString(), text.toStdString());
    EXPECT_TRUE(rig.form->Tray()->LastNotice().isEmpty())
        << rig.form->Tray()->LastNotice().toStdString();
    client.kill();
    client.waitForFinished();
}

TEST(KeysOnX, BorrowedKeysAreGivenBackAndMissingCharactersAreTold) {
    auto typist = X11Typist::Open().ValueOr(nullptr);
    ASSERT_NE(typist, nullptr);
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    auto mapping = [dpy] { return KeyMapping(dpy); };
    const auto before = mapping();
    // Nothing is focused on purpose: the key events go nowhere that matters.
    const X11Typist::Typed r = typist->Type(QStringLiteral("\u0416\u0001\U0001F600"));
    EXPECT_EQ(r.typed, 2);
    EXPECT_EQ(r.untypable, QStringLiteral("\u0001"));
    EXPECT_NE(mapping(), before);
    typist->RestoreKeyMap();
    EXPECT_EQ(mapping(), before);
    XCloseDisplay(dpy);
}

// Control and Alt held while a text key fires are let go for the text, so that it types instead
// of firing shortcuts, and held again afterwards.
TEST(KeysOnX, HeldModifiersAreLetGoForTheTextAndHeldAgain) {
    QTemporaryDir dir;
    const QString recorded = dir.filePath(QStringLiteral("typed.txt"));
    QProcess client;
    ASSERT_TRUE(StartClient(client, recorded));
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const KeyCode held[] = {XKeysymToKeycode(dpy, XK_Control_L), XKeysymToKeycode(dpy, XK_Alt_L)};
    auto down = [&](KeyCode code) {
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        return (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XSync(dpy, False);
    auto typist = X11Typist::Open().ValueOr(nullptr);
    ASSERT_NE(typist, nullptr);
    EXPECT_EQ(typist->Type(QStringLiteral("wq")).typed, 2);
    auto typed = [&] {
        QFile f(recorded);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    WaitUntil([&] { return typed().size() >= 2; }, 10000);
    XSync(dpy, False);
    for (KeyCode code : held) EXPECT_TRUE(down(code)) << "not held again: " << int(code);
    // A key typed now carries the modifiers again: the recorder shows them.
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_x), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_x), False, CurrentTime);
    for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
    WaitUntil([&] { return typed().size() > 2; }, 10000);
    EXPECT_EQ(typed().toStdString(), "wq[Ctrl][Alt]x");
    XCloseDisplay(dpy);
    client.kill();
    client.waitForFinished();
}

// The typing run the next test kills (`program --type-and-wait TEXT`): it types and waits,
// never giving its borrowed keys back.
const bool kTypeAndWaitMode =
    test::RegisterX11TestMode("--type-and-wait", [](int argc, char** argv) {
        if (argc != 3) return 2;
        QCoreApplication app(argc, argv);
        auto typist = X11Typist::Open().ValueOr(nullptr);
        if (!typist) return 1;
        typist->Type(QString::fromUtf8(argv[2]));
        std::printf("typed\n");
        std::fflush(stdout);
        for (;;) pause();
    });

// A run killed while it had keys borrowed for missing characters (inside the moment before it
// gives them back) leaves its note in the runtime folder; the program's next start gives the
// keys back.
TEST(KeysOnX, KeysBorrowedByAKilledRunAreGivenBackAtTheNextStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString run = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkdir(run));
    ASSERT_TRUE(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    test::EnvScope runtime("XDG_RUNTIME_DIR", QFile::encodeName(run));
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    auto mapping = [dpy] { return KeyMapping(dpy); };
    const auto before = mapping();
    const QString note = X11Typist::BorrowedKeysFile(qgetenv("DISPLAY"));
    ASSERT_FALSE(note.isEmpty());

    QProcess typing;
    typing.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--type-and-wait"), QStringLiteral("\u2713\u2602")});
    ASSERT_TRUE(typing.waitForStarted(5000));
    ASSERT_EQ(WaitUntil([&] { return typing.canReadLine(); }, 20000), WaitResult::Done);
    EXPECT_EQ(typing.readLine().trimmed(), "typed");
    ::kill(static_cast<pid_t>(typing.processId()), SIGKILL);
    typing.waitForFinished(5000);
    EXPECT_NE(mapping(), before) << "the killed run had borrowed keys";
    EXPECT_TRUE(QFile::exists(note));

    // The program itself, started as a user starts it, on this display and runtime folder.
    const QString prog = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkdir(prog));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/rv57"), prog + "/rv57"));
    ASSERT_TRUE(QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins"), prog + "/skins"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RV57_TRACE_MESSAGES", "1");
    program.setProcessEnvironment(env);
    program.start(prog + "/rv57", {QStringLiteral("Emulate"), QStringLiteral("Hide")});
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray out;
    WaitUntil(
        [&] {
            out += program.readAllStandardOutput();
            return out.contains("started\n") || program.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_TRUE(out.contains("started\n")) << out.toStdString();
    XSync(dpy, False);
    EXPECT_EQ(mapping(), before);
    EXPECT_FALSE(QFile::exists(note));
    program.kill();
    program.waitForFinished(5000);
    XCloseDisplay(dpy);
}

// Text comes out as written whichever layout is chosen and with Caps Lock on: the keys are
// found in the layout in use, and Shift is pressed or not as the lock asks.
TEST(KeysOnX, TextComesOutAsWrittenInASecondLayoutAndUnderCapsLock) {
    test::EnsureGuiApp();
    auto setLayouts = [](const QString& layouts) {
        return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts});
    };
    ASSERT_EQ(setLayouts(QStringLiteral("us,ru")), 0) << "setxkbmap could not set the layouts";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    struct Undo {
        Display* dpy;
        std::function<int(const QString&)> setLayouts;
        ~Undo() {
            XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
            XkbLockGroup(dpy, XkbUseCoreKbd, 0);
            XSync(dpy, False);
            XCloseDisplay(dpy);
            setLayouts(QStringLiteral("us"));
        }
    } undo{dpy, setLayouts};
    ASSERT_TRUE(XkbLockGroup(dpy, XkbUseCoreKbd, 1));  // the second layout
    ASSERT_TRUE(XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask));
    XSync(dpy, False);

    QTemporaryDir dir;
    const QString recorded = dir.filePath(QStringLiteral("typed.txt"));
    QProcess client;
    ASSERT_TRUE(StartClient(client, recorded));
    auto typist = X11Typist::Open().ValueOr(nullptr);
    ASSERT_NE(typist, nullptr);
    // Latin letters of both cases (not in the second layout), digits, punctuation, and
    // letters the second layout has.
    const QString text = QStringLiteral("Hello, World 42! \u0416\u0436 aA");
    const X11Typist::Typed r = typist->Type(text);
    EXPECT_EQ(r.typed, text.size());
    EXPECT_TRUE(r.untypable.isEmpty()) << r.untypable.toStdString();
    auto typed = [&] {
        QFile f(recorded);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    WaitUntil([&] { return typed().size() >= text.size(); }, 10000);
    EXPECT_EQ(typed().toStdString(), text.toStdString());
    client.kill();
    client.waitForFinished();
    typist->RestoreKeyMap();
}

TEST(GameSwitchOnX, AWindowOfALinkedProgramSwitchesTheKeyboard) {
    test::MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    GameSwitcher& games = rig.shell->Games();
    // Windows only: the processes that start are not watched in this test.
    games.SetSources(false, true);
    ASSERT_TRUE(games.Windows().Running());
    ASSERT_FALSE(games.Watcher().Running());
    EXPECT_FALSE(games.Windows().UsesClientList());  // no window manager on this server
    TClassDeviceRV57* model = rig.Model();
    constexpr int kLinked = 2;  // the third profile
    ASSERT_NE(model->ShownProfile, kLinked);
    model->SetProfileLink(kLinked, ClientProgram());

    QProcess client;
    ASSERT_TRUE(StartClient(client, rig.dir.filePath(QStringLiteral("keys.txt"))));
    EXPECT_EQ(WaitUntil([&] { return model->ActiveProfile == kLinked; }, 10000), WaitResult::Done);
    EXPECT_EQ(model->ShownProfile, kLinked);
    client.kill();
    client.waitForFinished();

    // Busy: the windows are not followed, and are again after.
    rig.form->SetBusy(true);
    EXPECT_FALSE(games.Windows().Running());
    rig.form->SetBusy(false);
    EXPECT_TRUE(games.Windows().Running());
    rig.form.reset();
    EXPECT_FALSE(games.Windows().Running());
}

TEST(GameSwitchOnX, TheWindowManagersClientListIsFollowed) {
    test::EnsureGuiApp();
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window root = DefaultRootWindow(dpy);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    // This test plays the window manager.
    const Window wm = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(dpy, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&wm), 1);
    auto setList = [&](const std::vector<Window>& windows) {
        XChangeProperty(dpy, root, list, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(windows.data()),
                        static_cast<int>(windows.size()));
        XSync(dpy, False);
    };
    setList({wm});
    auto children = [&] {
        Window r = 0, p = 0, *c = nullptr;
        unsigned n = 0;
        XQueryTree(dpy, root, &r, &p, &c, &n);
        std::vector<Window> out(c, c + n);
        if (c) XFree(c);
        return out;
    };
    const auto before = children();

    X11WindowWatcher watcher;
    std::vector<std::tuple<int, int, QString>> seen;
    watcher.SetHandler(
        [&](int code, int pid, const QString& program) { seen.emplace_back(code, pid, program); });
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.UsesClientList());

    QTemporaryDir dir;
    QProcess client;
    ASSERT_TRUE(StartClient(client, dir.filePath(QStringLiteral("keys.txt"))));
    Window clientWindow = 0;
    for (Window w : children())
        if (std::find(before.begin(), before.end(), w) == before.end()) clientWindow = w;
    ASSERT_NE(clientWindow, 0u);
    // Only the list counts: the window itself was mapped without a word.
    SleepInEventLoop(100);
    EXPECT_TRUE(seen.empty());
    setList({wm, clientWindow});
    ASSERT_EQ(WaitUntil([&] { return !seen.empty(); }, 5000), WaitResult::Done);
    EXPECT_EQ(std::get<0>(seen[0]), 1);
    EXPECT_EQ(std::get<1>(seen[0]), static_cast<int>(client.processId()));
    EXPECT_EQ(std::get<2>(seen[0]), ClientProgram());
    setList({wm});
    ASSERT_EQ(WaitUntil([&] { return seen.size() == 2; }, 5000), WaitResult::Done);
    EXPECT_EQ(std::get<0>(seen[1]), 2);

    watcher.Stop();
    client.kill();
    client.waitForFinished();
    XDeleteProperty(dpy, root, check);
    XDeleteProperty(dpy, root, list);
    XDestroyWindow(dpy, wm);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace rv57
