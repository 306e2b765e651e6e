// A whole firmware download of the built-in image against the emulated keyboard, from the
// first unlock report until the keyboard is back and connected, as a ratio to its floor:
//   firmware frames × the emulated bus's time for one frame (set and get, measured bare)
//   + the 10 ms before the restart frame + the keyboard's time off the bus
//   + the reconnection's transfers × 2 ms (the spacing every normal transfer keeps).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "../../integration/keyboard/rig.h"
#include "update/acceptance.h"
#include "update/download.h"

using namespace rv57;

namespace {

constexpr int kRestartDelayMs = 300;  // the emulated keyboard's time off the bus

class Window : public test::RecordingServices, public fw::DownloadObserver {
public:
    using RecordingServices::RecordingServices;
    const TClassDevice* DeviceBeingUpdated() const override { return updating; }
    void SetProgressRange(int, int, int) override {}
    void SetProgressPosition(int) override {}
    void RefreshProgress() override {}
    void SetStateTextId(int) override {}
    void DownloadEnded() override { updating = nullptr; }
    const TClassDevice* updating = nullptr;
};

// Time of one verify frame's set and get on the bus, without the download around it.
double BareFrameNs(test::Rig& rig, const fw::FirmwareImage& image, Window& window) {
    fw::FirmwareDownload download(*rig.model, image, *fw::Rv57UnlockRecords(), window);
    if (download.UnlockBootLoader() != 0) return 0;
    fw::FirmwareFrame frame =
        fw::MakeFrame(fw::kFrameVerify, 0x8000, image.Data().subspan(0x8000, 128));
    frame.Set<fw::frame::ReportId>(0x05);
    frame.Set<fw::frame::Sum>(AddSum8(frame.Span<fw::frame::Summed>(), 0));
    constexpr int kFrames = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kFrames; ++i) {
        fw::FirmwareFrame request = frame, reply;
        reply[0] = 0x05;
        reply[1] = static_cast<std::uint8_t>(fw::kFrameVerify ^ 0xFF);
        if (!rig.model->HidDevice->SetFeature(request.data(), request.size()) ||
            !rig.model->HidDevice->GetFeature(reply.data(), reply.size()))
            return 0;
    }
    return static_cast<double>(t.nsecsElapsed()) / kFrames;
}

void BM_FirmwareDownload(benchmark::State& state) {
    test::Rig rig;
    Window window(rig.dir.path() + QStringLiteral("/skins/"),
                  rig.dir.path() + QStringLiteral("/config/"));
    SetServices(&window);
    rig.kbd->SetRestartDelay(kRestartDelayMs);
    if (!rig.Plug() || !fw::Rv57UnlockRecords()) {
        state.SkipWithError("no keyboard");
        return;
    }
    fw::FirmwareImage image;
    if (fw::CheckFirmwareImage(*rig.model, image, fw::DeviceImageSource(*rig.model)).IsError()) {
        state.SkipWithError("the built-in image is not accepted");
        return;
    }

    double totalMs = 0, frames = 0, reconnectTransfers = 0;
    for (auto _ : state) {
        rig.bus->ClearLog();
        window.updating = rig.model.get();
        QElapsedTimer t;
        t.start();
        fw::FirmwareDownload download(*rig.model, image, *fw::Rv57UnlockRecords(), window);
        download.DownloadFirmware();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        window.updating = nullptr;
        if (!download.Succeeded()) {
            state.SkipWithError("the download failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        // Frames up to the restart, then the host transfers of the reconnection.
        bool restarted = false;
        for (const auto& tr : rig.bus->Log()) {
            if (tr.kind == EmulatedBus::TransferKind::Input) continue;
            if (restarted) {
                reconnectTransfers += 1;
            } else if (tr.reportId == 0x05 && tr.kind == EmulatedBus::TransferKind::SetFeature) {
                frames += 1;
                restarted = tr.bytes[1] == fw::kFrameRestart;
            }
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double frameMs = BareFrameNs(rig, image, window) / 1e6;
    if (n > 0 && frameMs > 0) {
        const double floorMs = frames / n * frameMs + fw::FirmwareDownload::kRestartSleepMs +
                               kRestartDelayMs + reconnectTransfers / n * 2.0;
        state.counters["frames"] = frames / n;
        state.counters["frame_us"] = frameMs * 1000;
        state.counters["reconnect_transfers"] = reconnectTransfers / n;
        state.counters["floor_ms"] = floorMs;
        state.counters["ratio_to_floor"] = totalMs / n / floorMs;
    }
    SetServices(rig.services.get());
}
BENCHMARK(BM_FirmwareDownload)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
