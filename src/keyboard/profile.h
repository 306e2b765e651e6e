#pragma once
// The profile record: one of the keyboard's five profiles as the computer keeps it, stored raw
// in a file of its own. It carries the keyboard's three blocks plus what only the computer
// needs (name, linked application, the keys' head bytes, program paths and send strings,
// the operating system's repeat values).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "keyboard/keyfunc/keyrecord.h"
#include "keyboard/protocol.h"

namespace rv57 {

inline constexpr std::size_t kProfileSize = 9560;
inline constexpr std::uint16_t kProfileSumStart = 0x8B5A;
inline constexpr std::size_t kProfileNameUnits = 20;
inline constexpr std::size_t kProfileLinkUnits = 520;

struct ProfileRecord : Record<kProfileSize> {
    using Name = Bytes<0, 42>;
    using Link = Bytes<42, kKeyTextBufferSize>;
    using KeyActions = Bytes<1084, kDeviceKeyCount * kKeyRecordSize>;
    using ProgramPaths = Bytes<1984, kDeviceKeyCount * kKeyTextBufferSize>;
    using SendStrings = Bytes<5110, kDeviceKeyCount * kKeyTextBufferSize>;
    using DeviceKeys = Bytes<8236, kKeysSize>;
    using Settings = Bytes<9004, kSettingsSize>;
    using Lighting = Bytes<9027, kLightingSize>;
    using RepeatDelay = Field<std::int32_t, 9549>;
    using RepeatSpeed = Field<std::int32_t, 9553>;
    using PaintColour = Field<std::uint8_t, 9557>;
    using Summed = Bytes<0, 9558>;
    using Sum = Field<std::uint16_t, 9558>;

    // The key action record of key k (0 to 2), in place.
    std::uint8_t* KeyAction(std::size_t k) { return data() + KeyActions::offset + k * kKeyRecordSize; }
    const std::uint8_t* KeyAction(std::size_t k) const { return data() + KeyActions::offset + k * kKeyRecordSize; }
    ActionSpan KeyActionPart(std::size_t k) { return ActionSpan(KeyAction(k) + kKeyHeadSize, kKeyActionSize); }
    ConstActionSpan KeyActionPart(std::size_t k) const {
        return ConstActionSpan(KeyAction(k) + kKeyHeadSize, kKeyActionSize);
    }
    std::span<std::uint8_t, kDeviceKeyRecordSize> DeviceKey(std::size_t k) {
        return std::span<std::uint8_t, kDeviceKeyRecordSize>(data() + DeviceKeys::offset + k * kDeviceKeyRecordSize,
                                                              kDeviceKeyRecordSize);
    }
    std::span<const std::uint8_t, kDeviceKeyRecordSize> DeviceKey(std::size_t k) const {
        return std::span<const std::uint8_t, kDeviceKeyRecordSize>(
            data() + DeviceKeys::offset + k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
    }
    std::span<std::uint8_t, kKeyTextBufferSize> ProgramPath(std::size_t k) {
        return std::span<std::uint8_t, kKeyTextBufferSize>(data() + ProgramPaths::offset + k * kKeyTextBufferSize,
                                                            kKeyTextBufferSize);
    }
    std::span<std::uint8_t, kKeyTextBufferSize> SendString(std::size_t k) {
        return std::span<std::uint8_t, kKeyTextBufferSize>(data() + SendStrings::offset + k * kKeyTextBufferSize,
                                                            kKeyTextBufferSize);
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
static_assert(ProfileRecord::Name::end == ProfileRecord::Link::offset);
static_assert(ProfileRecord::Link::end == ProfileRecord::KeyActions::offset);
static_assert(ProfileRecord::KeyActions::end == ProfileRecord::ProgramPaths::offset);
static_assert(ProfileRecord::ProgramPaths::end == ProfileRecord::SendStrings::offset);
static_assert(ProfileRecord::SendStrings::end == ProfileRecord::DeviceKeys::offset);
static_assert(ProfileRecord::DeviceKeys::end == ProfileRecord::Settings::offset);
static_assert(ProfileRecord::Settings::end == ProfileRecord::Lighting::offset);
static_assert(ProfileRecord::Lighting::end == ProfileRecord::RepeatDelay::offset);
static_assert(ProfileRecord::RepeatDelay::end == ProfileRecord::RepeatSpeed::offset);
static_assert(ProfileRecord::RepeatSpeed::end == ProfileRecord::PaintColour::offset);
static_assert(ProfileRecord::PaintColour::end == ProfileRecord::Sum::offset);
static_assert(ProfileRecord::Sum::end == kProfileSize);

// Why a profile file was refused.
enum class ProfileFileError { None, WrongSize, BadSum };

struct ProfileParse {
    std::optional<ProfileRecord> record;
    ProfileFileError error = ProfileFileError::None;
};

// A profile file's content is one whole record with a matching sum, nothing else.
ProfileParse ParseProfileBytes(std::span<const std::uint8_t> bytes);
ProfileParse ParseProfileBytes(const QByteArray& bytes);

// Reads and checks a profile file; a missing or unreadable file is WrongSize.
ProfileParse ReadProfileFile(const QString& path);

// The file name of profile `index` (0 to 4): "Default" + (index + 1) + ".RV57".
QString ProfileFileName(int index);

// A plain-words reason for a refused file.
QString ProfileErrorText(ProfileFileError e, qsizetype size);

}  // namespace rv57
