#pragma once
// A bus stand-in that records what the emulated keyboard sends, and helpers that build
// command reports the way the host lays them out.

#include <cstdint>
#include <optional>
#include <vector>

#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"

namespace rv57::test {

struct RecordingHost : EmulatedHidHost {
    std::vector<std::vector<std::uint8_t>> reports;
    std::vector<int> reenumerations;
    void SendInputReport(std::vector<std::uint8_t> report) override {
        reports.push_back(std::move(report));
    }
    void Reenumerate(int afterMs) override { reenumerations.push_back(afterMs); }
};

// Output report 0x08: code, parameter, length, data; 64 bytes.
inline std::vector<std::uint8_t> CommandBytes(std::uint8_t code, std::uint16_t param = 0,
                                              const std::vector<std::uint8_t>& data = {},
                                              int length = -1) {
    std::vector<std::uint8_t> r(64, 0);
    r[0] = 0x08;
    r[1] = code;
    r[2] = static_cast<std::uint8_t>(param);
    r[3] = static_cast<std::uint8_t>(param >> 8);
    r[4] = static_cast<std::uint8_t>(length < 0 ? data.size() : static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < data.size() && 5 + i < r.size(); ++i) r[5 + i] = data[i];
    return r;
}

// Sends a command and returns the reply it caused, if any.
inline std::optional<std::vector<std::uint8_t>> Exchange(EmulatedRv57& kb, RecordingHost& host,
                                                         const std::vector<std::uint8_t>& report) {
    const auto before = host.reports.size();
    if (!kb.OnOutputReport(report)) return std::nullopt;
    if (host.reports.size() == before) return std::nullopt;
    return host.reports.back();
}

}  // namespace rv57::test
