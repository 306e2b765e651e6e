// Feeds the emulated keyboard arbitrary report sequences, as a faulty host might send them:
// command reports, feature writes and reads of every id, in any order. The keyboard must never
// crash, never answer with anything but a 64-byte report 0x08, and keep its blocks in place.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "emulator/emulatedrv57.h"

namespace {

struct CheckingHost : rv57::EmulatedHidHost {
    void SendInputReport(std::vector<std::uint8_t> report) override {
        if (report.size() != 64 || report[0] != 0x08) std::abort();
    }
    void Reenumerate(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rv57::EmulatedRv57 kb;
    CheckingHost host;
    kb.SetHost(&host);
    kb.SetAnimationTime(0);
    std::size_t at = 0;
    // Each step: a kind byte, a length byte (scaled for feature reports), then the bytes.
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at] % 4;
        std::size_t length = data[at + 1];
        at += 2;
        if (kind >= 2) length *= 4;
        std::vector<std::uint8_t> report(data + at, data + std::min(size, at + length));
        at += report.size();
        switch (kind) {
            case 0:
                report.resize(64, 0);
                report[0] = 0x08;
                kb.OnOutputReport(report);
                break;
            case 1:
                kb.OnOutputReport(report);
                break;
            case 2:
                kb.OnSetFeature(report);
                break;
            default:
                if (!report.empty()) kb.OnGetFeature(report);
                break;
        }
    }
    kb.PressKey(size > 0 ? data[0] % 3 : 0);
    kb.StepBrightnessOnKeyboard(1);
    (void)kb.CurrentFrame();
    if (kb.ReadBlock(rv57::emu::MemoryBlock::Settings).size() != 23) std::abort();
    return 0;
}
