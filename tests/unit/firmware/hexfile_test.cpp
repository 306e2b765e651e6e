// The Intel HEX loader and writer: files made by standard tools, bad lines, round trips.

#include "firmware/hexfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <utility>

#include "imagemaker.h"

namespace rv57::fw {
namespace {

// The reason of a refused load, for the failure message ("" when it loaded).
std::string Why(const Result<void>& r) {
    return r.IsOk() ? std::string() : r.Err().Reason();
}

// The case of a refusal and the line its reason names ("line 3"); None when it loaded.
std::pair<HexError, std::string> Refusal(const Result<void>& r) {
    // A loaded file gives None with an empty line text, so a case that should have been refused
    // fails on both halves of the pair.
    if (r.IsOk()) return {HexError::None, {}};
    const std::string& why = r.Err().Reason();
    return {HexErrorOf(r.Err()), why.substr(0, why.find(':'))};
}

// Builds the expected pair in the same shape as Refusal, so that the two compare with one
// EXPECT_EQ. Lines count from 1, as in the loader's reasons.
std::pair<HexError, std::string> AtLine(HexError error, std::size_t line) {
    return {error, "line " + std::to_string(line)};
}

// The same seed gives the same bytes on every run, because the output of mt19937 is fixed by the
// C++ standard. Each value is cut to its low eight bits.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(random());
    return v;
}

// Returns the content of the file the tool wrote, not what it printed. The checks are EXPECT and
// not ASSERT because a fatal gtest assertion can only stand in a function that returns void; after
// a failure the caller goes on with whatever could be read.
std::string RunTool(const QString& program, const QStringList& args, const QString& output) {
    QProcess p;
    p.start(program, args);
    // The wait is in milliseconds and also returns false when the program could not be started, so
    // a tool that is not installed fails here.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    // Opened without QIODevice::Text, so carriage returns reach the caller unchanged.
    QFile f(output);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << program.toStdString() << " made no file";
    return f.readAll().toStdString();
}

// The text with every carriage return dropped (objcopy ends its lines with CR LF).
std::string Lf(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for a negative value other
    // than EOF, and char may be signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects lines that end in a bare line feed: text that already has CR LF would come out as CR CR
// LF. The tool test therefore runs Lf first.
std::string Crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// One way to present a tool's output to the loader. The flags are applied in the order Lf, Lower,
// Crlf, starting from the objcopy or the srec_cat text.
struct ToolCase {
    const char* name;
    bool srecord;    // srec_cat with 32-byte records and an extended linear address record
    bool lowerCase;  // the tool writes upper case; the file is turned to lower case
    bool crlf;
};

TEST(HexToolFiles, LoadToTheirAddresses) {
    QTemporaryDir dir;
    // 1000 bytes make 62 records of 16 with 8 bytes left over, or 31 records of 32 with 8 left
    // over, so both tools end on a short record.
    const std::vector<std::uint8_t> payload = RandomBytes(1000, 7);  // a short last record
    const QString bin = dir.filePath("app.bin");
    ASSERT_TRUE(WriteFileAtomic(bin, payload).IsOk());
    const QString hex16 = dir.filePath("objcopy.hex"), hex32 = dir.filePath("srec.hex");
    const std::string objcopy =
        RunTool("objcopy",
                {"-I", "binary", "-O", "ihex", "--change-addresses", "0x8000", bin, hex16}, hex16);
    const std::string srec = RunTool(
        "srec_cat",
        {bin, "-binary", "-offset", "0x8000", "-o", hex32, "-intel", "-Output_Block_Size", "32"},
        hex32);
    // Checks that the tools really wrote the forms the cases are named after. ":108000" is a
    // record of 0x10 bytes at address 0x8000, and ":208000" one of 0x20 bytes. The extended
    // address record carries an upper half of zero, so it is valid and moves nothing.
    ASSERT_NE(objcopy.find(":108000"), std::string::npos) << objcopy.substr(0, 60);
    ASSERT_NE(srec.find(":020000040000FA"), std::string::npos) << "no extended address record";
    ASSERT_NE(srec.find(":208000"), std::string::npos) << srec.substr(0, 80);

    const ToolCase cases[] = {
        {"objcopy", false, false, false},          {"objcopy lower", false, true, false},
        {"objcopy crlf", false, false, true},      {"srec_cat", true, false, false},
        {"srec_cat lower crlf", true, true, true},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs are brought to bare line feeds first, so the line ending depends on the
        // case's crlf flag alone and not on the tool.
        std::string text = Lf(c.srecord ? srec : objcopy);
        if (c.lowerCase) text = Lower(text);
        if (c.crlf) text = Crlf(text);
        FirmwareImage image;
        // Address 0 lies outside the payload, so this zero would survive in the comparison below
        // if the load only wrote the bytes it was given.
        image.Data()[0] = 0;  // a load starts from a blank image
        const auto r = LoadHexText(text, image);
        ASSERT_TRUE(r.IsOk()) << Why(r);
        // The whole image is compared: the payload covers 0x8000 to 0x83E7 and every other byte
        // must be 0xFF.
        std::vector<std::uint8_t> expected(kImageSize, 0xFF);
        std::copy(payload.begin(), payload.end(), expected.begin() + 0x8000);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.Data().begin()));
        EXPECT_EQ(image.ImageSum(), FirmwareImage::ComputeImageSum(image.Data()));
    }
}

TEST(HexToolFiles, DataAbove64KIsRefused) {
    QTemporaryDir dir;
    const QString bin = dir.filePath("app.bin"), hex = dir.filePath("high.hex");
    ASSERT_TRUE(WriteFileAtomic(bin, RandomBytes(64, 3)).IsOk());
    const std::string text = RunTool(
        "objcopy", {"-I", "binary", "-O", "ihex", "--change-addresses", "0x10000", bin, hex}, hex);
    FirmwareImage image;
    const auto r = LoadHexText(text, image);
    EXPECT_EQ(Refusal(r), AtLine(HexError::HighAddress, 1));
}

// One refused text. The line is the 1-based number of the bad line within the text, so cases that
// begin with a good record expect 2.
struct BadCase {
    const char* name;
    std::string text;
    HexError error;
    std::size_t line;
};

TEST(HexLoader, RefusesBadLinesNamingTheLine) {
    // Count 4, address 0, type 0 and the data add up to 0x0E; the checksum 0xF2 brings the total
    // to 0x100, whose low byte is zero.
    const std::string good = ":0400000001020304F2\n";
    const std::string maxRecord = [] {
        // 122 data bytes: the longest record within 255 characters.
        FirmwareImage image;
        // A record of n data bytes takes 1 + 2 * (n + 5) characters: the colon, then count, two
        // address bytes, type, data and checksum in hex. For 122 that is 255, and for 123 it would
        // be 257.
        for (std::size_t i = 0; i < 122; ++i) image.Data()[i] = static_cast<std::uint8_t>(i);
        return WriteHexText(image.Data(), 0, 121, {.recordSize = 122});
    }();
    // The index of the first line feed equals the length of the first line, so this proves that
    // the record sits exactly on the limit.
    ASSERT_EQ(maxRecord.find('\n'), 255u);
    // Puts an extra 0 between the colon and the other 254 characters, 256 in all. The digits are
    // now odd in number too, so expecting LineTooLong also fixes that the length is judged first.
    const std::string tooLong = ":0" + maxRecord.substr(1, 254);  // one character over
    // The records meant for later checks have a correct checksum, so the named fault is the one
    // that is met. "Count disagrees" raises the count to 5 and lowers the sum to 0xF1 to match;
    // "past 0xFFFF" puts its second byte at 0x10000. The case with a space has 19 characters after
    // the colon, an odd number, and still expects BadDigit, so digits are checked before pairs.
    const BadCase cases[] = {
        {"blank line", good + "\n" + good, HexError::NoColon, 2},
        {"blank CR-only line", good + "\r\n:00000001FF\n", HexError::NoColon, 2},
        {"no colon", "0400000001020304F2\n", HexError::NoColon, 1},
        {"letter outside hex", good + ":0400000001020G04F2\n", HexError::BadDigit, 2},
        {"space inside", ":04000000 01020304F2\n", HexError::BadDigit, 1},
        {"odd digits", ":0400000001020304F\n", HexError::OddDigits, 1},
        {"wrong checksum", ":0400000001020304F3\n", HexError::BadChecksum, 1},
        {"count disagrees", ":0500000001020304F1\n", HexError::LengthMismatch, 1},
        {"too short", ":FF01\n", HexError::TooShort, 1},
        {"past 0xFFFF", ":02FFFF00AABB9B\n", HexError::PastEnd, 1},
        {"segment base", ":020000021000EC\n", HexError::HighAddress, 1},
        {"linear base", ":020000040001F9\n", HexError::HighAddress, 1},
        {"line over 255", tooLong + "\n", HexError::LineTooLong, 1},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        const auto r = LoadHexText(c.text, image);
        EXPECT_EQ(Refusal(r), AtLine(c.error, c.line)) << Why(r);
        if (r.IsError()) {
            // Every refusal has the same general kind; only HexErrorOf tells the cases apart.
            EXPECT_EQ(r.Err().Kind(), ErrorKind::Invalid);
        }
    }
    FirmwareImage image;
    EXPECT_TRUE(LoadHexText(maxRecord, image).IsOk()) << "a 255-character line is allowed";
}

TEST(HexLoader, LineRulesAndWhatAFailureLeaves) {
    FirmwareImage image;
    // A last line without a line feed counts; other record types pass their sum and are ignored.
    ASSERT_TRUE(
        LoadHexText(":020000040000FA\n:0400000305060708DF\n:0400100001020304E2", image).IsOk());
    // The third record has no line feed and holds 1 to 4 for addresses 0x10 to 0x13. The type 3
    // record before it carries 5 to 8 at address 0, which would show in byte 0 if its type were
    // not looked at.
    EXPECT_EQ(image.Data()[0x10], 1);
    EXPECT_EQ(image.Data()[0x13], 4);
    EXPECT_EQ(image.Data()[0], 0xFF) << "a start address record is not data";
    // An empty text is no records at all: a blank image.
    ASSERT_TRUE(LoadHexText("", image).IsOk());
    // 65536 * 0xFF is 0xFF0000, which is zero in its low 16 bits.
    EXPECT_EQ(image.ImageSum(), 0);  // 65536 times 0xFF
    // The image keeps the records before a bad line; the next load starts from blank again.
    EXPECT_FALSE(LoadHexText(":0400100001020304E2\nbad\n", image).IsOk());
    EXPECT_EQ(image.Data()[0x10], 1);
    // An end record alone brings no data, so byte 0x10 can only be 0xFF again if the load blanked
    // the image first.
    ASSERT_TRUE(LoadHexText(":00000001FF\n", image).IsOk());
    EXPECT_EQ(image.Data()[0x10], 0xFF);
}

TEST(HexLoader, LinesLoadLikeText) {
    const FirmwareImage source = test::MakeApplicationImage(0x0102, 0x9000);
    const std::string text = WriteHexText(source.Data(), 0, kImageSize - 1, {.crlf = true});
    // Splitting at the line feed leaves a carriage return at the end of each line, so LoadHexLines
    // has to accept it. SkipEmptyParts drops the empty piece after the last line feed, which would
    // otherwise count as a blank line and be refused.
    const QStringList lines =
        QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    FirmwareImage fromLines;
    ASSERT_TRUE(LoadHexLines(lines, fromLines).IsOk());
    EXPECT_EQ(fromLines.Record(), source.Record());
    EXPECT_EQ(fromLines.ImageSum(), source.ImageSum());

    QStringList withBlank = lines;
    withBlank.insert(3, QString());
    const auto r = LoadHexLines(withBlank, fromLines);
    EXPECT_EQ(Refusal(r), AtLine(HexError::NoColon, 4));
    QStringList wide = lines;
    // Index 1 is the first digit after the colon. The character counts as a decimal digit in
    // Unicode, so a check by Unicode class would let it through.
    wide[0].replace(1, 1, QChar(0x0661));  // an Arabic-Indic digit one is not a hex digit
    EXPECT_EQ(Refusal(LoadHexLines(wide, fromLines)), AtLine(HexError::BadDigit, 1));
}

TEST(HexWriter, EveryImageRoundTrips) {
    std::mt19937 random(99);
    FirmwareImage full;
    for (auto& b : full.Data()) b = static_cast<std::uint8_t>(random());
    // The last byte is given a fixed value other than 0xFF, so a writer that stopped one address
    // early would be caught.
    full.Data()[kImageSize - 1] = 0x5A;  // the last address too
    const FirmwareImage sparse = test::MakeApplicationImage(0x0006, 0xEBFF);
    const FirmwareImage* sources[] = {&full, &sparse};
    for (const FirmwareImage* source : sources) {
        // 1 is the smallest record, 16 and 32 are the sizes of the tool files above, and 122 is
        // the largest that fits in a line. 65536 is not a multiple of 122: 537 full records leave
        // 22 bytes.
        for (std::size_t size : {1u, 16u, 32u, 122u}) {
            for (bool lower : {false, true}) {
                for (bool crlf : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << " lower " << lower << " crlf " << crlf);
                    const std::string text =
                        WriteHexText(source->Data(), 0, kImageSize - 1,
                                     {.recordSize = size, .lowerCase = lower, .crlf = crlf});
                    FirmwareImage back;
                    const auto r = LoadHexText(text, back);
                    ASSERT_TRUE(r.IsOk()) << Why(r);
                    EXPECT_EQ(back.Record(), source->Record());
                    // Looks for the letter in the case that must not occur. The data is
                    // pseudo-random, so hex digits of that value do turn up in the text.
                    EXPECT_EQ(text.find(lower ? 'A' : 'a'), std::string::npos);
                }
            }
        }
    }
}

}  // namespace
}  // namespace rv57::fw
