#include "device/hidraw.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "../../support/qtapp.h"
#include "common/wait.h"
#include "device/hid.h"
#include "sample_descriptors.h"

namespace rv57 {
namespace {

using test::Bytes;

// A sysfs tree shaped like the kernel's: class/hidraw/hidrawN links to the hidraw folder below
// the HID device, whose `device` link leads back up to it; above the HID device sit the USB
// interface and the USB device, and above that the root hub, which has a bus number too.
class FakeSysfs {
public:
    FakeSysfs() {
        root_ = dir_.path() + "/sys";
        dev_ = dir_.path() + "/dev";
        QDir().mkpath(root_ + "/class/hidraw");
        QDir().mkpath(dev_);
        Write("devices/pci0000:00/usb3/busnum", "3\n");
        Write("devices/pci0000:00/usb3/devnum", "1\n");
    }
    QString Root() const { return root_; }
    QString Dev() const { return dev_; }

    void Write(const QString& rel, const QByteArray& data) {
        const QString path = root_ + "/" + rel;
        QDir().mkpath(path.section('/', 0, -2));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    void Link(const QString& target, const QString& rel) {
        const QString path = root_ + "/" + rel;
        QDir().mkpath(path.section('/', 0, -2));
        ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    }
    // Adds a HID device at `hidRel` (a folder under devices/) with its hidraw node `name`.
    void AddHid(const QString& hidRel, const QString& name, const QByteArray* uevent,
                const Bytes* descriptor) {
        const QString hid = "devices/" + hidRel;
        QDir().mkpath(root_ + "/" + hid + "/hidraw/" + name);
        if (uevent) Write(hid + "/uevent", *uevent);
        if (descriptor)
            Write(hid + "/report_descriptor",
                  QByteArray(reinterpret_cast<const char*>(descriptor->data()),
                             static_cast<qsizetype>(descriptor->size())));
        Link("../../", hid + "/hidraw/" + name + "/device");
        Link("../../" + hid + "/hidraw/" + name, "class/hidraw/" + name);
    }

private:
    QTemporaryDir dir_;
    QString root_, dev_;
};

TEST(HidrawEnumerate, ReadsIdentityFromTheFakeTreeAndSkipsBrokenEntries) {
    FakeSysfs sys;
    const QString usbA = "pci0000:00/usb3/3-2";
    sys.Write("devices/" + usbA + "/busnum", "3\n");
    sys.Write("devices/" + usbA + "/devnum", "7\n");
    sys.Write("devices/" + usbA + "/bcdDevice", "0006\n");
    sys.Write("devices/" + usbA + "/product", "RV57 Gaming Keyboard\n");
    sys.Write("devices/" + usbA + "/3-2:1.1/bInterfaceNumber", "01\n");
    const QByteArray ueventA =
        "DRIVER=hid-generic\nHID_ID=0003:0000062A:00008530\nHID_NAME=Vamu "
        "RV57\nHID_PHYS=usb-0000:00:14.0-2/input1\n";
    sys.AddHid(usbA + "/3-2:1.1/0003:062A:8530.0001", "hidraw0", &ueventA, &test::kRv57);

    // USB device without a product string: the HID name stands in.
    const QString usbB = "pci0000:00/usb3/3-3";
    sys.Write("devices/" + usbB + "/busnum", "3\n");
    sys.Write("devices/" + usbB + "/devnum", "9\n");
    sys.Write("devices/" + usbB + "/bcdDevice", "0110\n");
    const QByteArray ueventB = "HID_ID=0003:0000046D:0000C52B\nHID_NAME=Receiver Name\n";
    const Bytes garbage = {0x05, 0x01, 0x09};  // does not parse: still listed
    sys.AddHid(usbB + "/3-3:1.0/0003:046D:C52B.0002", "hidraw2", &ueventB, &garbage);

    // Not on USB: no release number, the HID device's folder name as bus number.
    const QByteArray ueventE = "HID_ID=0005:0000054C:000009CC\nHID_NAME=Wireless Controller\n";
    sys.AddHid("virtual/misc/uhid/0005:054C:09CC.0004", "hidraw10", &ueventE, &test::kWheelMouse);

    // Broken entries: no uevent, no descriptor, a link into nothing, a malformed id.
    sys.AddHid(usbA + "/3-2:1.0/0003:062A:8530.0003", "hidraw1", nullptr, &test::kBootKeyboard);
    sys.AddHid(usbA + "/3-2:1.2/0003:062A:8530.0005", "hidraw4", &ueventA, nullptr);
    sys.Link("../../devices/gone/hidraw/hidraw3", "class/hidraw/hidraw3");
    const QByteArray badId = "HID_ID=0003:zz\nHID_NAME=x\n";
    sys.AddHid(usbA + "/3-2:1.3/0003:062A:8530.0006", "hidraw5", &badId, &test::kVendor64);

    HidrawBackend backend(sys.Root(), sys.Dev());
    const auto devices = backend.Enumerate();
    ASSERT_EQ(devices.size(), 3u);

    const auto& a = *devices[0];
    EXPECT_EQ(a.Path(), sys.Dev() + "/hidraw0");
    EXPECT_EQ(a.Attributes().VendorID, 0x062A);
    EXPECT_EQ(a.Attributes().ProductID, 0x8530);
    EXPECT_EQ(a.Attributes().VersionNumber, 0x0006);
    EXPECT_EQ(a.ProductName(), "RV57 Gaming Keyboard");
    EXPECT_EQ(a.BusNumber(), "3-7");  // the keyboard's own numbers, not the root hub's
    EXPECT_EQ(a.ReportDescriptor(), test::kRv57);

    const auto& b = *devices[1];
    EXPECT_EQ(b.Path(), sys.Dev() + "/hidraw2");
    EXPECT_EQ(b.Attributes().VendorID, 0x046D);
    EXPECT_EQ(b.Attributes().ProductID, 0xC52B);
    EXPECT_EQ(b.Attributes().VersionNumber, 0x0110);
    EXPECT_EQ(b.ProductName(), "Receiver Name");
    EXPECT_EQ(b.BusNumber(), "3-9");
    EXPECT_EQ(b.ReportDescriptor(), garbage);

    const auto& e = *devices[2];
    EXPECT_EQ(e.Path(), sys.Dev() + "/hidraw10");
    EXPECT_EQ(e.Attributes().VendorID, 0x054C);
    EXPECT_EQ(e.Attributes().VersionNumber, 0);
    EXPECT_EQ(e.ProductName(), "Wireless Controller");
    EXPECT_EQ(e.BusNumber(), "0005:054C:09CC.0004");
}

// Without a USB device above, the input devices the kernel made for the HID device give the
// version; a USB keyboard keeps its bcdDevice even when an input device says otherwise.
TEST(HidrawEnumerate, VersionFromTheInputDevicesWhenNotOnUsb) {
    FakeSysfs sys;
    const QByteArray uevent = "HID_ID=0003:0000062A:00008530\nHID_NAME=RV57 Gaming Keyboard\n";
    const QString usb = "pci0000:00/usb3/3-2";
    sys.Write("devices/" + usb + "/busnum", "3\n");
    sys.Write("devices/" + usb + "/devnum", "7\n");
    sys.Write("devices/" + usb + "/bcdDevice", "0006\n");
    const QString onUsb = usb + "/3-2:1.1/0003:062A:8530.0001";
    sys.AddHid(onUsb, "hidraw0", &uevent, &test::kRv57);
    sys.Write("devices/" + onUsb + "/input/input3/id/version", "0099\n");

    const QString uhid = "virtual/misc/uhid/0003:062A:8530.0012";
    sys.AddHid(uhid, "hidraw1", &uevent, &test::kRv57);
    sys.Write("devices/" + uhid + "/input/input20/id/version", "0107\n");
    // A name that is not an input device, and an input device without its id, are passed over.
    sys.Write("devices/" + uhid + "/input/input1/id/vendor", "062a\n");
    sys.Write("devices/" + uhid + "/input/mouse0/id/version", "0001\n");

    const QString bad = "virtual/misc/uhid/0003:062A:8530.0013";
    sys.AddHid(bad, "hidraw2", &uevent, &test::kRv57);
    sys.Write("devices/" + bad + "/input/input21/id/version", "12345\n");  // above 16 bits

    HidrawBackend backend(sys.Root(), sys.Dev());
    const auto devices = backend.Enumerate();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->Attributes().VersionNumber, 0x0006);
    EXPECT_EQ(devices[0]->BusNumber(), "3-7");
    EXPECT_EQ(devices[1]->Attributes().VersionNumber, 0x0107);
    EXPECT_EQ(devices[1]->BusNumber(), "0003:062A:8530.0012");
    EXPECT_EQ(devices[2]->Attributes().VersionNumber, 0);
}

TEST(HidrawEnumerate, MissingTreeGivesNoDevices) {
    HidrawBackend backend("/nonexistent-sys-root", "/nonexistent-dev");
    EXPECT_TRUE(backend.Enumerate().empty());
}

HidrawDeviceInfo InfoFor(const QString& node, const Bytes& descriptor) {
    HidrawDeviceInfo info;
    info.node = node;
    info.reportDescriptor = descriptor;
    return info;
}

TEST(HidrawDevice, MissingNodeFailsCleanly) {
    test::EnsureCoreApp();
    HidrawDevice dev(InfoFor("/nonexistent-dev/hidraw99", test::kRv57));
    bool called = false;
    EXPECT_FALSE(
        dev.Open([&](std::vector<std::uint8_t>) { called = true; }, [&] { called = true; }));
    EXPECT_FALSE(dev.IsOpen());
    std::uint8_t buf[8] = {0x10};
    std::size_t written = 99;
    EXPECT_EQ(dev.Write(buf, written).Err().Kind(), ErrorKind::NotOpen);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(dev.SetFeature(buf).Err().Kind(), ErrorKind::NotOpen);
    EXPECT_EQ(dev.GetFeature(buf).Err().Kind(), ErrorKind::NotOpen);
    dev.Close();
    EXPECT_FALSE(called);
}

// A FIFO stands in for the node: what is written into it arrives as input reports.
class HidrawFifo : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureCoreApp();
        node_ = dir_.path() + "/hidraw0";
        ASSERT_EQ(::mkfifo(node_.toLocal8Bit().constData(), 0600), 0);
    }
    void OpenDevice(const Bytes& descriptor) {
        dev_ = std::make_unique<HidrawDevice>(InfoFor(node_, descriptor));
        ASSERT_TRUE(
            dev_->Open([this](std::vector<std::uint8_t> r) { received_.push_back(std::move(r)); },
                       [this] { ++gone_; }));
        writer_ = ::open(node_.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
    }
    void TearDown() override {
        dev_.reset();
        if (writer_ >= 0) ::close(writer_);
    }
    void Send(const Bytes& wire) {
        ASSERT_EQ(::write(writer_, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    }
    bool AwaitReports(std::size_t n) {
        return WaitUntil([&] { return received_.size() >= n; }, 5000) == WaitResult::Done;
    }

    QTemporaryDir dir_;
    QString node_;
    int writer_ = -1;
    std::unique_ptr<HidrawDevice> dev_;
    std::vector<Bytes> received_;
    int gone_ = 0;
};

TEST_F(HidrawFifo, InputKeepsTheIdByteOrGetsAZeroOne) {
    OpenDevice(test::kRv57);
    EXPECT_TRUE(dev_->UsesReportIds());
    Send({0x08, 0x01, 0x02, 0x03});
    ASSERT_TRUE(AwaitReports(1));
    EXPECT_EQ(received_[0], (Bytes{0x08, 0x01, 0x02, 0x03}));

    dev_.reset();
    received_.clear();
    ::close(writer_);
    OpenDevice(test::kVendor64);
    EXPECT_FALSE(dev_->UsesReportIds());
    Send({0xAA, 0xBB});
    ASSERT_TRUE(AwaitReports(1));
    EXPECT_EQ(received_[0], (Bytes{0x00, 0xAA, 0xBB}));
    EXPECT_EQ(gone_, 0);
}

TEST_F(HidrawFifo, WriteSendsTheReportWholeWithItsIdByte) {
    // hidraw takes byte 0 as the report id and leaves a zero one off the wire itself, so the
    // node gets the caller's bytes unchanged, with or without report ids.
    const int reader = ::open(node_.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const Bytes* descriptor : {&test::kVendor64, &test::kRv57}) {
        OpenDevice(*descriptor);
        const Bytes report = {descriptor == &test::kRv57 ? std::uint8_t{0x08} : std::uint8_t{0x00},
                              0x00, 0x22, 0x33};
        std::size_t written = 0;
        EXPECT_TRUE(dev_->Write(report, written).IsOk());
        EXPECT_EQ(written, 4u);
        // Read before the event loop runs, so that the device's own notifier cannot take them.
        std::uint8_t wire[16] = {};
        ASSERT_EQ(::read(reader, wire, sizeof wire), 4);
        EXPECT_EQ(Bytes(wire, wire + 4), report);
        dev_.reset();
        ::close(writer_);
        writer_ = -1;
    }
    ::close(reader);
}

TEST_F(HidrawFifo, FeatureIoctlOnANonHidNodeFails) {
    OpenDevice(test::kRv57);
    std::uint8_t buf[8] = {0x10};
    // Not a sign that the device is gone: the failure says which way it went.
    EXPECT_EQ(dev_->GetFeature(buf).Err().Kind(), ErrorKind::ReadFailed);
    EXPECT_EQ(dev_->SetFeature(buf).Err().Kind(), ErrorKind::WriteFailed);
    EXPECT_EQ(buf[0], 0x10);
    SleepInEventLoop(10);
    EXPECT_EQ(gone_, 0);
}

TEST_F(HidrawFifo, HandlerMayDestroyTheDevice) {
    dev_ = std::make_unique<HidrawDevice>(InfoFor(node_, test::kRv57));
    int reports = 0;
    ASSERT_TRUE(dev_->Open(
        [&](std::vector<std::uint8_t>) {
            ++reports;
            dev_.reset();
        },
        [] {}));
    writer_ = ::open(node_.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
    Send({0x08, 0x01});
    ASSERT_EQ(WaitUntil([&] { return reports > 0; }, 5000), WaitResult::Done);
    SleepInEventLoop(20);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(dev_, nullptr);
}

TEST(HidrawDevice, HangUpCallsGoneOnce) {
    test::EnsureCoreApp();
    // A terminal pair: closing the master hangs up the other end, as an unplug does a node.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo terminals";
    HidrawDevice dev(InfoFor(QString::fromLocal8Bit(::ptsname(master)), test::kRv57));
    int gone = 0;
    ASSERT_TRUE(dev.Open([](std::vector<std::uint8_t>) {}, [&] { ++gone; }));
    ::close(master);
    ASSERT_EQ(WaitUntil([&] { return gone > 0; }, 5000), WaitResult::Done);
    SleepInEventLoop(50);
    EXPECT_EQ(gone, 1);
    dev.Close();
    EXPECT_FALSE(dev.IsOpen());
}

// One node carrying a keyboard, a consumer control and the vendor collection, as one USB
// interface does: the controller offers each collection as a device of its own, with that
// collection's lengths, and gives each only the input reports whose ids it declares.
TEST(HidrawController, EachCollectionOfANodeIsADeviceWithItsOwnReports) {
    test::EnsureCoreApp();
    FakeSysfs sys;
    const QString usb = "pci0000:00/usb3/3-2";
    sys.Write("devices/" + usb + "/busnum", "3\n");
    sys.Write("devices/" + usb + "/devnum", "7\n");
    const QByteArray uevent = "HID_ID=0003:0000062A:00008530\nHID_NAME=Vamu RV57\n";
    const Bytes descriptor =
        test::Concat({&test::kKeyboardWithId1, &test::kConsumerWithId2, &test::kRv57});
    sys.AddHid(usb + "/3-2:1.0/0003:062A:8530.0001", "hidraw0", &uevent, &descriptor);
    const QByteArray node = (sys.Dev() + "/hidraw0").toLocal8Bit();
    ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);

    TJvHidDeviceController ctrl(std::make_unique<HidrawBackend>(sys.Root(), sys.Dev()));
    std::vector<std::pair<TJvHidDevice*, Bytes>> received;
    ctrl.OnDeviceData = [&](TJvHidDevice* d, std::uint8_t id, const std::uint8_t* data,
                            std::uint16_t size) {
        Bytes r{id};
        r.insert(r.end(), data, data + size);
        received.emplace_back(d, std::move(r));
    };
    ctrl.DeviceChange();
    ASSERT_EQ(ctrl.Devices().size(), 3u);
    EXPECT_EQ(ctrl.Devices()[0]->Caps().OutputReportByteLength, 2);  // the keyboard's LEDs
    TJvHidDevice* vendor = ctrl.CheckOutByCallback([](TJvHidDevice* d) {
        const HidCaps c = d->Caps();
        return c.UsagePage == 0xFF19 && c.Usage == 0xFF19 && c.InputReportByteLength == 64 &&
               c.OutputReportByteLength == 64 &&
               d->HasValueCapWithReportId(HidReportType::Input, 8) &&
               d->HasValueCapWithReportId(HidReportType::Output, 8);
    });
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(vendor->CollectionIndex(), 2u);
    EXPECT_EQ(vendor->Caps().FeatureReportByteLength, 822);

    // An output report of the vendor collection's length goes out whole, id byte first. It is
    // read back before the event loop runs, so that the node's own notifier cannot take it.
    const int reader = ::open(node.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Bytes out(vendor->Caps().OutputReportByteLength, 0);
    out[0] = 0x08;
    out[1] = 0x21;
    std::size_t written = 0;
    ASSERT_TRUE(vendor->WriteFile(out.data(), out.size(), written));
    EXPECT_EQ(written, 64u);
    std::uint8_t wire[128] = {};
    ASSERT_EQ(::read(reader, wire, sizeof wire), 64);
    EXPECT_EQ(Bytes(wire, wire + 64), out);
    ::close(reader);

    const int writer = ::open(node.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // One report at a time: a FIFO would run two writes together into one read.
    auto send = [&](const Bytes& report) {
        ASSERT_EQ(::write(writer, report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
        ASSERT_EQ(WaitUntil(
                      [&] {
                          int left = 0;
                          return ::ioctl(writer, FIONREAD, &left) == 0 && left == 0;
                      },
                      5000),
                  WaitResult::Done);
        SleepInEventLoop(1);
    };
    const Bytes keys = {0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes reply(64, 0);
    reply[0] = 0x08;
    reply[1] = 0x21;
    send(keys);  // the keyboard collection is not open: nobody gets it
    send(reply);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, vendor);
    EXPECT_EQ(received[0].second, reply);

    // A second collection of the same node shares its opening; letting one go keeps the node
    // open for the other.
    TJvHidDevice* keyboard =
        ctrl.CheckOutByCallback([](TJvHidDevice* d) { return d->Caps().Usage == 0x06; });
    ASSERT_NE(keyboard, nullptr);
    send(keys);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].first, keyboard);
    EXPECT_EQ(received[1].second, keys);
    ctrl.CheckIn(keyboard);
    send(reply);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].first, vendor);
    ctrl.CheckIn(vendor);
    ::close(writer);
}

TEST(HidrawMonitor, ArrivalWaitsForTheNodeRemovalDoesNot) {
    test::EnsureCoreApp();
    ManualClock clock;  // the retries are timed on it
    QTemporaryDir dev;
    HidrawBackend backend("/nonexistent-sys-root", dev.path());
    int changed = 0;
    backend.StartMonitor([&] { ++changed; });

    backend.HandleEvent("remove", "hidraw5");
    EXPECT_EQ(changed, 1);

    QFile(dev.path() + "/hidraw6").open(QIODevice::WriteOnly);
    backend.HandleEvent("add", "hidraw6");
    EXPECT_EQ(changed, 2);

    // The node shows up a little later: reported once it is there.
    backend.HandleEvent("add", "hidraw7");
    EXPECT_EQ(changed, 2);
    clock.AdvanceBy(HidrawBackend::kNodeRetryMs + 50);
    EXPECT_EQ(changed, 2);
    QFile(dev.path() + "/hidraw7").open(QIODevice::WriteOnly);
    clock.AdvanceBy(HidrawBackend::kNodeRetryMs);
    EXPECT_EQ(changed, 3);
    clock.AdvanceBy(HidrawBackend::kNodeRetries * HidrawBackend::kNodeRetryMs);
    EXPECT_EQ(changed, 3);

    // It never shows up: reported once when the tries run out, so the controller still looks.
    backend.HandleEvent("add", "hidraw8");
    clock.AdvanceBy((HidrawBackend::kNodeRetries - 1) * HidrawBackend::kNodeRetryMs);
    EXPECT_EQ(changed, 3);
    clock.AdvanceBy(HidrawBackend::kNodeRetryMs);
    EXPECT_EQ(changed, 4);
    clock.AdvanceBy(HidrawBackend::kNodeRetries * HidrawBackend::kNodeRetryMs);
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(clock.PendingCount(), 0u);

    // A change (a new owner or mode of the node) is looked at like an arrival.
    QFile(dev.path() + "/hidraw9").open(QIODevice::WriteOnly);
    backend.HandleEvent("change", "hidraw9");
    EXPECT_EQ(changed, 5);
}

// Without the netlink socket there are no plug events: the nodes are looked at on a timer, and
// a change of them (also a node that comes back under its name for another device) is
// reported, nothing else.
TEST(HidrawMonitor, WithoutNetlinkTheNodesAreLookedAtOnATimer) {
    test::EnsureCoreApp();
    ManualClock clock;
    FakeSysfs sys;
    HidrawBackend backend(sys.Root(), sys.Dev());
    backend.NoNetlink = true;
    int changed = 0;
    backend.StartMonitor([&] { ++changed; });
    EXPECT_FALSE(backend.Monitoring());
    EXPECT_TRUE(backend.Polling());
    clock.AdvanceBy(3 * HidrawBackend::kPollMs);
    EXPECT_EQ(changed, 0);

    const QByteArray uevent = "HID_ID=0003:0000062A:00008530\nHID_NAME=RV57\n";
    sys.AddHid("pci0000:00/usb3/3-2/3-2:1.1/0003:062A:8530.0001", "hidraw0", &uevent, &test::kRv57);
    clock.AdvanceBy(HidrawBackend::kPollMs);
    EXPECT_EQ(changed, 1);
    clock.AdvanceBy(HidrawBackend::kPollMs);
    EXPECT_EQ(changed, 1);

    QFile::remove(sys.Root() + "/class/hidraw/hidraw0");
    sys.AddHid("pci0000:00/usb3/3-2/3-2:1.1/0003:062A:8530.0002", "hidraw0", &uevent, &test::kRv57);
    clock.AdvanceBy(HidrawBackend::kPollMs);
    EXPECT_EQ(changed, 2);
}

// The identity a keyboard is known by across its restart: its USB port path with vendor and
// product, the same when it comes back with another device number.
TEST(HidrawEnumerate, PortIdentityStaysAcrossAReenumeration) {
    FakeSysfs sys;
    const QString usb = "pci0000:00/usb3/3-2.4";
    sys.Write("devices/" + usb + "/busnum", "3\n");
    sys.Write("devices/" + usb + "/devnum", "7\n");
    const QByteArray uevent = "HID_ID=0003:0000062A:00008530\nHID_NAME=RV57\n";
    sys.AddHid(usb + "/3-2.4:1.1/0003:062A:8530.0001", "hidraw0", &uevent, &test::kRv57);
    HidrawBackend backend(sys.Root(), sys.Dev());
    const auto before = backend.ReadDevice("hidraw0");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->portIdentity, "usb:3-2.4 062a:8530");
    sys.Write("devices/" + usb + "/devnum", "8\n");
    const auto after = backend.ReadDevice("hidraw0");
    ASSERT_TRUE(after);
    EXPECT_NE(after->busNumber, before->busNumber);
    EXPECT_EQ(after->portIdentity, before->portIdentity);
}

}  // namespace
}  // namespace rv57
