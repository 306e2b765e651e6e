// Profile files from outside: the loader must refuse anything but one whole record with its
// sum, and a record it accepts must be safe to read in every field, whatever it holds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/utf16.h"
#include "keyboard/profile.h"
#include "keyfunc/keyfunctions.h"

using namespace rv57;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void Inspect(const ProfileRecord& p) {
    (void)p.NameText();
    (void)p.LinkText();
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        KeyRecord record;
        Require(record.Assign(std::span<const std::uint8_t>(p.KeyAction(k), kKeyRecordSize)));
        (void)KeyFunctionName(record, ReadUtf16Buffer(p.ProgramPath(k)),
                              ReadUtf16Buffer(p.SendString(k)));
        std::array<std::uint8_t, kKeyActionSize> action{};
        std::ranges::copy(p.KeyActionPart(k), action.begin());
        CompleteActionName(action);
    }
    ProfileRecord copy = p;
    copy.UpdateChecksums();
    Require(copy.SumOk() && copy.SettingsCopy().ChecksumOk() && copy.LightingCopy().ChecksumOk());
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k)
        Require(DeviceKeyRecordValid(copy.DeviceKey(k)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto parsed = ParseProfileBytes(input);
    Require(parsed.IsOk() || (parsed.Err().Kind() == ErrorKind::Invalid &&
                              ProfileErrorOf(parsed.Err()) != ProfileFileError::None &&
                              !parsed.Err().Reason().empty()));
    if (parsed.IsOk()) {
        Require(size == kProfileSize && parsed.Value().SumOk());
        Inspect(parsed.Value());
    } else {
        Require(size != kProfileSize || ProfileErrorOf(parsed.Err()) == ProfileFileError::BadSum);
    }
    // The same bytes fitted to a record's size and sealed with a matching sum, so that the
    // fuzzer reaches every field instead of stopping at the size and the sum.
    std::vector<std::uint8_t> sealed(input.begin(), input.begin() + std::min(size, kProfileSize));
    sealed.resize(kProfileSize, 0);
    ProfileRecord p;
    Require(p.Assign(sealed));
    p.UpdateSum();
    const auto again = ParseProfileBytes(p.span());
    Require(again.IsOk());
    Inspect(again.Value());
    return 0;
}
