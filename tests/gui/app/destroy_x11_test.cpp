// "rv57 Destroy" against the real program on a real X server (Xvfb, started by the test
// program) with a notification area that takes its tray icon in: the running instance ends,
// with exit code 0, whether its window is shown, hidden in the tray or has a message box open
// over it, without a window manager and under one (openbox), which reparents the windows and
// answers their requests itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/mainskinnames.h"
#include "common/wait.h"
#include "skin/skinfile.h"

// Xlib defines macros that clash with Qt and gtest names: include it last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "../../support/x11trayhost.h"

namespace rv57 {

namespace {

// Generous: the program ends at once; this only keeps a hung one from hanging the test.
constexpr int kEndLimitMs = 20000;

// A program folder and a runtime folder of the test's own, so that runs never meet others.
class DestroyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("prog")));
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("run")));
        QFile::setPermissions(root_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program_ = root_.filePath(QStringLiteral("prog/rv57"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/rv57"), program_));
        ASSERT_TRUE(QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins"),
                                root_.filePath(QStringLiteral("prog/skins"))));
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        ASSERT_TRUE(tray_.Owns());
    }
    void TearDown() override {
        for (auto& p : processes_)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        if (dpy_) XCloseDisplay(dpy_);
    }

    QProcess* Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("RV57_TRACE_MESSAGES"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program_, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }
    bool WaitStarted(QProcess* p) {
        QByteArray out;
        WaitUntil(
            [&] {
                tray_.Pump();
                out += p->readAllStandardOutput();
                return out.contains("started\n") || p->state() == QProcess::NotRunning;
            },
            30000);
        return out.contains("started\n");
    }
    // True when the process ended by itself with exit code 0 within the limit.
    static bool EndsCleanly(QProcess* p) {
        const bool ended = p->state() == QProcess::NotRunning || p->waitForFinished(kEndLimitMs);
        return ended && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    // The viewable top-level windows of process `pid`: the root's children, or under a window
    // manager, which puts them into frames of its own, the clients it lists (a tray icon, docked
    // into the notification area, is neither).
    std::vector<Window> WindowsOf(qint64 pid) {
        XSync(dpy_, False);
        std::vector<Window> candidates;
        unsigned char* list = nullptr;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_),
                               XInternAtom(dpy_, "_NET_CLIENT_LIST", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &items, &after, &list) == Success &&
            list && format == 32) {
            const auto* windows = reinterpret_cast<const unsigned long*>(list);
            candidates.assign(windows, windows + items);
        } else {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &rootReturn, &parent, &children, &count))
                candidates.assign(children, children + count);
            if (children) XFree(children);
        }
        if (list) XFree(list);
        const Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
        std::vector<Window> found;
        for (const Window w : candidates) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) continue;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1 && format == 32 &&
                static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found.push_back(w);
            if (data) XFree(data);
        }
        return found;
    }
    bool WaitForWindows(qint64 pid, std::size_t count) {
        return WaitUntil(
                   [&] {
                       tray_.Pump();
                       return WindowsOf(pid).size() == count;
                   },
                   20000) == WaitResult::Done;
    }
    // Clicks the centre of the main skin's control `name` on window `w`.
    bool ClickMainControl(Window w, const char* name) {
        const auto skin = LoadSkinDescription(QStringLiteral(RV57_PROGRAM_DIR "/skins"),
                                              QString::fromLatin1(mainskin::kMainFile));
        if (!skin) return false;
        for (const SkinControlEntry& c : skin->controls) {
            if (c.name != name) continue;
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_),
                                  (c.rect.Left + c.rect.Right) / 2,
                                  (c.rect.Top + c.rect.Bottom) / 2, &x, &y, &child);
            XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
            XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
            XSync(dpy_, False);
            return true;
        }
        return false;
    }

    test::TrayHost tray_;
    QTemporaryDir root_;
    QString program_;
    Display* dpy_ = nullptr;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(DestroyTest, EndsAShownHiddenOrQuestioningInstance) {
    enum class Open { Shown, Hidden, Message };
    const struct {
        Open open;
        int runs;
    } cases[] = {{Open::Shown, 4}, {Open::Hidden, 2}, {Open::Message, 2}};
    for (const auto& c : cases) {
        for (int run = 0; run < c.runs; ++run) {
            SCOPED_TRACE(testing::Message()
                         << "case " << static_cast<int>(c.open) << " run " << run);
            QStringList args{QStringLiteral("Emulate")};
            if (c.open == Open::Hidden) args << QStringLiteral("Hide");
            const std::size_t docked = tray_.Pump().size();
            QProcess* first = Start(args);
            ASSERT_TRUE(WaitStarted(first));
            // The tray icon's window is one more top-level window the end has to close.
            ASSERT_EQ(WaitUntil([&] { return tray_.Pump().size() > docked; }, 20000),
                      WaitResult::Done);
            if (c.open != Open::Hidden) {
                // The window shows when the emulated keyboard arrives.
                ASSERT_TRUE(WaitForWindows(first->processId(), 1));
                if (c.open == Open::Message) {
                    ASSERT_TRUE(ClickMainControl(WindowsOf(first->processId()).front(),
                                                 mainskin::kResetDefault));
                    ASSERT_TRUE(WaitForWindows(first->processId(), 2)) << "no question opened";
                }
            }
            EXPECT_TRUE(EndsCleanly(Start({QStringLiteral("Destroy")})));
            EXPECT_TRUE(EndsCleanly(first)) << "the running instance did not end by itself";
        }
    }
}

// Under a window manager, the shown window's end. RV57_DESTROY_RUNS sets the number of runs
// (10 by default; the figures of 50 are in the README): every run must end by itself, and how
// long each took from the start of "Destroy" is printed, never asserted.
TEST_F(DestroyTest, EndsAShownInstanceUnderAWindowManager) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) GTEST_SKIP() << "openbox is not installed (scripts/setup --tests)";
    QProcess wm;
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(wm.waitForStarted(10000));
    const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    const auto managed = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool set =
            XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &items, &after, &data) == Success &&
            items == 1;
        if (data) XFree(data);
        return set;
    };
    ASSERT_EQ(WaitUntil(managed, 20000), WaitResult::Done) << "openbox did not start";

    const int runs = qEnvironmentVariableIsSet("RV57_DESTROY_RUNS")
                         ? qEnvironmentVariableIntValue("RV57_DESTROY_RUNS")
                         : 10;
    int ended = 0, withinASecond = 0;
    qint64 longest = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const std::size_t docked = tray_.Pump().size();
        QProcess* first = Start({QStringLiteral("Emulate")});
        ASSERT_TRUE(WaitStarted(first));
        ASSERT_EQ(WaitUntil([&] { return tray_.Pump().size() > docked; }, 20000), WaitResult::Done);
        ASSERT_TRUE(WaitForWindows(first->processId(), 1));
        // The window manager has the window in a frame of its own.
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_NE(XQueryTree(dpy_, WindowsOf(first->processId()).front(), &rootReturn, &parent,
                             &children, &count),
                  0);
        if (children) XFree(children);
        EXPECT_NE(parent, DefaultRootWindow(dpy_));
        QElapsedTimer clock;
        clock.start();
        QProcess* destroyer = Start({QStringLiteral("Destroy")});
        const bool firstEnded = EndsCleanly(first);
        const qint64 took = clock.elapsed();
        EXPECT_TRUE(EndsCleanly(destroyer));
        EXPECT_TRUE(firstEnded) << "the running instance did not end by itself";
        if (firstEnded) {
            ++ended;
            if (took < 1000) ++withinASecond;
            longest = std::max(longest, took);
        }
    }
    std::printf("Destroy under openbox: %d of %d runs ended, %d within a second, longest %lld ms\n",
                ended, runs, withinASecond, static_cast<long long>(longest));
    EXPECT_EQ(ended, runs);
    wm.terminate();
    wm.waitForFinished(5000);
}

}  // namespace
}  // namespace rv57
