// The connection sequence against the emulated keyboard: the time from plugging the keyboard
// in until the model has synchronised, as a ratio to its floor (transfers × 2 ms, the spacing
// every transfer keeps).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "../../integration/keyboard/rig.h"

using namespace rv57;

namespace {

void BM_ConnectionSequence(benchmark::State& state) {
    test::Rig rig;
    double totalMs = 0, floorMs = 0;
    for (auto _ : state) {
        const int before = rig.bus->HostTransferCount();
        QElapsedTimer t;
        t.start();
        if (!rig.Plug()) {
            state.SkipWithError("the keyboard did not connect");
            break;
        }
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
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
    }
}
BENCHMARK(BM_ConnectionSequence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
