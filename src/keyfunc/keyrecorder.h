#pragma once
// What the macro recorder makes of one key event: it drops key repeats and keys without a code,
// measures the pause since the previous recorded key, and turns the key into code list rows
// (delay, press or release, and for the keys that announce only their press a release after it).
// No window code: the form inserts the rows and keeps the list.

#include <cstdint>
#include <optional>
#include <vector>

namespace rv57 {

// The longest pause the recorder writes as a delay.
inline constexpr std::uint32_t kMaxRecordedGapMs = 5000;
// The delay between the press and the release the recorder adds for a press-only key.
inline constexpr int kPairedReleaseDelayMs = 10;

// A key event worth recording.
struct RecordedKey {
    std::uint16_t word = 0;  // event word of the press or release
    std::uint32_t gap = 0;   // milliseconds since the previous recorded key, at most 5000
    bool down = false;       // a press
    bool pair = false;       // press-only key: its release is recorded right after it
};

class KeyRecorder {
public:
    // Forgets the last key and restarts the timing (the hook was switched on or off).
    void Reset();
    // The event of key `code` (flags as the hook delivers them, time in milliseconds of the
    // event clock); nothing for a key without code and for a repeat of the last event.
    std::optional<RecordedKey> Take(std::uint16_t code, std::uint8_t flags, std::uint32_t time);

private:
    std::uint16_t lastCode_ = 0;
    std::uint8_t lastFlags_ = 0;
    bool timingStarted_ = false;
    std::uint32_t lastTime_ = 0;
};

// One code list row to add.
struct RecordedRow {
    enum Kind : std::uint8_t { Press = 0, Release = 1, Delay = 2 } kind = Press;
    std::uint16_t word = 0;  // event word; for a delay its milliseconds are word & 0x3FFF
};

// The rows a recorded key adds, in order, under the record flags (bit 0 record delays, bit 1
// fixed delay) and fixed delay of the macro being recorded. A key row that the list refuses
// ends the sequence: the rows after it belong to it.
std::vector<RecordedRow> RowsForKey(const RecordedKey& key, std::uint8_t recordFlags,
                                    std::int32_t fixedDelay);

}  // namespace rv57
