#include "emulator/bootloader.h"

#include <QFile>
#include <QList>
#include <algorithm>

#include "common/checksum.h"

namespace rv57::emu {

std::optional<UnlockSequence> ParseUnlockSequence(const QByteArray& text) {
    UnlockSequence sequence{};
    std::size_t count = 0;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.simplified();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split(' ');
        // The count is tested before the record is stored, so a tenth record is refused here and
        // never indexes past the end of the sequence.
        if (count == kUnlockRecordCount ||
            fields.size() < static_cast<qsizetype>(1 + kUnlockDataSize))
            return std::nullopt;
        // Byte 0 is the report id's place; the boot loader compares the seven after it.
        for (std::size_t i = 0; i <= kUnlockDataSize; ++i) {
            bool ok = false;
            const QByteArray& field = fields[static_cast<qsizetype>(i)];
            const uint value = field.toUInt(&ok, 16);
            // A field needs exactly two characters, so "7" is refused where "07" is accepted. This
            // also keeps the value within a byte for the cast below.
            if (!ok || field.size() != 2) return std::nullopt;
            if (i > 0) sequence[count][i - 1] = static_cast<std::uint8_t>(value);
        }
        ++count;
    }
    if (count != kUnlockRecordCount) return std::nullopt;
    return sequence;
}

const UnlockSequence& DefaultUnlockSequence() {
    // The keyboard's own copy of the model data. Damaged data leaves a sequence of zeros,
    // which no host sends, so the boot loader then stays locked.
    static const UnlockSequence sequence = [] {
        QFile file(QStringLiteral(":/emulator/unlock.txt"));
        std::optional<UnlockSequence> parsed;
        if (file.open(QIODevice::ReadOnly)) parsed = ParseUnlockSequence(file.readAll());
        return parsed.value_or(UnlockSequence{});
    }();
    return sequence;
}

// The byte sum runs from the end-address field through the end address itself, inclusive, and is
// compared with the 32-bit sum stored just before that field. The stored sum therefore never
// counts itself. The limits on the end address are checked first and keep the summing loop within
// flash.
std::optional<std::uint16_t> ApplicationVersion(std::span<const std::uint8_t, kFlashSize> flash) {
    const std::uint32_t end = LoadLE<std::uint16_t>(flash.data() + header::kEndAddress);
    if (end <= kApplicationStart || end >= kApplicationLimit) return std::nullopt;
    std::uint32_t sum = 0;
    for (std::uint32_t a = header::kEndAddress; a <= end; ++a) sum += flash[a];
    if (sum != LoadLE<std::uint32_t>(flash.data() + header::kSumAddress)) return std::nullopt;
    if (!std::equal(header::kSignature.begin(), header::kSignature.end(),
                    flash.begin() + header::kSignatureAddress))
        return std::nullopt;
    std::size_t at = header::kNameAddress;
    for (const char* c = header::kName; *c; ++c, ++at)
        if (flash[at] != static_cast<std::uint8_t>(*c)) return std::nullopt;
    if (flash[at++] != 0 || flash[at++] != header::kVersionMark) return std::nullopt;
    // Four nibbles as 0x30 | nibble, with a point after the second, then a zero byte.
    const std::uint8_t* v = flash.data() + at;
    // The text "01.23" has its point at index 2 and its zero byte at index 5. Indexes 0, 1, 3 and
    // 4 are then shifted in from the left, which gives 0x0123.
    if (v[2] != '.' || v[5] != 0) return std::nullopt;
    std::uint16_t version = 0;
    for (int i : {0, 1, 3, 4}) {
        if ((v[i] & 0xF0) != 0x30) return std::nullopt;
        version = static_cast<std::uint16_t>(version << 4 | (v[i] & 0x0F));
    }
    return version;
}

BootLoader::BootLoader() : sequence_(DefaultUnlockSequence()) {
    flash_.fill(0xFF);
}

// Flash, the unlock sequence, the injected faults, the reply delay and the frame counter all
// survive this.
void BootLoader::Reset() {
    unlockProgress_ = 0;
    entered_ = erased_ = restartRequested_ = false;
    reply_.reset();
}

std::optional<std::uint16_t> BootLoader::PowerUp(std::uint16_t factoryVersion) {
    Reset();
    if (!applicationWritten_) return factoryVersion;
    const auto version = ApplicationVersion(flash_);
    if (!version) {
        unlockProgress_ = kUnlockRecordCount;
        entered_ = true;
    }
    return version;
}

void BootLoader::RestoreApplication(std::span<const std::uint8_t, kApplicationAreaSize> area,
                                    bool written) {
    std::ranges::copy(area, flash_.begin() + kApplicationStart);
    applicationWritten_ = written;
}

// A mismatch is not reported to the caller; only a wrong size returns false. After records 0, 1, 2
// a repeated record 0 sets the progress to 1, while an unrelated record sets it to 0. Once
// unlocked, further records are accepted without comparison, which also keeps the progress from
// indexing past the last record.
bool BootLoader::TakeUnlockRecord(std::span<const std::uint8_t> report) {
    if (report.size() != 1 + kUnlockDataSize) return false;
    const auto data = report.subspan(1);
    if (Unlocked()) return true;
    auto matches = [&](std::size_t i) {
        return std::equal(data.begin(), data.end(), sequence_[i].begin());
    };
    // Out of order starts the sequence again.
    if (matches(unlockProgress_))
        ++unlockProgress_;
    else
        unlockProgress_ = matches(0) ? 1 : 0;
    return true;
}

bool BootLoader::TakeFrame(std::span<const std::uint8_t> report) {
    FirmwareFrame request;
    if (!request.Assign(report)) return false;
    ++framesTaken_;
    const std::uint8_t command = request.Get<fwframe::Command>();
    if (command == static_cast<std::uint8_t>(FirmwareCommand::Restart)) {
        // No reply is read after a restart frame.
        reply_.reset();
        if (entered_ && request.Get<fwframe::Status>() == kRestartRequest) restartRequested_ = true;
        return true;
    }
    // The reply starts as a copy of the request, so command, address, length and data are echoed
    // unless Carry changes them.
    FirmwareFrame reply = request;
    BootStatus status = BootStatus::BadFrame;
    if (request.Get<fwframe::Sum>() == AddSum8(request.Span<fwframe::Summed>(), 0))
        status = Carry(request, reply);
    reply.Set<fwframe::Status>(static_cast<std::uint8_t>(status));
    // The summed range includes the status byte, so the sum has to be set after the status.
    reply.Set<fwframe::Sum>(AddSum8(reply.Span<fwframe::Summed>(), 0));
    reply_ = reply;
    replyCountdown_ = replyDelay_;
    return true;
}

BootStatus BootLoader::Carry(const FirmwareFrame& request, FirmwareFrame& reply) {
    const std::uint8_t command = request.Get<fwframe::Command>();
    if (failCount_ > 0 && command == failCommand_) {
        --failCount_;
        return static_cast<BootStatus>(failStatus_);
    }
    const std::uint32_t address = request.Get<fwframe::Address>();
    const std::uint32_t length = request.Get<fwframe::Length>();
    auto inArea = [&](std::uint32_t from, std::uint32_t count) {
        return count > 0 && from >= kApplicationStart && from + count <= kApplicationLimit;
    };
    switch (static_cast<FirmwareCommand>(command)) {
        case FirmwareCommand::Enter:
            if (!Unlocked()) return BootStatus::Locked;
            entered_ = true;
            return BootStatus::Ok;
        case FirmwareCommand::Erase: {
            if (!entered_) return BootStatus::Locked;
            const std::uint32_t blocks = request.Span<fwframe::Data>()[0];
            if (address != kApplicationStart || length != 1 ||
                (blocks > 0 && !inArea(address, blocks * kBlockSize)))
                return BootStatus::BadRange;
            std::fill_n(flash_.begin() + kApplicationStart, blocks * kBlockSize, 0xFF);
            erased_ = true;
            applicationWritten_ = true;
            return BootStatus::Ok;
        }
        case FirmwareCommand::Write: {
            if (!entered_) return BootStatus::Locked;
            if (length > fwframe::kMaxData || !inArea(address, length)) return BootStatus::BadRange;
            if (!erased_) return BootStatus::NotErased;
            std::copy_n(request.Span<fwframe::Data>().begin(), length, flash_.begin() + address);
            if (corruptCount_ > 0 && corruptAddress_ >= address &&
                corruptAddress_ < address + length) {
                --corruptCount_;
                flash_[corruptAddress_] ^= 0x01;
            }
            return BootStatus::Ok;
        }
        case FirmwareCommand::Verify: {
            if (!entered_) return BootStatus::Locked;
            if (length > fwframe::kMaxData || !inArea(address, length)) return BootStatus::BadRange;
            auto data = reply.Span<fwframe::Data>();
            std::fill(data.begin(), data.end(), 0);
            std::copy_n(flash_.begin() + address, length, data.begin());
            return BootStatus::Ok;
        }
        case FirmwareCommand::Restart:
            break;
    }
    return BootStatus::UnknownCommand;
}

// The reply is kept after it is read, so a repeated read returns it again. With a delay of 2, the
// first two reads leave the buffer untouched and the third gets the reply.
bool BootLoader::GiveReply(std::span<std::uint8_t> report) {
    if (report.size() < fwframe::kSize) return false;
    if (!reply_) return true;  // nothing to say: the buffer stays as the host prepared it
    if (replyCountdown_ > 0) {
        --replyCountdown_;
        return true;
    }
    std::copy(reply_->bytes.begin(), reply_->bytes.end(), report.begin());
    return true;
}

// Reading the flag clears it, so one restart frame leads to one restart.
bool BootLoader::TakeRestartRequest() {
    const bool r = restartRequested_;
    restartRequested_ = false;
    return r;
}

void BootLoader::FailFrames(FirmwareCommand command, std::uint8_t status, int count) {
    failCommand_ = static_cast<std::uint8_t>(command);
    failStatus_ = status;
    failCount_ = count < 0 ? 0 : count;
}

void BootLoader::CorruptWrites(std::uint32_t address, int count) {
    corruptAddress_ = address;
    corruptCount_ = count < 0 ? 0 : count;
}

void BootLoader::LoadFlash(std::span<const std::uint8_t> image, std::uint32_t address) {
    if (address >= kFlashSize) return;
    const std::size_t n = std::min<std::size_t>(image.size(), kFlashSize - address);
    std::copy_n(image.begin(), n, flash_.begin() + address);
    if (address + n > kApplicationStart && address < kApplicationLimit) applicationWritten_ = true;
}

}  // namespace rv57::emu
