// Speed of the skin engine: building and composing a skin of 150 controls on a 1000 x 680
// picture, a mouse move that changes nothing, and a hover change from one control to another.

#include <benchmark/benchmark.h>

#include "skintestkit.h"

namespace {

using namespace rv57;
using namespace rv57::test;

// One text line per control, Key0 to Key149, numbered along the rows. Keys are 60 x 56 at steps of
// 65 and 66, leaving gaps of 5 and 10 pixels; the last one ends at 980 x 660, inside the 1000 x
// 680 picture.
QByteArray Grid() {
    QByteArray lines;
    int n = 0;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 15; ++col, ++n)
            lines += QByteArray("k") + QByteArray::number(n) + "=Key" + QByteArray::number(n) +
                     ",," + QByteArray::number(10 + col * 65) + "," +
                     QByteArray::number(10 + row * 66) + ",60,56\n";
    return lines;
}

// The names must match those Grid() writes.
void Label(TSkin& s) {
    for (int n = 0; n < 150; ++n)
        s.SetButtonLabel("Key" + std::to_string(n), QStringLiteral("Key %1").arg(n), 0, 9, 0xFFFFFF,
                         kFontBold, false, false, false);
}

void BM_BuildAndCompose(benchmark::State& state) {
    SkinWindow w(Grid(), 1000, 680);
    for (auto _ : state) {
        // Inside the timed loop, so destroying the previous skin counts towards each pass.
        w.skin.reset();
        if (!w.Build()) state.SkipWithError("no skin");
        Label(*w.skin);
        w.skin->RedrawButton({}, false);
        benchmark::DoNotOptimize(w.skin->WorkImage.constBits());
    }
}
BENCHMARK(BM_BuildAndCompose)->Unit(benchmark::kMillisecond);

void BM_MouseMoveNoChange(benchmark::State& state) {
    SkinWindow w(Grid(), 1000, 680);
    w.Build();
    Label(*w.skin);
    // Puts the pointer on Key0 before the counters are read, so that entering the key is not
    // counted.
    w.Move({20, 20});
    const auto paints = w.skin->PaintCount, shows = w.skin->ShowCount;
    int i = 0;
    // x runs from 20 to 27 and starts over, staying within Key0, which spans 10 to 70.
    for (auto _ : state) w.Move({20 + (i++ & 7), 20});
    state.counters["paints_per_move"] =
        benchmark::Counter(double(w.skin->PaintCount - paints) / double(state.iterations()));
    state.counters["shows_per_move"] =
        benchmark::Counter(double(w.skin->ShowCount - shows) / double(state.iterations()));
}
BENCHMARK(BM_MouseMoveNoChange)->Unit(benchmark::kMicrosecond);

void BM_HoverChange(benchmark::State& state) {
    SkinWindow w(Grid(), 1000, 680);
    w.Build();
    Label(*w.skin);
    const auto paints = w.skin->PaintCount;
    int i = 0;
    // x = 85 lies on Key1 (75 to 135) and x = 20 on Key0, so each move after the first leaves one
    // key for the other.
    for (auto _ : state) w.Move((i++ & 1) ? QPoint(20, 20) : QPoint(85, 20));
    state.counters["paints_per_move"] =
        benchmark::Counter(double(w.skin->PaintCount - paints) / double(state.iterations()));
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before EnsureGuiApp(), because Qt picks its platform when the application object
    // is created; it replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureGuiApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
