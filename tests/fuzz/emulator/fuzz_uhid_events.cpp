// Feeds the uhid bridge arbitrary events as if the kernel had sent them: every field of the
// record, lengths included, comes from the input. The bridge must never crash, act only on
// events it accepted, and write only whole events of the kinds it sends.

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "emulator/emulatedrv57.h"
#include "emulator/uhidbridge.h"

namespace {
// The keyboard's timers belong to the application object, made once for the whole run.
void Environment() {
    static int argc = 1;
    static char name[] = "fuzz_uhid_events";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using rv57::uhid::EventType;
    Environment();
    auto kb = std::make_shared<rv57::EmulatedRv57>();
    kb->SetAnimationTime(0);
    rv57::UhidBridge bridge(kb, [](const rv57::uhid::Event& e) {
        const auto type = static_cast<EventType>(e.Get<rv57::uhid::Type>());
        if (type != EventType::Create2 && type != EventType::Destroy && type != EventType::Input2 &&
            type != EventType::GetReportReply && type != EventType::SetReportReply)
            std::abort();
        return true;
    });
    if (!bridge.Plug()) std::abort();
    // Each step: a length byte n, then n bytes repeated over the whole event, so that fields at
    // any offset come from the input; n = 0 hands over a short read instead.
    std::size_t at = 0;
    rv57::uhid::Event event;
    while (at < size) {
        const std::size_t n = data[at++];
        if (n == 0) {
            const std::size_t shortLength = std::min<std::size_t>(size - at, 16);
            if (bridge.HandleKernelEvent(std::span(data + at, shortLength)).IsOk()) std::abort();
            continue;
        }
        const std::size_t take = std::min(n, size - at);
        if (take == 0) break;
        for (std::size_t i = 0; i < event.size(); ++i) event[i] = data[at + i % take];
        at += take;
        (void)bridge.HandleKernelEvent(event.span());
    }
    bridge.Reenumerate(-1);
    return 0;
}
