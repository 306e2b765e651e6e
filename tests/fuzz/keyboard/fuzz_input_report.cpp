// Input reports as they reach the keyboard model's reply handler: whatever a keyboard (or a
// device that claims to be one) sends, in any order, with any id and length, the model takes or
// drops it without harm. The keyboard's image changes only where a read reply's address puts its
// bytes; a status reply only touches the settings of the shown profile; nothing touches another
// profile; a key event becomes one key-action message and nothing else.
//
// Input: one byte choosing the shown and active profiles, then reports as an id byte, a length
// byte and that many data bytes (a length past the end takes what is left).

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/appservices.h"
#include "keyboard/protocol.h"
#include "keyboard/rv57device.h"

using namespace rv57;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class CountingServices : public PlainAppServices {
public:
    using PlainAppServices::PlainAppServices;
    void PostPrivateMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        Require(message == UM_RUN_KEY_ACTION);
        ++posted;
    }
    int posted = 0;
};

// The application object and an empty configuration folder, made once for the whole run.
CountingServices& Environment() {
    static int argc = 1;
    static char name[] = "fuzz_input_report";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static CountingServices services(dir.path() + QStringLiteral("/skins/"),
                                     dir.path() + QStringLiteral("/config/"));
    SetServices(&services);
    return services;
}

// Where in Image() a read reply's bytes belong, when they lie inside one block.
std::optional<std::size_t> ImagePlace(std::size_t address, std::size_t count) {
    if (address + count <= kSettingsSize) return address;
    if (address >= kLightingAddress && address + count <= kLightingAddress + kLightingSize)
        return kSettingsSize + (address - kLightingAddress);
    if (address >= kKeysAddress && address + count <= kKeysAddress + kKeysSize)
        return kSettingsSize + kLightingSize + (address - kKeysAddress);
    return std::nullopt;
}

// The keyboard's three blocks as the model knows them, one after the other.
std::vector<std::uint8_t> Image(TClassDeviceRV57& model) {
    std::vector<std::uint8_t> out;
    for (std::span<const std::uint8_t> block :
         {std::span<const std::uint8_t>(model.KeyboardSettings()),
          std::span<const std::uint8_t>(model.KeyboardLighting()),
          std::span<const std::uint8_t>(model.KeyboardKeys())})
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CountingServices& services = Environment();
    services.posted = 0;
    TClassDeviceRV57 model;
    if (size > 0) {
        model.ShownProfile = data[0] % kProfileCount;
        model.ActiveProfile = (data[0] / kProfileCount) % kProfileCount;
    }
    // Profiles that differ from each other, so that a reply landing in the wrong one shows.
    for (int p = 0; p < kProfileCount; ++p) {
        auto bytes = model.Profile(p)->span();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + p);
    }
    std::array<std::vector<std::uint8_t>, kProfileCount> before;
    for (int p = 0; p < kProfileCount; ++p) {
        const auto bytes = model.Profile(p)->span();
        before[static_cast<std::size_t>(p)].assign(bytes.begin(), bytes.end());
    }

    int keyEvents = 0;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t id = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        const std::uint8_t* report = data + at;
        at += length;
        const bool reply = id == kCommandReportId && length == kReplySize;
        // What the keyboard's image must be afterwards: unchanged, but for the bytes of a read
        // reply where its address puts them.
        std::vector<std::uint8_t> expected = Image(model);
        ReplyReport r;
        if (reply) {
            Require(r.Assign(std::span<const std::uint8_t>(report, length)));
            if (r.Get<ReplyReport::Code>() == kCmdReadMemory) {
                const std::size_t count =
                    std::min<std::size_t>(r.Get<ReplyReport::Count>(), kMaxChunk);
                if (const auto place = ImagePlace(r.Get<ReplyReport::Address>(), count))
                    std::ranges::copy(r.Span<ReplyReport::ReadData>().first(count),
                                      expected.begin() + static_cast<std::ptrdiff_t>(*place));
            }
            keyEvents += r.Get<ReplyReport::Code>() == kNotifyKeyEvent;
        }
        Require(model.HandleInputReport(id, report, static_cast<std::uint16_t>(length)) == reply);
        Require(Image(model) == expected);
    }
    Require(services.posted == keyEvents);

    // Only the settings body of the shown profile may have changed.
    for (int p = 0; p < kProfileCount; ++p) {
        const auto now = model.Profile(p)->span();
        std::vector<std::uint8_t> expected = before[static_cast<std::size_t>(p)];
        if (p == model.ShownProfile) {
            const auto settings =
                now.subspan(ProfileRecord::Settings::offset, SettingsBlock::Body::size);
            std::ranges::copy(settings, expected.begin() + ProfileRecord::Settings::offset);
        }
        Require(std::ranges::equal(now, expected));
    }
    return 0;
}
