// The model's reply dispatcher, checksums and firmware file names, without a keyboard.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>

#include "../../support/qtapp.h"
#include "common/appservices.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"

using namespace rv57;

namespace {

// Records what the model posts instead of sending it anywhere. Only the last message is kept, and
// 77 is an arbitrary handle that a test can recognise in lParam.
class PostingServices : public PlainAppServices {
public:
    using PlainAppServices::PlainAppServices;
    void PostPrivateMessage(unsigned m, std::uintptr_t w, std::intptr_t l) override {
        message = m;
        wParam = w;
        lParam = l;
    }
    std::intptr_t ApplicationHandle() const override { return 77; }
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Gives each test a fresh model with its own temporary folders. The services must be registered
// before the model is built and stay registered until it is gone, hence the order in SetUp and the
// reverse order in TearDown.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        services =
            std::make_unique<PostingServices>(dir.path() + "/skins/", dir.path() + "/config/");
        SetServices(services.get());
        model = std::make_unique<TClassDeviceRV57>();
        model->CreatePages(services->SkinsFolder(), nullptr, 0, 0);
    }
    void TearDown() override {
        model.reset();
        SetServices(nullptr);
    }
    // Passes the data without the report id, which goes separately. The result says whether the
    // model took the report, not whether it changed anything.
    bool Deliver(std::vector<std::uint8_t> data, std::uint8_t id = kCommandReportId) {
        return model->HandleInputReport(id, data.data(), static_cast<std::uint16_t>(data.size()));
    }
    // Lays out a read reply: command, address with the low byte first, count, then data. Address
    // 0x02D1 becomes 0xD1, 0x02. The data area is filled to the end whatever the count says, so a
    // model that stores more than count bytes is found out.
    static std::vector<std::uint8_t> ReadReply(std::uint16_t address, std::uint8_t count,
                                               std::uint8_t fill) {
        std::vector<std::uint8_t> r(kReplySize, 0);
        r[0] = kCmdReadMemory;
        r[1] = static_cast<std::uint8_t>(address);
        r[2] = static_cast<std::uint8_t>(address >> 8);
        r[3] = count;
        std::fill(r.begin() + 4, r.end(), fill);
        return r;
    }

    QTemporaryDir dir;
    std::unique_ptr<PostingServices> services;
    std::unique_ptr<TClassDeviceRV57> model;
};

}  // namespace

TEST_F(ModelFixture, ReadRepliesLandInTheirBlockOrAreDropped) {
    // The whole image is compared, so a reply that spills into its neighbours shows. The
    // blocks start at 0x0000 (settings), 0x0100 (lighting) and 0x0380 (keys).
    KeyboardImage expected = model->Keyboard();
    // A count above 59 stores 59 bytes.
    ASSERT_TRUE(Deliver(ReadReply(0x0380, 200, 0xAA)));
    // The reply has 63 bytes and four of them are header, so 59 is all it can carry. They land at
    // 0x0380 to 0x03BA.
    std::fill_n(expected.Span<KeyboardImage::Keys>().begin(), 59, 0xAA);
    EXPECT_EQ(model->Keyboard(), expected);

    // 0x0004 + 19 is 0x0017, the first address after the settings block.
    ASSERT_TRUE(Deliver(ReadReply(0x0004, 19, 0x11)));  // ends at the settings' last byte
    std::fill_n(expected.Span<KeyboardImage::Settings>().begin() + 0x0004, 19, 0x11);
    EXPECT_EQ(model->Keyboard(), expected);
    ASSERT_TRUE(Deliver(ReadReply(0x02D1, 57, 0x22)));  // ends exactly at 0x30A
    std::fill_n(expected.Span<KeyboardImage::Lighting>().begin() + (0x02D1 - 0x0100), 57, 0x22);
    EXPECT_EQ(model->Keyboard(), expected);

    // Replies that reach past a block, or start outside every block, change nothing.
    const KeyboardImage known = model->Keyboard();
    // The first two are the fitting replies from above moved up by one byte, so just their last
    // byte falls outside. 0x0660 with 40 bytes would run to 0x0687. 0x0017 is the first address
    // after the settings, 0x00F0 starts in the gap and runs into the lighting block, and 0x0700
    // lies behind the keys.
    for (auto [address, count] : {std::pair<std::uint16_t, std::uint8_t>{0x0005, 19},
                                  {0x02D2, 57},
                                  {0x0660, 40},
                                  {0x0017, 1},
                                  {0x00F0, 20},
                                  {0x0700, 5}}) {
        // A dropped reply still counts as taken: the result is true and only its data is thrown
        // away.
        EXPECT_TRUE(Deliver(ReadReply(address, count, 0x77)));
        EXPECT_EQ(model->Keyboard(), known) << address;
    }
}

TEST_F(ModelFixture, OnlyFullSizeReportsOfTheCommandIdAreTaken) {
    // One byte less and one byte more than a full reply are both refused, and so is the right size
    // under another report id. An unknown command in a proper report is taken without an error.
    EXPECT_FALSE(Deliver(std::vector<std::uint8_t>(62, 0)));
    EXPECT_FALSE(Deliver(std::vector<std::uint8_t>(64, 0)));
    EXPECT_FALSE(Deliver(std::vector<std::uint8_t>(63, 0), 0x09));
    std::vector<std::uint8_t> unknown(63, 0);
    unknown[0] = 0x5A;
    EXPECT_TRUE(Deliver(unknown));
}

// (Replies during a write are the synchronisation tests': they need a write in progress.)
TEST_F(ModelFixture, StatusRepliesFollowTheShownProfile) {
    std::vector<std::uint8_t> status(kReplySize, 0);
    status[0] = kCmdStatus;
    // Reply byte 1 + i carries settings byte i, with the value i + 1. Settings byte 20 should
    // therefore end up as 21.
    for (int i = 0; i < 21; ++i)
        status[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(i + 1);
    QSignalSpy redraws(model.get(), &TClassDeviceRV57::StatusChanged);

    // Another profile shown, window hidden: ignored.
    model->ShownProfile = 1;
    ASSERT_TRUE(Deliver(status));
    // The hidden window must leave both the record and the redraw count alone; the same reply is
    // then sent again with only the window's state changed.
    EXPECT_EQ(*model->Profile(1), ProfileRecord::Default(1));
    EXPECT_EQ(redraws.count(), 0);

    // Window visible: taken, bytes 0 to 20 only.
    model->Shell.MainWindowVisible = [] { return true; };
    ASSERT_TRUE(Deliver(status));
    EXPECT_EQ(model->Profile(1)->Span<ProfileRecord::Settings>()[20], 21);
    // The stored checksum lies behind byte 20, so it keeps the default's value although the
    // settings before it have changed.
    EXPECT_EQ(model->Profile(1)->SettingsCopy().Get<SettingsBlock::Checksum>(),
              ProfileRecord::Default(1).SettingsCopy().Get<SettingsBlock::Checksum>());
    EXPECT_EQ(redraws.count(), 1);
}

TEST_F(ModelFixture, NotificationsPostKeyMessagesAndStartTheReread) {
    model->SetDeviceListIndex(3);
    std::vector<std::uint8_t> key(kReplySize, 0);
    key[0] = kNotifyKeyEvent;
    key[1] = 0x82;
    key[2] = 0x30;
    ASSERT_TRUE(Deliver(key));
    EXPECT_EQ(services->message, UM_RUN_KEY_ACTION);
    // The low byte is 0x82, taken from byte 1 of the reply. lParam below is the 77 that
    // ApplicationHandle returns.
    EXPECT_EQ(services->wParam, 0x382u);
    EXPECT_EQ(services->lParam, 77);

    std::vector<std::uint8_t> changed(kReplySize, 0);
    changed[0] = kNotifySelfChanged;
    // Checked before the delivery too, so that the flag can only have come from the notification.
    EXPECT_FALSE(model->RereadPending());
    ASSERT_TRUE(Deliver(changed));
    EXPECT_TRUE(model->RereadPending());
}

TEST_F(ModelFixture, ChecksumsAreRebuiltFromTheKeyActions) {
    // A reference into the model, so the edits below change its profile directly and leave the
    // stored sums out of date until UpdateChecksums runs.
    ProfileRecord& p = *model->Profile(2);
    std::ranges::copy(MenuTemplate(MenuItemId::Copy), p.KeyActionPart(1).begin());
    p.Span<ProfileRecord::Settings>()[2] = 1;
    model->UpdateChecksums();
    // Byte 1 of a device key is the function code, so 36 shows that the device record was rebuilt
    // from the edited action and not merely summed again.
    EXPECT_EQ(p.DeviceKey(1)[1], 36);
    EXPECT_TRUE(DeviceKeyRecordValid(p.DeviceKey(1)));
    EXPECT_TRUE(p.SettingsCopy().ChecksumOk());
    // The factory settings add up to 45; byte 2 went from 5 to 1, which takes 4 off and gives
    // 0x805B.
    EXPECT_EQ(p.SettingsCopy().Get<SettingsBlock::Checksum>(), 0x8032 + 45 - 4);
    EXPECT_TRUE(p.SumOk());
}

TEST_F(ModelFixture, FirmwareFileNames) {
    struct Case {
        const char* name;
        bool ok;
        int version, checksum;
    };
    // The version and the checksum are read as hex: "0012" is 18, not 12. A name without the
    // checksum part is accepted and reports -1 for it. The extension may be in either case, but
    // the first part, the dot in "1.00" and a non-empty third-from-last field before it are
    // required.
    const Case cases[] = {
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.hex", true, 0x0006, 0xDC71},
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.HEX", true, 0x0006, 0xDC71},
        {"Vamu-KB-QP4412C-200101-2.10-0012.hex", true, 0x0012, -1},
        {"Vamu-KB-QP4412C-190903-1.00-0006-DC71.bin", false, -1, -1},
        {"Other-KB-QP4412C-190903-1.00-0006-DC71.hex", false, -1, -1},
        {"Vamu-KB-QP4412C-190903-100-0006-DC71.hex", false, -1, -1},
        {"Vamu-KB-QP4412C--1.00-0006-DC71.hex", false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 0 shows that a refused name sets both outputs to -1 and does not just
        // leave them alone.
        int version = 0, checksum = 0;
        EXPECT_EQ(model->ParseFirmwareFileName(QString::fromLatin1(c.name), version, checksum),
                  c.ok);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(checksum, c.checksum);
    }
}
