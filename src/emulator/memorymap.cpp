/*
 * Holds the keyboard's memory image: its factory contents, the checksums of its blocks and the
 * lookup from addresses to bytes. Each settings, lighting or key block ends in a 16-bit
 * little-endian sum over the bytes before it, so whoever changes a body must seal the block
 * afterwards. Locate and Block return views into the memory object, not copies, so they last only
 * as long as it does.
 */
#include "emulator/memorymap.h"

#include <algorithm>

#include "common/checksum.h"

namespace rv57::emu {

std::uint16_t BlockSum(std::span<const std::uint8_t> body) {
    return AddSum16(body, kBlockSumStart);
}

// A block too short to hold a sum counts as invalid, whereas SealBlock leaves such a block
// untouched.
bool BlockSumValid(std::span<const std::uint8_t> block) {
    if (block.size() < 2) return false;
    const auto body = block.first(block.size() - 2);
    return LoadLE16(block, block.size() - 2) == BlockSum(body);
}

void SealBlock(std::span<std::uint8_t> block) {
    if (block.size() < 2) return;
    StoreLE<std::uint16_t>(block.data() + block.size() - 2,
                           BlockSum(block.first(block.size() - 2)));
}

// Each block is sealed only after its body is filled in, since a later change would make the
// stored sum wrong.
KeyboardMemory KeyboardMemory::Factory() {
    KeyboardMemory m;
    std::copy(settings::kFactoryBody.begin(), settings::kFactoryBody.end(),
              m.settings.Span<settings::Body>().begin());
    SealBlock(m.settings.span());

    auto matrices = m.lighting.Span<lighting::Matrices>();
    // Listed LEDs that have no matrix cell are skipped.
    for (std::uint8_t led : lighting::kFactoryLitLeds)
        if (auto cell = lighting::CellOfLed(led)) matrices[*cell] = lighting::kFactoryLitColour;
    SealBlock(m.lighting.span());

    for (std::size_t k = 0; k < keys::kCount; ++k) {
        auto rec = m.Key(k);
        rec[keys::ActionType::offset] = keys::kButtonOffType;
        rec[keys::FunctionCode::offset] = keys::kButtonOffCode;
        rec[keys::PlayCount::offset] = keys::kButtonOffPlayCount;
        rec[keys::EventCount::offset] = 0;
        SealBlock(rec);
    }
    return m;
}

std::span<std::uint8_t, keys::kRecordSize> KeyboardMemory::Key(std::size_t k) {
    return std::span<std::uint8_t, keys::kRecordSize>(keys.data() + k * keys::kRecordSize,
                                                      keys::kRecordSize);
}

std::span<const std::uint8_t, keys::kRecordSize> KeyboardMemory::Key(std::size_t k) const {
    return std::span<const std::uint8_t, keys::kRecordSize>(keys.data() + k * keys::kRecordSize,
                                                            keys::kRecordSize);
}

namespace {

// Offset of [address, address + count) inside an area [base, base + size), when it fits.
std::optional<std::size_t> Inside(std::uint16_t address, std::size_t count, std::uint16_t base,
                                  std::size_t size) {
    if (address < base) return std::nullopt;
    const std::size_t off = address - base;
    // The sum is formed in size_t, so it does not wrap at 16 bits. In an area of 100 bytes, offset
    // 98 with count 2 fits and count 3 does not.
    if (off + count > size) return std::nullopt;
    return off;
}

}  // namespace

// A range must lie wholly inside one area; one that crosses an area's end is refused, not
// shortened. The key records form a single area, so a range may run from one record into the next.
std::optional<std::span<std::uint8_t>> KeyboardMemory::Locate(std::uint16_t address,
                                                              std::size_t count) {
    if (count == 0) return std::nullopt;
    if (auto off = Inside(address, count, settings::kAddress, settings::kSize))
        return std::span<std::uint8_t>(settings.data() + *off, count);
    if (auto off = Inside(address, count, lighting::kAddress, lighting::kSize))
        return std::span<std::uint8_t>(lighting.data() + *off, count);
    if (auto off = Inside(address, count, keys::kAddress, keys::kSize))
        return std::span<std::uint8_t>(keys.data() + *off, count);
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> KeyboardMemory::Locate(std::uint16_t address,
                                                                    std::size_t count) const {
    // The cast lets both overloads share one lookup, which only computes a view and writes
    // nothing; the result is made read-only again below.
    auto found = const_cast<KeyboardMemory*>(this)->Locate(address, count);
    if (!found) return std::nullopt;
    return std::span<const std::uint8_t>(*found);
}

// Here each key record is a block of its own, with its own sum. A value outside the enumeration
// gives an empty span.
std::span<std::uint8_t> KeyboardMemory::Block(MemoryBlock block) {
    switch (block) {
        case MemoryBlock::Settings:
            return settings.span();
        case MemoryBlock::Lighting:
            return lighting.span();
        case MemoryBlock::Key0:
            return Key(0);
        case MemoryBlock::Key1:
            return Key(1);
        case MemoryBlock::Key2:
            return Key(2);
    }
    return {};
}

std::span<const std::uint8_t> KeyboardMemory::Block(MemoryBlock block) const {
    return const_cast<KeyboardMemory*>(this)->Block(block);
}

}  // namespace rv57::emu
