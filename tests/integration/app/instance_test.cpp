// The single instance and the messages between instances, with real processes: each test
// copies the program into a folder of its own (the configuration folder sits beside it) and
// gives it a runtime folder of its own, so runs never meet.

#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>

#include "../../support/qtapp.h"
#include "common/appservices.h"
#include "shell/appstate.h"

using namespace rv57;

namespace {

// Runs copies of the program as child processes and judges them by their standard output and exit
// codes. Start launches one, while WaitForLine and Ends gather what it prints into `output`, which
// the tests then search.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkdir("prog");
        QDir(root.path()).mkdir("run");
        // The XDG base directory specification requires the runtime folder to be accessible to its
        // owner alone, whatever the umask gave it at creation.
        QFile::setPermissions(root.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = root.filePath("prog/rv57");
        // QFile::copy carries the permissions over, so the copy can be executed.
        ASSERT_TRUE(QFile::copy(QStringLiteral(RV57_PROGRAM_DIR "/rv57"), program));
        // The main window is built from the skins beside the program.
        ASSERT_TRUE(
            QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins"), root.filePath("prog/skins")));
        // Both paths keep their trailing slash because file names are appended to them directly.
        config = root.filePath("prog/config/");
        runtime = root.filePath("run/");
    }
    // Runs after a failed assertion too, so a process that a test did not end cannot outlive it or
    // keep using the temporary folder.
    void TearDown() override {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    // The returned pointer is owned by `processes` and stays valid as that vector grows, since
    // only the unique_ptr moves.
    QProcess* Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RV57_TRACE_MESSAGES", "1");
        p->setProcessEnvironment(env);
        // Keeps error output apart from the lines that the tests compare.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    // Waits until the process printed `line` (collecting everything it printed in `out`).
    bool WaitForLine(QProcess* p, const QByteArray& line, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            output[p] += p->readAllStandardOutput();
            if (output[p].split('\n').contains(line)) return true;
            if (t.elapsed() > ms || p->state() == QProcess::NotRunning) {
                // Reads once more, because the process may have printed its last lines between the
                // read above and the check that it ended.
                output[p] += p->readAllStandardOutput();
                return output[p].split('\n').contains(line);
            }
            // Waits in slices of at most 100 ms so that the deadline and the process state are
            // checked regularly.
            p->waitForReadyRead(100);
        }
    }
    bool Ends(QProcess* p, int ms = 20000) {
        // The state is checked first because waitForFinished returns false for a process that has
        // already finished.
        const bool ended = p->state() == QProcess::NotRunning || p->waitForFinished(ms);
        output[p] += p->readAllStandardOutput();
        // A crash or a nonzero exit code counts as failure, even if the process ended in time.
        return ended && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    void MakeUserFiles() {
        QDir().mkpath(config);
        for (const char* name :
             {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt", "macro.kov"}) {
            QFile f(config + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The tests check only whether these files exist, so one byte is enough.
            f.write("x");
        }
    }
    // Built from the same stem function and the same folder that Start passes as XDG_RUNTIME_DIR,
    // so it names the socket the child listens on.
    QString SocketPath() const {
        return runtime + InstanceFileStem(QLatin1String(kInstanceName)) + ".sock";
    }
    QString LockPath() const {
        return runtime + InstanceFileStem(QLatin1String(kInstanceName)) + ".lock";
    }

    // Declared first and so destroyed last, after the QProcess objects that ran inside it.
    QTemporaryDir root;
    QString program, config, runtime;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::map<QProcess*, QByteArray> output;
};

TEST_F(InstanceTest, SecondStartShowsTheRunningInstanceAndDestroyEndsIt) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForLine(first, "started"));
    QProcess* second = Start({});
    EXPECT_TRUE(Ends(second));
    // Ends has already collected the remaining output, so the absence of "started" is final.
    EXPECT_FALSE(output[second].contains("started"));
    EXPECT_TRUE(WaitForLine(first, "show config"));

    QProcess* destroyer = Start({"Destroy"});
    EXPECT_TRUE(Ends(destroyer));
    EXPECT_TRUE(Ends(first, 10000));
    EXPECT_TRUE(output[first].contains("accepted 1135"));
    EXPECT_TRUE(QFile::exists(config));  // kept without DestroyDelete
}

TEST_F(InstanceTest, DestroyDeleteRemovesTheUserFilesOfTheRunningInstance) {
    MakeUserFiles();
    QProcess* first = Start({"Emulate"});
    ASSERT_TRUE(WaitForLine(first, "started"));
    // Here DestroyDelete comes first, and in the next test second: the order of the two arguments
    // does not matter.
    QProcess* destroyer = Start({"DestroyDelete", "Destroy"});
    EXPECT_TRUE(Ends(destroyer));
    EXPECT_TRUE(Ends(first, 10000));
    EXPECT_FALSE(QFile::exists(config + "macro.kov"));
    EXPECT_FALSE(QFile::exists(config + "config_main.ini"));
    // MakeUserFiles does not create this one; the check covers a file the running instance may
    // have added.
    EXPECT_FALSE(QFile::exists(config + "config_RV57.ini"));
    EXPECT_FALSE(QDir(config).exists());
}

TEST_F(InstanceTest, DestroyWithoutARunningInstance) {
    MakeUserFiles();
    QProcess* keep = Start({"Destroy"});
    EXPECT_TRUE(Ends(keep));
    EXPECT_FALSE(output[keep].contains("started"));
    EXPECT_TRUE(QFile::exists(config + "macro.kov"));

    // With nobody to ask, this process removes the files itself and ends without starting up.
    QProcess* remove = Start({"Destroy", "DestroyDelete"});
    EXPECT_TRUE(Ends(remove));
    EXPECT_FALSE(output[remove].contains("started"));
    EXPECT_FALSE(QDir(config).exists());
}

TEST_F(InstanceTest, DestroyDeleteAloneStartsNormallyAndDeletesNothing) {
    MakeUserFiles();
    QProcess* first = Start({"DestroyDelete"});
    ASSERT_TRUE(WaitForLine(first, "started"));
    // This request lacks DestroyDelete, so the files survive although the instance being closed
    // was started with that argument.
    EXPECT_TRUE(Ends(Start({"Destroy"})));
    EXPECT_TRUE(Ends(first, 10000));
    EXPECT_TRUE(QFile::exists(config + "macro.kov"));
}

TEST_F(InstanceTest, AnInstanceStillStartingIsNotFound) {
    // This test holds the lock as an instance would while it is still starting: it is not
    // listening yet, so the new start finds nobody and simply ends.
    InstanceLock lock(LockPath());
    // The path is the one the child derives for itself, so both compete for the same lock.
    ASSERT_EQ(lock.Acquire(), InstanceLock::Result::Acquired);
    QProcess* second = Start({});
    EXPECT_TRUE(Ends(second));
    EXPECT_FALSE(output[second].contains("started"));
}

TEST_F(InstanceTest, AKilledInstanceDoesNotBlockTheNextStart) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForLine(first, "started"));
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    // SIGKILL cannot be handled, so the process gets no chance to remove its socket. The next
    // start has to wait until it is really gone.
    first->waitForFinished(5000);
    ASSERT_TRUE(QFile::exists(SocketPath()));  // left behind

    QProcess* next = Start({});
    ASSERT_TRUE(WaitForLine(next, "started"));
    // A further start reaching `next` shows that it listens at the path where the dead socket lay.
    EXPECT_TRUE(Ends(Start({})));
    EXPECT_TRUE(WaitForLine(next, "show config"));
    EXPECT_TRUE(Ends(Start({"Destroy"})));
    EXPECT_TRUE(Ends(next, 10000));
}

TEST_F(InstanceTest, MessagesWithAWrongGuardOrCodeAreIgnored) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForLine(first, "started"));
    // A guard off by one, an unknown code with the right guard, and a zero guard. Each pair is
    // sent both as a close and as a show request.
    const std::pair<std::uint64_t, std::int64_t> wrong[] = {
        {kKeepCode, kInstanceGuard + 1}, {0x1234, kInstanceGuard}, {kKeepCode, 0}};
    for (const auto& [w, l] : wrong) {
        // A value here means only that the message was delivered and answered, not that it was
        // acted on.
        ASSERT_TRUE(SendInstanceMessage(SocketPath(), {UM_CLOSE_INSTANCE, w, l}).has_value());
        ASSERT_TRUE(SendInstanceMessage(SocketPath(), {UM_SHOW_CONFIG, w, l}).has_value());
    }
    // Messages the channel does not carry at all.
    ASSERT_TRUE(
        SendInstanceMessage(SocketPath(), {UM_SKIN_MOVED, kKeepCode, kInstanceGuard}).has_value());
    // A right one, as a marker that everything before it was handled.
    ASSERT_TRUE(
        SendInstanceMessage(SocketPath(), {UM_SHOW_CONFIG, kKeepCode, kInstanceGuard}).has_value());
    ASSERT_TRUE(WaitForLine(first, "show config"));
    EXPECT_EQ(first->state(), QProcess::Running);
    // Eight messages were sent by now, six from the loop and two after it, and only the last was
    // accepted.
    EXPECT_EQ(output[first].count("accepted"), 1);
    const auto pid =
        SendInstanceMessage(SocketPath(), {UM_CLOSE_INSTANCE, kKeepCode, kInstanceGuard});
    ASSERT_TRUE(pid.has_value());
    // The reply carries the process id of the receiving instance.
    EXPECT_EQ(*pid, first->processId());
    EXPECT_TRUE(Ends(first, 10000));
}

// A peer of this user that connects and sends nothing, many times over: the instance drops
// what it cannot hold at once and the rest after a moment, and still hears a second start.
TEST_F(InstanceTest, IdleConnectionsAreDroppedAndTheChannelStillAnswers) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForLine(first, "started"));
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(SocketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
    }
    for (auto& sock : idle)
        EXPECT_TRUE(sock->state() == QLocalSocket::UnconnectedState ||
                    sock->waitForDisconnected(20000))
            << "an idle connection is held";
    EXPECT_TRUE(Ends(Start({})));
    EXPECT_TRUE(WaitForLine(first, "show config"));
    EXPECT_TRUE(Ends(Start({"Destroy"})));
    EXPECT_TRUE(Ends(first, 10000));
}

// Without XDG_RUNTIME_DIR the lock and the channel live in rv57-<uid> of the temporary folder.
// Made first by anyone else, or not private, it would let another user turn the lock off or
// answer for the program: the program and rv57ctl refuse and name the folder.
TEST_F(InstanceTest, ARuntimeFolderThatIsNotPrivateIsRefused) {
    const QString tmp = root.filePath("tmp");
    const QString folder = tmp + "/rv57-" + QString::number(getuid());
    const QString elsewhere = root.filePath("elsewhere");
    auto run = [&](const QString& exe, const QStringList& args, int* code) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", tmp);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RV57_TRACE_MESSAGES", "1");
        p.setProcessEnvironment(env);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        *code = p.exitCode();
        return p.readAllStandardOutput() + p.readAllStandardError();
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        bool needsRoot;
    } cases[] = {
        {"a link to a private folder",
         [&] {
             QDir().mkpath(elsewhere);
             QFile::setPermissions(elsewhere,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             QFile::link(elsewhere, folder);
         },
         false},
        {"open to others",
         [&] {
             QDir().mkpath(folder);
             chmod(QFile::encodeName(folder), 0777);
         },
         false},
        {"another user's",
         [&] {
             QDir().mkpath(folder);
             chmod(QFile::encodeName(folder), 0700);
             ASSERT_EQ(chown(QFile::encodeName(folder), getuid() + 4711, getgid()), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give a folder to another user\n", c.name);
            continue;
        }
        QDir(tmp).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(tmp);
        c.make();
        int code = 0;
        const QByteArray gui = run(program, {}, &code);
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(gui.contains("started")) << gui.toStdString();
        EXPECT_TRUE(gui.contains(QFile::encodeName(folder) + " is not this user's private folder"))
            << gui.toStdString();
        const QByteArray cli = run(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"), {"devices"}, &code);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(cli.contains(QFile::encodeName(folder))) << cli.toStdString();
        // Nothing was put into the folder that is not the user's own.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        EXPECT_TRUE(!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink() ||
                    QDir(folder).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    }
    // Missing, it is made private, and used.
    QDir(tmp).removeRecursively();
    QDir().mkpath(tmp);
    int code = 1;
    run(QStringLiteral(RV57_PROGRAM_DIR "/rv57ctl"), {"devices"}, &code);
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(
        QFile::exists(folder + "/" + InstanceFileStem(QLatin1String(kInstanceName)) + ".lock"));
    if (geteuid() != 0) GTEST_SKIP() << "the case of another user's folder needs root";
}

// Without a platform Qt can start, the program says in one line what is missing and ends with 1
// (Qt itself would abort with its list of plugins). The Wayland plugin is not installed here;
// where it is, its case needs WAYLAND_DISPLAY and says that instead.
TEST_F(InstanceTest, WithoutAUsablePlatformOneLineSaysWhatIsMissing) {
    struct Case {
        const char* platform;
        const char* display;
        const char* said;
    } cases[] = {
        {"", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"xcb", "", "the X11 platform needs DISPLAY, not set"},
        {"", ":65000", "the X11 display :65000 cannot be opened"},
        {"wayland", "", "Wayland"},
        {"nosuchplatform", "", "Qt has no platform plugin named \"nosuchplatform\""},
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        if (*c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        if (*c.display) env.insert("DISPLAY", c.display);
        env.insert("XDG_RUNTIME_DIR", runtime);
        p.setProcessEnvironment(env);
        p.start(program, {"Emulate"});
        ASSERT_TRUE(p.waitForFinished(20000)) << c.platform;
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.platform;
        EXPECT_EQ(p.exitCode(), 1) << c.platform;
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.platform;
    }
}

}  // namespace
