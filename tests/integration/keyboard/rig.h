#pragma once
// The keyboard model wired to an emulated RV57 on the emulated bus, as the program wires it:
// the bus comes from the emulated set-up the "Emulate" option uses, and the controller's events
// reach the model through the one routing the shell uses (plug events run Rescan, input reports
// go to DispatchInputReport). The configuration folder is a fresh temporary folder.

#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "../../support/qtapp.h"
#include "common/appservices.h"
#include "common/wait.h"
#include "device/deviceevents.h"
#include "device/emulatedbus.h"
#include "device/hid.h"
#include "emulator/emulatedrv57.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"

namespace rv57::test {

class RecordingServices : public PlainAppServices {
public:
    using PlainAppServices::PlainAppServices;
    struct Posted {
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    void PostPrivateMessage(unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam) override {
        posted.push_back({message, wParam, lParam});
    }
    std::intptr_t ApplicationHandle() const override { return 0x5157; }
    void BeginBusy() override {
        ++depth;
        if (onBeginBusy) onBeginBusy();
    }
    void EndBusy() override { --depth; }

    std::vector<Posted> posted;
    int depth = 0;
    std::function<void()> onBeginBusy;
};

// One command report as the bus logged it.
struct SentCommand {
    std::uint8_t code;
    std::uint16_t param;
    std::uint8_t length;
    std::vector<std::uint8_t> data;
};

class Rig {
public:
    // Without `keyboard`, the emulated set-up's own keyboard.
    explicit Rig(std::shared_ptr<EmulatedRv57> keyboard = nullptr) {
        EnsureCoreApp();
        services = std::make_unique<RecordingServices>(dir.path() + QStringLiteral("/skins/"),
                                                       dir.path() + QStringLiteral("/config/"));
        SetServices(services.get());
        auto made = MakeEmulatedKeyboardBus({});
        if (made.IsError()) std::abort();  // no files asked for: it cannot fail
        EmulatedKeyboardBus* emulated = &made.Value();
        kbd = keyboard ? std::move(keyboard) : emulated->keyboard;
        bus = emulated->bus.get();
        // Tests prepare the keyboard before it arrives, and its arrival is what they watch: it
        // leaves the bus until Plug, before anything monitors the bus.
        bus->UnplugAll();
        controller = std::make_unique<TJvHidDeviceController>(std::move(emulated->bus));
        RouteDeviceEvents(*controller, [this] {
            return model ? std::vector<TClassDevice*>{model.get()} : std::vector<TClassDevice*>{};
        });
        controller->StartMonitor();
        NewModel();
    }
    ~Rig() {
        StopDeviceEvents(*controller);
        model.reset();
        controller.reset();
        SetServices(nullptr);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A new model object, as at a program start: it reads its settings file, and making its
    // pages loads all profiles.
    void NewModel() {
        model.reset();
        model = std::make_unique<TClassDeviceRV57>();
        model->SetController(controller.get());
        model->CreatePages(services->SkinsFolder(), nullptr, 0, 0);
    }

    QString ConfigFolder() const { return services->ConfigFolder(); }

    // Plugs the keyboard in and waits until the connection sequence has run.
    bool Plug() {
        slot = bus->Plug(kbd);
        return WaitUntil([this] { return model->Initialised; }, 20000) == WaitResult::Done;
    }
    // Waits until the model has let the device go.
    bool WaitReleased() {
        return WaitUntil([this] { return model->HidDevice == nullptr && !model->Initialised; },
                         20000) == WaitResult::Done;
    }
    void Unplug() {
        bus->Unplug(slot);
        WaitReleased();
    }

    std::vector<SentCommand> Commands() const {
        std::vector<SentCommand> out;
        for (const auto& t : bus->Log()) {
            CommandReport r;
            if (t.kind != EmulatedBus::TransferKind::Output || !r.Assign(t.bytes) ||
                r.Get<CommandReport::ReportId>() != kCommandReportId)
                continue;
            SentCommand c{r.Get<CommandReport::Code>(),
                          r.Get<CommandReport::Parameter>(),
                          r.Get<CommandReport::Length>(),
                          {}};
            const auto data = r.Span<CommandReport::Data>();
            c.data.assign(data.begin(),
                          data.begin() + std::min<std::size_t>(c.length, data.size()));
            out.push_back(std::move(c));
        }
        return out;
    }
    int CountCommands(std::uint8_t code) const {
        int n = 0;
        for (const auto& c : Commands()) n += c.code == code;
        return n;
    }
    // Codes of the logged host transfers: commands as their code, features as 0x100 + id
    // (gets) and 0x200 + id (sets).
    std::vector<int> TransferCodes() const {
        std::vector<int> out;
        for (const auto& t : bus->Log()) {
            switch (t.kind) {
                case EmulatedBus::TransferKind::Output: {
                    CommandReport r;
                    out.push_back(r.Assign(t.bytes) ? r.Get<CommandReport::Code>() : -1);
                    break;
                }
                case EmulatedBus::TransferKind::GetFeature:
                    out.push_back(0x100 + t.reportId);
                    break;
                case EmulatedBus::TransferKind::SetFeature:
                    out.push_back(0x200 + t.reportId);
                    break;
                case EmulatedBus::TransferKind::Input:
                    break;
            }
        }
        return out;
    }

    std::vector<std::uint8_t> KeyboardBlock(emu::MemoryBlock block) const {
        return kbd->ReadBlock(block);
    }

    // The active profile's copy of a keyboard block.
    std::vector<std::uint8_t> ProfileBlock(emu::MemoryBlock block, int profile = -2) const {
        const ProfileRecord& p = *model->Profile(profile == -2 ? model->ActiveProfile : profile);
        switch (block) {
            case emu::MemoryBlock::Settings: {
                auto s = p.Span<ProfileRecord::Settings>();
                return {s.begin(), s.end()};
            }
            case emu::MemoryBlock::Lighting: {
                auto s = p.Span<ProfileRecord::Lighting>();
                return {s.begin(), s.end()};
            }
            default: {
                auto s = p.DeviceKey(static_cast<std::size_t>(block) -
                                     static_cast<std::size_t>(emu::MemoryBlock::Key0));
                return {s.begin(), s.end()};
            }
        }
    }

    // Keyboard and active profile hold the same five blocks.
    bool InStep() const {
        for (auto b : {emu::MemoryBlock::Settings, emu::MemoryBlock::Lighting,
                       emu::MemoryBlock::Key0, emu::MemoryBlock::Key1, emu::MemoryBlock::Key2})
            if (KeyboardBlock(b) != ProfileBlock(b)) return false;
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<RecordingServices> services;
    EmulatedBus* bus = nullptr;
    std::unique_ptr<TJvHidDeviceController> controller;
    std::shared_ptr<EmulatedRv57> kbd;
    std::unique_ptr<TClassDeviceRV57> model;
    int slot = -1;
};

}  // namespace rv57::test
