// The backlight page's hot paths in the main window on the emulated keyboard: one LED preview
// frame, painting one key of the keyboard picture, and what a dragged slider sends.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPaintEvent>
#include <chrono>
#include <thread>

#include "../../support/mainwindowkit.h"
#include "pages/keyboardpages.h"

namespace {

using rv57::test::MainWindowRig;

// The main window on the backlight page with an animated effect.
struct BacklightBench {
    MainWindowRig rig;
    bool ready = false;

    BacklightBench() { ready = rig.WaitShown() && rig.Click("Page2") && Picture() != nullptr; }
    rv57::TClassDeviceRV57& Model() { return *rig.Model(); }
    rv57::KeyboardPictureView* Picture() { return rig.form->PagesOf(0)->Backlight().Picture(); }
    rv57::TSkin& Page() { return *rig.form->PagesOf(0)->Page(1); }
};

// Counts what the image control is asked to paint.
class PaintCounter : public QObject {
public:
    long long pixels = 0;
    int events = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
};

// Read feature 0x13, paint the 126 keys, state and side lights, show what changed on the
// screen. The effect moves on 50 ms (one preview period) per frame, so each frame differs from
// the last. Frames are spaced as the preview spaces them (outside the timing), so that the
// device layer's 2 ms spacing between transfers is not spent waiting in the event loop.
void BM_LedPreviewFrame(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    BacklightBench b;
    if (!b.ready) {
        state.SkipWithError("backlight page not shown");
        return;
    }
    b.Model().Shell.PreviewAllowed = [] { return false; };  // only the frames timed here
    std::int64_t t = 0;
    const std::uint64_t paintsBefore = b.Picture()->Skin().PaintCount;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        b.rig.kbd->SetAnimationTime(t += 50);
        state.ResumeTiming();
        b.Model().RefreshLedPreview(true);
        QCoreApplication::processEvents();  // the picture's repaint on the screen
    }
    state.counters["controls_painted_per_frame"] = benchmark::Counter(
        double(b.Picture()->Skin().PaintCount - paintsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LedPreviewFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The emulated keyboard's share of a preview frame: rendering the frame it answers with (a real
// keyboard does this itself), to be taken off BM_LedPreviewFrame for the program's own cost.
void BM_EmulatedKeyboardRendersFrame(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    BacklightBench b;
    if (!b.ready) {
        state.SkipWithError("backlight page not shown");
        return;
    }
    std::int64_t t = 0;
    for (auto _ : state) {
        b.rig.kbd->SetAnimationTime(t += 50);
        benchmark::DoNotOptimize(b.rig.kbd->CurrentFrame());
    }
}
BENCHMARK(BM_EmulatedKeyboardRendersFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The painting half of a frame: every key with an LED in a new colour, shown once.
void BM_PaintAllKeys(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    BacklightBench b;
    if (!b.ready) {
        state.SkipWithError("backlight page not shown");
        return;
    }
    b.Model().Shell.PreviewAllowed = [] { return false; };
    rv57::KeyboardPictureView& picture = *b.Picture();
    std::uint32_t colour = 0x102030;
    for (auto _ : state) {
        colour ^= 0xFFFFFF;
        for (int k = 0; k < int(rv57::kPictureKeyCount); ++k)
            if (b.Model().KeyLedAddress(k)) picture.PaintKey(k, colour, 120);
        picture.Redraw();
    }
}
BENCHMARK(BM_PaintAllKeys)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// One key painted a new colour and shown: one control painted, and only its area repainted on
// the screen.
void BM_PaintOneKey(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    BacklightBench b;
    if (!b.ready) {
        state.SkipWithError("backlight page not shown");
        return;
    }
    b.Model().Shell.PreviewAllowed = [] { return false; };
    rv57::KeyboardPictureView& picture = *b.Picture();
    rv57::TSkinImage& image = *picture.Skin().ImageControl;
    QCoreApplication::processEvents();
    PaintCounter counter;
    image.installEventFilter(&counter);
    const int key = 59;  // "KEY_A"
    const rv57::SkinArea& area = picture.Key(key)->HitArea;
    const std::uint64_t paintsBefore = picture.Skin().PaintCount;
    std::uint32_t colour = 0x102030;
    for (auto _ : state) {
        picture.PaintKey(key, colour ^= 0xFFFFFF, 100);
        picture.Redraw();
        QCoreApplication::processEvents();
    }
    image.removeEventFilter(&counter);
    state.counters["controls_painted_per_key"] = benchmark::Counter(
        double(picture.Skin().PaintCount - paintsBefore), benchmark::Counter::kAvgIterations);
    state.counters["pixels_shown_per_key"] =
        benchmark::Counter(double(counter.pixels), benchmark::Counter::kAvgIterations);
    state.counters["key_pixels"] = double(area.Width()) * area.Height();
    state.counters["picture_pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_PaintOneKey)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A slider dragged across its range and back, one step every 10 ms for 300 ms: the keyboard
// gets the settings at most once per live-update retry period (100 ms).
void BM_SliderDragLiveUpdates(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    BacklightBench b;
    if (!b.ready) {
        state.SkipWithError("backlight page not shown");
        return;
    }
    constexpr int kSteps = 30, kStepMs = 10, kPeriodMs = 100, kTailPolls = 40, kPollMs = 5;
    double updates = 0, periods = 0;
    qint64 minGap = -1;
    for (auto _ : state) {
        // Let a push of the last drag's end pass first.
        rv57::SleepInEventLoop(2 * kPeriodMs);
        const int before = b.rig.kbd->AnsweredCount(rv57::kCmdBeginLive);
        int seen = before;
        qint64 last = -1;
        QElapsedTimer clock;
        clock.start();
        // Notes when a live update reached the keyboard (to the poll's precision).
        auto watch = [&] {
            const int now = b.rig.kbd->AnsweredCount(rv57::kCmdBeginLive);
            if (now == seen) return;
            seen = now;
            const qint64 at = clock.elapsed();
            if (last >= 0 && (minGap < 0 || at - last < minGap)) minGap = at - last;
            last = at;
        };
        for (int i = 0; i < kSteps; ++i) {
            const int position = i % 10 < 5 ? i % 5 : 5 - i % 5;
            b.Page().SetSliderPosition("Brightness", position);
            b.Page().FireButtonEvent("Brightness");
            watch();
            rv57::SleepInEventLoop(kStepMs);
            watch();
        }
        const qint64 ms = clock.elapsed();
        for (int i = 0; i < kTailPolls; ++i) {  // the drag's end arrives
            rv57::SleepInEventLoop(kPollMs);
            watch();
        }
        updates += seen - before;
        periods += double(ms) / kPeriodMs;
    }
    state.counters["live_updates_per_drag"] =
        benchmark::Counter(updates, benchmark::Counter::kAvgIterations);
    // The drag lasts this many periods; without the limit its 30 steps would be 30 updates.
    state.counters["drag_periods"] =
        benchmark::Counter(periods, benchmark::Counter::kAvgIterations);
    state.counters["min_ms_between_updates"] = double(minGap);
}
BENCHMARK(BM_SliderDragLiveUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
