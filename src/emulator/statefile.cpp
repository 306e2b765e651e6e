/*
 * Converts an EmulatorState to and from one fixed-layout record and moves that record to and from
 * disk. Saving encodes the state, then hands the bytes to an atomic file write; loading reads the
 * file with a size cap and passes the bytes to the decoder. The decoder picks the record type by
 * format version, then checks length, magic, block sizes and checksum before it builds a state, so
 * a caller gets either a complete state or an error.
 */
#include "emulator/statefile.h"

#include <algorithm>

#include "common/checksum.h"
#include "common/savefile.h"

namespace rv57::emu {

namespace {

// The part both formats share: everything up to and including the key records.
template <std::size_t N>
bool CommonPartFits(const Record<N>& rec) {
    // The blocks sit at fixed offsets, so the stored sizes are compared with the constants and
    // never used to find data. A block whose size changes needs a new format version, or older
    // files are refused here.
    return std::ranges::equal(rec.template Span<statefile::Magic>(), statefile::kMagic) &&
           rec.template Get<statefile::SettingsSize>() == settings::kSize &&
           rec.template Get<statefile::LightingSize>() == lighting::kSize &&
           rec.template Get<statefile::KeysSize>() == keys::kSize;
}

// Fills only the fields both formats hold. The application fields keep their defaults, false and
// an area of 0xFF bytes, which is the final result for a format 1 file.
template <std::size_t N>
EmulatorState CommonPart(const Record<N>& rec) {
    EmulatorState state;
    state.firmwareVersion = rec.template Get<statefile::FirmwareVersion>();
    state.memory.settings.Assign(rec.template Span<statefile::Settings>());
    state.memory.lighting.Assign(rec.template Span<statefile::Lighting>());
    state.memory.keys.Assign(rec.template Span<statefile::Keys>());
    return state;
}

}  // namespace

std::vector<std::uint8_t> EncodeEmulatorState(const EmulatorState& state) {
    StateFileRecord rec;
    std::copy(statefile::kMagic.begin(), statefile::kMagic.end(),
              rec.Span<statefile::Magic>().begin());
    rec.Set<statefile::FormatVersion>(statefile::kFormatVersion);
    rec.Set<statefile::FirmwareVersion>(state.firmwareVersion);
    rec.Set<statefile::SettingsSize>(settings::kSize);
    rec.Set<statefile::LightingSize>(lighting::kSize);
    rec.Set<statefile::KeysSize>(keys::kSize);
    std::ranges::copy(state.memory.settings.bytes, rec.Span<statefile::Settings>().begin());
    std::ranges::copy(state.memory.lighting.bytes, rec.Span<statefile::Lighting>().begin());
    std::ranges::copy(state.memory.keys.bytes, rec.Span<statefile::Keys>().begin());
    rec.Set<statefile::Flags>(state.applicationWritten ? statefile::kFlagApplicationWritten : 0);
    // The field is 16 bits wide: an area above 65535 bytes would be cut here and then fail the
    // size comparison in DecodeEmulatorState.
    rec.Set<statefile::ApplicationSize>(static_cast<std::uint16_t>(kApplicationAreaSize));
    std::ranges::copy(state.application, rec.Span<statefile::Application>().begin());
    // Must come last, since the sum covers every byte before its own field.
    rec.Set<statefile::Sum>(AddSum16(rec.Span<statefile::Summed>(), statefile::kSumStart));
    return {rec.bytes.begin(), rec.bytes.end()};
}

Result<EmulatorState> DecodeEmulatorState(std::span<const std::uint8_t> bytes) {
    auto fail = [](const char* reason) { return Error(ErrorKind::Invalid, reason); };
    constexpr const char* kWrongSize = "the file has the wrong size for an emulator state";
    constexpr const char* kNotState = "the file is not an emulator state";
    constexpr const char* kUnknownFormat = "the emulator state has an unknown format version";
    constexpr const char* kBadSum = "the emulator state's checksum is wrong";
    // Wrong magic is reported as "not a state" only when the length matches one of the formats;
    // any other length is reported as a wrong size.
    if (bytes.size() < statefile::Magic::end ||
        !std::ranges::equal(bytes.first(statefile::Magic::end), statefile::kMagic))
        return fail(bytes.size() == statefile::kSize || bytes.size() == statefile::v1::kSize
                        ? kNotState
                        : kWrongSize);
    // The version occupies bytes 8 and 9, so a 9-byte file with good magic must stop here, before
    // the load reads past its end.
    if (bytes.size() < statefile::FormatVersion::end) return fail(kWrongSize);
    const std::uint16_t format = LoadLE<std::uint16_t>(bytes.data() + statefile::Magic::end);
    if (format != statefile::kFormatVersion && format != statefile::kFormatWithoutFlash)
        return fail(kUnknownFormat);
    constexpr const char* kBadSizes =
        "the emulator state's block sizes do not match the keyboard's";

    if (format == statefile::kFormatWithoutFlash) {
        StateFileRecordV1 rec;
        if (!rec.Assign(bytes)) return fail(kWrongSize);
        if (!CommonPartFits(rec)) return fail(kBadSizes);
        if (rec.Get<statefile::v1::Sum>() !=
            AddSum16(rec.Span<statefile::v1::Summed>(), statefile::kSumStart))
            return fail(kBadSum);
        return CommonPart(rec);
    }
    StateFileRecord rec;
    if (!rec.Assign(bytes)) return fail(kWrongSize);
    if (!CommonPartFits(rec)) return fail(kBadSizes);
    if (rec.Get<statefile::ApplicationSize>() != kApplicationAreaSize)
        return fail("the emulator state's application area has the wrong size");
    // Any bit besides the known one is refused: 0x03 leaves 0x02 after masking and fails, while
    // 0x00 and 0x01 pass.
    if ((rec.Get<statefile::Flags>() & ~statefile::kFlagApplicationWritten) != 0)
        return fail("the emulator state has unknown flags");
    if (rec.Get<statefile::Sum>() != AddSum16(rec.Span<statefile::Summed>(), statefile::kSumStart))
        return fail(kBadSum);
    EmulatorState state = CommonPart(rec);
    state.applicationWritten =
        (rec.Get<statefile::Flags>() & statefile::kFlagApplicationWritten) != 0;
    std::ranges::copy(rec.Span<statefile::Application>(), state.application.begin());
    return state;
}

// The reason for a failed write is dropped; callers learn only that it failed.
bool SaveEmulatorState(const QString& path, const EmulatorState& state) {
    return WriteFileAtomic(path, EncodeEmulatorState(state)).IsOk();
}

Result<EmulatorState> LoadEmulatorState(const QString& path) {
    // Twice the record's size is enough to tell a too-long file from a right one.
    auto data = ReadWholeFile(path, static_cast<qint64>(statefile::kSize) * 2);
    // A missing file and one above the cap both give NotFound, whereas bad contents give Invalid
    // from the decoder.
    if (!data)
        return Error(ErrorKind::NotFound, "the emulator state file cannot be read or is too large");
    return DecodeEmulatorState(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data->constData()),
                                      static_cast<std::size_t>(data->size())));
}

}  // namespace rv57::emu
