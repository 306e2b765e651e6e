#pragma once
// The RV57's HID identity: its vendor interface's reports and the report descriptor that
// declares them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rv57::emu {

inline constexpr std::uint16_t kVendorId = 0x062A;
inline constexpr std::uint16_t kProductId = 0x8530;
inline constexpr std::uint16_t kDefaultFirmwareVersion = 0x0006;
inline constexpr char kProductString[] = "RV57 Gaming Keyboard";
inline constexpr std::uint16_t kVendorUsagePage = 0xFF19;
inline constexpr std::uint16_t kVendorUsage = 0xFF19;

// Report ids.
inline constexpr std::uint8_t kCommandReport = 0x08;
inline constexpr std::uint8_t kGeometryReport = 0x10;
inline constexpr std::uint8_t kKeyLedMapReport = 0x11;
inline constexpr std::uint8_t kLedAuxReport = 0x12;
inline constexpr std::uint8_t kLedFrameReport = 0x13;
inline constexpr std::uint8_t kSettingsReport = 0x14;
inline constexpr std::uint8_t kLightingReport = 0x15;
inline constexpr std::uint8_t kMatrixAckReport = 0x16;
inline constexpr std::uint8_t kLiveMatrixReport = 0x20;
inline constexpr std::uint8_t kFirmwareFrameReport = 0x05;
inline constexpr std::uint8_t kUnlockReport = 0x06;

// Data bytes of the command report in each direction (the id byte not counted).
inline constexpr std::size_t kCommandDataSize = 63;
inline constexpr std::size_t kCommandReportSize = kCommandDataSize + 1;

// A feature report and its data length (the id byte not counted).
struct FeatureReportInfo {
    std::uint8_t id;
    std::uint16_t length;
};
inline constexpr std::array<FeatureReportInfo, 10> kFeatureReports = {{
    {kGeometryReport, 7},
    {kKeyLedMapReport, 256},
    {kLedAuxReport, 256},
    {kLedFrameReport, 821},
    {kSettingsReport, 23},
    {kLightingReport, 522},
    {kMatrixAckReport, 1},
    {kLiveMatrixReport, 104},
    {kFirmwareFrameReport, 134},
    {kUnlockReport, 7},
}};

// Declared data length of feature report `id`; 0 when the keyboard has no such report.
std::uint16_t FeatureReportLength(std::uint8_t id);

// One application collection on the vendor usage page holding the command report (input and
// output) and every feature report, all as 8-bit variable values.
std::vector<std::uint8_t> BuildReportDescriptor();

}  // namespace rv57::emu
