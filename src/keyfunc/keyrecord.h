#pragma once
// The key action record: what one programmable key does. 300 bytes: a 46-byte head that only
// the dialogs and the macro store read (never sent to the keyboard), then the 254-byte action
// in the keyboard's own format. The keyboard stores the action followed by its Sum16 (the
// 256-byte device key record).
//
// Most code handles actions that live inside bigger records (profiles, the keyboard's memory
// image, the macro store), so the action operations are free functions over a 254-byte span;
// KeyRecord is the owned 300-byte form with the same operations as members.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/checksum.h"

namespace rv57 {

inline constexpr std::size_t kKeyRecordSize = 300;
inline constexpr std::size_t kKeyHeadSize = 46;
inline constexpr std::size_t kKeyActionSize = 254;
inline constexpr std::size_t kDeviceKeyRecordSize = 256;
inline constexpr std::size_t kMaxEventWords = 125;
// Start value of the keyboard's block checksum.
inline constexpr std::uint16_t kSum16Start = 0x8032;
// Wide text buffers of a key in a profile: 520 units and a terminating zero.
inline constexpr std::size_t kKeyTextUnits = 520;
inline constexpr std::size_t kKeyTextBufferSize = (kKeyTextUnits + 1) * 2;

using ActionSpan = std::span<std::uint8_t, kKeyActionSize>;
using ConstActionSpan = std::span<const std::uint8_t, kKeyActionSize>;

// Layout of the 254-byte action (offsets inside the action).
struct ActionLayout {
    using TypeByte = Field<std::uint8_t, 0>;  // bits 0-6 action type, bit 7 repeat until pressed
    using FunctionCode = Field<std::uint8_t, 1>;  // also the string id of the function's name
    using PlayCount = Field<std::uint8_t, 2>;     // 0: while held, n: n plays
    using EventCount = Field<std::uint8_t, 3>;    // at most 125
    using EventWords = Bytes<4, 2 * kMaxEventWords>;
    using Tail = Bytes<EventWords::end, kKeyActionSize - EventWords::end>;
};
static_assert(ActionLayout::TypeByte::offset == 0 && ActionLayout::FunctionCode::offset == 1);
static_assert(ActionLayout::PlayCount::offset == 2 && ActionLayout::EventCount::offset == 3);
static_assert(ActionLayout::EventWords::offset == 4 && ActionLayout::EventWords::size == 250);
static_assert(ActionLayout::EventWords::end == kKeyActionSize);  // 125 words fill the action
static_assert(ActionLayout::Tail::size == 0);

inline constexpr std::uint8_t kRepeatUntilPressedBit = 0x80;
inline constexpr std::uint8_t kActionTypeMask = 0x7F;

// Action types.
enum ActionType : std::uint8_t {
    kActionMouse = 0,
    kActionMouseRepeat = 2,
    kActionKeyCombination = 3,
    kActionKeyRepeat = 4,
    kActionMultimedia = 5,
    kActionEditing = 6,
    kActionSystem = 7,  // also "Button off"
    kActionMacro = 8,
    kActionDevice = 9,
};

// Function codes that the program itself acts on (they double as string ids).
inline constexpr std::uint8_t kFunctionMacro = 7;
inline constexpr std::uint8_t kFunctionLaunch = 76;
inline constexpr std::uint8_t kFunctionButtonOff = 77;
inline constexpr std::uint8_t kFunctionString = 101;

// ---- Event words ------------------------------------------------------------------------------

enum class EventKind : std::uint8_t { Press = 0, Release = 1, Invalid = 2, Delay = 3 };
enum class EventSource : std::uint8_t { Keyboard = 0, Consumer = 1, Mouse = 2, Device = 3 };

// Modifier bits of a keyboard event word.
inline constexpr std::uint16_t kModCtrl = 0x0100;
inline constexpr std::uint16_t kModShift = 0x0200;
inline constexpr std::uint16_t kModAlt = 0x0400;
inline constexpr std::uint16_t kModWin = 0x0800;

// Mouse button bits.
inline constexpr std::uint8_t kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04,
                              kMouseButton4 = 0x08, kMouseButton5 = 0x10, kMouseTiltRight = 0x40,
                              kMouseTiltLeft = 0x80;

// Device function codes (low byte of a device-function event word).
enum DeviceFunction : std::uint8_t {
    kDevReportRateCycle = 0x01,
    kDevReportRateUp = 0x02,
    kDevReportRateDown = 0x03,
    kDevDpiCycle = 0x04,
    kDevDpiUp = 0x05,
    kDevDpiDown = 0x06,
    kDevShift = 0x07,
    kDevLaunchBase = 0x80,  // + key slot
    kDevStringBase = 0xC0,  // + key slot
    kDevOpenDriver = 0xF0,
    kDevProfileCycle = 0xF1,
    kDevProfileUp = 0xF2,
    kDevProfileDown = 0xF3,
};

inline constexpr std::uint16_t kMaxDelayMs = 0x3FFF;
// Placeholder first word of the dialog templates while their event count is 0.
inline constexpr std::uint16_t kTemplateMarkerWord = 0xC00A;

constexpr std::uint16_t MakeEventWord(EventKind kind, EventSource source, std::uint16_t low12) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(kind) << 14) |
                                      (static_cast<unsigned>(source) << 12) | (low12 & 0x0FFFu));
}
constexpr std::uint16_t KeyPressWord(std::uint8_t usage, std::uint16_t modifiers = 0) {
    return MakeEventWord(EventKind::Press, EventSource::Keyboard, (modifiers & 0x0F00u) | usage);
}
constexpr std::uint16_t KeyReleaseWord(std::uint8_t usage, std::uint16_t modifiers = 0) {
    return MakeEventWord(EventKind::Release, EventSource::Keyboard, (modifiers & 0x0F00u) | usage);
}
constexpr std::uint16_t ConsumerPressWord(std::uint16_t usage) {
    return MakeEventWord(EventKind::Press, EventSource::Consumer, usage);
}
constexpr std::uint16_t ConsumerReleaseWord(std::uint16_t usage) {
    return MakeEventWord(EventKind::Release, EventSource::Consumer, usage);
}
// `wheel` is a signed step of -8..7 (1 up, -1 down).
constexpr std::uint16_t MousePressWord(std::uint8_t buttons, int wheel = 0) {
    return MakeEventWord(
        EventKind::Press, EventSource::Mouse,
        static_cast<std::uint16_t>(((static_cast<unsigned>(wheel) & 0xFu) << 8) | buttons));
}
constexpr std::uint16_t MouseReleaseWord(std::uint8_t buttons, int wheel = 0) {
    return MakeEventWord(
        EventKind::Release, EventSource::Mouse,
        static_cast<std::uint16_t>(((static_cast<unsigned>(wheel) & 0xFu) << 8) | buttons));
}
constexpr std::uint16_t DeviceFunctionWord(std::uint8_t function) {
    return MakeEventWord(EventKind::Press, EventSource::Device, function);
}
// Delays are 1..16383 ms; larger values are clamped, 0 becomes 1.
constexpr std::uint16_t DelayWord(unsigned ms) {
    if (ms < 1) ms = 1;
    if (ms > kMaxDelayMs) ms = kMaxDelayMs;
    return static_cast<std::uint16_t>(0xC000u | ms);
}

struct DecodedEvent {
    EventKind kind = EventKind::Invalid;
    EventSource source = EventSource::Keyboard;  // not meaningful for delays
    std::uint16_t delayMs = 0;                   // delays
    std::uint8_t usage = 0;           // keyboard: HID usage; mouse: buttons; device: function
    std::uint16_t consumerUsage = 0;  // consumer control
    std::uint16_t modifiers = 0;      // keyboard: kModCtrl | kModShift | ...
    int wheel = 0;                    // mouse: signed wheel step
};

constexpr DecodedEvent DecodeEventWord(std::uint16_t w) {
    DecodedEvent e;
    e.kind = static_cast<EventKind>(w >> 14);
    if (e.kind == EventKind::Delay) {
        e.delayMs = static_cast<std::uint16_t>(w & kMaxDelayMs);
        return e;
    }
    e.source = static_cast<EventSource>((w >> 12) & 3);
    switch (e.source) {
        case EventSource::Keyboard:
            e.usage = static_cast<std::uint8_t>(w & 0xFF);
            e.modifiers = static_cast<std::uint16_t>(w & 0x0F00);
            break;
        case EventSource::Consumer:
            e.consumerUsage = static_cast<std::uint16_t>(w & 0x0FFF);
            break;
        case EventSource::Mouse: {
            e.usage = static_cast<std::uint8_t>(w & 0xFF);
            const int step = (w >> 8) & 0xF;
            e.wheel = step >= 8 ? step - 16 : step;
            break;
        }
        case EventSource::Device:
            e.usage = static_cast<std::uint8_t>(w & 0xFF);
            break;
    }
    return e;
}

// What the keyboard's key notification (0x11 with the event's low byte) asks the computer to do.
struct KeyNotification {
    enum Kind { None, Launch, SendString } kind = None;
    int slot = 0;  // key 0..2 (0..63 as carried)
};
constexpr KeyNotification DecodeKeyNotification(std::uint8_t byte) {
    KeyNotification n;
    if ((byte & 0x80) == 0 || (byte >= kDevOpenDriver && byte <= kDevProfileDown)) return n;
    n.kind = (byte & 0x40) ? KeyNotification::SendString : KeyNotification::Launch;
    n.slot = byte & 0x3F;
    return n;
}

// ---- Operations on an action ------------------------------------------------------------------

inline std::uint8_t ActionTypeOf(ConstActionSpan a) {
    return a[0] & kActionTypeMask;
}
inline bool RepeatsUntilPressed(ConstActionSpan a) {
    return (a[0] & kRepeatUntilPressedBit) != 0;
}
inline std::uint8_t FunctionCodeOf(ConstActionSpan a) {
    return a[ActionLayout::FunctionCode::offset];
}
inline std::uint8_t PlayCountOf(ConstActionSpan a) {
    return a[ActionLayout::PlayCount::offset];
}
// The stored event count (may exceed 125 in damaged input; see ValidEventCount).
inline std::uint8_t EventCountOf(ConstActionSpan a) {
    return a[ActionLayout::EventCount::offset];
}
inline std::size_t ValidEventCount(ConstActionSpan a) {
    return EventCountOf(a) > kMaxEventWords ? kMaxEventWords : EventCountOf(a);
}
// Event word i (0..124), whatever the event count says.
inline std::uint16_t EventWordAt(ConstActionSpan a, std::size_t i) {
    return i < kMaxEventWords
               ? LoadLE<std::uint16_t>(a.data() + ActionLayout::EventWords::offset + 2 * i)
               : 0;
}

inline void SetActionType(ActionSpan a, std::uint8_t type) {
    a[0] = static_cast<std::uint8_t>((a[0] & kRepeatUntilPressedBit) | (type & kActionTypeMask));
}
inline void SetRepeatsUntilPressed(ActionSpan a, bool on) {
    a[0] =
        static_cast<std::uint8_t>(on ? (a[0] | kRepeatUntilPressedBit) : (a[0] & kActionTypeMask));
}
inline void SetFunctionCode(ActionSpan a, std::uint8_t code) {
    a[ActionLayout::FunctionCode::offset] = code;
}
inline void SetPlayCount(ActionSpan a, std::uint8_t n) {
    a[ActionLayout::PlayCount::offset] = n;
}
inline void SetEventWordAt(ActionSpan a, std::size_t i, std::uint16_t w) {
    if (i < kMaxEventWords)
        StoreLE<std::uint16_t>(a.data() + ActionLayout::EventWords::offset + 2 * i, w);
}
// Replaces the events: at most 125 words are kept; the rest of the action is zeroed. Returns
// false when words had to be dropped.
bool SetEventWords(ActionSpan a, std::span<const std::uint16_t> words);

// Two actions name the same events: equal event counts and equal first n words.
bool SameEvents(ConstActionSpan a, ConstActionSpan b);

std::uint16_t ActionSum16(ConstActionSpan action);

// The key's device form, what the keyboard stores: the 254-byte action, then its Sum16.
struct DeviceKeyRecord : Record<kDeviceKeyRecordSize> {
    using Action = Bytes<0, kKeyActionSize>;
    using Checksum = Field<std::uint16_t, kKeyActionSize>;

    bool ChecksumOk() const { return ActionSum16(Span<Action>()) == Get<Checksum>(); }
    void UpdateChecksum() { Set<Checksum>(ActionSum16(Span<Action>())); }
};
static_assert(sizeof(DeviceKeyRecord) == kDeviceKeyRecordSize);
static_assert(DeviceKeyRecord::Checksum::end == kDeviceKeyRecordSize);

DeviceKeyRecord MakeDeviceKeyRecord(ConstActionSpan action);
// True when the stored Sum16 of a 256-byte device key record matches its action.
bool DeviceKeyRecordValid(std::span<const std::uint8_t, kDeviceKeyRecordSize> device);

// The "Button off" action: type 7, function code 77, one play, no events.
ConstActionSpan ButtonOffAction();

// ---- The 300-byte record ----------------------------------------------------------------------

// Layout of the whole record. The head is only read by the dialogs and the macro store; for a
// macro it carries the macro's name and playback settings.
struct KeyRecordLayout {
    using Head = Bytes<0, kKeyHeadSize>;
    using Action = Bytes<kKeyHeadSize, kKeyActionSize>;
    // Action fields at their offsets in the whole record.
    using TypeByte = Field<std::uint8_t, Action::offset + ActionLayout::TypeByte::offset>;
    using FunctionCode = Field<std::uint8_t, Action::offset + ActionLayout::FunctionCode::offset>;
    using PlayCount = Field<std::uint8_t, Action::offset + ActionLayout::PlayCount::offset>;
    using EventCount = Field<std::uint8_t, Action::offset + ActionLayout::EventCount::offset>;
    using EventWords =
        Bytes<Action::offset + ActionLayout::EventWords::offset, ActionLayout::EventWords::size>;
    // Macro head.
    using Name = Bytes<0, 32>;  // UTF-16, at most 15 units, zero padded
    using RepeatValue = Field<std::uint8_t, 32>;
    using RecordFlags = Field<std::uint8_t, 33>;
    using FixedDelay = Field<std::int32_t, 34>;
    using LoopTimes = Field<std::uint8_t, 38>;
    using LoopUntilPressed = Field<std::uint8_t, 39>;
    using LoopUntilReleased = Field<std::uint8_t, 40>;
    using HotKeyNone = Field<std::uint8_t, 41>;
    using HotKeyModifiers = Bytes<42, 4>;  // Ctrl, Shift, Alt, Win: 1 when ticked
};
static_assert(KeyRecordLayout::Head::end == KeyRecordLayout::Action::offset);
static_assert(KeyRecordLayout::Action::end == kKeyRecordSize);
static_assert(KeyRecordLayout::TypeByte::offset == 46 &&
              KeyRecordLayout::FunctionCode::offset == 47);
static_assert(KeyRecordLayout::PlayCount::offset == 48 &&
              KeyRecordLayout::EventCount::offset == 49);
static_assert(KeyRecordLayout::EventWords::offset == 50 &&
              KeyRecordLayout::EventWords::end == kKeyRecordSize);
static_assert(KeyRecordLayout::Name::end == KeyRecordLayout::RepeatValue::offset);
static_assert(KeyRecordLayout::RecordFlags::end == KeyRecordLayout::FixedDelay::offset);
static_assert(KeyRecordLayout::FixedDelay::end == KeyRecordLayout::LoopTimes::offset);
static_assert(KeyRecordLayout::HotKeyNone::end == KeyRecordLayout::HotKeyModifiers::offset);
static_assert(KeyRecordLayout::HotKeyModifiers::end == KeyRecordLayout::Head::end);

// Record flags of the macro head.
inline constexpr std::uint8_t kFlagRecordDelays = 0x01;
inline constexpr std::uint8_t kFlagFixedDelay = 0x02;
inline constexpr std::uint8_t kFlagRecordAfter = 0x04;
inline constexpr std::size_t kMacroNameUnits = 15;

struct KeyRecord : Record<kKeyRecordSize> {
    using L = KeyRecordLayout;

    ActionSpan Action() { return Span<L::Action>(); }
    ConstActionSpan Action() const { return Span<L::Action>(); }
    std::span<std::uint8_t, kKeyHeadSize> Head() { return Span<L::Head>(); }
    std::span<const std::uint8_t, kKeyHeadSize> Head() const { return Span<L::Head>(); }

    std::uint8_t ActionType() const { return ActionTypeOf(Action()); }
    bool RepeatUntilPressed() const { return RepeatsUntilPressed(Action()); }
    std::uint8_t FunctionCode() const { return FunctionCodeOf(Action()); }
    std::uint8_t PlayCount() const { return PlayCountOf(Action()); }
    std::uint8_t EventCount() const { return EventCountOf(Action()); }
    std::uint16_t EventWord(std::size_t i) const { return EventWordAt(Action(), i); }

    void SetActionType(std::uint8_t t) { rv57::SetActionType(Action(), t); }
    void SetRepeatUntilPressed(bool on) { SetRepeatsUntilPressed(Action(), on); }
    void SetFunctionCode(std::uint8_t c) { rv57::SetFunctionCode(Action(), c); }
    void SetPlayCount(std::uint8_t n) { rv57::SetPlayCount(Action(), n); }
    bool SetEvents(std::span<const std::uint16_t> w) { return SetEventWords(Action(), w); }
    bool SetEvents(std::initializer_list<std::uint16_t> w) {
        return SetEventWords(Action(), std::span<const std::uint16_t>(w.begin(), w.size()));
    }
    void SetAction(ConstActionSpan a);

    bool IsMacro() const { return ActionType() == kActionMacro; }

    DeviceKeyRecord DeviceForm() const { return MakeDeviceKeyRecord(Action()); }

    // A key's default: zero head and the "Button off" action.
    static KeyRecord Default();
    // Takes a record from outside bytes; nothing when the size is not 300.
    static std::optional<KeyRecord> FromBytes(std::span<const std::uint8_t> in);
};
static_assert(sizeof(KeyRecord) == kKeyRecordSize);

}  // namespace rv57
