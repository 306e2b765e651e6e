// The process watcher on a proc tree of the test's own and on the real /proc: the first scan
// learns, later scans report each new process once with the program it runs, and what cannot
// be read is left out.

#include "platform/processwatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "../../support/qtapp.h"
#include "common/wait.h"

using namespace rv57;

namespace {

struct FakeProc {
    QTemporaryDir root;
    void Add(int pid, const QString& program) {
        const QString dir = root.filePath(QString::number(pid));
        QDir().mkpath(dir);
        if (!program.isEmpty()) QFile::link(program, dir + QStringLiteral("/exe"));
    }
    void Remove(int pid) { QDir(root.filePath(QString::number(pid))).removeRecursively(); }
    // The process starts another program (exec): same id, another exe.
    void Exec(int pid, const QString& program) {
        const QString exe = root.filePath(QString::number(pid) + QStringLiteral("/exe"));
        QFile::remove(exe);
        QFile::link(program, exe);
    }
};

}  // namespace

TEST(ProcessWatcher, ReportsEachNewProcessOnceWithItsProgram) {
    FakeProc proc;
    proc.Add(1, QStringLiteral("/sbin/init"));
    proc.Add(200, QStringLiteral("/usr/bin/editor"));
    QDir(proc.root.path()).mkpath(QStringLiteral("self"));
    QDir(proc.root.path()).mkpath(QStringLiteral("12ab"));
    ProcessWatcher watcher(proc.root.path());
    std::vector<std::pair<int, QString>> started;
    watcher.SetHandler([&started](int pid, const QString& p) { started.emplace_back(pid, p); });

    EXPECT_EQ(watcher.Scan(), 0);  // learns what runs
    EXPECT_TRUE(started.empty());

    proc.Add(345, QStringLiteral("/opt/game/bin/game"));
    proc.Add(346, QString());  // a process whose program cannot be read
    proc.Add(347, QStringLiteral("/opt/game/bin/updated (deleted)"));
    EXPECT_EQ(watcher.Scan(), 2);
    EXPECT_EQ(watcher.Scan(), 0);
    const std::vector<std::pair<int, QString>> expected{
        {345, QStringLiteral("/opt/game/bin/game")},
        {347, QStringLiteral("/opt/game/bin/updated")}};
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, expected);

    // A process id that comes back is a new process.
    proc.Remove(345);
    EXPECT_EQ(watcher.Scan(), 0);
    proc.Add(345, QStringLiteral("/opt/other"));
    EXPECT_EQ(watcher.Scan(), 1);
    EXPECT_EQ(started.back(), std::make_pair(345, QStringLiteral("/opt/other")));

    // After a reset the next scan only learns again.
    watcher.Reset();
    proc.Add(900, QStringLiteral("/opt/late"));
    EXPECT_EQ(watcher.Scan(), 0);
}

TEST(ProcessWatcher, AYoungProcessThatStartsAnotherProgramIsReportedAgain) {
    FakeProc proc;
    ProcessWatcher watcher(proc.root.path());
    std::vector<std::pair<int, QString>> started;
    watcher.SetHandler([&started](int pid, const QString& p) { started.emplace_back(pid, p); });
    watcher.Scan();

    // A launcher forks, the scan sees the copy, then the copy execs the game.
    proc.Add(500, QStringLiteral("/usr/bin/launcher"));
    proc.Add(501, QString());  // not readable yet
    EXPECT_EQ(watcher.Scan(), 1);
    proc.Exec(500, QStringLiteral("/opt/game/bin/game"));
    proc.Exec(501, QStringLiteral("/opt/game/bin/helper"));
    EXPECT_EQ(watcher.Scan(), 2);
    EXPECT_EQ(watcher.Scan(), 0);  // nothing changed
    const std::vector<std::pair<int, QString>> expected{
        {500, QStringLiteral("/usr/bin/launcher")},
        {500, QStringLiteral("/opt/game/bin/game")},
        {501, QStringLiteral("/opt/game/bin/helper")}};
    std::sort(started.begin() + 1, started.end());
    EXPECT_EQ(started, expected);

    // Old processes are not looked at again: the cost stays with the processes that start.
    for (int i = 0; i < ProcessWatcher::kYoungScans; ++i) watcher.Scan();
    proc.Exec(500, QStringLiteral("/opt/game/bin/next"));
    EXPECT_EQ(watcher.Scan(), 0);
}

TEST(ProcessWatcher, SeesAProgramStartOnThisMachine) {
    test::EnsureCoreApp();
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    ProcessWatcher watcher;
    QString seen;
    qint64 wanted = 0;
    watcher.SetHandler([&](int pid, const QString& program) {
        if (pid == wanted) seen = program;
    });
    watcher.Start(20);
    QProcess child;
    child.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    wanted = child.processId();
    EXPECT_EQ(WaitUntil([&] { return !seen.isEmpty(); }, 10000), WaitResult::Done);
    EXPECT_EQ(seen, QFileInfo(sleep).canonicalFilePath());
    child.kill();
    child.waitForFinished();
}
