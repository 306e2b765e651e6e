// rv57ctl's test facilities for the emulated keyboard (with --emulate): damage its memory the
// way a failing keyboard would, to try what the program and rv57ctl make of it.

#include <QByteArray>
#include <algorithm>
#include <optional>

#include "cli/cli.h"
#include "emulator/emulatedrv57.h"
#include "emulator/memorymap.h"

namespace rv57 {

namespace {

bool AllHexDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// An address in hex, with or without "0x"; any value that fits in 32 bits (the range check
// is the memory map's).
std::optional<std::uint32_t> ParseAddress(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) digits = digits.mid(2);
    if (!AllHexDigits(digits) || digits.size() > 8) return std::nullopt;
    bool ok = false;
    const std::uint32_t v = digits.toUInt(&ok, 16);
    return ok ? std::optional(v) : std::nullopt;
}

// Bytes as pairs of hex digits.
std::optional<QByteArray> ParseBytes(const QString& text) {
    if (!AllHexDigits(text) || text.size() % 2 != 0) return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

// "ADDR" for one byte, "FIRST-LAST" for more.
QString Range(std::uint32_t address, std::size_t size) {
    auto hex = [](std::uint64_t v) {
        return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
    };
    return size <= 1 ? hex(address) : hex(address) + QLatin1Char('-') + hex(address + size - 1);
}

int CmdPoke(CliContext& ctx, const QStringList& args) {
    if (args.size() != 2) {
        PrintError(QStringLiteral("usage: emulator poke ADDRESS HEX"));
        return kExitUsage;
    }
    if (ctx.emulatorState.isEmpty()) {
        PrintError(QStringLiteral("emulator poke needs --emulator-state FILE to keep the change"));
        return kExitUsage;
    }
    const auto address = ParseAddress(args.at(0));
    if (!address) {
        PrintError(QStringLiteral("the address %1 is not a hex number").arg(args.at(0)));
        return kExitUsage;
    }
    const auto bytes = ParseBytes(args.at(1));
    if (!bytes) {
        PrintError(QStringLiteral("the bytes %1 are not pairs of hex digits").arg(args.at(1)));
        return kExitUsage;
    }
    EmulatedRv57* keyboard = ctx.Emulator();
    if (keyboard == nullptr) return kExitFailed;
    const std::span<const std::uint8_t> data(
        reinterpret_cast<const std::uint8_t*>(bytes->constData()),
        static_cast<std::size_t>(bytes->size()));
    if (*address > 0xFFFF || !keyboard->PokeMemory(static_cast<std::uint16_t>(*address), data)) {
        PrintError(QStringLiteral("%1 does not lie inside one block of the keyboard's memory "
                                  "(settings %2, lighting %3, key records %4)")
                       .arg(Range(*address, data.size()),
                            Range(emu::settings::kAddress, emu::settings::kSize),
                            Range(emu::lighting::kAddress, emu::lighting::kSize),
                            Range(emu::keys::kAddress, emu::keys::kSize)));
        return kExitFailed;
    }
    ctx.KeepEmulatorState();
    return kExitOk;
}

int CmdEmulator(CliContext& ctx, const QStringList& argsIn) {
    // A real keyboard is never written this way: the facility exists only for the emulated one.
    if (!ctx.emulate) {
        PrintError(
            QStringLiteral("emulator commands work on the emulated keyboard only: give --emulate"));
        return kExitUsage;
    }
    QStringList args = argsIn;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("poke")) return CmdPoke(ctx, args);
    PrintError(QStringLiteral("usage: emulator poke ADDRESS HEX"));
    return kExitUsage;
}

}  // namespace

std::vector<CliCommand> EmulatorCommands() {
    return {{"emulator", "poke ADDRESS HEX (with --emulate)", CmdEmulator}};
}

}  // namespace rv57
