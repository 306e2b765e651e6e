// Profile switching by program: the time from a linked program's start to the keyboard being
// told to write the profile, with the programs found by the /proc watcher, and (on an X11
// display, QT_QPA_PLATFORM=xcb) by the program's window alone.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "../../support/mainwindowkit.h"

namespace {

using rv57::test::MainWindowRig;

// Starts `program` linked to profile 1 or 2 in turn and times each start until the keyboard
// is told to write that profile.
void TimeSwitches(benchmark::State& state, MainWindowRig& rig, const QString& program,
                  const QStringList& arguments) {
    rv57::TClassDeviceRV57* model = rig.Model();
    int target = 1;
    for (auto _ : state) {
        // Profiles 1 and 2 take turns being linked, so that every start switches.
        target = 3 - target;
        model->SetProfileLink(target, program);
        model->SetProfileLink(3 - target, QString());
        const int writes = rig.kbd->AnsweredCount(rv57::kCmdBeginWrite);
        QProcess game;
        QElapsedTimer clock;
        clock.start();
        game.start(program, arguments);
        const bool switched = rv57::WaitUntil(
                                  [&] {
                                      return model->ShownProfile == target &&
                                             rig.kbd->AnsweredCount(rv57::kCmdBeginWrite) > writes;
                                  },
                                  5000) == rv57::WaitResult::Done;
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        game.kill();
        game.waitForFinished();
        if (!switched) {
            state.SkipWithError("no profile write");
            break;
        }
    }
}

void BM_LinkedProgramStartToProfileWrite(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    MainWindowRig rig;
    if (!rig.WaitShown()) {
        state.SkipWithError("main window not shown");
        return;
    }
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    rig.shell->Games().SetSources(true, false);
    TimeSwitches(state, rig, sleep, {QStringLiteral("5")});
}
BENCHMARK(BM_LinkedProgramStartToProfileWrite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_LinkedWindowToProfileWriteOnX11(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X11 display (QT_QPA_PLATFORM=xcb)");
        return;
    }
    MainWindowRig rig;
    if (!rig.WaitShown()) {
        state.SkipWithError("main window not shown");
        return;
    }
    // Windows only: the test client maps a window as soon as it starts.
    rig.shell->Games().SetSources(false, true);
    QTemporaryDir dir;
    TimeSwitches(state, rig, QStringLiteral(RV57_TEST_DIR "/x11keyrecorder"),
                 {dir.filePath(QStringLiteral("keys.txt"))});
}
BENCHMARK(BM_LinkedWindowToProfileWriteOnX11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
