// Start-up of the main window on the emulated keyboard against a bare Qt program that shows one
// frameless 1000 x 740 picture, and the resident memory with the main window shown. Both run in
// one program so that their ratio compares like with like.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QTest>

#include "../../support/mainwindowkit.h"
#include "app/keyactions.h"
#include "editor/formedit.h"
#include "keyfunc/keyfunctions.h"
#include "macro/formsetup.h"
#include "platform/memory.h"
#include "skin/skinruntime.h"
#include "updatewindow/updatewindow.h"

namespace {

using rv57::test::MainWindowRig;

// The baseline: a frameless window that paints one picture read from a BMP file.
class PictureWindow : public QWidget {
public:
    explicit PictureWindow(const QString& file)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        picture_.load(file);
        resize(picture_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

void BM_BareFramelessPicture(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    const QString file = QStringLiteral(RV57_PROGRAM_DIR "/skins/skin_main_normal.bmp");
    for (auto _ : state) {
        PictureWindow w(file);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) state.SkipWithError("not exposed");
        w.repaint();
        benchmark::DoNotOptimize(w.isVisible());
    }
}
BENCHMARK(BM_BareFramelessPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Resident memory of this process in megabytes.
double ResidentMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// From the shell's start to the main window shown on the first scan (the emulated keyboard
// connected and read), with its picture painted. The program folder is the same for every
// start, as on a user's machine: the first start, which writes the default profiles, is left
// out.
void BM_MainWindowStartUp(benchmark::State& state) {
    rv57::test::EnsureGuiApp();
    QTemporaryDir dir;
    const QString folder = dir.filePath("prog") + "/";
    { MainWindowRig first({QStringLiteral("Emulate")}, true, {}, folder); }
    double rss = 0;
    for (auto _ : state) {
        MainWindowRig rig({QStringLiteral("Emulate")}, true, {}, folder);
        if (!rig.WaitShown()) state.SkipWithError("main window not shown");
        rig.form->repaint();
        state.PauseTiming();
        rss = std::max(rss, ResidentMegabytes());
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_MainWindowStartUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Opens `window` with `open` and closes it as soon as it runs its dialog loop.
void OpenAndClose(QWidget* window, const std::function<void()>& open) {
    if (window == nullptr) return;
    MainWindowRig::Whenever([window] { return rv57::IsInModalLoop(window); },
                            [window] { rv57::EndModalLoop(window, rv57::kModalCancel); });
    open();
}

// Resident memory with the main window shown (on each page in turn), then after opening and
// closing every window of the program: the dialog skins and pictures go when their window
// closes.
void BM_MemoryAfterEveryWindow(benchmark::State& state) {
    rv57::ReturnLargeBlocksWhenFreed();  // as the program's start does
    rv57::test::EnsureGuiApp();
    double shown = 0, after = 0;
    for (auto _ : state) {
        MainWindowRig rig;
        if (!rig.WaitShown()) state.SkipWithError("main window not shown");
        rig.form->repaint();
        shown = ResidentMegabytes();
        for (const char* page : {"Page1", "Page2", "Page3"}) rig.Click(page);
        rv57::TForm1& form = *rig.form;
        OpenAndClose(form.EditForm(), [&form] { form.OpenProfileManager(0, QRect()); });
        OpenAndClose(form.EditForm(), [&form] { form.OpenLightSyncEditor(); });
        rv57::TFormSetup* setup = form.SetupForm();
        for (rv57::MenuItemId id : {rv57::MenuItemId::MacroManagement, rv57::MenuItemId::HotKey,
                                    rv57::MenuItemId::KeyboardRepeat}) {
            const rv57::MenuItem& item = rv57::GetMenuItem(id);
            std::optional<rv57::KeyRecord> scratch = rv57::PrepareDialogRecord(id, nullptr);
            if (!scratch) continue;
            OpenAndClose(setup, [&] {
                setup->ShowKeyFunctionDialog(
                    QString::fromLatin1(item.skinFile.data(),
                                        static_cast<qsizetype>(item.skinFile.size())),
                    item.dialogMode, *scratch);
            });
        }
        OpenAndClose(&rv57::FormHint(), [] {
            rv57::ShowSkinMessage(QStringLiteral("skin_message.ini"), QStringLiteral("Message"),
                                  QString(), QString());
        });
        QCoreApplication::processEvents();
        after = ResidentMegabytes();
    }
    state.counters["shown_MB"] = shown;
    state.counters["after_windows_MB"] = after;
}
BENCHMARK(BM_MemoryAfterEveryWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
