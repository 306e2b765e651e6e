#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/bytes.h"
#include "common/checksum.h"
#include "common/savefile.h"
#include "common/utf16.h"

using namespace rv57;

namespace {

struct Sample : Record<8> {
    using A = Field<std::uint16_t, 0>;
    using B = Field<std::int32_t, 2>;
    using Tail = Bytes<6, 2>;
};
static_assert(Sample::Tail::end == Sample::kSize);

TEST(Records, LittleEndianFields) {
    Sample s;
    s.Set<Sample::A>(0x1234);
    s.Set<Sample::B>(-2);
    EXPECT_EQ(s.bytes, (std::array<std::uint8_t, 8>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(s.Get<Sample::A>(), 0x1234);
    EXPECT_EQ(s.Get<Sample::B>(), -2);
    s.Span<Sample::Tail>()[1] = 9;
    EXPECT_EQ(s.bytes, (std::array<std::uint8_t, 8>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 9}));
    const std::uint8_t wrong[7]{};
    EXPECT_FALSE(s.Assign(wrong));
}

TEST(Records, AdditiveChecksums) {
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0x02};
    EXPECT_EQ(AddSum16(bytes, 0x8032), static_cast<std::uint16_t>(0x8032 + 0x200));
    EXPECT_EQ(AddSum16({}, 0x5678), 0x5678);
    std::vector<std::uint8_t> many(0x20000, 1);  // wraps modulo 2^16
    EXPECT_EQ(AddSum16(many, 0), 0);
    EXPECT_EQ(AddSum8(bytes, 1), static_cast<std::uint8_t>(1 + 0xFF + 0xFF + 2));
}

TEST(Records, Utf16Buffers) {
    std::array<std::uint8_t, 10> buf;
    buf.fill(0xAA);
    EXPECT_TRUE(WriteUtf16Buffer(buf, QStringLiteral("ab")));
    // Terminator, and the rest zeroed.
    EXPECT_EQ(buf, (std::array<std::uint8_t, 10>{'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadUtf16Buffer(buf), QStringLiteral("ab"));
    EXPECT_FALSE(WriteUtf16Buffer(buf, QStringLiteral("abcdefgh")));  // cut to 4 + terminator
    EXPECT_EQ(ReadUtf16Buffer(buf), QStringLiteral("abcd"));
    std::array<std::uint8_t, 4> full{'x', 0, 'y', 0};  // no terminator: whole buffer
    EXPECT_EQ(ReadUtf16Buffer(full), QStringLiteral("xy"));
}

TEST(Records, AtomicWriteReplacesWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(WriteFileAtomic(path, QByteArray("first version")).IsOk());
    ASSERT_TRUE(WriteFileAtomic(path, QByteArray("second")).IsOk());
    EXPECT_EQ(ReadWholeFile(path).value(), QByteArray("second"));
    EXPECT_FALSE(ReadWholeFile(path, 3).has_value());  // larger than allowed
    EXPECT_FALSE(WriteFileAtomic(dir.filePath("missing/f.bin"), QByteArray("x")).IsOk());
}

}  // namespace
