/*
 * Builds, compares and checksums the fixed-size actions of key records. The "Button off" action is
 * a compile-time constant that also fills the default record. The device form is an action
 * followed by a checksum, and building and checking it rely on the same 16-bit sum.
 */
#include "keyfunc/keyrecord.h"

#include <algorithm>

namespace rv57 {

namespace {

constexpr std::array<std::uint8_t, kKeyActionSize> MakeButtonOff() {
    std::array<std::uint8_t, kKeyActionSize> a{};
    a[ActionLayout::TypeByte::offset] = kActionSystem;
    a[ActionLayout::FunctionCode::offset] = kFunctionButtonOff;
    a[ActionLayout::PlayCount::offset] = 1;
    a[ActionLayout::EventCount::offset] = 0;
    return a;
}
constexpr std::array<std::uint8_t, kKeyActionSize> kButtonOff = MakeButtonOff();

}  // namespace

bool SetEventWords(ActionSpan a, std::span<const std::uint16_t> words) {
    const std::size_t n = std::min(words.size(), kMaxEventWords);
    auto events = a.subspan<ActionLayout::EventWords::offset, ActionLayout::EventWords::size>();
    // Clearing the whole area first keeps words of a longer earlier sequence from surviving behind
    // the new ones. For the same reason `words` must not point into this area.
    std::fill(events.begin(), events.end(), 0);
    for (std::size_t i = 0; i < n; ++i) SetEventWordAt(a, i, words[i]);
    a[ActionLayout::EventCount::offset] = static_cast<std::uint8_t>(n);
    // False means the surplus words were dropped; the ones that fit have been written all the
    // same.
    return n == words.size();
}

bool SameEvents(ConstActionSpan a, ConstActionSpan b) {
    if (EventCountOf(a) != EventCountOf(b)) return false;
    // Two bytes per event word, so three events compare six bytes. Whatever lies behind the
    // counted words does not matter.
    const std::size_t bytes = 2 * ValidEventCount(a);
    return std::equal(
        a.begin() + ActionLayout::EventWords::offset,
        a.begin() + static_cast<std::ptrdiff_t>(ActionLayout::EventWords::offset + bytes),
        b.begin() + ActionLayout::EventWords::offset);
}

std::uint16_t ActionSum16(ConstActionSpan action) {
    return AddSum16(action, kSum16Start);
}

DeviceKeyRecord MakeDeviceKeyRecord(ConstActionSpan action) {
    DeviceKeyRecord d;
    std::copy(action.begin(), action.end(), d.Span<DeviceKeyRecord::Action>().begin());
    // Must follow the copy, as the sum covers the action bytes.
    d.UpdateChecksum();
    return d;
}

bool DeviceKeyRecordValid(std::span<const std::uint8_t, kDeviceKeyRecordSize> device) {
    return LoadLE<std::uint16_t>(device.data() + DeviceKeyRecord::Checksum::offset) ==
           ActionSum16(device.first<kKeyActionSize>());
}

ConstActionSpan ButtonOffAction() {
    return kButtonOff;
}

void KeyRecord::SetAction(ConstActionSpan a) {
    std::copy(a.begin(), a.end(), Action().begin());
}

KeyRecord KeyRecord::Default() {
    KeyRecord r;
    r.SetAction(ButtonOffAction());
    return r;
}

std::optional<KeyRecord> KeyRecord::FromBytes(std::span<const std::uint8_t> in) {
    KeyRecord r;
    if (!r.Assign(in)) return std::nullopt;
    return r;
}

}  // namespace rv57
