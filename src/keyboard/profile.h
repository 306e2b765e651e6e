#pragma once
// The profile record: one of the keyboard's five profiles as the computer keeps it, stored raw
// in a file of its own. It carries the keyboard's three blocks plus what only the computer
// needs (name, linked application, the keys' head bytes, program paths and send strings,
// the operating system's repeat values).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

#include "common/bytes.h"
#include "common/result.h"
#include "keyboard/protocol.h"
#include "keyfunc/keyrecord.h"

namespace rv57 {

inline constexpr std::size_t kProfileSize = 9560;
inline constexpr std::uint16_t kProfileSumStart = 0x8B5A;
inline constexpr std::size_t kProfileNameUnits = 20;
inline constexpr std::size_t kProfileLinkUnits = 520;

struct ProfileRecord : Record<kProfileSize> {
    using Name = Bytes<0, (kProfileNameUnits + 1) * 2>;
    using Link = Bytes<Name::end, kKeyTextBufferSize>;
    using KeyActions = Bytes<Link::end, kDeviceKeyCount * kKeyRecordSize>;
    using ProgramPaths = Bytes<KeyActions::end, kDeviceKeyCount * kKeyTextBufferSize>;
    using SendStrings = Bytes<ProgramPaths::end, kDeviceKeyCount * kKeyTextBufferSize>;
    using DeviceKeys = Bytes<SendStrings::end, kKeysSize>;
    using Settings = Bytes<DeviceKeys::end, kSettingsSize>;
    using Lighting = Bytes<Settings::end, kLightingSize>;
    using RepeatDelay = Field<std::int32_t, Lighting::end>;
    using RepeatSpeed = Field<std::int32_t, RepeatDelay::end>;
    using PaintColour = Field<std::uint8_t, RepeatSpeed::end>;
    using Summed = Bytes<0, PaintColour::end>;
    using Sum = Field<std::uint16_t, Summed::end>;

    // The key action record of key k (0 to 2), in place.
    std::uint8_t* KeyAction(std::size_t k) {
        return data() + KeyActions::offset + k * kKeyRecordSize;
    }
    const std::uint8_t* KeyAction(std::size_t k) const {
        return data() + KeyActions::offset + k * kKeyRecordSize;
    }
    ActionSpan KeyActionPart(std::size_t k) {
        return ActionSpan(KeyAction(k) + kKeyHeadSize, kKeyActionSize);
    }
    ConstActionSpan KeyActionPart(std::size_t k) const {
        return ConstActionSpan(KeyAction(k) + kKeyHeadSize, kKeyActionSize);
    }
    std::span<std::uint8_t, kDeviceKeyRecordSize> DeviceKey(std::size_t k) {
        return std::span<std::uint8_t, kDeviceKeyRecordSize>(
            data() + DeviceKeys::offset + k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
    }
    std::span<const std::uint8_t, kDeviceKeyRecordSize> DeviceKey(std::size_t k) const {
        return std::span<const std::uint8_t, kDeviceKeyRecordSize>(
            data() + DeviceKeys::offset + k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
    }
    std::span<std::uint8_t, kKeyTextBufferSize> ProgramPath(std::size_t k) {
        return std::span<std::uint8_t, kKeyTextBufferSize>(
            data() + ProgramPaths::offset + k * kKeyTextBufferSize, kKeyTextBufferSize);
    }
    std::span<std::uint8_t, kKeyTextBufferSize> SendString(std::size_t k) {
        return std::span<std::uint8_t, kKeyTextBufferSize>(
            data() + SendStrings::offset + k * kKeyTextBufferSize, kKeyTextBufferSize);
    }
    std::span<const std::uint8_t, kKeyTextBufferSize> ProgramPath(std::size_t k) const {
        return std::span<const std::uint8_t, kKeyTextBufferSize>(
            data() + ProgramPaths::offset + k * kKeyTextBufferSize, kKeyTextBufferSize);
    }
    std::span<const std::uint8_t, kKeyTextBufferSize> SendString(std::size_t k) const {
        return std::span<const std::uint8_t, kKeyTextBufferSize>(
            data() + SendStrings::offset + k * kKeyTextBufferSize, kKeyTextBufferSize);
    }

    // Typed views of the two blocks (copies; write back with StoreSettings/StoreLighting).
    SettingsBlock SettingsCopy() const;
    LightingBlock LightingCopy() const;
    void StoreSettings(const SettingsBlock& s);
    void StoreLighting(const LightingBlock& l);

    QString NameText() const;
    QString LinkText() const;

    std::uint16_t ComputeSum() const;
    bool SumOk() const { return ComputeSum() == Get<Sum>(); }
    void UpdateSum() { Set<Sum>(ComputeSum()); }

    // The keyboard-side checksums (settings, lighting, device key records built from the key
    // actions), then the profile sum.
    void UpdateChecksums();

    // The default record of profile `index` (0 to 4).
    static ProfileRecord Default(int index);
};
static_assert(sizeof(ProfileRecord) == kProfileSize);
// The offsets the profile files have always had.
static_assert(ProfileRecord::Link::offset == 42 && ProfileRecord::KeyActions::offset == 1084);
static_assert(ProfileRecord::ProgramPaths::offset == 1984 &&
              ProfileRecord::SendStrings::offset == 5110);
static_assert(ProfileRecord::DeviceKeys::offset == 8236 && ProfileRecord::Settings::offset == 9004);
static_assert(ProfileRecord::Lighting::offset == 9027 &&
              ProfileRecord::RepeatDelay::offset == 9549);
static_assert(ProfileRecord::RepeatSpeed::offset == 9553 &&
              ProfileRecord::PaintColour::offset == 9557);
static_assert(ProfileRecord::Sum::end == kProfileSize);

// Why a profile file was refused: the code of the error a parse answers.
enum class ProfileFileError { None, WrongSize, BadSum };

inline ProfileFileError ProfileErrorOf(const Error& refusal) {
    return static_cast<ProfileFileError>(refusal.Code());
}

// A profile file's content is one whole record with a matching sum, nothing else. A refusal
// is Invalid, says why in plain words and carries its ProfileFileError as the code.
Result<ProfileRecord> ParseProfileBytes(std::span<const std::uint8_t> bytes);
Result<ProfileRecord> ParseProfileBytes(const QByteArray& bytes);

// Reads and checks a profile file; a missing or unreadable file is WrongSize.
Result<ProfileRecord> ReadProfileFile(const QString& path);

// The file name of profile `index` (0 to 4): "Default" + (index + 1) + ".RV57".
QString ProfileFileName(int index);

}  // namespace rv57
