/*
 * Covers byte-level helpers: fixed-size records with little-endian fields, additive checksums,
 * UTF-16 text buffers and whole-file saves. The first three work on arrays in memory and are
 * compared byte for byte or sum for sum. The save tests work in a temporary folder and check the
 * content, the kind and words of an error, and which names remain. A failed save must leave the
 * old file as it was, and the sweep for leftover temporary files must spare those of a living
 * process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>

#include "common/bytes.h"
#include "common/checksum.h"
#include "common/savefile.h"
#include "common/utf16.h"

using namespace rv57;

namespace {

// The number after a field's type is its byte offset: A takes bytes 0 and 1, B bytes 2 to 5.
// Bytes<6, 2> is an offset and a length, so Tail takes 6 and 7.
struct Sample : Record<8> {
    using A = Field<std::uint16_t, 0>;
    using B = Field<std::int32_t, 2>;
    using Tail = Bytes<6, 2>;
};
// Stops the build when the last field no longer ends where the record does: 6 + 2 = 8.
static_assert(Sample::Tail::end == Sample::kSize);

TEST(Records, LittleEndianFields) {
    Sample s;
    s.Set<Sample::A>(0x1234);
    // -2 is 0xFFFFFFFE in 32 bits, stored lowest byte first as FE FF FF FF.
    s.Set<Sample::B>(-2);
    EXPECT_EQ(s.bytes, (std::array<std::uint8_t, 8>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(s.Get<Sample::A>(), 0x1234);
    EXPECT_EQ(s.Get<Sample::B>(), -2);
    // The span is a view into the record, not a copy: element 1 of Tail is byte 7 of the record.
    s.Span<Sample::Tail>()[1] = 9;
    EXPECT_EQ(s.bytes, (std::array<std::uint8_t, 8>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 9}));
    const std::uint8_t wrong[7]{};
    // Seven bytes for a record of eight are refused, not padded.
    EXPECT_FALSE(s.Assign(wrong));
}

TEST(Records, AdditiveChecksums) {
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0x02};
    // 0xFF + 0xFF + 0x02 is 0x200, and the second argument is the sum's starting value. With no
    // bytes the start comes back unchanged.
    EXPECT_EQ(AddSum16(bytes, 0x8032), static_cast<std::uint16_t>(0x8032 + 0x200));
    EXPECT_EQ(AddSum16({}, 0x5678), 0x5678);
    std::vector<std::uint8_t> many(0x20000, 1);  // wraps modulo 2^16
    // 0x20000 ones add up to twice 2^16, which leaves 0.
    EXPECT_EQ(AddSum16(many, 0), 0);
    // 1 + 255 + 255 + 2 is 513, or 0x201, of which 8 bits keep 1.
    EXPECT_EQ(AddSum8(bytes, 1), static_cast<std::uint8_t>(1 + 0xFF + 0xFF + 2));
}

TEST(Records, Utf16Buffers) {
    std::array<std::uint8_t, 10> buf;
    // The filler makes any byte that the writer leaves alone show up in the comparison.
    buf.fill(0xAA);
    EXPECT_TRUE(WriteUtf16Buffer(buf, QStringLiteral("ab")));
    // Terminator, and the rest zeroed.
    EXPECT_EQ(buf, (std::array<std::uint8_t, 10>{'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadUtf16Buffer(buf), QStringLiteral("ab"));
    // False tells that the text was cut, but the shortened text is still written and can be read
    // back.
    EXPECT_FALSE(WriteUtf16Buffer(buf, QStringLiteral("abcdefgh")));  // cut to 4 + terminator
    EXPECT_EQ(ReadUtf16Buffer(buf), QStringLiteral("abcd"));
    std::array<std::uint8_t, 4> full{'x', 0, 'y', 0};  // no terminator: whole buffer
    EXPECT_EQ(ReadUtf16Buffer(full), QStringLiteral("xy"));
}

TEST(Records, AtomicWriteReplacesWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(WriteFileAtomic(path, QByteArray("first version")).IsOk());
    // The second content is shorter than the first: written over it without truncation, the file
    // would read "secondversion".
    ASSERT_TRUE(WriteFileAtomic(path, QByteArray("second")).IsOk());
    EXPECT_EQ(ReadWholeFile(path).value(), QByteArray("second"));
    // The limit refuses the six-byte file; it does not return its first three bytes.
    EXPECT_FALSE(ReadWholeFile(path, 3).has_value());  // larger than allowed
    EXPECT_FALSE(WriteFileAtomic(dir.filePath("missing/f.bin"), QByteArray("x")).IsOk());
}

// A file reached through a chain of links gets the new content; the links stay links.
TEST(Records, AtomicWriteThroughLinksWritesTheirLastTarget) {
    QTemporaryDir dir;
    const QString file = dir.filePath("file.bin"), near = dir.filePath("near.bin"),
                  far = dir.filePath("far.bin");
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("old")).IsOk());
    // The link targets are relative names, so they count from the folder of the link, not from the
    // working directory.
    ASSERT_TRUE(QFile::link("file.bin", near));
    ASSERT_TRUE(QFile::link("near.bin", far));
    for (const QString& given : {near, far}) {
        SCOPED_TRACE(given.toStdString());
        // The path itself is the content, so each round writes different bytes and a save that did
        // nothing would be noticed.
        const QByteArray content = given.toUtf8();
        ASSERT_TRUE(WriteFileAtomic(given, content).IsOk());
        EXPECT_EQ(ReadWholeFile(file).value(), content);
        EXPECT_TRUE(QFileInfo(near).isSymLink());
        EXPECT_TRUE(QFileInfo(far).isSymLink());
    }
}

// Saves that cannot be made say which file and why, and leave what was there; reads refuse
// what is not a regular file instead of blocking on it.
TEST(Records, FailedSavesNameTheFileAndKeepTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(WriteFileAtomic(path, QByteArray("old")).IsOk());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Nothing opens the other end of this pipe, so an ordinary blocking open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    struct Case {
        QString path;
        ErrorKind kind;
        const char* words;
    };
    const Case cases[] = {
        {dir.filePath("missing/f.bin"), ErrorKind::NotFound, "no such file"},
        {dir.filePath("folder"), ErrorKind::Invalid, "not a regular file"},
        {dir.filePath("fifo"), ErrorKind::Invalid, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto r = WriteFileAtomic(c.path, QByteArray("new"));
        ASSERT_TRUE(r.IsError());
        EXPECT_EQ(r.Err().Kind(), c.kind);
        EXPECT_NE(r.Err().Reason().find(c.path.toStdString()), std::string::npos);
        EXPECT_NE(r.Err().Reason().find(c.words), std::string::npos) << r.Err().Reason();
    }
    // The errors a full disk, a read-only file system and a refused permission give.
    EXPECT_EQ(ErrorFromErrno(ENOSPC, path).Kind(), ErrorKind::NoSpace);
    EXPECT_EQ(ErrorFromErrno(EROFS, path).Kind(), ErrorKind::ReadOnly);
    EXPECT_EQ(ErrorFromErrno(EACCES, path).Kind(), ErrorKind::Permission);
    // The three failed saves had other targets in the same folder; the file already there must be
    // unchanged.
    EXPECT_EQ(ReadWholeFile(path), QByteArray("old"));

    const auto fifo = ReadRegularFile(dir.filePath("fifo"));
    ASSERT_TRUE(fifo.IsError());
    EXPECT_NE(fifo.Err().Reason().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(ReadRegularFile(dir.filePath("folder")).IsError());
    // Nothing of the failed saves is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"f.bin", "fifo"}));
}

TEST(Records, OnlyTheTemporaryFilesOfEndedProcessesAreRemoved) {
    QTemporaryDir dir;
    // A process that has ended, and this one, which is alive.
    QProcess ended;
    ended.start("sleep", {"0.05"});
    ASSERT_TRUE(ended.waitForStarted());
    // The id has to be taken while the process runs, since QProcess gives 0 once it has finished.
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_TRUE(WriteFileAtomic(dir.filePath("keep.bin"), QByteArray("x")).IsOk());
    const QString stale = QStringLiteral(".Default1.RV57.saving-%1-0000abcd").arg(gone);
    const QString live = QStringLiteral(".Default2.RV57.saving-%1-0000abcd").arg(::getpid());
    // With no process id in the name, nothing shows that its writer has ended, so the file must
    // stay.
    const QString other = QStringLiteral(".mine.saving-notapid");
    for (const QString& n : {stale, live, other})
        ASSERT_TRUE(WriteFileAtomic(dir.filePath(n), QByteArray("part")).IsOk());
    // The return value counts the removed files. The names are what decide: all four files were
    // written by this same process.
    EXPECT_EQ(RemoveStaleSaveFiles(dir.path()), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(stale)));
    EXPECT_TRUE(QFile::exists(dir.filePath(live)));
    EXPECT_TRUE(QFile::exists(dir.filePath(other)));
    EXPECT_TRUE(QFile::exists(dir.filePath("keep.bin")));
}

}  // namespace
