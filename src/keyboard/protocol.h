#pragma once
// The RV57 keyboard's wire protocol as the host sees it: command and reply reports, the
// keyboard's memory map and its three blocks (settings, lighting, key records), and the
// LED feature reports. Every block is held as its bytes with named offsets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/bytes.h"
#include "common/checksum.h"
#include "keyboard/keyfunc/keyrecord.h"

namespace rv57 {

inline constexpr std::uint16_t kRv57VendorId = 0x062A;
inline constexpr std::uint16_t kRv57ProductId = 0x8530;
inline constexpr std::uint16_t kRv57UsagePage = 0xFF19;
inline constexpr std::uint16_t kRv57Usage = 0xFF19;
inline constexpr std::uint16_t kRv57ReportLength = 64;  // input and output, id byte included

inline constexpr std::uint8_t kCommandReportId = 0x08;
inline constexpr std::uint8_t kUnlockReportId = 0x06;
inline constexpr std::uint8_t kDownloadReportId = 0x05;

// Command codes (first data byte of the command report; replies echo them).
enum KeyboardCommandCode : std::uint8_t {
    kCmdStatus = 0x01,
    kCmdBeginWrite = 0x02,
    kCmdReadMemory = 0x03,
    kCmdWriteKeys = 0x04,
    kCmdWriteMemory = 0x05,
    kCmdEndWrite = 0x07,
    kCmdBeginLive = 0x21,
    kCmdEndLive = 0x22,
    kCmdBeginSync = 0x23,
    kCmdFactoryReset = 0x71,
};

// Reports the keyboard sends on its own.
enum KeyboardNotification : std::uint8_t {
    kNotifyKeyEvent = 0x11,
    kNotifySelfChanged = 0x72,
};

// Feature reports.
enum KeyboardFeature : std::uint8_t {
    kFeatureGeometry = 0x10,
    kFeatureKeyLedMap = 0x11,
    kFeatureLedAux = 0x12,
    kFeatureLedFrame = 0x13,
    kFeatureSettings = 0x14,
    kFeatureLighting = 0x15,
    kFeatureMatrixAck = 0x16,
    kFeatureLiveMatrix = 0x20,
};

// At most this many data bytes of one command reach the keyboard (64-byte report minus the
// id, code, parameter and length bytes).
inline constexpr std::size_t kMaxChunk = 59;

// Keyboard memory map.
inline constexpr std::uint16_t kSettingsAddress = 0x0000;
inline constexpr std::uint16_t kLightingAddress = 0x0100;
inline constexpr std::uint16_t kKeysAddress = 0x0380;
inline constexpr std::size_t kSettingsSize = 23;
inline constexpr std::size_t kLightingSize = 522;
inline constexpr std::size_t kDeviceKeyCount = 3;
inline constexpr std::size_t kKeysSize = kDeviceKeyRecordSize * kDeviceKeyCount;

// The keyboard's block checksum: 0x8032 plus every byte, modulo 2^16.
constexpr std::uint16_t Sum16(std::span<const std::uint8_t> data) { return AddSum16(data, kSum16Start); }

// Settings block: 21 bytes of settings, then their Sum16.
struct SettingsBlock : Record<kSettingsSize> {
    using GameMode = Field<std::uint8_t, 0>;
    using GameModeOptions = Field<std::uint8_t, 1>;
    using Brightness = Field<std::uint8_t, 2>;
    using UserChanged = Field<std::uint8_t, 4>;
    using EffectColour = Field<std::uint8_t, 5>;
    using EffectSpeed = Field<std::uint8_t, 6>;
    using Effect = Field<std::uint8_t, 8>;
    using UserMode = Field<std::uint8_t, 9>;
    using UserModeIndex = Field<std::uint8_t, 10>;
    using SideEffect = Field<std::uint8_t, 12>;
    using SideColour = Field<std::uint8_t, 13>;
    using SideSpeed = Field<std::uint8_t, 14>;
    using SideBrightness = Field<std::uint8_t, 15>;
    using KeyMode = Field<std::uint8_t, 20>;
    using Body = Bytes<0, 21>;
    using Checksum = Field<std::uint16_t, 21>;

    bool ChecksumOk() const { return Sum16(Span<Body>()) == Get<Checksum>(); }
    void UpdateChecksum() { Set<Checksum>(Sum16(Span<Body>())); }
    // What a factory-new keyboard holds.
    static SettingsBlock Defaults();
};
static_assert(sizeof(SettingsBlock) == kSettingsSize);
static_assert(SettingsBlock::Checksum::end == kSettingsSize);
static_assert(SettingsBlock::KeyMode::offset == 20);

// Lighting block: five user LED matrices of 8 rows by 13 cells, then their Sum16.
inline constexpr std::size_t kMatrixCount = 5;
inline constexpr std::size_t kMatrixSize = 104;
struct LightingBlock : Record<kLightingSize> {
    using Matrices = Bytes<0, kMatrixCount * kMatrixSize>;
    using Checksum = Field<std::uint16_t, 520>;

    bool ChecksumOk() const { return Sum16(Span<Matrices>()) == Get<Checksum>(); }
    void UpdateChecksum() { Set<Checksum>(Sum16(Span<Matrices>())); }
    std::span<std::uint8_t, kMatrixSize> Matrix(std::size_t i) {
        return std::span<std::uint8_t, kMatrixSize>(data() + (i % kMatrixCount) * kMatrixSize, kMatrixSize);
    }
    std::span<const std::uint8_t, kMatrixSize> Matrix(std::size_t i) const {
        return std::span<const std::uint8_t, kMatrixSize>(data() + (i % kMatrixCount) * kMatrixSize, kMatrixSize);
    }
    static LightingBlock Defaults();
};
static_assert(sizeof(LightingBlock) == kLightingSize);
static_assert(LightingBlock::Checksum::end == kLightingSize);

// Cell of LED address `address` inside a 104-byte user matrix.
constexpr std::size_t MatrixCell(std::uint8_t address) {
    return static_cast<std::size_t>(address & 7) * 13 + (address >> 3);
}

// The keyboard's three blocks as the host last knew them, kept contiguous.
struct KeyboardImage : Record<kSettingsSize + kLightingSize + kKeysSize> {
    using Settings = Bytes<0, kSettingsSize>;
    using Lighting = Bytes<Settings::end, kLightingSize>;
    using Keys = Bytes<Lighting::end, kKeysSize>;
};
static_assert(KeyboardImage::Keys::end == KeyboardImage::kSize);
static_assert(KeyboardImage::kSize == 1313);

// Reply and notification report: the 63 data bytes after report id 0x08.
inline constexpr std::size_t kReplySize = 63;
struct ReplyReport : Record<kReplySize> {
    using Code = Field<std::uint8_t, 0>;
    // Status reply: settings bytes 0 to 20.
    using StatusSettings = Bytes<1, 21>;
    // Read-memory reply.
    using Address = Field<std::uint16_t, 1>;
    using Count = Field<std::uint8_t, 3>;
    using ReadData = Bytes<4, kMaxChunk>;
    // Key event notification.
    using KeyEvent = Field<std::uint8_t, 1>;
};
static_assert(ReplyReport::ReadData::end == kReplySize);

// LED geometry feature report.
struct LedGeometryReport : Record<7> {
    using Rows = Field<std::uint8_t, 2>;
    using Columns = Field<std::uint8_t, 3>;
    using AuxRows = Field<std::uint8_t, 4>;
    using AuxColumns = Field<std::uint8_t, 5>;
};
static_assert(LedGeometryReport::AuxColumns::end <= 7);

inline constexpr std::size_t kMaxLedRows = 8;
inline constexpr std::size_t kMaxLedColumns = 32;
inline constexpr std::size_t kStateLedCount = 5;
inline constexpr std::size_t kSideLedCount = 16;
inline constexpr std::size_t kLedFrameTail = kStateLedCount + 3 * kSideLedCount;
inline constexpr std::size_t kLedFrameMax = kMaxLedRows * kMaxLedColumns * 3 + kLedFrameTail;
static_assert(kLedFrameMax == 821);
inline constexpr std::size_t kKeyLedMapSize = 256;
inline constexpr std::size_t kLedAuxSize = 256;
inline constexpr std::size_t kPictureKeyCount = 126;

// Frame length for a geometry of rows × columns.
constexpr std::size_t LedFrameLength(std::size_t rows, std::size_t columns) {
    return rows * columns * 3 + kLedFrameTail;
}

}  // namespace rv57
