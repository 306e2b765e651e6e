// The light-sync file and the push of the setting: the default record and its sum, files that
// are refused and replaced, and which devices are asked to take part or leave.

#include "lightsync/lightsync.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "common/appservices.h"
#include "common/savefile.h"
#include "device/classdevice.h"

using namespace rv57;

namespace {

// Copies the bytes, so the result outlives the temporary LightSyncFile whose span callers pass in.
QByteArray AsBytes(std::span<const std::uint8_t> s) {
    return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Spelled out rather than taken from Default(), so that a changed default shows up as a failure.
const std::array<std::uint8_t, 48> kDefaultBytes{
    0x01, 0x00, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
    0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
    0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};

// A setting that differs from the default, so a test can tell a file that was read from one that
// was replaced. DeviceTypes 0x5 ticks bits 0 and 2.
LightSyncData Custom() {
    LightSyncData d = LightSyncData::Default();
    d.Set<LightSyncData::Effect>(2);
    d.Set<LightSyncData::DeviceTypes>(0x5);
    d.Set<LightSyncData::CurrentColour>(0x00123456);
    d.SetUserColour(8, 0x00ABCDEF);
    return d;
}

}  // namespace

TEST(LightSyncFile, TheDefaultRecordAndItsSumAreTheKeyboardFamilysOwn) {
    const LightSyncData d = LightSyncData::Default();
    EXPECT_TRUE(std::ranges::equal(d.bytes, kDefaultBytes));
    EXPECT_EQ(LightSyncSum(d.span()), 0x64F0);
    const LightSyncFile f = LightSyncFile::From(d);
    // The sum follows the 48 setting bytes with its low byte first: 0x64F0 is stored as F0, 64.
    EXPECT_EQ(f[48], 0xF0);
    EXPECT_EQ(f[49], 0x64);
    EXPECT_EQ(f.Setting(), d);
}

TEST(LightSyncFile, LoadKeepsAGoodFileAndReplacesEveryBadOneByTheDefault) {
    const QByteArray good = AsBytes(LightSyncFile::From(Custom()).span());
    QByteArray badSum = good;
    badSum[49] = static_cast<char>(badSum[49] ^ 0x01);
    QByteArray badData = good;
    badData[3] = static_cast<char>(badData[3] + 1);  // the sum no longer fits the data
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // none: no file
        bool valid;
    };
    const Case cases[] = {
        {"good", good, true},
        {"missing", std::nullopt, false},
        {"empty", QByteArray(), false},
        {"short", good.left(49), false},
        {"long", good + QByteArray(1, '\0'), false},
        {"sum changed", badSum, false},
        {"data changed", badData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the count of kept copies below from including another
        // case's file.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QLatin1String(kLightSyncFileName));
        const QString other = QDir(dir.path()).filePath(QStringLiteral("Default1.RV57"));
        ASSERT_TRUE(WriteFileAtomic(other, QByteArray("user's own file")).IsOk());
        // A missing file and an empty one differ: the missing one is replaced quietly, while the
        // empty one counts as damaged and is kept and reported.
        if (c.content) {
            ASSERT_TRUE(WriteFileAtomic(path, *c.content).IsOk());
        }
        LightSyncState state;
        state.working.Set<LightSyncData::Effect>(0);
        QStringList told;
        PlainAppServices tell(QString(), dir.path());
        tell.onTellUser = [&](const QString& text) { told << text; };
        // Services() is shared by the whole program, so the previous one is put back before tell
        // goes out of scope; otherwise the pointer would outlive the object. EXPECT_EQ does not
        // return on failure, so the restore still runs.
        AppServices* previous = Services();
        SetServices(&tell);
        EXPECT_EQ(LoadLightSync(dir.path(), state), c.valid);
        SetServices(previous);
        // A damaged file is kept beside the new one, and the user hears of it.
        const bool damaged = c.content && !c.valid;
        const QStringList kept =
            QDir(dir.path())
                .entryList({QLatin1String(kLightSyncFileName) + QStringLiteral(".damaged-*")},
                           QDir::Files);
        ASSERT_EQ(kept.size(), damaged ? 1 : 0);
        if (damaged) {
            EXPECT_EQ(ReadWholeFile(QDir(dir.path()).filePath(kept.front())), *c.content);
        }
        EXPECT_EQ(told.size(), damaged ? 1 : 0);
        const LightSyncData expected = c.valid ? Custom() : LightSyncData::Default();
        EXPECT_EQ(state.saved, expected);
        EXPECT_EQ(state.working, expected);
        // A refused file is written again as the default, ending with its sum F0 64.
        EXPECT_EQ(*ReadWholeFile(path),
                  c.valid ? good : AsBytes(LightSyncFile::From(expected).span()));
        EXPECT_EQ(*ReadWholeFile(other), QByteArray("user's own file"));
    }
}

TEST(LightSyncFile, ParseSaysWhyAFileIsRefused) {
    const Result<LightSyncData> shortFile = ParseLightSyncFile(QByteArray(10, '\0'));
    ASSERT_TRUE(shortFile.IsError());
    EXPECT_NE(shortFile.Err().Reason().find("10 bytes"), std::string::npos);
    QByteArray f = AsBytes(LightSyncFile::From(LightSyncData::Default()).span());
    // The stored sum becomes 0x6400, so "64f0" in the reason has to be the sum worked out from the
    // data.
    f[48] = 0;
    const Result<LightSyncData> p = ParseLightSyncFile(f);
    ASSERT_TRUE(p.IsError());
    EXPECT_NE(p.Err().Reason().find("64f0"), std::string::npos);
}

TEST(LightSyncFile, SaveNeedsTheFolderAndWritesTheSum) {
    QTemporaryDir dir;
    LightSyncState state;
    // Only saved is filled in, and that is what the file has to hold; working is left as
    // constructed.
    state.saved = Custom();
    // Saving does not create the folder: the call fails and leaves nothing behind.
    EXPECT_TRUE(SaveLightSync(dir.filePath(QStringLiteral("missing")), state).IsError());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    ASSERT_TRUE(SaveLightSync(dir.path(), state).IsOk());
    LightSyncState back;
    EXPECT_TRUE(LoadLightSync(dir.path(), back));
    EXPECT_EQ(back.saved, Custom());
}

namespace {

// A device of the family with a light-sync mask, recording what it was asked.
class SyncDevice : public TClassDevice {
public:
    // mask and supports are separate so that a test can build a device with a mask but no support,
    // and one with support but mask 0; neither may be asked.
    SyncDevice(int mask, bool supports)
        : TClassDevice(0x1234, 0x5678), mask_(mask), supports_(supports) {}
    // A null data pointer is how a device is told to leave light sync, so withData is all that is
    // kept of the setting.
    struct Call {
        bool withData;
        bool commit, preview;
    };
    std::vector<Call> calls;
    void LightSyncUpdate(const LightSyncData* data, bool commit, bool preview) override {
        calls.push_back({data != nullptr, commit, preview});
    }
    bool SupportsLightSync() const override { return supports_; }
    int LightSyncMask() const override { return mask_; }
    std::uint8_t CommandReportId() const override { return 0; }
    void DeleteSettingsFiles() override {}
    QString DeviceImagePath() const override { return {}; }
    void GetModelName(QString& name) const override { name = QStringLiteral("test"); }
    std::uint16_t MinFirmwareVersion() const override { return 0; }
    std::uint16_t MaxFirmwareVersion() const override { return 0xFFFF; }
    QString ProfileFileExtension() const override { return {}; }
    QString ProfileFileDescription() const override { return {}; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int FirmwareUpdateMethod() const override { return 0; }
    QString FirmwareFileMask() const override { return {}; }
    QString FirmwareNamePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const QString&, int&, int&) const override { return false; }

private:
    int mask_;
    bool supports_;
};

}  // namespace

TEST(LightSyncApply, DevicesTakePartByTheirMaskAndTheTickedTypes) {
    // A keyboard (bit 0), a mouse (bit 1), a device without light sync and one with mask 0.
    SyncDevice keyboard(1 << kLightSyncTypeKeyboard, true), mouse(1 << kLightSyncTypeMouse, true),
        without(1, false), maskless(0, true);
    // Virtual mode makes a device count as available without hardware behind it.
    for (SyncDevice* d : {&keyboard, &mouse, &without, &maskless}) d->SetVirtualMode(true);
    std::vector<TClassDevice*> table{&keyboard, &mouse, &without, &maskless};
    const auto at = [&](int i) { return table[static_cast<std::size_t>(i)]; };
    // Calls pile up across ApplyLightSync() runs, so they are cleared before a step that checks
    // their number.
    const auto reset = [&] {
        for (SyncDevice* d : {&keyboard, &mouse, &without, &maskless}) d->calls.clear();
    };

    // Only the keyboard ticked: the mouse leaves light sync.
    LightSyncData data = LightSyncData::Default();
    data.Set<LightSyncData::DeviceTypes>(1u << kLightSyncTypeKeyboard);
    // The result counts the devices asked, leaving ones included. The ticked types are 0x1: the
    // keyboard's mask 0x1 shares a bit and gets the data, the mouse's 0x2 does not and gets null
    // with both flags off, although commit was passed as true. The -1 means that the call is not
    // limited to one type.
    EXPECT_EQ(ApplyLightSync(at, 4, &data, true, false, -1), 2);
    ASSERT_EQ(keyboard.calls.size(), 1u);
    EXPECT_TRUE(keyboard.calls[0].withData && keyboard.calls[0].commit);
    ASSERT_EQ(mouse.calls.size(), 1u);
    EXPECT_FALSE(mouse.calls[0].withData || mouse.calls[0].commit || mouse.calls[0].preview);
    EXPECT_TRUE(without.calls.empty());
    EXPECT_TRUE(maskless.calls.empty());

    // Unticking the keyboard icon asks keyboard devices only.
    reset();
    data.Set<LightSyncData::DeviceTypes>(0);
    // The last argument narrows the call to devices whose mask has bit 0, so the mouse is passed
    // over instead of being asked to leave. The keyboard is no longer ticked and gets null even
    // though data is given.
    EXPECT_EQ(ApplyLightSync(at, 4, &data, false, true, kLightSyncTypeKeyboard), 1);
    ASSERT_EQ(keyboard.calls.size(), 1u);
    EXPECT_FALSE(keyboard.calls[0].withData);
    EXPECT_TRUE(mouse.calls.empty());

    // No data: every taking part device leaves the preview.
    reset();
    EXPECT_EQ(ApplyLightSync(at, 4, nullptr, false, false, -1), 2);
    EXPECT_FALSE(keyboard.calls.at(0).withData);
    EXPECT_FALSE(mouse.calls.at(0).withData);

    // A device that is not available is not asked.
    reset();
    mouse.SetVirtualMode(false);
    // No type is ticked any more, so the keyboard is asked to leave and makes up the count of 1;
    // with the mouse available it would be 2.
    EXPECT_EQ(ApplyLightSync(at, 4, &data, false, true, -1), 1);
    EXPECT_TRUE(mouse.calls.empty());
}
