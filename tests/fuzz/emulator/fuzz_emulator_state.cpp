// Emulator state files from outside: the loader must refuse or accept cleanly, an accepted state
// must encode back to exactly the bytes it came from, and a keyboard started from it must work
// whatever its memory holds (damaged sums, settings out of range): it answers reads with its
// memory, shows its LEDs, reacts to its keys and to changes made on it.
// Every input is tried once more fitted to each format's size with its checksum set right, so
// that the fuzzer reaches the keyboard instead of stopping at the size and the sum.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/checksum.h"
#include "emulator/emulatedrv57.h"
#include "emulator/statefile.h"
#include "fitted.h"

using namespace rv57;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Keeps what the keyboard sends, and checks its form.
struct RecordingHost : EmulatedHidHost {
    void SendInputReport(std::vector<std::uint8_t> report) override {
        Require(report.size() == emu::kCommandReportSize && report[0] == emu::kCommandReport);
        reports.push_back(std::move(report));
    }
    void Reenumerate(int) override {}
    std::vector<std::vector<std::uint8_t>> reports;
};

bool Command(EmulatedRv57& kb, emu::Command code, std::uint16_t param, std::uint8_t length) {
    emu::CommandReport c;
    c.Set<emu::command::ReportId>(emu::kCommandReport);
    c.Set<emu::command::Code>(static_cast<std::uint8_t>(code));
    c.Set<emu::command::Parameter>(param);
    c.Set<emu::command::Length>(length);
    return kb.OnOutputReport(c.span());
}

// Reads `block` through 0x03 in chunks of the longest read and compares it with the memory.
void ReadBack(EmulatedRv57& kb, RecordingHost& host, emu::MemoryBlock block,
              std::uint16_t address) {
    const auto expected = kb.ReadBlock(block);
    std::vector<std::uint8_t> got;
    for (std::size_t at = 0; at < expected.size(); at += emu::command::kMaxData) {
        const auto count =
            static_cast<std::uint8_t>(std::min(emu::command::kMaxData, expected.size() - at));
        host.reports.clear();
        Command(kb, emu::Command::ReadMemory, static_cast<std::uint16_t>(address + at), count);
        Require(host.reports.size() == 1);
        emu::ReplyReport r;
        Require(r.Assign(host.reports.front()));
        Require(r.Get<emu::reply::ReadCount>() == count);
        const auto data = r.Span<emu::reply::ReadData>();
        got.insert(got.end(), data.begin(), data.begin() + count);
    }
    Require(got == expected);
}

void Exercise(const emu::EmulatorState& state) {
    EmulatedRv57 kb(state);
    Require(kb.State() == state);
    RecordingHost host;
    kb.SetHost(&host);
    kb.SetAnimationTime(0);
    if (kb.InBootLoader()) {
        // Only a written application that does not check out keeps the boot loader in charge;
        // then no command is answered.
        Require(state.applicationWritten && kb.FirmwareVersion() == 0);
        Command(kb, emu::Command::Status, 0, 0);
        Require(host.reports.empty());
        return;
    }

    ReadBack(kb, host, emu::MemoryBlock::Settings, emu::settings::kAddress);
    ReadBack(kb, host, emu::MemoryBlock::Lighting, emu::lighting::kAddress);
    for (auto k : {emu::MemoryBlock::Key0, emu::MemoryBlock::Key1, emu::MemoryBlock::Key2})
        ReadBack(kb, host, k,
                 static_cast<std::uint16_t>(
                     emu::keys::kAddress +
                     (static_cast<int>(k) - static_cast<int>(emu::MemoryBlock::Key0)) *
                         emu::keys::kRecordSize));
    Command(kb, emu::Command::Status, 0, 0);

    // Every feature the keyboard has, at the length it declares, at a few moments of its effects.
    for (std::int64_t t : {0, 777, 123456789}) {
        kb.SetAnimationTime(t);
        (void)kb.CurrentFrame();
        for (const auto& f : emu::kFeatureReports) {
            if (f.id == emu::kFirmwareFrameReport) continue;
            std::vector<std::uint8_t> report(f.length + 1u, 0);
            report[0] = f.id;
            kb.OnGetFeature(report);
        }
    }
    // A key tells the host exactly when it says it did; with its sum made right as well, so that
    // any record content reaches the key's function.
    for (bool sealed : {false, true}) {
        if (sealed) {
            emu::EmulatorState resealed = kb.State();
            for (std::size_t k = 0; k < emu::keys::kCount; ++k)
                emu::SealBlock(resealed.memory.Key(k));
            kb.SetState(resealed);
        }
        for (int key = 0; key < static_cast<int>(emu::keys::kCount); ++key) {
            host.reports.clear();
            const bool told = kb.PressKey(key);
            Require(host.reports.size() == (told ? 1u : 0u));
            if (!told) continue;
            emu::ReplyReport r;
            Require(r.Assign(host.reports.front()));
            Require(r.Get<emu::reply::Code>() ==
                    static_cast<std::uint8_t>(emu::Notification::KeyEvent));
        }
    }
    kb.StepBrightnessOnKeyboard(1);
    kb.StepBrightnessOnKeyboard(-1);
    kb.SetLockLeds(true, true, true);
    kb.SetBtlLed(true);
    (void)kb.CurrentFrame();
    // A change made on the keyboard reseals the settings block.
    kb.ChangeSettingOnKeyboard(emu::settings::Effect::offset,
                               kb.Memory().settings.Get<emu::settings::Effect>());
    Require(emu::BlockSumValid(kb.Memory().settings.span()));
}

void Check(std::span<const std::uint8_t> input) {
    const auto state = emu::DecodeEmulatorState(input);
    if (state.IsError()) {
        Require(!state.Err().Reason().empty());
        return;
    }
    const auto again = emu::EncodeEmulatorState(state.Value());
    // The current format comes back byte for byte; an older one as the same state.
    if (input.size() == emu::statefile::kSize) Require(std::ranges::equal(again, input));
    const auto decoded = emu::DecodeEmulatorState(again);
    Require(decoded.IsOk() && decoded.Value() == state.Value());
    Exercise(state.Value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    Check(input);
    auto sealed = fuzz::Fitted<emu::StateFileRecord>(input);
    sealed.Set<emu::statefile::Sum>(
        AddSum16(sealed.Span<emu::statefile::Summed>(), emu::statefile::kSumStart));
    Check(sealed.span());
    auto older = fuzz::Fitted<emu::StateFileRecordV1>(input);
    older.Set<emu::statefile::v1::Sum>(
        AddSum16(older.Span<emu::statefile::v1::Summed>(), emu::statefile::kSumStart));
    Check(older.span());
    return 0;
}
