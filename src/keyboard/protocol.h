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
#include "keyfunc/keyrecord.h"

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

// Command report: output report 0x08 of the output report length, zero beyond the data.
struct CommandReport : Record<kRv57ReportLength> {
    using ReportId = Field<std::uint8_t, 0>;
    using Code = Field<std::uint8_t, ReportId::end>;
    // A keyboard memory address for 0x03, 0x04 and 0x05, else 0.
    using Parameter = Field<std::uint16_t, Code::end>;
    // Data length; for 0x03 the number of bytes asked for.
    using Length = Field<std::uint8_t, Parameter::end>;
    using Data = Bytes<Length::end, kRv57ReportLength - Length::end>;
};
static_assert(CommandReport::Data::offset == 5 && CommandReport::Data::end == CommandReport::kSize);

// At most this many data bytes of one command reach the keyboard.
inline constexpr std::size_t kMaxChunk = CommandReport::Data::size;
static_assert(kMaxChunk == 59);

// The two data bytes of command 0x22 (end live update).
struct EndLiveData : Record<2> {
    using StateLedChanges = Field<std::uint8_t, 0>;
    // 1 when the shown profile is not the active one.
    using OtherProfileShown = Field<std::uint8_t, StateLedChanges::end>;
};
static_assert(EndLiveData::OtherProfileShown::end == EndLiveData::kSize);

// Keyboard memory map.
inline constexpr std::uint16_t kSettingsAddress = 0x0000;
inline constexpr std::uint16_t kLightingAddress = 0x0100;
inline constexpr std::uint16_t kKeysAddress = 0x0380;
inline constexpr std::size_t kSettingsSize = 23;
inline constexpr std::size_t kLightingSize = 522;
inline constexpr std::size_t kDeviceKeyCount = 3;
inline constexpr std::size_t kKeysSize = kDeviceKeyRecordSize * kDeviceKeyCount;
static_assert(kSettingsAddress + kSettingsSize <= kLightingAddress);
static_assert(kLightingAddress + kLightingSize <= kKeysAddress);

// The keyboard's block checksum: 0x8032 plus every byte, modulo 2^16.
constexpr std::uint16_t Sum16(std::span<const std::uint8_t> data) {
    return AddSum16(data, kSum16Start);
}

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
    using Body = Bytes<0, KeyMode::end>;
    using Checksum = Field<std::uint16_t, Body::end>;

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
inline constexpr std::size_t kMatrixRows = 8;
inline constexpr std::size_t kMatrixColumns = 13;
inline constexpr std::size_t kMatrixSize = kMatrixRows * kMatrixColumns;
struct LightingBlock : Record<kLightingSize> {
    using Matrices = Bytes<0, kMatrixCount * kMatrixSize>;
    using Checksum = Field<std::uint16_t, Matrices::end>;

    bool ChecksumOk() const { return Sum16(Span<Matrices>()) == Get<Checksum>(); }
    void UpdateChecksum() { Set<Checksum>(Sum16(Span<Matrices>())); }
    std::span<std::uint8_t, kMatrixSize> Matrix(std::size_t i) {
        return std::span<std::uint8_t, kMatrixSize>(data() + (i % kMatrixCount) * kMatrixSize,
                                                    kMatrixSize);
    }
    std::span<const std::uint8_t, kMatrixSize> Matrix(std::size_t i) const {
        return std::span<const std::uint8_t, kMatrixSize>(data() + (i % kMatrixCount) * kMatrixSize,
                                                          kMatrixSize);
    }
    static LightingBlock Defaults();
};
static_assert(sizeof(LightingBlock) == kLightingSize);
static_assert(LightingBlock::Checksum::end == kLightingSize);

// An LED address: the column in the high five bits, the row in the low three.
constexpr std::size_t LedRow(std::uint8_t address) {
    return address & 7u;
}
constexpr std::size_t LedColumn(std::uint8_t address) {
    return address >> 3;
}
// 0xFE and 0xFF name no LED.
constexpr bool NamesLed(std::uint8_t address) {
    return address < 0xFE;
}

// Cell of LED address `address` inside a 104-byte user matrix.
constexpr std::size_t MatrixCell(std::uint8_t address) {
    return LedRow(address) * kMatrixColumns + LedColumn(address);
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
    using StatusSettings = Bytes<Code::end, SettingsBlock::Body::size>;
    // Read-memory reply.
    using Address = Field<std::uint16_t, Code::end>;
    using Count = Field<std::uint8_t, Address::end>;
    using ReadData = Bytes<Count::end, kMaxChunk>;
    // Key event notification.
    using KeyEvent = Field<std::uint8_t, Code::end>;
};
static_assert(ReplyReport::ReadData::end == kReplySize);
static_assert(ReplyReport::kSize + 1 == kRv57ReportLength);

// LED geometry feature report (bytes 0, 1 and 6 are carried, not used).
struct LedGeometryReport : Record<7> {
    using Rows = Field<std::uint8_t, 2>;
    using Columns = Field<std::uint8_t, Rows::end>;
    using AuxRows = Field<std::uint8_t, Columns::end>;
    using AuxColumns = Field<std::uint8_t, AuxRows::end>;
};
static_assert(LedGeometryReport::AuxColumns::end < LedGeometryReport::kSize);

inline constexpr std::size_t kMaxLedRows = 8;
inline constexpr std::size_t kMaxLedColumns = 32;
inline constexpr std::size_t kStateLedCount = 5;
inline constexpr std::size_t kSideLedCount = 16;
inline constexpr std::size_t kColourPlanes = 3;  // red, green, blue
inline constexpr std::size_t kLedFrameTail = kStateLedCount + kColourPlanes * kSideLedCount;
inline constexpr std::size_t kLedFrameMax =
    kMaxLedRows * kMaxLedColumns * kColourPlanes + kLedFrameTail;
static_assert(kLedFrameMax == 821);
inline constexpr std::size_t kKeyLedMapSize = 256;
inline constexpr std::size_t kLedAuxSize = 256;
inline constexpr std::size_t kPictureKeyCount = 126;
// A `KeyLedMap` entry is the LED address + 1; this one means "no LED".
inline constexpr std::uint8_t kKeyWithoutLed = 0;

// Frame length for a geometry of rows × columns.
constexpr std::size_t LedFrameLength(std::size_t rows, std::size_t columns) {
    return rows * columns * kColourPlanes + kLedFrameTail;
}

// Where the parts of an LED frame of rows × columns lie: three colour planes, the state LEDs,
// then the side LEDs' red, green and blue runs.
struct LedFrameLayout {
    std::size_t plane;  // rows × columns
    constexpr std::size_t Key(std::size_t colour, std::size_t index) const {
        return colour * plane + index;
    }
    constexpr std::size_t StateLed(std::size_t j) const { return kColourPlanes * plane + j; }
    constexpr std::size_t SideLed(std::size_t colour, std::size_t j) const {
        return kColourPlanes * plane + kStateLedCount + colour * kSideLedCount + j;
    }
};
static_assert(LedFrameLayout{kMaxLedRows * kMaxLedColumns}.SideLed(kColourPlanes - 1,
                                                                   kSideLedCount - 1) +
                  1 ==
              kLedFrameMax);

}  // namespace rv57
