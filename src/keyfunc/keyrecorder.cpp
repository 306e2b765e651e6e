#include "keyfunc/keyrecorder.h"

#include <algorithm>

#include "keyfunc/keynames.h"
#include "keyfunc/keyrecord.h"

namespace rv57 {

namespace {

// The Hangul and Hanja keys announce their press only (on the keyboard's side).
constexpr bool IsPressOnlyKey(std::uint16_t code) {
    return code == 0x90 || code == 0x91;
}

// The flags that tell two events of one key apart: extended, injected, release.
constexpr std::uint8_t kCompareFlags = kKeyEventExtended | kKeyEventInjected | kKeyEventRelease;

}  // namespace

void KeyRecorder::Reset() {
    lastCode_ = 0;
    lastFlags_ = 0;
    timingStarted_ = false;
}

std::optional<RecordedKey> KeyRecorder::Take(std::uint16_t code, std::uint8_t flags,
                                             std::uint32_t time) {
    RecordedKey key;
    key.down = (flags & kKeyEventRelease) == 0;
    if (IsPressOnlyKey(code)) {
        // Their press is recorded with its release; the release the desktop reports as well
        // (the kernel adds one for these keys) would record the key a second time.
        if (!key.down) return std::nullopt;
        lastCode_ = 0;
        key.down = true;
        key.pair = true;
    }
    const std::uint8_t compared = flags & kCompareFlags;
    if (code == 0 || (code == lastCode_ && compared == lastFlags_)) return std::nullopt;

    lastCode_ = code;
    lastFlags_ = compared;
    if (!timingStarted_) {
        timingStarted_ = true;
        lastTime_ = time;
    }
    // Unsigned difference: the event clock may wrap.
    key.gap = std::min<std::uint32_t>(time - lastTime_, kMaxRecordedGapMs);
    lastTime_ = time;

    key.word = static_cast<std::uint16_t>((code & 0x0FFF) | (key.down ? 0 : 0x4000) |
                                          ((code & 0x8000) ? 0x1000 : 0));
    return key;
}

std::vector<RecordedRow> RowsForKey(const RecordedKey& key, std::uint8_t recordFlags,
                                    std::int32_t fixedDelay) {
    std::vector<RecordedRow> rows;
    const bool delays = (recordFlags & kFlagRecordDelays) != 0;
    std::uint32_t gap = key.gap;
    if (delays && (recordFlags & kFlagFixedDelay) && gap != 0)
        gap = fixedDelay > 0 ? static_cast<std::uint32_t>(fixedDelay) : 1;
    if (delays && gap != 0) rows.push_back({RecordedRow::Delay, DelayWord(gap)});
    rows.push_back({key.down ? RecordedRow::Press : RecordedRow::Release, key.word});
    if (key.down && key.pair) {
        if (delays) rows.push_back({RecordedRow::Delay, DelayWord(kPairedReleaseDelayMs)});
        rows.push_back(
            {RecordedRow::Release, static_cast<std::uint16_t>((key.word & 0x3FFF) | 0x4000)});
    }
    return rows;
}

}  // namespace rv57
