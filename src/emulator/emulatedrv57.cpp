#include "emulator/emulatedrv57.h"

#include <QTimer>
#include <algorithm>

#include "emulator/reportdescriptor.h"

namespace rv57 {

using namespace emu;

namespace {

// A device-function press whose low byte names a key's program (0x80 + k) or string
// (0xC0 + k); 0xF0 to 0xFF are the keyboard's own functions.
constexpr std::uint16_t kEventKindMask = 0xF000;
constexpr std::uint16_t kDeviceFunctionPress = 0x3000;
constexpr std::uint8_t kLaunchFirst = 0x80;
constexpr std::uint8_t kStringLast = 0xEF;

constexpr std::uint8_t kMaxBrightness = 5;

// Sessions nest: the host may start a write or a live update from inside another one's wait,
// and the outer one goes on writing after the inner one has ended.
constexpr int kMaxSessionDepth = 16;
// At the limit further opens are not counted: after 20 opens the depth is 16, and 16 closes bring
// it to zero.
void Open(int& depth) {
    depth = std::min(depth + 1, kMaxSessionDepth);
}
// A close without a matching open leaves the depth at zero instead of making it negative, which
// would swallow a later open.
void Close(int& depth) {
    depth = std::max(depth - 1, 0);
}

}  // namespace

EmulatedRv57::EmulatedRv57()
    : firmwareVersion_(kDefaultFirmwareVersion), memory_(KeyboardMemory::Factory()) {
    clock_.start();
}

// Delegating first starts the clock and fills in the factory defaults; the given state then
// replaces version and memory.
EmulatedRv57::EmulatedRv57(const EmulatorState& state) : EmulatedRv57() {
    SetState(state);
}

HidAttributes EmulatedRv57::Attributes() const {
    HidAttributes a;
    a.VendorID = kVendorId;
    a.ProductID = kProductId;
    a.VersionNumber = firmwareVersion_;
    return a;
}

QString EmulatedRv57::ProductName() const {
    return QString::fromLatin1(kProductString);
}

std::vector<std::uint8_t> EmulatedRv57::ReportDescriptor() const {
    return descriptor_.empty() ? BuildReportDescriptor() : descriptor_;
}

void EmulatedRv57::SetHost(EmulatedHidHost* host) {
    host_ = host;
    // A keyboard that loses power forgets its sessions and preview.
    writeDepth_ = liveDepth_ = 0;
    otherProfile_ = false;
    stateOverrides_ = 0;
    ackPending_ = false;
    preview_.reset();
    if (host == nullptr) {
        boot_.Reset();
        return;
    }
    // Power-up: the boot loader decides whether the application in flash runs.
    firmwareVersion_ = boot_.PowerUp(firmwareVersion_).value_or(0);
}

bool EmulatedRv57::InBootLoader() const {
    return boot_.Entered();
}

// False means the report has the wrong size or id. A refused command still returns true, because
// the transfer itself succeeded, and the host notices the refusal only by the absence of a reply.
bool EmulatedRv57::OnOutputReport(std::span<const std::uint8_t> report) {
    CommandReport cmd;
    if (!cmd.Assign(report) || cmd.Get<command::ReportId>() != kCommandReport) return false;
    const std::uint8_t code = cmd.Get<command::Code>();
    const std::size_t length = cmd.Get<command::Length>();
    // This has to come before the data is cut to its length below, since a length byte can say up
    // to 255 while the report carries 59 data bytes.
    if (length > command::kMaxData) {
        Refuse(code, Refusal::BadLength);
        return true;
    }
    if (boot_.Entered()) {
        Refuse(code, Refusal::InBootLoader);
        return true;
    }
    HandleCommand(code, cmd.Get<command::Parameter>(), cmd.Span<command::Data>().first(length));
    return true;
}

void EmulatedRv57::HandleCommand(std::uint8_t code, std::uint16_t param,
                                 std::span<const std::uint8_t> data) {
    switch (static_cast<Command>(code)) {
        case Command::Status: {
            ReplyReport r;
            r.Set<reply::Code>(code);
            // Status shows the previewed settings if there are any, unlike ReadMemory and the
            // settings feature report, which return stored bytes.
            const auto shown = ShownSettings().Span<settings::Body>();
            std::ranges::copy(shown, r.Span<reply::StatusSettings>().begin());
            Send(r);
            return;
        }
        case Command::BeginWrite:
            Open(writeDepth_);
            DropPreview();
            Answer(code);
            return;
        case Command::ReadMemory: {
            // For a read only the length field matters: it gives the number of bytes wanted, and
            // the data bytes sent with it are ignored.
            const std::size_t count = data.size();
            if (count == 0) return Refuse(code, Refusal::BadLength);
            const auto bytes = std::as_const(memory_).Locate(param, count);
            if (!bytes) return Refuse(code, Refusal::OutsideBlock);
            ReplyReport r;
            r.Set<reply::Code>(code);
            r.Set<reply::ReadAddress>(param);
            r.Set<reply::ReadCount>(static_cast<std::uint8_t>(count));
            std::ranges::copy(*bytes, r.Span<reply::ReadData>().begin());
            Send(r);
            return;
        }
        case Command::WriteKeys:
        case Command::WriteSettings:
            return WriteMemory(code, param, data);
        case Command::EndWrite:
            Close(writeDepth_);
            stateOverrides_ = 0;
            DropPreview();
            Answer(code);
            return;
        case Command::BeginLive:
            Open(liveDepth_);
            Answer(code);
            return;
        // The preview is left in place, so the LEDs go on showing it after the live session until
        // something drops it.
        case Command::EndLive:
            // Sent by the host whether or not its 0x21 went through, so always answered.
            Close(liveDepth_);
            // Missing data bytes count as zero. One byte of 0x13 gives overrides of 0x03 and
            // leaves otherProfile_ false.
            stateOverrides_ = data.size() > endlive::StateLedChanges::offset
                                  ? data[endlive::StateLedChanges::offset] & 0x0F
                                  : 0;
            otherProfile_ = data.size() > endlive::OtherProfile::offset &&
                            data[endlive::OtherProfile::offset] != 0;
            Answer(code);
            return;
        // Opens no session, so a write that follows still needs BeginWrite or BeginLive.
        case Command::BeginSync:
            otherProfile_ = false;
            stateOverrides_ = 0;
            DropPreview();
            Answer(code);
            return;
        case Command::FactoryReset:
            RestoreFactoryBlocks();
            Answer(code);
            return;
    }
    Refuse(code, Refusal::UnknownCommand);
}

// Every check comes before the copy, so a refused write changes nothing. Bytes are stored as
// received and no checksum is recomputed, so the host has to send matching sums itself.
void EmulatedRv57::WriteMemory(std::uint8_t code, std::uint16_t address,
                               std::span<const std::uint8_t> data) {
    if (data.empty()) return Refuse(code, Refusal::BadLength);
    auto target = memory_.Locate(address, data.size());
    if (!target) return Refuse(code, Refusal::OutsideBlock);
    const bool keyArea = address >= keys::kAddress;
    // The two write commands are tied to their areas: WriteKeys is accepted only from
    // keys::kAddress upwards and WriteSettings only below it.
    if (keyArea != (code == static_cast<std::uint8_t>(Command::WriteKeys)))
        return Refuse(code, Refusal::WrongWriteCommand);
    // The write session is tested first, so when both kinds are open the data goes to stored
    // memory. Keys have no preview, so a key write during a live session alone is refused.
    if (writeDepth_ > 0) {
        std::ranges::copy(data, target->begin());
    } else if (liveDepth_ > 0 && !keyArea) {
        // A live preview: the same range in the shown copy of the block.
        Preview& p = EnsurePreview();
        // The choice assumes that the settings block lies below the lighting block. The copy
        // relies on Locate having turned away a range that leaves its block, as nothing here
        // checks the length again.
        auto shown =
            address < lighting::kAddress
                ? std::span<std::uint8_t>(p.settings.bytes).subspan(address - settings::kAddress)
                : std::span<std::uint8_t>(p.lighting.bytes).subspan(address - lighting::kAddress);
        std::ranges::copy(data, shown.begin());
    } else {
        return Refuse(code, Refusal::NoSession);
    }
    Answer(code);
}

void EmulatedRv57::Refuse(std::uint8_t command, Refusal reason) {
    // Only the latest refusals are kept, so that a long emulated session stays small.
    constexpr std::size_t kKeptRefusals = 256;
    if (refusals_.size() >= kKeptRefusals) refusals_.erase(refusals_.begin());
    refusals_.push_back({command, reason});
}

// Fills in the report id, so callers set only the code and payload. The count for the code goes up
// even when no host is attached, and it includes notifications as well as answers.
void EmulatedRv57::Send(const ReplyReport& report) {
    ReplyReport r = report;
    r.Set<reply::ReportId>(kCommandReport);
    ++answered_[r.Get<reply::Code>()];
    if (host_) host_->SendInputReport(std::vector<std::uint8_t>(r.bytes.begin(), r.bytes.end()));
}

void EmulatedRv57::Answer(std::uint8_t code) {
    ReplyReport r;
    r.Set<reply::Code>(code);
    Send(r);
}

// The first call copies both stored blocks, so a live change to one setting leaves the rest as
// stored. Later calls return the same copy with its earlier changes; the reference is valid until
// DropPreview.
EmulatedRv57::Preview& EmulatedRv57::EnsurePreview() {
    if (!preview_) preview_ = Preview{memory_.settings, memory_.lighting};
    return *preview_;
}

void EmulatedRv57::DropPreview() {
    preview_.reset();
}

const SettingsBlock& EmulatedRv57::ShownSettings() const {
    return preview_ ? preview_->settings : memory_.settings;
}

const LightingBlock& EmulatedRv57::ShownLighting() const {
    return preview_ ? preview_->lighting : memory_.lighting;
}

bool EmulatedRv57::OnSetFeature(std::span<const std::uint8_t> report) {
    if (report.empty()) return false;
    const std::uint8_t id = report[0];
    const auto data = report.subspan(1);
    if (id == kLiveMatrixReport) {
        if (data.size() < lighting::kMatrixSize) return false;
        Preview& p = EnsurePreview();
        std::size_t index = ShownSettings().Get<settings::UserModeIndex>();
        if (index >= lighting::kMatrixCount) index = 0;
        auto matrices = p.lighting.Span<lighting::Matrices>();
        std::copy_n(data.begin(), lighting::kMatrixSize,
                    matrices.begin() + static_cast<std::ptrdiff_t>(index * lighting::kMatrixSize));
        SealBlock(p.lighting.span());
        ++liveMatrixCount_;
        ackPending_ = true;
        ackCountdown_ = ackDelay_;
        return true;
    }
    if (id == kUnlockReport) return boot_.TakeUnlockRecord(report);
    if (id == kFirmwareFrameReport) {
        if (!boot_.TakeFrame(report)) return false;
        if (boot_.TakeRestartRequest()) {
            Restart();
            return !restartFailsTransfer_;
        }
        return true;
    }
    return false;
}

void EmulatedRv57::Restart() {
    // A new application announces its version in its header; the factory one stays when flash
    // was never erased. The power-up when the keyboard is back decides again.
    if (boot_.ApplicationWritten())
        firmwareVersion_ = emu::ApplicationVersion(boot_.Flash()).value_or(0);
    ++restartCount_;
    // The keyboard drops off the bus once the frame's transfer has ended.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive] {
        if (alive.expired() || !host_) return;
        host_->Reenumerate(restartDelayMs_);
    });
}

bool EmulatedRv57::OnGetFeature(std::span<std::uint8_t> report) {
    if (report.empty()) return false;
    const std::uint8_t id = report[0];
    if (id == kFirmwareFrameReport) return boot_.GiveReply(report);
    // In download mode only the boot loader answers.
    if (InBootLoader()) return false;
    auto out = report.subspan(1);
    std::ranges::fill(out, 0);
    return FillFeature(id, out);
}

// The caller has already zeroed the buffer, so a host that asks for more than a report holds reads
// zeros after it.
bool EmulatedRv57::FillFeature(std::uint8_t id, std::span<std::uint8_t> out) {
    // Bytes beyond what the host asked for are cut, as a short read of a real report is.
    auto put = [&out](std::span<const std::uint8_t> bytes) {
        std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
        return true;
    };
    switch (id) {
        case kGeometryReport: {
            GeometryReport g;
            g.Set<geometry::LayoutRevision>(1);
            g.Set<geometry::KeyLedCount>(static_cast<std::uint8_t>(lighting::kMatrixSize));
            g.Set<geometry::Rows>(kLedRows);
            g.Set<geometry::Columns>(kLedColumns);
            g.Set<geometry::AuxRows>(kLedRows);
            g.Set<geometry::AuxColumns>(kLedColumns);
            g.Set<geometry::SideLedCount>(kSideLedCount);
            return put(g.span());
        }
        case kKeyLedMapReport:
            return put(KeyboardKeyLedMap());
        case kLedAuxReport:
            return put(LedKeyTable());
        case kLedFrameReport: {
            const LedFrame f = CurrentFrame();
            return put(f.span());
        }
        case kSettingsReport:
            return put(memory_.settings.span());
        case kLightingReport:
            return put(memory_.lighting.span());
        case kMatrixAckReport: {
            std::uint8_t ack = 0;
            // The acknowledgement is given once. With a delay of 2, the reads after a live matrix
            // return 0, 0, 1 and then 0 until the next matrix. A second matrix sent before that
            // restarts the countdown.
            if (ackPending_) {
                if (ackCountdown_ > 0) {
                    --ackCountdown_;
                } else {
                    ack = 1;
                    ackPending_ = false;
                }
            }
            return put(std::span<const std::uint8_t>(&ack, 1));
        }
        default:
            return false;
    }
}

std::vector<std::uint8_t> EmulatedRv57::ReadBlock(MemoryBlock block) const {
    const auto b = memory_.Block(block);
    return {b.begin(), b.end()};
}

// Flips bits in the last byte of the block, so a second call on the same block restores it.
void EmulatedRv57::CorruptChecksum(MemoryBlock block) {
    auto b = memory_.Block(block);
    b[b.size() - 1] ^= 0x5A;
    if (preview_) DropPreview();
}

// Works without a session and does not renew the checksum, so a test can plant damaged data as
// well as valid data.
bool EmulatedRv57::PokeMemory(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    const auto target = memory_.Locate(address, bytes.size());
    if (!target) return false;
    std::ranges::copy(bytes, target->begin());
    // The LEDs show memory again, as after any change of the stored blocks.
    if (preview_) DropPreview();
    return true;
}

// Open sessions stay open, so a host that resets in the middle of a write can go on writing.
void EmulatedRv57::RestoreFactoryBlocks() {
    memory_ = KeyboardMemory::Factory();
    otherProfile_ = false;
    stateOverrides_ = 0;
    DropPreview();
}

// A key word of 0x3085 passes both tests and is sent as low byte 0x85 and high byte 0x30. A record
// with a wrong checksum sends nothing. True means that the event was issued, even with no host
// attached.
bool EmulatedRv57::PressKey(int key) {
    if (key < 0 || key >= static_cast<int>(keys::kCount)) return false;
    const auto rec = memory_.Key(static_cast<std::size_t>(key));
    if (!BlockSumValid(rec)) return false;
    const auto word = LoadLE<std::uint16_t>(rec.data() + keys::FirstEvent::offset);
    if ((word & kEventKindMask) != kDeviceFunctionPress) return false;
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    if (low < kLaunchFirst || low > kStringLast) return false;
    ReplyReport r;
    r.Set<reply::Code>(static_cast<std::uint8_t>(Notification::KeyEvent));
    r.Set<reply::EventLow>(low);
    r.Set<reply::EventHigh>(static_cast<std::uint8_t>(word >> 8));
    Send(r);
    return true;
}

// The offset is limited to the settings body, so the checksum cannot be overwritten directly. The
// notification carries neither offset nor value, and it goes out last so that a host reading back
// at once finds the new setting.
bool EmulatedRv57::ChangeSettingOnKeyboard(std::size_t offset, std::uint8_t value) {
    if (offset >= settings::Body::size) return false;
    memory_.settings[offset] = value;
    SealBlock(memory_.settings.span());
    DropPreview();
    ReplyReport r;
    r.Set<reply::Code>(static_cast<std::uint8_t>(Notification::SettingsChanged));
    Send(r);
    return true;
}

// The result is held between 0 and 5: a step of +3 from 4 gives 5. A step at either end still
// reseals the block and notifies the host.
bool EmulatedRv57::StepBrightnessOnKeyboard(int delta) {
    const int now = memory_.settings.Get<settings::Brightness>();
    const int next = std::clamp(now + delta, 0, static_cast<int>(kMaxBrightness));
    return ChangeSettingOnKeyboard(settings::Brightness::offset, static_cast<std::uint8_t>(next));
}

void EmulatedRv57::SetLockLeds(bool numLock, bool capsLock, bool scrollLock) {
    lamps_.numLock = numLock;
    lamps_.capsLock = capsLock;
    lamps_.scrollLock = scrollLock;
}

void EmulatedRv57::SetBtlLed(bool on) {
    lamps_.btl = on;
}

void EmulatedRv57::SetAnimationTime(std::int64_t ms) {
    pinnedTime_ = ms;
}

void EmulatedRv57::UseRealTime() {
    pinnedTime_.reset();
}

// A pinned time of 0 counts as pinned, because the test is for presence and not for the value.
std::int64_t EmulatedRv57::AnimationTime() const {
    return pinnedTime_ ? *pinnedTime_ : clock_.elapsed();
}

// The overrides and the time are set on a copy, so the stored lamp states stay as the setters left
// them.
LedFrame EmulatedRv57::CurrentFrame() const {
    LedInputs in = lamps_;
    in.stateOverrides = stateOverrides_;
    in.timeMs = AnimationTime();
    return RenderFrame(ShownSettings(), ShownLighting(), in);
}

EmulatorState EmulatedRv57::State() const {
    EmulatorState state{firmwareVersion_, memory_, boot_.ApplicationWritten()};
    std::ranges::copy(boot_.ApplicationArea(), state.application.begin());
    return state;
}

void EmulatedRv57::SetState(const EmulatorState& state) {
    firmwareVersion_ = state.firmwareVersion;
    memory_ = state.memory;
    boot_.RestoreApplication(state.application, state.applicationWritten);
    DropPreview();
}

bool EmulatedRv57::SaveState(const QString& path) const {
    return SaveEmulatorState(path, State());
}

Result<void> EmulatedRv57::LoadState(const QString& path) {
    const Result<emu::EmulatorState> state = LoadEmulatorState(path);
    if (state.IsError()) return state.Err();
    SetState(state.Value());
    return Success();
}

}  // namespace rv57
