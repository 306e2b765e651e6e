// Profile switching by program: the time from a linked program's start to the keyboard being
// told to write the profile, with the programs found by the /proc watcher.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "../../support/mainwindowkit.h"

namespace {

using rv57::test::MainWindowRig;

void BM_LinkedProgramStartToProfileWrite(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    MainWindowRig rig;
    if (!rig.WaitShown()) {
        state.SkipWithError("main window not shown");
        return;
    }
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    rv57::TClassDeviceRV57* model = rig.Model();
    int target = 1;
    for (auto _ : state) {
        // Profiles 1 and 2 take turns being linked, so that every start switches.
        target = 3 - target;
        model->SetProfileLink(target, sleep);
        model->SetProfileLink(3 - target, QString());
        const int writes = rig.kbd->AnsweredCount(rv57::kCmdBeginWrite);
        QProcess game;
        QElapsedTimer clock;
        clock.start();
        game.start(sleep, {QStringLiteral("5")});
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
BENCHMARK(BM_LinkedProgramStartToProfileWrite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
