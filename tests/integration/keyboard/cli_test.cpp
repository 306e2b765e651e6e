// rv57ctl's keyboard and emulator commands, run as separate processes against an emulated
// keyboard kept in a state file, the way scripts use them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../../support/ctlprocess.h"
#include "../../support/qtapp.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "device/classdevice.h"
#include "emulator/reportdescriptor.h"
#include "keyboard/profile.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/macrostore.h"

using namespace rv57;

namespace {

using test::CtlResult;

// Each test gets a fixture object of its own, and with it an empty folder, so no keyboard state or
// profile leaks from one test to the next. Within a test, every Ctl call is a separate process,
// and what one run leaves for the next must lie in files under that folder. The tests read the
// result from the exit code, where 0 is success, 1 a refusal or a failed run and 2 a malformed
// request, and from the two output streams.
class CliFixture : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureCoreApp(); }

    // With `emulate` false the folder argument is an empty string, which the tests use for
    // commands that work on files alone and for checking that emulator options are refused without
    // an emulated keyboard.
    CtlResult Ctl(QStringList args, bool emulate = true) {
        return test::RunCtl(std::move(args), emulate ? dir.path() : QString(), 60000);
    }
    // Gives the full path, so the same file is meant by the test and by the child process,
    // whatever working directory the child has. It names both files the test makes itself and
    // those the runs leave, such as kbd.state and config.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Deleted with its contents when the fixture object goes, so a path must not be used beyond
    // its test.
    QTemporaryDir dir;
};

// The factory blocks as text, written from the keyboard's documented defaults.
QStringList FactoryLines() {
    // The block is 21 setting bytes followed by a 16-bit checksum, low byte first. The checksum is
    // 0x8032 plus the sum of the bytes: they add up to 45 (0x2D), which gives 0x805F, written as
    // 5f80.
    const QString settings =
        QStringLiteral("000005000108020005000007010802040100000001") + QStringLiteral("5f80");
    // 520 bytes of cells; the two checksum bytes appended below bring the block to 522.
    QByteArray lighting(520, '\0');
    std::uint16_t sum = 0x8032;
    for (int a : {0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25, 0x26, 0x0C, 0x0D, 0x13, 0x1A, 0x3C, 0x0A,
                  0x0B, 0x12, 0x18}) {
        // The low three bits of a number pick a row of 13 cells and the higher bits the place in
        // it. 0x0E has low bits 6 and higher bits 1, so it sets byte 6 * 13 + 1 = 79.
        lighting[(a & 7) * 13 + (a >> 3)] = 8;
        sum = static_cast<std::uint16_t>(sum + 8);
    }
    // Sixteen cells of 8 add 128 to the start value, so the sum is 0x80B2 and the block ends in b2
    // 80. The sum has to be complete before it is appended.
    lighting.append(static_cast<char>(sum & 0xFF)).append(static_cast<char>(sum >> 8));
    // A record of 256 bytes: 4 given bytes, 250 zero bytes and the checksum. 0x07 + 0x4D + 0x01 is
    // 0x55, and 0x8032 + 0x55 is 0x8087, written as 8780.
    const QString key =
        QStringLiteral("074d0100") + QString(500, QLatin1Char('0')) + QStringLiteral("8780");
    // The order matters: tests replace the first line to change the settings and the last one to
    // change the verdict, and compare the whole list with the output.
    return {QStringLiteral("settings ") + settings,
            QStringLiteral("lighting ") + QString::fromLatin1(lighting.toHex()),
            QStringLiteral("key0 ") + key,
            QStringLiteral("key1 ") + key,
            QStringLiteral("key2 ") + key,
            QStringLiteral("checksums ok")};
}

}  // namespace

TEST_F(CliFixture, ReadShowsAFactoryNewKeyboardAndWritesNoFile) {
    const CtlResult r = Ctl({"read"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), FactoryLines());
    // Reading must leave no trace: the state file appears only once something has changed the
    // keyboard, and no configuration folder is made for a mere read.
    EXPECT_FALSE(QFile::exists(Path("kbd.state")));
    EXPECT_FALSE(QFile::exists(Path("config")));
}

TEST_F(CliFixture, ReadOfAPokedKeyboardSaysSoAndChangesNothing) {
    const CtlResult poke =
        Ctl({"emulator", "poke", "0x0002", "03"});  // brightness, checksum left alone
    ASSERT_EQ(poke.code, 0) << poke.err.toStdString();
    // Taken between the two runs, so that the comparison after the read covers every byte of the
    // state and not just the blocks that are printed.
    const auto state = ReadWholeFile(Path("kbd.state"));
    ASSERT_TRUE(state.has_value());

    const CtlResult read = Ctl({"read"});
    // A bad checksum makes the exit code 1, yet the blocks are still printed in full, so a script
    // gets both the verdict and the data.
    EXPECT_EQ(read.code, 1) << read.err.toStdString();
    QStringList expected = FactoryLines();
    // Byte 2 is now 03 while the checksum still reads 5f80. The right one for these bytes would be
    // 0x805D, two less, hence the verdict on the last line.
    expected[0] = QStringLiteral("settings 0000030001080200050000070108020401000000015f80");
    expected.back() = QStringLiteral("checksums bad");
    EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts), expected);
    EXPECT_EQ(ReadWholeFile(Path("kbd.state")), state);
    EXPECT_FALSE(QFile::exists(Path("config")));

    // The address may come without "0x"; both name the same byte.
    ASSERT_EQ(Ctl({"emulator", "poke", "2", "05"}).code, 0);
    // Brightness 5 is the factory value, so the untouched checksum 0x805F fits again and the read
    // succeeds without anything having rewritten it.
    EXPECT_EQ(Ctl({"read"}).code, 0);
}

// Five profiles on disk, the third one active; the keyboard's settings fail their checksum.
TEST_F(CliFixture, SyncWritesTheActiveProfileBackAndNoOtherProfile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("config"));
    std::array<QByteArray, kProfileCount> files;
    for (int i = 0; i < kProfileCount; ++i) {
        ProfileRecord p = ProfileRecord::Default(i);
        SettingsBlock s = p.SettingsCopy();
        // A different brightness for each index makes the profiles distinguishable; otherwise
        // writing back the wrong one would go unnoticed.
        s.Set<SettingsBlock::Brightness>(static_cast<std::uint8_t>(i));
        s.UpdateChecksum();
        // SettingsCopy gives a separate block, so the edited one has to be copied back into the
        // record. The block's own checksum comes first and UpdateSum last, because the record must
        // not change after it.
        std::ranges::copy(s.span(), p.Span<ProfileRecord::Settings>().begin());
        p.UpdateSum();
        files[static_cast<std::size_t>(i)] =
            QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
        ASSERT_TRUE(WriteFileAtomic(Path("config/") + ProfileFileName(i),
                                    files[static_cast<std::size_t>(i)])
                        .IsOk());
    }
    // The index counts from 0, so 2 selects the profile whose brightness was set to 2 above.
    ASSERT_TRUE(WriteFileAtomic(Path("config/config_RV57.ini"),
                                QByteArray("[Setting]\r\nActiveProfile=2\r\nActivePage=2\r\n"))
                    .IsOk());
    // The factory value of this byte is 01. Setting it to 00 lowers the sum by one and leaves the
    // stored checksum wrong, which is what makes sync write the profile instead of taking over the
    // keyboard's settings.
    ASSERT_EQ(Ctl({"emulator", "poke", "0x0004", "00"}).code, 0);

    const CtlResult sync = Ctl({"sync"});
    EXPECT_EQ(sync.code, 0) << sync.err.toStdString();
    const QStringList lines = sync.out.split('\n', Qt::SkipEmptyParts);
    ProfileRecord active;
    ASSERT_TRUE(active.Assign(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(files[2].constData()),
                                      static_cast<std::size_t>(files[2].size()))));
    // The expected line is taken from the bytes of the file, not from the keyboard's earlier
    // contents, so it shows the direction in which the data went.
    const auto settings = active.Span<ProfileRecord::Settings>();
    const QString settingsHex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(settings.data()),
                                       static_cast<qsizetype>(settings.size()))
                                .toHex());
    // Must stop the test here, as front() and back() may not be called on an empty list.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), QStringLiteral("settings ") + settingsHex);
    EXPECT_EQ(lines.back(), QStringLiteral("checksums ok"));
    // The active profile is included: sync copies it to the keyboard and must leave its file byte
    // for byte as it was.
    for (int i = 0; i < kProfileCount; ++i)
        EXPECT_EQ(ReadWholeFile(Path("config/") + ProfileFileName(i)),
                  files[static_cast<std::size_t>(i)])
            << "profile " << i;

    // The keyboard kept what was written: the next process reads the active profile.
    const CtlResult read = Ctl({"read"});
    EXPECT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts).front(), lines.front());
}

// Code 2 stands for a request that makes no sense as written, code 1 for a well-formed one whose
// address range the keyboard does not accept. In both cases there must be a message and no state
// file.
TEST_F(CliFixture, PokeRefusesBadRequestsAndKeepsTheKeyboard) {
    struct Case {
        QStringList args;
        bool emulate;
        int code;
    };
    // The range cases sit on the edges. The settings end at 0x16, so three bytes from 0x15 reach
    // 0x17, one too far. 0x10000 does not fit 16 bits; cut down to them it would be 0, a valid
    // settings address, so it must be refused and not wrapped.
    const Case cases[] = {
        {{"emulator", "poke", "2", "03"}, false, 2},               // a real keyboard is never poked
        {{"--emulate", "emulator", "poke", "2", "03"}, false, 2},  // nowhere to keep the change
        {{"emulator", "poke", "zz", "03"}, true, 2},
        {{"emulator", "poke", "0x", "03"}, true, 2},
        {{"emulator", "poke", "2", "0"}, true, 2},
        {{"emulator", "poke", "2", "0g"}, true, 2},
        {{"emulator", "poke", "2", ""}, true, 2},
        {{"emulator", "poke", "2"}, true, 2},
        {{"emulator", "frob"}, true, 2},
        {{"emulator", "poke", "0x17", "00"}, true, 1},      // between the settings and the lighting
        {{"emulator", "poke", "0x15", "000000"}, true, 1},  // runs past the settings block
        {{"emulator", "poke", "0x10000", "00"}, true, 1},
        {{"emulator", "poke", "0x680", "00"}, true, 1},  // after the key records
    };
    for (const Case& c : cases) {
        // Adds the arguments to any failure message, since the checks are the same lines for every
        // row.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlResult r = Ctl(c.args, c.emulate);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(Path("kbd.state")));
    }
}

// A report descriptor with the keyboard's vendor collection followed by a consumer control
// collection (report id 3), or the other way round.
QByteArray TwoCollections(bool vendorFirst) {
    // Uses the emulator's own descriptor for the vendor part, so the test follows it if it
    // changes.
    const auto vendor = emu::BuildReportDescriptor();
    const QByteArray v(reinterpret_cast<const char*>(vendor.data()),
                       static_cast<qsizetype>(vendor.size()));
    const QByteArray consumer =
        QByteArray::fromHex("050c0901a1018503150026ff0319002aff03751095018100c0");
    // A report descriptor is a plain sequence of items, so two complete top-level collections can
    // be joined end to end in either order.
    return vendorFirst ? v + consumer : consumer + v;
}

TEST_F(CliFixture, DevicesListsTheKeyboardBehindAnotherDescriptor) {
    ASSERT_TRUE(WriteFileAtomic(Path("d.bin"), TwoCollections(true)).IsOk());
    const CtlResult r = Ctl({"--emulator-descriptor", Path("d.bin"), "devices"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("usage page FF19 usage FF19  input 64 output 64"))
        << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(Path("config")));  // listing writes nothing

    ASSERT_TRUE(WriteFileAtomic(Path("empty.bin"), QByteArray()).IsOk());
    // One file exists but holds nothing, the other was never made. Both are failures of the run
    // (1), not of the command line (2), and the message must name the file.
    for (const char* bad : {"empty.bin", "missing.bin"}) {
        const CtlResult refused = Ctl({"--emulator-descriptor", Path(bad), "devices"});
        EXPECT_EQ(refused.code, 1) << bad;
        EXPECT_TRUE(refused.err.contains(bad)) << refused.err.toStdString();
    }
    EXPECT_EQ(Ctl({"--emulator-descriptor", Path("d.bin"), "devices"}, false).code,
              2);  // needs --emulate
}

// Needs hidraw matching to look at every top-level collection of a node.
TEST_F(CliFixture, DevicesListsTheKeyboardWhoseVendorCollectionComesSecond) {
    ASSERT_TRUE(WriteFileAtomic(Path("d.bin"), TwoCollections(false)).IsOk());
    const CtlResult r = Ctl({"--emulator-descriptor", Path("d.bin"), "devices"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("usage page FF19 usage FF19  input 64 output 64"))
        << r.out.toStdString();
}

TEST_F(CliFixture, AppliedProfileIsWhatTheNextProcessReads) {
    // Makes the file without any keyboard; only the later apply and read runs use the emulated
    // one.
    ASSERT_EQ(Ctl({"profile", "default", "3", Path("p.RV57")}, false).code, 0);
    auto bytes = ReadWholeFile(Path("p.RV57"));
    ASSERT_TRUE(bytes.has_value());
    ProfileRecord p;
    ASSERT_TRUE(p.Assign(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->constData()),
                                      static_cast<std::size_t>(bytes->size()))));
    // Checks the file against the library's default before it is edited, so a later mismatch can
    // only come from the edit or from apply.
    EXPECT_EQ(p, ProfileRecord::Default(3));
    p.Span<ProfileRecord::Settings>()[2] = 1;  // brightness
    p.UpdateSum();
    ASSERT_TRUE(WriteFileAtomic(Path("p.RV57"), p.span()).IsOk());

    const CtlResult apply = Ctl({"apply", Path("p.RV57"), "--profile", "3"});
    EXPECT_EQ(apply.code, 0) << apply.err.toStdString();
    const CtlResult read = Ctl({"read"});
    EXPECT_EQ(read.code, 0) << read.err.toStdString();
    QStringList expected = FactoryLines();
    // Brightness 1 instead of 5 takes 4 off the sum, so the checksum goes from 0x805F to 0x805B.
    // The other lines stay as FactoryLines has them, since nothing else in the profile was
    // changed.
    expected[0] = QStringLiteral("settings 0000010001080200050000070108020401000000015b80");
    EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts), expected);

    const auto ini = ReadWholeFile(Path("config/config_RV57.ini"));
    ASSERT_TRUE(ini.has_value());
    // Apply also records the chosen profile as the active one, which is where a later sync would
    // look.
    EXPECT_TRUE(ini->contains("ActiveProfile=3"));
}

// A profile from someone else with a key that starts a program and one that types a command
// with Return: apply lists both in full and refuses them without --trust-keys.
TEST_F(CliFixture, ApplyListsLaunchAndTextKeysAndTakesThemOnlyWhenTrusted) {
    ProfileRecord p = ProfileRecord::Default(0);
    // 224 characters, long enough to show that the listing does not shorten a path and so hide
    // where it leads.
    const QString program =
        QStringLiteral("/srv/share/") + QString(200, QLatin1Char('x')) + "/tool.desktop";
    ASSERT_TRUE(WriteUtf16Buffer(p.ProgramPath(1), program));
    ASSERT_TRUE(WriteUtf16Buffer(p.SendString(2), QStringLiteral("rm -rf ~\tnow\n")));
    p.Span<ProfileRecord::Settings>()[2] = 1;  // brightness: shows whether it reached the keyboard
    p.UpdateSum();
    ASSERT_TRUE(WriteFileAtomic(Path("shared.RV57"), p.span()).IsOk());
    // Keys count from 0 in the record and from 1 in the listing, so index 1 is M2. The tab and
    // line end of the text must appear as \t and \n, which keeps the entry on one line and makes
    // the Return visible.
    const QStringList listing = {"  M2 starts the program " + program,
                                 "  M3 types \"rm -rf ~\\tnow\\n\""};

    const CtlResult refused = Ctl({"apply", Path("shared.RV57")});
    EXPECT_EQ(refused.code, 1);
    // Compares whole lines, so a shortened path or extra text in the entry fails.
    for (const QString& line : listing)
        EXPECT_TRUE(refused.out.split('\n').contains(line)) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains("--trust-keys")) << refused.err.toStdString();
    // A refusal must come before anything is written: the keyboard still has factory contents and
    // no profile file was saved.
    EXPECT_EQ(Ctl({"read"}).out.split('\n', Qt::SkipEmptyParts), FactoryLines());
    EXPECT_FALSE(QFile::exists(Path("config/Default1.RV57")));

    const CtlResult taken = Ctl({"apply", Path("shared.RV57"), "--trust-keys"});
    EXPECT_EQ(taken.code, 0) << taken.err.toStdString();
    for (const QString& line : listing)
        EXPECT_TRUE(taken.out.split('\n').contains(line)) << taken.out.toStdString();
    // Without --profile the record went to the first profile, whose file counts from 1 in its
    // name.
    const auto saved = ReadProfileFile(Path("config/Default1.RV57"));
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(ReadUtf16Buffer(saved.Value().ProgramPath(1)), program);
    // The brightness of 1 makes the settings line differ, which proves that the profile reached
    // the keyboard too.
    EXPECT_NE(Ctl({"read"}).out.split('\n', Qt::SkipEmptyParts), FactoryLines());
}

TEST_F(CliFixture, FileChecksAndUsage) {
    ASSERT_EQ(Ctl({"profile", "default", "0", Path("good.RV57")}, false).code, 0);
    auto good = *ReadWholeFile(Path("good.RV57"));
    QByteArray flipped = good;
    // Changes one bit and nothing else, so the size is still right and only the check of the
    // contents can refuse the file.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x02);
    ASSERT_TRUE(WriteFileAtomic(Path("flipped.RV57"), flipped).IsOk());
    // The extra byte is zero and the rest is intact, so here it is the length that has to be
    // refused.
    ASSERT_TRUE(WriteFileAtomic(Path("long.RV57"), good + QByteArray(1, '\0')).IsOk());

    KeyRecord macro;
    macro.SetAction(GetMacroTemplate());
    // The smallest useful macro: a key goes down, a delay follows, and the same key comes up.
    macro.SetEvents({KeyPressWord(0x04), DelayWord(20), KeyReleaseWord(0x04)});
    SetMacroName(macro, QStringLiteral("Jump"));
    const auto file = MakeMacroFile(macro);
    ASSERT_TRUE(WriteFileAtomic(Path("jump.macro"), file.span()).IsOk());

    struct Case {
        QStringList args;
        int code;
    };
    // Damaged, missing or wrong kinds of file give 1; a missing or surplus argument or a profile
    // number out of range gives 2. Profile numbers run from 0 to 4, so 5 is the first one refused.
    const Case cases[] = {
        {{"profile", "check", Path("good.RV57")}, 0},
        {{"profile", "check", Path("flipped.RV57")}, 1},
        {{"profile", "check", Path("long.RV57")}, 1},
        {{"profile", "check", Path("missing.RV57")}, 1},
        {{"profile", "show", Path("flipped.RV57")}, 1},
        {{"profile", "default", "5", Path("x.RV57")}, 2},
        {{"profile", "check"}, 2},
        {{"macro", "check", Path("jump.macro")}, 0},
        {{"macro", "check", Path("good.RV57")}, 1},
        {{"macro"}, 2},
        {{"apply", Path("flipped.RV57")}, 1},
        {{"apply", Path("good.RV57"), "--profile", "9"}, 2},
        {{"read", "extra"}, 2},
        {{"sync", "extra"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlResult r = Ctl(c.args, false);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // A failing run must say why; a successful one may leave the error stream empty.
        if (c.code != 0) {
            EXPECT_FALSE(r.err.isEmpty());
        }
    }

    const CtlResult show = Ctl({"profile", "show", Path("good.RV57")}, false);
    EXPECT_EQ(show.code, 0);
    // The file was made for profile 0, and both the profile name and the key numbers are shown
    // counting from 1.
    EXPECT_TRUE(show.out.contains("name: PROFILE1"));
    EXPECT_TRUE(show.out.contains("key 1: Button off"));
    EXPECT_TRUE(show.out.contains("repeat speed: 31"));
}

TEST_F(CliFixture, EmulatorFaultsCutTheRunAtTheTransferAsked) {
    struct Usage {
        QStringList args;
    };
    // An unknown fault, a count of 0 (transfers count from 1), a count that is no number, a
    // missing count, and the same fault given twice.
    const Usage usages[] = {
        {{"--emulator-fault", "bogus=1", "read"}},
        {{"--emulator-fault", "fail-at=0", "read"}},
        {{"--emulator-fault", "unplug-at=x", "read"}},
        {{"--emulator-fault", "late-reply", "read"}},
        {{"--emulator-fault", "fail-at=2", "--emulator-fault", "fail-at=3", "read"}},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.args.join(' ').toStdString());
        const CtlResult r = Ctl(u.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_FALSE(r.err.isEmpty());
    }
    // The option is well formed here, but there is no emulated keyboard to apply it to.
    EXPECT_EQ(Ctl({"--emulator-fault", "fail-at=1", "read"}, false).code, 2);

    // The first transfer of a read fails, and so does the read; the next run finds the keyboard.
    const CtlResult failed = Ctl({"--emulator-fault", "fail-at=1", "read"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_FALSE(failed.err.isEmpty());
    // A reply that comes after the time-out fails the read too.
    const CtlResult late = Ctl({"--emulator-fault", "late-reply=1", "read"});
    EXPECT_EQ(late.code, 1);
    // The message separates a time-out from a transfer that failed outright.
    EXPECT_TRUE(late.err.contains("did not answer")) << late.err.toStdString();
    // Pulled out during a sync: the run fails, and the keyboard it left comes back next time.
    const CtlResult unplugged = Ctl({"--emulator-fault", "unplug-at=3", "sync"});
    EXPECT_EQ(unplugged.code, 1);
    const CtlResult read = Ctl({"read"});
    EXPECT_EQ(read.code, 0) << read.err.toStdString();
    // Full factory contents show that the broken sync left no half-written block behind, and that
    // the fault applied only to the run it was given to.
    EXPECT_EQ(read.out.split('\n', Qt::SkipEmptyParts), FactoryLines());
}
