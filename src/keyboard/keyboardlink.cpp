/*
 * Carries memory and LED data between the program and the keyboard over the device's commands and
 * feature reports. ReadMemory and WriteMemory split a range into chunks and send each through
 * Command. The bytes read do not come back as a return value: StoreReadReply puts them into the
 * settings, lighting or key block and marks the chunk as arrived. ReadLedGeometry fills the LED
 * buffers that KeyLedAddress relies on, and SendLedMatrix sends live colours and waits until they
 * are acknowledged.
 */
#include "keyboard/keyboardlink.h"

#include <algorithm>

#include "common/wait.h"

namespace rv57 {

namespace {
// Reads of the matrix acknowledgement before a matrix counts as not taken.
constexpr int kMatrixAckPolls = 100;
constexpr int kMatrixAckRetryMs = 1;
// The LED auxiliary data before it is read.
constexpr std::uint8_t kLedAuxUnread = 0xFF;
}  // namespace

KeyboardLink::KeyboardLink(TClassDevice& device) : device_(device) {
    ClearLedBuffers();
}

bool KeyboardLink::Command(std::uint8_t command, std::uint16_t parameter, const std::uint8_t* data,
                           std::size_t length) {
    // Declared outside the branch because `data` may point into it until SendCommand returns.
    EndLiveData endLive;
    // A caller that passes its own data for this command has it sent unchanged.
    if (command == kCmdEndLive && data == nullptr) {
        endLive.Set<EndLiveData::StateLedChanges>(stateLedChanges_);
        endLive.Set<EndLiveData::OtherProfileShown>(
            device_.ShownProfile != device_.ActiveProfile ? 1 : 0);
        data = endLive.data();
        length = endLive.size();
    }
    // The count restarts before the command is sent, whether or not the sending succeeds. Ending
    // live mode reports the count above but does not reset it.
    if (command == kCmdEndWrite || command == kCmdBeginSync || command == kCmdFactoryReset)
        stateLedChanges_ = 0;
    return device_.SendCommand(command, parameter, data, length);
}

bool KeyboardLink::ReadMemory(std::uint16_t address, std::size_t count) {
    if (!device_.FirmwareSupported) return false;
    while (count > 0) {
        const std::size_t n = std::min(count, kMaxChunk);
        // Set before the command goes out, because StoreReadReply must see the request while
        // Command is still running.
        asked_ = ChunkAsked{address, n};
        chunkArrived_ = false;
        const bool answered = Command(kCmdReadMemory, address, nullptr, n);
        asked_.reset();
        // An answered command is not enough: a reply for another address or count leaves
        // chunkArrived_ false. Chunks stored before the failure stay in their blocks.
        if (!answered || !chunkArrived_) return false;
        address = static_cast<std::uint16_t>(address + n);
        count -= n;
    }
    return true;
}

// Returns false at the first chunk that fails, and the chunks before it have already been sent. A
// count of 0 sends nothing and succeeds.
bool KeyboardLink::WriteMemory(std::uint16_t address, std::size_t count, const std::uint8_t* data,
                               bool settingsCommand) {
    if (!device_.FirmwareSupported || data == nullptr) return false;
    const std::uint8_t command = settingsCommand ? kCmdWriteMemory : kCmdWriteKeys;
    while (count > 0) {
        const std::size_t n = std::min(count, kMaxChunk);
        if (!Command(command, address, data, n)) return false;
        address = static_cast<std::uint16_t>(address + n);
        data += n;
        count -= n;
    }
    return true;
}

void KeyboardLink::ClearLedBuffers() {
    geometry_.Clear();
    keyLedMap_.fill(0);
    ledFrame_.fill(0);
    ledAux_.fill(kLedAuxUnread);
}

void KeyboardLink::Detached() {
    geometryValid_ = false;
    stateLedChanges_ = 0;
    ClearLedBuffers();
}

// The geometry must be read first, since the lengths of the frame and auxiliary reads come from
// it. Any failure clears all the buffers, so no half-read set remains, and geometryValid_ turns
// true after the last read.
bool KeyboardLink::ReadLedGeometry() {
    using G = LedGeometryReport;
    geometryValid_ = false;
    ClearLedBuffers();
    auto fail = [this] {
        ClearLedBuffers();
        return false;
    };
    if (!device_.ReadFeature(kFeatureGeometry, geometry_.data(),
                             static_cast<std::uint16_t>(geometry_.size())))
        return fail();
    // The limits are written back into the report, so the lengths computed below and later users
    // of it work with bounded values, whatever the keyboard sent.
    geometry_.Set<G::AuxRows>(std::min<std::uint8_t>(geometry_.Get<G::AuxRows>(), kMaxLedRows));
    geometry_.Set<G::Rows>(std::min<std::uint8_t>(geometry_.Get<G::Rows>(), kMaxLedRows));
    geometry_.Set<G::AuxColumns>(
        std::min<std::uint8_t>(geometry_.Get<G::AuxColumns>(), kMaxLedColumns));
    geometry_.Set<G::Columns>(std::min<std::uint8_t>(geometry_.Get<G::Columns>(), kMaxLedColumns));
    const std::size_t auxRows = geometry_.Get<G::AuxRows>(),
                      auxColumns = geometry_.Get<G::AuxColumns>();
    if (LedRows() == 0 || LedColumns() == 0 || auxRows == 0 || auxColumns == 0) return fail();
    if (!device_.ReadFeature(kFeatureKeyLedMap, keyLedMap_.data(),
                             static_cast<std::uint16_t>(keyLedMap_.size())))
        return fail();
    if (!ReadLedFrame()) return fail();
    if (!device_.ReadFeature(kFeatureLedAux, ledAux_.data(),
                             static_cast<std::uint16_t>(auxRows * auxColumns)))
        return fail();
    geometryValid_ = true;
    return true;
}

// Takes its length from the geometry in place, so that has to be read before. A failure does not
// clear the buffers here; ReadLedGeometry does that for itself.
bool KeyboardLink::ReadLedFrame() {
    return device_.ReadFeature(kFeatureLedFrame, ledFrame_.data(),
                               static_cast<std::uint16_t>(LedFrameLength(LedRows(), LedColumns())));
}

bool KeyboardLink::SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix) {
    // The holder of the lock is further down this thread's stack, in its acknowledgement wait,
    // and cannot finish before this call returns: waiting for it would never end.
    if (featureLock_) return false;
    // A plain flag is enough: the second call it turns away comes from an event handled inside
    // SleepInEventLoop, on this same thread.
    featureLock_ = true;
    bool ok = device_.WriteFeature(kFeatureLiveMatrix, matrix.data(),
                                   static_cast<std::uint16_t>(matrix.size()));
    if (ok) {
        // Writing the report does not count as success; a nonzero acknowledgement does.
        ok = false;
        for (int i = 0; i < kMatrixAckPolls; ++i) {
            std::uint8_t ack = 0;
            if (device_.ReadFeature(kFeatureMatrixAck, &ack, sizeof ack)) {
                // A zero acknowledgement is asked for again at once, while a failed read first
                // pauses. Both use up one of the 100 polls.
                if (ack != 0) {
                    ok = true;
                    break;
                }
            } else {
                if (ApplicationEnding() || !device_.IsConnected()) break;
                SleepInEventLoop(kMatrixAckRetryMs);
            }
        }
    }
    // The loop leaves by break, not return, so that the flag is released on each way out; left
    // set, it would refuse every later matrix.
    featureLock_ = false;
    return ok;
}

void KeyboardLink::StoreReadReply(const ReplyReport& reply) {
    const std::size_t count = std::min<std::size_t>(reply.Get<ReplyReport::Count>(), kMaxChunk);
    const std::size_t address = reply.Get<ReplyReport::Address>();
    if (asked_) {
        // Compares the count as reported, not the limited one, so an oversized reply cannot pass
        // for the chunk asked for. With no request pending, a reply is stored by its address
        // alone.
        if (asked_->address != address || asked_->count != reply.Get<ReplyReport::Count>()) return;
        chunkArrived_ = true;
    }
    const auto bytes = reply.Span<ReplyReport::ReadData>().first(count);
    // The block that holds [address, address + count) whole, as a span starting at address.
    auto place = [&](std::size_t start, std::span<std::uint8_t> block) {
        // A reply that crosses a block's edge is not stored in part. In a 16-byte block at 0x100,
        // 8 bytes at 0x108 fit and 9 do not.
        if (address < start || address + count > start + block.size()) return false;
        std::ranges::copy(bytes, block.begin() + static_cast<std::ptrdiff_t>(address - start));
        return true;
    };
    if (!place(kSettingsAddress, Settings()) && !place(kLightingAddress, Lighting()))
        place(kKeysAddress, Keys());
}

std::optional<std::uint8_t> KeyboardLink::KeyLedAddress(int key) const {
    if (key < 0 || key >= static_cast<int>(kPictureKeyCount)) return std::nullopt;
    const std::uint8_t entry = keyLedMap_[static_cast<std::size_t>(key)];
    if (entry == kKeyWithoutLed) return std::nullopt;
    // Map entries hold the LED address plus one, so entry 1 means address 0.
    const auto address = static_cast<std::uint8_t>(entry - 1);
    // The map comes from the keyboard, so its address is checked against the geometry before
    // anyone uses it.
    if (!NamesLed(address) || LedColumn(address) >= LedColumns() || LedRow(address) >= LedRows())
        return std::nullopt;
    return address;
}

}  // namespace rv57
