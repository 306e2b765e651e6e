#include "keyboard/profile.h"

#include <QFileInfo>
#include <algorithm>

#include "common/savefile.h"
#include "common/utf16.h"

namespace rv57 {

// Returns an independent copy: changes to it reach the record only through StoreSettings.
SettingsBlock ProfileRecord::SettingsCopy() const {
    SettingsBlock s;
    s.Assign(Span<Settings>());
    return s;
}

LightingBlock ProfileRecord::LightingCopy() const {
    LightingBlock l;
    l.Assign(Span<Lighting>());
    return l;
}

void ProfileRecord::StoreSettings(const SettingsBlock& s) {
    std::ranges::copy(s.bytes, Span<Settings>().begin());
}
void ProfileRecord::StoreLighting(const LightingBlock& l) {
    std::ranges::copy(l.bytes, Span<Lighting>().begin());
}

QString ProfileRecord::NameText() const {
    return ReadUtf16Buffer(Span<Name>());
}
QString ProfileRecord::LinkText() const {
    return ReadUtf16Buffer(Span<Link>());
}

std::uint16_t ProfileRecord::ComputeSum() const {
    return AddSum16(Span<Summed>(), kProfileSumStart);
}

// Rebuilds everything derived from the editable content: the two block checksums, then the device
// form of each key. The record's own sum comes last, when all those bytes are final.
void ProfileRecord::UpdateChecksums() {
    SettingsBlock s = SettingsCopy();
    s.UpdateChecksum();
    StoreSettings(s);
    LightingBlock l = LightingCopy();
    l.UpdateChecksum();
    StoreLighting(l);
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        // The device record is made afresh from the key's action, so anything written directly
        // into DeviceKey is lost here.
        const auto device = MakeDeviceKeyRecord(KeyActionPart(k));
        std::ranges::copy(device.bytes, DeviceKey(k).begin());
    }
    UpdateSum();
}

ProfileRecord ProfileRecord::Default(int index) {
    ProfileRecord p;
    // Names count from 1: index 0 becomes PROFILE1.
    WriteUtf16Buffer(p.Span<Name>(), QStringLiteral("PROFILE%1").arg(index + 1));
    p.StoreSettings(SettingsBlock::Defaults());
    p.StoreLighting(LightingBlock::Defaults());
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const KeyRecord key = KeyRecord::Default();
        std::ranges::copy(key.bytes, p.KeyAction(k));
        const auto device = MakeDeviceKeyRecord(key.Action());
        std::ranges::copy(device.bytes, p.DeviceKey(k).begin());
    }
    // Shown on the performance page as 0.50 seconds and, with the top speed index 31, 30.00
    // characters per second.
    p.Set<RepeatDelay>(1);
    p.Set<RepeatSpeed>(31);
    p.Set<PaintColour>(0);
    p.UpdateSum();
    return p;
}

namespace {
Error WrongSize(qint64 size) {
    return Error(ErrorKind::Invalid,
                 QStringLiteral("a profile file must be exactly %1 bytes long, this one has %2")
                     .arg(kProfileSize)
                     .arg(size)
                     .toStdString())
        .WithCode(static_cast<int>(ProfileFileError::WrongSize));
}
}  // namespace

Result<ProfileRecord> ParseProfileBytes(std::span<const std::uint8_t> bytes) {
    ProfileRecord p;
    if (!p.Assign(bytes)) return WrongSize(static_cast<qint64>(bytes.size()));
    if (!p.SumOk())
        return Error(ErrorKind::Invalid, "the profile checksum does not match its content")
            .WithCode(static_cast<int>(ProfileFileError::BadSum));
    return p;
}

Result<ProfileRecord> ParseProfileBytes(const QByteArray& bytes) {
    return ParseProfileBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
}

Result<ProfileRecord> ReadProfileFile(const QString& path) {
    // One byte more than a record is enough to tell a long file from a good one.
    const auto content = ReadWholeFile(path, static_cast<qint64>(kProfileSize) + 1);
    if (!content) return WrongSize(QFileInfo(path).size());
    return ParseProfileBytes(*content);
}

QString ProfileFileName(int index) {
    return QStringLiteral("Default%1.RV57").arg(index + 1);
}

}  // namespace rv57
