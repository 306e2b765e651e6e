/*
 * Takes the emulated keyboard's state through a file and back, then offers the loader records that
 * are damaged in one way each. Most of these start from one good encoding, get a single field
 * changed and have their trailing checksum recomputed, so that the checksum cannot be the reason
 * for the refusal. A refusal counts only if the keyboard's whole state is the same before and
 * after. The last test cuts a current record down to format 1 and decodes it from memory, without
 * a file.
 */
#include "emulator/statefile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "emulator/emulatedrv57.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

using Bytes = std::vector<std::uint8_t>;

QString Path(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name));
}

void WriteRaw(const QString& path, const Bytes& bytes) {
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the calling test. On the normal path the file
    // is closed when `f` goes out of scope, so the bytes are written out before the caller loads
    // them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

TEST(EmulatorStateTest, SavedKeyboardComesBackAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EmulatedRv57 kb;
    test::RecordingHost host;
    kb.SetHost(&host);
    kb.SetFirmwareVersion(0x0042);
    kb.StepBrightnessOnKeyboard(-3);
    kb.CorruptChecksum(emu::MemoryBlock::Key1);  // a damaged block is kept as it is
    ASSERT_TRUE(kb.SaveState(Path(dir, "kb.state")));

    EmulatedRv57 again;
    const Result<void> loaded = again.LoadState(Path(dir, "kb.state"));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Err().Reason();
    EXPECT_EQ(again.FirmwareVersion(), 0x0042);
    EXPECT_EQ(again.Attributes().VersionNumber, 0x0042);
    EXPECT_TRUE(again.Memory() == kb.Memory());

    // The file is its record: magic first, checksum over the rest last.
    const auto bytes = emu::EncodeEmulatorState(kb.State());
    ASSERT_EQ(bytes.size(), emu::statefile::kSize);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'R', 'V', '5', '7'}));
    // The sum starts at kSumStart, not zero, and covers everything but its own two bytes. Only the
    // low 16 bits are kept, low byte first: a sum of 0x1234E is stored as 0x4E, 0x23.
    unsigned sum = emu::statefile::kSumStart;
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) sum += bytes[i];
    EXPECT_EQ(bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8,
              static_cast<int>(sum & 0xFFFF));
}

// Rewrites the trailing checksum so that only the damage under test is wrong.
Bytes Resealed(Bytes b) {
    // Works on its own copy, so the caller's record stays as it was. The record needs at least two
    // bytes, because the last two are overwritten.
    unsigned sum = emu::statefile::kSumStart;
    for (std::size_t i = 0; i + 2 < b.size(); ++i) sum += b[i];
    b[b.size() - 2] = static_cast<std::uint8_t>(sum);
    b[b.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
    return b;
}

TEST(EmulatorStateTest, BrokenFilesAreRefusedAndChangeNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EmulatedRv57 source;
    source.SetFirmwareVersion(0x0050);
    source.ChangeSettingOnKeyboard(2, 1);
    const Bytes good = emu::EncodeEmulatorState(source.State());

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"short", Bytes(good.begin(), good.end() - 1)});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"long", longer});
    Bytes magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", Resealed(magic)});
    Bytes version = good;
    version[emu::statefile::FormatVersion::offset] = 3;
    cases.push_back({"version", Resealed(version)});
    Bytes older = good;  // says format 1 but has the application part
    older[emu::statefile::FormatVersion::offset] = 1;
    cases.push_back({"format 1 size", Resealed(older)});
    Bytes area = good;
    // Flipping a bit guarantees a value other than the good one, whatever the good one is.
    area[emu::statefile::ApplicationSize::offset] ^= 1;
    cases.push_back({"application size", Resealed(area)});
    Bytes flags = good;
    flags[emu::statefile::Flags::offset] |= 0x80;
    cases.push_back({"flags", Resealed(flags)});
    Bytes sizes = good;
    sizes[emu::statefile::LightingSize::offset] ^= 1;
    cases.push_back({"sizes", Resealed(sizes)});
    Bytes body = good;
    body[emu::statefile::Keys::offset + 10] ^= 0x40;
    // Left without a new checksum on purpose. Flipping 0x40 moves the sum by 64, which 16 bits
    // cannot hide, so the stored checksum no longer matches.
    cases.push_back({"checksum", body});

    for (const auto& c : cases) {
        const QString path = Path(dir, c.name);
        WriteRaw(path, c.bytes);
        EmulatedRv57 kb;
        const auto before = kb.State();
        const Result<void> loaded = kb.LoadState(path);
        EXPECT_TRUE(loaded.IsError()) << c.name;
        EXPECT_FALSE(loaded.Err().Reason().empty()) << c.name;
        // Loading is all or nothing: the complete state is compared, so a loader that copied some
        // fields before finding the damage would fail.
        EXPECT_TRUE(kb.State() == before) << c.name;
    }
    EmulatedRv57 kb;
    const Result<void> missing = kb.LoadState(Path(dir, "missing"));
    EXPECT_TRUE(missing.IsError());
    EXPECT_FALSE(missing.Err().Reason().empty());

    WriteRaw(Path(dir, "good"), good);
    // Shows that the undamaged base record is accepted, so the refusals above come from the
    // damage. It also shows that a keyboard whose earlier load failed can still load a good file.
    EXPECT_TRUE(kb.LoadState(Path(dir, "good")).IsOk());
    EXPECT_TRUE(kb.State() == source.State());
}

TEST(EmulatorStateTest, FormatOneStateStillLoadsWithItsFactoryApplication) {
    EmulatedRv57 source;
    source.SetFirmwareVersion(0x0021);
    source.StepBrightnessOnKeyboard(-2);
    const Bytes now = emu::EncodeEmulatorState(source.State());
    // The older file is the same record cut before the application part.
    Bytes old(now.begin(), now.begin() + emu::statefile::Flags::offset);
    old[emu::statefile::FormatVersion::offset] = 1;
    // The order matters. Resizing makes room for the two checksum bytes at the end, and resealing
    // comes last because the changed format byte is part of the sum.
    old.resize(emu::statefile::v1::kSize);
    old = Resealed(old);
    const auto state = emu::DecodeEmulatorState(old);
    ASSERT_TRUE(state.IsOk()) << state.Err().Reason();
    EXPECT_TRUE(state.Value().memory == source.Memory());
    // Format 1 carries no application, so it has to decode as not written. Taken as written but
    // empty, it would leave the keyboard in its boot loader, reporting version 0 instead of
    // 0x0021.
    EXPECT_FALSE(state.Value().applicationWritten);
    EmulatedRv57 kb(state.Value());
    test::RecordingHost host;
    kb.SetHost(&host);
    EXPECT_EQ(kb.FirmwareVersion(), 0x0021);
    EXPECT_FALSE(kb.InBootLoader());
}

}  // namespace
}  // namespace rv57
