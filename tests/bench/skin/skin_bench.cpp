// Speed of the skin engine: building and composing a skin of 150 controls on a 1000 x 680
// picture, a mouse move that changes nothing, a hover change from one control to another, and
// reading the main window's pictures and outline as shipped (8-bit run-length BMP), as 8-bit PNG
// and as 24-bit BMP.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "skin/bmpmask.h"
#include "skin/skinfile.h"
#include "skintestkit.h"

namespace {

using namespace rv57;
using namespace rv57::test;

// Builds the description text that BM_BuildAndCompose, BM_MouseMoveNoChange and BM_HoverChange
// share. Columns are 65 pixels apart and rows 66, so controls of 60 x 56 leave gaps of 5 and 10
// pixels. The last one, Key149, starts at 920,604 and ends at 980,660, inside the 1000 x 680
// picture.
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

// Looks the controls up by the names Grid gives them, so the count of 150 and the "Key" prefix
// must change together with Grid's 10 x 15.
void Label(TSkin& s) {
    for (int n = 0; n < 150; ++n)
        s.SetButtonLabel("Key" + std::to_string(n), QStringLiteral("Key %1").arg(n), 0, 9, 0xFFFFFF,
                         kFontBold, false, false, false);
}

void BM_BuildAndCompose(benchmark::State& state) {
    SkinWindow w(Grid(), 1000, 680);
    for (auto _ : state) {
        // Dropping the previous skin makes every pass build from nothing; its destruction is part
        // of the measured time.
        w.skin.reset();
        if (!w.Build()) state.SkipWithError("no skin");
        Label(*w.skin);
        w.skin->RedrawButton({}, false);
        benchmark::DoNotOptimize(w.skin->WorkImage.constBits());
    }
}
BENCHMARK(BM_BuildAndCompose)->Unit(benchmark::kMillisecond);

// The main window's description with its five pictures and its Mask, as the build draws them
// (8-bit run-length BMP, argument 0), re-saved as 8-bit PNG (argument 1, the form they had before)
// and as 24-bit BMP (argument 2, the form before that).
void BM_ReadMainWindowPictures(benchmark::State& state) {
    EnsureGuiApp();
    const QString shipped = QStringLiteral(RV57_PROGRAM_DIR "/skins/");
    // Declared at function scope because the timed loop reads from this folder; its destructor
    // deletes the copies.
    QTemporaryDir copyDir;
    QString folder = shipped;
    const bool png = state.range(0) == 1;
    if (state.range(0) != 0) {
        QFile ini(shipped + "skin_main.ini");
        if (!ini.open(QIODevice::ReadOnly)) return state.SkipWithError("no skin_main.ini");
        QByteArray text = ini.readAll();
        for (const char* look : {"normal", "over", "down", "disable", "hide", "mask"}) {
            const QString name = QStringLiteral("skin_main_%1").arg(QLatin1String(look));
            const QImage picture = LoadSkinImage(shipped + name + ".bmp");
            if (picture.isNull()) return state.SkipWithError("a shipped picture does not load");
            const QString copy = copyDir.filePath(name + (png ? ".png" : ".bmp"));
            const bool saved =
                png ? picture.convertToFormat(QImage::Format_Indexed8).save(copy, "PNG")
                    : picture.save(copy, "BMP");
            if (!saved) return state.SkipWithError("cannot write the copy");
            // The description names its pictures by file, so PNG copies need their names changed
            // in it, such as skin_main_over.bmp to skin_main_over.png. The 24-bit copies keep the
            // shipped names and the text stays as it was.
            if (png) text.replace((name + ".bmp").toLatin1(), (name + ".png").toLatin1());
        }
        QFile copy(copyDir.filePath("skin_main.ini"));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size())
            return state.SkipWithError("cannot write the copy");
        // Closing flushes the buffered text, so that the loop below reads a complete file.
        copy.close();
        folder = copyDir.path() + "/";
    }
    for (auto _ : state) {
        // Loaded anew in every pass, so the decoding is timed; the copies were made before the
        // loop and are not.
        const auto d = LoadSkinDescription(folder, "skin_main.ini");
        if (!d) return state.SkipWithError("the main window's skin does not load");
        const auto mask = ReadMaskFile(d->maskFile);
        if (mask.IsError()) return state.SkipWithError("the main window's Mask does not load");
        benchmark::DoNotOptimize(d->normal.constBits());
        benchmark::DoNotOptimize(mask.Value().pixels.data());
    }
    // Indexed by the benchmark's argument, so the order must follow the Arg values 0, 1 and 2.
    static const char* const kForm[] = {"RLE8 BMP", "8-bit PNG", "24-bit BMP"};
    state.SetLabel(kForm[state.range(0)]);
}
BENCHMARK(BM_ReadMainWindowPictures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MouseMoveNoChange(benchmark::State& state) {
    SkinWindow w(Grid(), 1000, 680);
    w.Build();
    Label(*w.skin);
    // Puts the pointer on Key0 before the counts are taken, so the paint of entering it is not
    // charged to the moves.
    w.Move({20, 20});
    const auto paints = w.skin->PaintCount, shows = w.skin->ShowCount;
    int i = 0;
    // x runs from 20 to 27 and wraps, which stays within Key0 (x from 10 to 69): the position
    // changes but the control under it does not.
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
    // Starts at 85,20 in Key1 (x from 75) and then alternates with 20,20 in Key0, so every pass
    // changes the control under the pointer.
    for (auto _ : state) w.Move((i++ & 1) ? QPoint(20, 20) : QPoint(85, 20));
    state.counters["paints_per_move"] =
        benchmark::Counter(double(w.skin->PaintCount - paints) / double(state.iterations()));
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object exists, since Qt picks its platform plugin while
    // constructing it. This is why the file has its own main instead of BENCHMARK_MAIN; the
    // benchmarks then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureGuiApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
