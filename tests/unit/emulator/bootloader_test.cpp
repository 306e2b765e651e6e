/*
 * Drives the emulated keyboard's boot loader as a host would, through feature reports alone. The
 * fixture sends the unlock records, then builds 135-byte command frames and reads each reply back
 * through the same report id. A download needs a fixed order: unlock, enter, erase, write, verify,
 * restart. The tests run that path with whole and partial images, then leave steps out, damage
 * frames or cut the power. Results are judged by the reply's status byte, the flash contents and
 * the version the keyboard reports afterwards.
 */
#include "emulator/bootloader.h"

#include <gtest/gtest.h>

#include "../../support/qtapp.h"
#include "emulator/emulatedrv57.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emu::FirmwareCommand;

// An application image as the update files carry it: header, end address, version, sum.
Bytes MakeImage(std::uint16_t version, std::uint32_t end) {
    // Indices are flash addresses, so the application area starts at index 0x8000. The fill
    // pattern makes neighbouring 128-byte frames differ in each byte (7 × 128 is 0x80 modulo 256),
    // so a frame written one place off shows. `end` is the last byte of the image, and must lie
    // beyond the version text, which finishes at 0x8041.
    Bytes flash(0x10000, 0xFF);
    for (std::uint32_t a = 0x8006; a <= end; ++a) flash[a] = static_cast<std::uint8_t>(a * 7 + 3);
    flash[0x8004] = static_cast<std::uint8_t>(end);
    flash[0x8005] = static_cast<std::uint8_t>(end >> 8);
    const Bytes signature = {0x80, 0x08, 0x08, 0x80, 0x01};
    std::copy(signature.begin(), signature.end(), flash.begin() + 0x8026);
    const std::string name = "Vamu-KB-QP4412C";
    std::size_t at = 0x802B;
    for (char c : name) flash[at++] = static_cast<std::uint8_t>(c);
    flash[at++] = 0;
    flash[at++] = 0x02;
    // Each hex digit of the version becomes one character: 0x0123 is written as "01.23". This
    // gives decimal digits only while no nibble exceeds 9.
    flash[at++] = static_cast<std::uint8_t>(0x30 | (version >> 12 & 0xF));
    flash[at++] = static_cast<std::uint8_t>(0x30 | (version >> 8 & 0xF));
    flash[at++] = '.';
    flash[at++] = static_cast<std::uint8_t>(0x30 | (version >> 4 & 0xF));
    flash[at++] = static_cast<std::uint8_t>(0x30 | (version & 0xF));
    flash[at++] = 0;
    // Summed last, when all other bytes are in place. It starts at 0x8004 because the four bytes
    // before that hold the sum itself, low byte first.
    std::uint32_t sum = 0;
    for (std::uint32_t a = 0x8004; a <= end; ++a) sum += flash[a];
    for (int i = 0; i < 4; ++i)
        flash[0x8000 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    return flash;
}

class BootLoaderTest : public ::testing::Test {
protected:
    // The keyboard announces its restart from the event loop, which needs an application object.
    static void SetUpTestSuite() { test::EnsureCoreApp(); }
    void SetUp() override { kb.SetHost(&host); }

    // Puts each record behind report id 0x06. True means that the reports were taken, not that the
    // keyboard is unlocked: a wrong order also returns true and shows up when Enter is refused.
    bool Unlock(const emu::UnlockSequence& seq = emu::DefaultUnlockSequence()) {
        for (const auto& rec : seq) {
            Bytes r(8, 0x06);
            std::copy(rec.begin(), rec.end(), r.begin() + 1);
            if (!kb.OnSetFeature(r)) return false;
        }
        return true;
    }
    // Sends a frame as the host does and reads its reply; the reply's bytes, or nothing when
    // the keyboard left the buffer as it was.
    std::optional<emu::FirmwareFrame> Frame(FirmwareCommand cmd, std::uint16_t address, Bytes data,
                                            bool breakSum = false) {
        emu::FirmwareFrame f;
        f[0] = 0x05;
        f[1] = static_cast<std::uint8_t>(cmd);
        f[2] = cmd == FirmwareCommand::Restart ? 0x32 : 0;
        f[3] = static_cast<std::uint8_t>(address);
        f[4] = static_cast<std::uint8_t>(address >> 8);
        f[5] = static_cast<std::uint8_t>(data.size());
        // At most 128 data bytes fit between the six header bytes and the sum at index 134.
        std::copy(data.begin(), data.end(), f.bytes.begin() + 6);
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < 134; ++i) sum = static_cast<std::uint8_t>(sum + f[i]);
        // The sum covers bytes 0 to 133 modulo 256; adding one guarantees a mismatch.
        f[134] = static_cast<std::uint8_t>(sum + (breakSum ? 1 : 0));
        if (!kb.OnSetFeature(f.span())) return std::nullopt;
        emu::FirmwareFrame reply;
        reply[0] = 0x05;
        // Primed with the inverted command, so a buffer the keyboard did not fill cannot pass for
        // a reply.
        reply[1] = static_cast<std::uint8_t>(f[1] ^ 0xFF);
        if (!kb.OnGetFeature(reply.span()) || reply[1] != f[1]) return std::nullopt;
        return reply;
    }
    // Yields -1 when there is no reply, so comparing with 0 also checks that one came.
    int Status(FirmwareCommand cmd, std::uint16_t address, Bytes data) {
        auto r = Frame(cmd, address, std::move(data));
        return r ? (*r)[2] : -1;
    }
    // Erase, write and verify an image's application area, as the download does.
    void Download(const Bytes& image, std::uint32_t end) {
        const std::uint32_t count = end - 0x8000 + 1;
        // The erase counts whole 128-byte blocks and rounds down: 0x6C00 bytes give 216, 0x1040
        // bytes give 32 with 64 bytes left over. A failed ASSERT leaves this helper but not the
        // test that called it.
        ASSERT_EQ(Status(FirmwareCommand::Erase, 0x8000, {static_cast<std::uint8_t>(count >> 7)}),
                  0);
        for (FirmwareCommand cmd : {FirmwareCommand::Write, FirmwareCommand::Verify}) {
            for (std::uint32_t off = 0; off < count; off += 128) {
                // The last frame carries just the remainder, and its reply must name that shorter
                // count.
                const std::uint32_t n = std::min<std::uint32_t>(128, count - off);
                const auto from = image.begin() + 0x8000 + off;
                const Bytes chunk(from, from + n);
                auto r = Frame(cmd, static_cast<std::uint16_t>(0x8000 + off), chunk);
                ASSERT_TRUE(r);
                ASSERT_EQ((*r)[2], 0) << "frame at " << off;
                ASSERT_EQ((*r)[5], n);
                std::uint8_t sum = 0;
                for (std::size_t i = 0; i < 134; ++i)
                    sum = static_cast<std::uint8_t>(sum + (*r)[i]);
                ASSERT_EQ((*r)[134], sum);
                if (cmd == FirmwareCommand::Verify) {
                    ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), r->bytes.begin() + 6));
                }
            }
        }
    }

    EmulatedRv57 kb;
    test::RecordingHost host;
};

TEST_F(BootLoaderTest, DownloadAndRestartComeBackWithTheNewVersion) {
    const std::uint32_t end = 0xEBFF;  // 0x6C00 bytes, 216 blocks
    const Bytes image = MakeImage(0x0123, end);
    ASSERT_TRUE(Unlock());
    ASSERT_EQ(Status(FirmwareCommand::Enter, 0, {}), 0);
    EXPECT_TRUE(kb.OnOutputReport(test::CommandBytes(0x01)));
    EXPECT_TRUE(host.reports.empty()) << "no command is answered in download mode";
    ASSERT_FALSE(kb.Refusals().empty());
    EXPECT_EQ(kb.Refusals().back().reason, EmulatedRv57::Refusal::InBootLoader);
    Download(image, end);
    // `end` is inclusive, hence the + 1 for the iterator range.
    EXPECT_TRUE(std::equal(image.begin() + 0x8000, image.begin() + end + 1,
                           kb.Loader().Flash().begin() + 0x8000));

    kb.SetRestartDelay(250);
    EXPECT_FALSE(Frame(FirmwareCommand::Restart, 0, {})) << "no reply after a restart";
    EXPECT_EQ(kb.Attributes().VersionNumber, 0x0123);
    // The new version is visible at once, but the re-enumeration waits for the event loop, so the
    // host's transfer can finish first.
    EXPECT_TRUE(host.reenumerations.empty()) << "the keyboard leaves after the transfer";
    QCoreApplication::processEvents();
    EXPECT_EQ(host.reenumerations, std::vector<int>{250});
}

TEST_F(BootLoaderTest, PartialLastBlockIsWrittenAfterTheWholeBlocksAreErased) {
    // The 64 bytes from 0x9000 lie behind the erased blocks, yet their write must succeed, since
    // the image sum covers them.
    const std::uint32_t end = 0x8000 + 0x1000 + 0x40 - 1;  // 32 whole blocks and 64 bytes
    const Bytes image = MakeImage(0x0007, end);
    ASSERT_TRUE(Unlock());
    ASSERT_EQ(Status(FirmwareCommand::Enter, 0, {}), 0);
    Download(image, end);
    Frame(FirmwareCommand::Restart, 0, {});
    EXPECT_EQ(kb.FirmwareVersion(), 0x0007);
}

TEST_F(BootLoaderTest, RefusalsAndFaults) {
    EXPECT_EQ(Status(FirmwareCommand::Enter, 0, {}), 1) << "locked";
    auto wrongOrder = emu::DefaultUnlockSequence();
    std::swap(wrongOrder[3], wrongOrder[4]);
    // The swapped records are each accepted; the full sequence sent later still unlocks.
    ASSERT_TRUE(Unlock(wrongOrder));
    EXPECT_EQ(Status(FirmwareCommand::Enter, 0, {}), 1) << "out of order";
    EXPECT_EQ(Status(FirmwareCommand::Erase, 0x8000, {1}), 1) << "not entered";

    ASSERT_TRUE(Unlock());
    ASSERT_EQ(Status(FirmwareCommand::Enter, 0, {}), 0);
    EXPECT_EQ(Status(FirmwareCommand::Write, 0x8000, Bytes(16, 1)), 3) << "not erased";
    ASSERT_EQ(Status(FirmwareCommand::Erase, 0x8000, {4}), 0);
    // This frame ends at 0x7FFF, just below the application area. The next two go past its upper
    // limit: the write would reach 0xF43F, and 0xF0 blocks would reach 0xF7FF.
    EXPECT_EQ(Status(FirmwareCommand::Write, 0x7F80, Bytes(128, 1)), 2);
    EXPECT_EQ(Status(FirmwareCommand::Write, 0xF3C0, Bytes(128, 1)), 2);
    EXPECT_EQ(Status(FirmwareCommand::Erase, 0x8000, {0xF0}), 2);
    const auto bad = Frame(FirmwareCommand::Write, 0x8000, Bytes(16, 1), true);
    ASSERT_TRUE(bad);
    EXPECT_EQ((*bad)[2], 4) << "frame sum";
    EXPECT_EQ(kb.Loader().Flash()[0x8000], 0xFF);

    // One injected failure: the first write reports status 1 and changes nothing, the repeat goes
    // through.
    kb.Loader().FailFrames(FirmwareCommand::Write, 1);
    EXPECT_EQ(Status(FirmwareCommand::Write, 0x8000, Bytes(16, 1)), 1);
    EXPECT_EQ(kb.Loader().Flash()[0x8000], 0xFF);
    EXPECT_EQ(Status(FirmwareCommand::Write, 0x8000, Bytes(16, 1)), 0);
    EXPECT_EQ(kb.Loader().Flash()[0x8000], 1);

    // A reply that is not ready leaves the host's buffer as it was.
    kb.Loader().SetReplyDelay(1);
    // The frame sends zeros, so the 1 read below must come from flash and not from an echo.
    EXPECT_FALSE(Frame(FirmwareCommand::Verify, 0x8000, Bytes(16, 0)));
    emu::FirmwareFrame again;
    again[0] = 0x05;
    again[1] = 0x83 ^ 0xFF;
    // The delayed reply is fetched by reading again, without resending the command.
    ASSERT_TRUE(kb.OnGetFeature(again.span()));
    EXPECT_EQ(again[1], 0x83);
    EXPECT_EQ(again[6], 1);
}

TEST_F(BootLoaderTest, RestartWithABrokenImageReportsVersionZero) {
    ASSERT_TRUE(Unlock());
    ASSERT_EQ(Status(FirmwareCommand::Enter, 0, {}), 0);
    ASSERT_EQ(Status(FirmwareCommand::Erase, 0x8000, {8}), 0);
    Frame(FirmwareCommand::Restart, 0, {});
    EXPECT_EQ(kb.FirmwareVersion(), 0);

    // Power loss locks the boot loader; a restart without erasing keeps the factory version.
    EmulatedRv57 fresh;
    fresh.SetHost(&host);
    fresh.SetFirmwareVersion(0x0009);
    fresh.SetHost(nullptr);
    fresh.SetHost(&host);
    EXPECT_FALSE(fresh.InBootLoader());
    EXPECT_EQ(fresh.FirmwareVersion(), 0x0009);
}

// A keyboard whose flash was erased and only partly written, then unplugged: at every power-up
// after that (and from its saved state) it stays in its boot loader, open for the download,
// answering nothing else, until a whole image is written and it restarts.
TEST_F(BootLoaderTest, ErasedFlashKeepsTheKeyboardInItsBootLoaderAcrossPowerAndState) {
    const Bytes image = MakeImage(0x0012, 0x8FFF);
    ASSERT_TRUE(Unlock());
    ASSERT_EQ(Status(FirmwareCommand::Enter, 0, {}), 0);
    ASSERT_EQ(Status(FirmwareCommand::Erase, 0x8000, {32}), 0);
    // This first block already holds the end address, signature and version text, so a check of
    // the header alone would take the image for whole.
    ASSERT_EQ(Status(FirmwareCommand::Write, 0x8000,
                     Bytes(image.begin() + 0x8000, image.begin() + 0x8080)),
              0);
    kb.SetHost(nullptr);  // pulled out
    kb.SetHost(&host);
    // Shared by the replugged keyboard and the one rebuilt from saved state, which must behave
    // alike.
    auto inBootLoader = [&](EmulatedRv57& k) {
        EXPECT_TRUE(k.InBootLoader());
        EXPECT_EQ(k.FirmwareVersion(), 0);
        EXPECT_EQ(k.Attributes().VersionNumber, 0);
        EXPECT_EQ(k.Attributes().VendorID, emu::kVendorId);
        Bytes geometry(16, 0);
        geometry[0] = emu::kGeometryReport;
        EXPECT_FALSE(k.OnGetFeature(geometry)) << "only the boot loader answers";
    };
    inBootLoader(kb);

    EmulatedRv57 reloaded(emu::DecodeEmulatorState(emu::EncodeEmulatorState(kb.State())).Value());
    reloaded.SetHost(&host);
    inBootLoader(reloaded);

    // No unlock: the boot loader is already in download mode. An erase comes first.
    EXPECT_EQ(Status(FirmwareCommand::Write, 0x8000, Bytes(16, 1)), 3) << "not erased";
    // The erase made before the power loss no longer counts, so writing needs a new one.
    ASSERT_EQ(Status(FirmwareCommand::Erase, 0x8000, {32}), 0);
    for (std::uint32_t a = 0x8000; a < 0x9000; a += 128)
        ASSERT_EQ(Status(FirmwareCommand::Write, static_cast<std::uint16_t>(a),
                         Bytes(image.begin() + a, image.begin() + a + 128)),
                  0);
    Frame(FirmwareCommand::Restart, 0, {});
    EXPECT_EQ(kb.FirmwareVersion(), 0x0012);
    // A further power cycle shows that the whole image now starts normally.
    kb.SetHost(nullptr);
    kb.SetHost(&host);
    EXPECT_FALSE(kb.InBootLoader());
    EXPECT_EQ(kb.FirmwareVersion(), 0x0012);
}

}  // namespace
}  // namespace rv57
