#include "emulator/statefile.h"

#include <algorithm>

#include "common/checksum.h"
#include "common/savefile.h"

namespace rv57::emu {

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
    rec.Set<statefile::Sum>(AddSum16(rec.Span<statefile::Summed>(), statefile::kSumStart));
    return {rec.bytes.begin(), rec.bytes.end()};
}

Result<EmulatorState> DecodeEmulatorState(std::span<const std::uint8_t> bytes) {
    auto fail = [](const char* reason) { return Error(ErrorKind::Invalid, reason); };
    StateFileRecord rec;
    if (!rec.Assign(bytes)) return fail("the file has the wrong size for an emulator state");
    if (!std::ranges::equal(rec.Span<statefile::Magic>(), statefile::kMagic))
        return fail("the file is not an emulator state");
    if (rec.Get<statefile::FormatVersion>() != statefile::kFormatVersion)
        return fail("the emulator state has an unknown format version");
    if (rec.Get<statefile::SettingsSize>() != settings::kSize ||
        rec.Get<statefile::LightingSize>() != lighting::kSize ||
        rec.Get<statefile::KeysSize>() != keys::kSize)
        return fail("the emulator state's block sizes do not match the keyboard's");
    if (rec.Get<statefile::Sum>() != AddSum16(rec.Span<statefile::Summed>(), statefile::kSumStart))
        return fail("the emulator state's checksum is wrong");
    EmulatorState state;
    state.firmwareVersion = rec.Get<statefile::FirmwareVersion>();
    state.memory.settings.Assign(rec.Span<statefile::Settings>());
    state.memory.lighting.Assign(rec.Span<statefile::Lighting>());
    state.memory.keys.Assign(rec.Span<statefile::Keys>());
    return state;
}

bool SaveEmulatorState(const QString& path, const EmulatorState& state) {
    return WriteFileAtomic(path, EncodeEmulatorState(state));
}

Result<EmulatorState> LoadEmulatorState(const QString& path) {
    // Twice the record's size is enough to tell a too-long file from a right one.
    auto data = ReadWholeFile(path, static_cast<qint64>(statefile::kSize) * 2);
    if (!data)
        return Error(ErrorKind::NotFound, "the emulator state file cannot be read or is too large");
    return DecodeEmulatorState(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data->constData()),
                                      static_cast<std::size_t>(data->size())));
}

}  // namespace rv57::emu
