// The /proc watcher's cost: one scan over a proc tree of 500 processes, and the share of a
// core that scanning at the watcher's interval takes ("core_percent").

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/processwatch.h"

namespace {

constexpr int kProcesses = 500;

// A folder shaped like /proc: one folder per process with its exe link, and some non-process
// entries as the real one has.
struct FakeProc {
    QTemporaryDir dir;
    explicit FakeProc(int count) {
        QDir root(dir.path());
        for (const char* other : {"self", "sys", "meminfo", "cpuinfo"}) root.mkdir(other);
        for (int pid = 1; pid <= count; ++pid) Add(pid);
    }
    void Add(int pid) {
        const QString folder = dir.filePath(QString::number(pid));
        QDir().mkdir(folder);
        QFile::link(QStringLiteral("/usr/bin/program%1").arg(pid), folder + "/exe");
    }
};

void Report(benchmark::State& state) {
    // CPU seconds per scan x scans per second, in percent of one core: the rate of
    // iterations / (100 x scans per second), inverted.
    constexpr double kScansPerSecond = 1000.0 / rv57::ProcessWatcher::kDefaultIntervalMs;
    state.counters["core_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (100.0 * kScansPerSecond),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The usual scan: nothing new has started.
void BM_ScanSteady(benchmark::State& state) {
    FakeProc proc(kProcesses);
    rv57::ProcessWatcher watcher(proc.dir.path());
    watcher.Scan();
    for (auto _ : state) benchmark::DoNotOptimize(watcher.Scan());
    Report(state);
}
BENCHMARK(BM_ScanSteady)->Unit(benchmark::kMicrosecond);

// A scan that finds five new processes and reads their programs.
void BM_ScanWithNewProcesses(benchmark::State& state) {
    FakeProc proc(kProcesses + 5);
    rv57::ProcessWatcher watcher(proc.dir.path());
    int reported = 0;
    watcher.SetHandler([&](int, const QString&) { ++reported; });
    for (auto _ : state) {
        state.PauseTiming();
        watcher.Reset();
        // Five processes go missing for one scan, so that they come back as new.
        for (int pid = 501; pid <= 505; ++pid)
            QDir(proc.dir.path()).rename(QString::number(pid), "x" + QString::number(pid));
        watcher.Scan();
        for (int pid = 501; pid <= 505; ++pid)
            QDir(proc.dir.path()).rename("x" + QString::number(pid), QString::number(pid));
        state.ResumeTiming();
        benchmark::DoNotOptimize(watcher.Scan());
    }
    if (reported != 5 * static_cast<int>(state.iterations())) state.SkipWithError("not reported");
    Report(state);
}
BENCHMARK(BM_ScanWithNewProcesses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
