// Input reports as they reach the keyboard model's reply handler: whatever a keyboard (or a
// device that claims to be one) sends, in any order, with any id and length, the model takes or
// drops it without harm. A read reply lands in the keyboard's image exactly where its address
// says; a status reply only touches the settings of the shown profile; nothing touches another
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

// Where a read reply's bytes belong in the keyboard's image, when they lie inside one block.
std::span<const std::uint8_t> ReadTarget(TClassDeviceRV57& model, std::size_t address,
                                         std::size_t count) {
    if (address + count <= kSettingsSize) return model.KeyboardSettings().subspan(address, count);
    if (address >= kLightingAddress && address + count <= kLightingAddress + kLightingSize)
        return model.KeyboardLighting().subspan(address - kLightingAddress, count);
    if (address >= kKeysAddress && address + count <= kKeysAddress + kKeysSize)
        return model.KeyboardKeys().subspan(address - kKeysAddress, count);
    return {};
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
        Require(model.HandleInputReport(id, report, static_cast<std::uint16_t>(length)) == reply);
        if (!reply) continue;
        ReplyReport r;
        Require(r.Assign(std::span<const std::uint8_t>(report, length)));
        switch (r.Get<ReplyReport::Code>()) {
            case kCmdReadMemory: {
                const std::size_t count =
                    std::min<std::size_t>(r.Get<ReplyReport::Count>(), kMaxChunk);
                const auto target = ReadTarget(model, r.Get<ReplyReport::Address>(), count);
                Require(std::ranges::equal(target,
                                           r.Span<ReplyReport::ReadData>().first(target.size())));
                break;
            }
            case kNotifyKeyEvent:
                ++keyEvents;
                break;
            default:
                break;
        }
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
