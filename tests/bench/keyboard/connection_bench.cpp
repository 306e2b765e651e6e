// The connection sequence against the emulated keyboard: the time from plugging the keyboard
// in until the model has synchronised, as a ratio to its floor (transfers × 2 ms, the spacing
// every transfer keeps), and the processor time it takes (the waits between transfers should
// sleep, not spin).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QElapsedTimer>

#include "../../integration/keyboard/rig.h"

using namespace rv57;

namespace {

// Processor time of the whole process (every thread Qt may run), in milliseconds.
double ProcessCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_ConnectionSequence(benchmark::State& state) {
    test::Rig rig;
    double totalMs = 0, floorMs = 0, cpuMs = 0;
    for (auto _ : state) {
        const int before = rig.bus->HostTransferCount();
        const double cpuBefore = ProcessCpuMs();
        QElapsedTimer t;
        t.start();
        if (!rig.Plug()) {
            state.SkipWithError("the keyboard did not connect");
            break;
        }
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        cpuMs += ProcessCpuMs() - cpuBefore;
        const int transfers = rig.bus->HostTransferCount() - before;
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        floorMs += transfers * 2.0;
        state.PauseTiming();
        state.counters["transfers"] = transfers;
        rig.Unplug();
        rig.bus->ClearLog();
        state.ResumeTiming();
    }
    if (floorMs > 0) {
        state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
        state.counters["ratio_to_floor"] = totalMs / floorMs;
        state.counters["cpu_ms_per_connection"] = cpuMs / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_ConnectionSequence)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
