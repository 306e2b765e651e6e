#pragma once
// The keyboard's side of the model: its command protocol over the device's report I/O, the
// last known content of its three memory blocks, and its LED geometry, key-to-LED map and LED
// frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "device/classdevice.h"
#include "keyboard/protocol.h"

namespace rv57 {

class KeyboardLink {
public:
    explicit KeyboardLink(TClassDevice& device);

    // `SendCommand` with the protocol's two rules: 0x22 without data carries the state-LED
    // changes and whether another profile than the active one is shown; 0x07, 0x23 and 0x71
    // clear the state-LED changes first.
    bool Command(std::uint8_t command, std::uint16_t parameter, const std::uint8_t* data,
                 std::size_t length);
    // Chunks of at most 59 bytes, one command each; false at the first failed chunk. The read
    // bytes arrive in replies (StoreReadReply).
    bool ReadMemory(std::uint16_t address, std::size_t count);
    bool WriteMemory(std::uint16_t address, std::size_t count, const std::uint8_t* data,
                     bool settingsCommand);
    // Geometry, key-to-LED map, frame and auxiliary data; on any failure the buffers are
    // cleared. Sets GeometryValid.
    bool ReadLedGeometry();
    // Feature 0x13 into the frame buffer, at the current geometry's length.
    bool ReadLedFrame();
    // One user matrix, live, and its acknowledgement. Refused while another matrix transfer
    // holds the feature lock.
    bool SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix);

    // A read-memory reply's bytes go to the block they fit in whole; others are dropped. While
    // a read waits for a chunk, only the reply for its address and count is taken: one that
    // came late, for an earlier chunk, is dropped and the chunk being read fails.
    void StoreReadReply(const ReplyReport& reply);
    // Puts back a picture of the keyboard's blocks taken before a read that failed.
    void RestoreImage(const KeyboardImage& image) { image_ = image; }
    // The device left: no geometry, no state-LED changes, LED buffers cleared.
    void Detached();
    void ClearLedBuffers();

    std::span<std::uint8_t, kSettingsSize> Settings() {
        return image_.Span<KeyboardImage::Settings>();
    }
    std::span<std::uint8_t, kLightingSize> Lighting() {
        return image_.Span<KeyboardImage::Lighting>();
    }
    std::span<std::uint8_t, kKeysSize> Keys() { return image_.Span<KeyboardImage::Keys>(); }
    const KeyboardImage& Image() const { return image_; }

    const LedGeometryReport& Geometry() const { return geometry_; }
    const std::array<std::uint8_t, kKeyLedMapSize>& KeyLedMap() const { return keyLedMap_; }
    const std::array<std::uint8_t, kLedAuxSize>& LedAux() const { return ledAux_; }
    const std::array<std::uint8_t, kLedFrameMax>& LedFrame() const { return ledFrame_; }
    std::size_t LedRows() const { return geometry_.Get<LedGeometryReport::Rows>(); }
    std::size_t LedColumns() const { return geometry_.Get<LedGeometryReport::Columns>(); }
    // The LED address of picture key `key`, when the map gives it a valid one.
    std::optional<std::uint8_t> KeyLedAddress(int key) const;

    bool GeometryValid() const { return geometryValid_; }
    bool FeatureLock() const { return featureLock_; }
    std::uint8_t StateLedChanges() const { return stateLedChanges_; }
    void ClearStateLedChanges() { stateLedChanges_ = 0; }
    void MarkStateLedChanges(std::uint8_t bits) { stateLedChanges_ |= bits; }

private:
    TClassDevice& device_;
    KeyboardImage image_;
    LedGeometryReport geometry_;
    std::array<std::uint8_t, kKeyLedMapSize> keyLedMap_{};
    std::array<std::uint8_t, kLedAuxSize> ledAux_{};
    std::array<std::uint8_t, kLedFrameMax> ledFrame_{};
    std::uint8_t stateLedChanges_ = 0;
    // The chunk a read is waiting for, and whether its reply came.
    struct ChunkAsked {
        std::uint16_t address = 0;
        std::size_t count = 0;
    };
    std::optional<ChunkAsked> asked_;
    bool chunkArrived_ = false;
    bool featureLock_ = false;
    bool geometryValid_ = false;
};

}  // namespace rv57
