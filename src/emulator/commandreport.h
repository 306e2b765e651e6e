#pragma once
// The command report as the keyboard reads it, and the replies and notifications it sends.

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "emulator/reportdescriptor.h"

namespace rv57::emu {

enum class Command : std::uint8_t {
    Status = 0x01,
    BeginWrite = 0x02,
    ReadMemory = 0x03,
    WriteKeys = 0x04,
    WriteSettings = 0x05,
    EndWrite = 0x07,
    BeginLive = 0x21,
    EndLive = 0x22,
    BeginSync = 0x23,
    FactoryReset = 0x71,
};

enum class Notification : std::uint8_t {
    KeyEvent = 0x11,
    SettingsChanged = 0x72,
};

// Output report 0x08 as it arrives (64 bytes).
namespace command {
using ReportId = Field<std::uint8_t, 0>;
using Code = Field<std::uint8_t, 1>;
using Parameter = Field<std::uint16_t, 2>;  // a memory address for 0x03, 0x04, 0x05
using Length = Field<std::uint8_t, 4>;
using Data = Bytes<5, kCommandReportSize - 5>;
inline constexpr std::size_t kMaxData = Data::size;
static_assert(Data::end == kCommandReportSize && kMaxData == 59);
}  // namespace command
using CommandReport = Record<kCommandReportSize>;

// Input report 0x08: the code it answers, then code-specific bytes.
namespace reply {
using ReportId = Field<std::uint8_t, 0>;
using Code = Field<std::uint8_t, 1>;
using Payload = Bytes<2, kCommandReportSize - 2>;
// Status: settings bytes 0 to 20.
using StatusSettings = Bytes<2, 21>;
// Read memory: the address, the count and the bytes.
using ReadAddress = Field<std::uint16_t, 2>;
using ReadCount = Field<std::uint8_t, 4>;
using ReadData = Bytes<5, command::kMaxData>;
// Key event: the low and high byte of the key's first event word.
using EventLow = Field<std::uint8_t, 2>;
using EventHigh = Field<std::uint8_t, 3>;
static_assert(ReadData::end == kCommandReportSize && Payload::end == kCommandReportSize);
}  // namespace reply
using ReplyReport = Record<kCommandReportSize>;

// End-live data: the host's state-LED change mask and whether it shows another profile
// than the active one.
namespace endlive {
using StateLedChanges = Field<std::uint8_t, 0>;
using OtherProfile = Field<std::uint8_t, 1>;
}  // namespace endlive

}  // namespace rv57::emu
