// The unlock records as model data: the compiled-in file, and refusal of damaged text.

#include "update/unlockrecords.h"

#include <gtest/gtest.h>

#include "../../support/qtapp.h"
#include "emulator/bootloader.h"

namespace rv57::fw {
namespace {

TEST(UnlockRecords, TheModelDataHoldsNineRecordsTheKeyboardAlsoReads) {
    test::EnsureCoreApp();
    const auto& records = Rv57UnlockRecords();
    ASSERT_TRUE(records.has_value());
    // The emulated boot loader reads its own copy; both must agree on the seven bytes it checks.
    const emu::UnlockSequence& keyboard = emu::DefaultUnlockSequence();
    for (std::size_t i = 0; i < kUnlockRecordCount; ++i)
        EXPECT_TRUE(std::equal(keyboard[i].begin(), keyboard[i].end(), (*records)[i].begin() + 1))
            << i;
    EXPECT_EQ(std::string((*records)[2].begin() + 1, (*records)[2].end()), "RV57BLD");
}

TEST(UnlockRecords, DamagedTextIsRefusedWithItsLine) {
    const QByteArray line = "06 01 02 03 04 05 06 07\n";
    struct Case {
        const char* name;
        QByteArray text;
        const char* why;
    };
    const Case cases[] = {
        {"eight records", line.repeated(8), "8 records"},
        {"ten records", line.repeated(10), "line 10: more than nine"},
        {"short record", line.repeated(3) + "06 01 02\n", "line 4: fewer than eight"},
        {"not a byte", "# comment\n06 01 02 03 04 05 06 1G7\n", "line 2: \"1G7\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<UnlockRecords> parsed = ParseUnlockRecords(c.text);
        ASSERT_TRUE(parsed.IsError());
        EXPECT_NE(parsed.Err().Reason().find(c.why), std::string::npos) << parsed.Err().Reason();
        EXPECT_FALSE(emu::ParseUnlockSequence(c.text).has_value());
    }
    EXPECT_TRUE(ParseUnlockRecords("\n# nine\n" + line.repeated(9) + "\n").IsOk());
}

}  // namespace
}  // namespace rv57::fw
