#include "device/hidraw.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/wait.h"

namespace rv57 {
namespace {

// Largest report the kernel hands through hidraw.
constexpr std::size_t kReadBufferBytes = 16384;
// An ioctl length field has 14 bits.
constexpr std::size_t kMaxFeatureBytes = (1u << 14) - 1;
// Reports handled per wake-up, so that one chatty device cannot hold the event loop.
constexpr int kReadsPerWakeup = 64;
// Sysfs attributes are short; the report descriptor is at most 4096 bytes, and anything
// longer is read only far enough for the parser to reject it.
constexpr qint64 kMaxSysFileBytes = 8192;

std::optional<QByteArray> ReadSysFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = f.read(kMaxSysFileBytes);
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return data;
}

std::optional<QString> ReadSysText(const QString& path) {
    auto data = ReadSysFile(path);
    if (!data) return std::nullopt;
    return QString::fromUtf8(*data).trimmed();
}

int HidrawNumber(const QString& sysName) {
    return sysName.mid(6).toInt();
}

// The version the kernel gave the input devices it made for a HID device (for USB the same
// bcdDevice value, for uhid the creator's, for Bluetooth the device's own); nothing when the
// kernel made none, as for a device with vendor collections only.
std::optional<std::uint16_t> InputDeviceVersion(const QString& hidDir) {
    static const QRegularExpression kInput(QStringLiteral("^input[0-9]+$"));
    const QDir inputs(hidDir + QStringLiteral("/input"));
    for (const QString& name :
         inputs.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!kInput.match(name).hasMatch()) continue;
        const auto text = ReadSysText(inputs.filePath(name) + QStringLiteral("/id/version"));
        if (!text) continue;
        bool ok = false;
        const uint v = text->toUInt(&ok, 16);
        if (ok && v <= 0xFFFF) return static_cast<std::uint16_t>(v);
    }
    return std::nullopt;
}

bool IsDeviceGoneError(int error) {
    // ESHUTDOWN and EPROTO come from a USB device that has been disconnected mid-transfer.
    return error == ENODEV || error == EIO || error == ENXIO || error == ESHUTDOWN ||
           error == EPROTO;
}

}  // namespace

// ----------------------------------------------------------------------------- HidrawDevice

HidrawDevice::HidrawDevice(HidrawDeviceInfo info) : info_(std::move(info)) {
    const Result<HidDescriptorInfo> parsed = ParseReportDescriptor(info_.reportDescriptor);
    // A device we cannot parse is never claimed; passing its bytes on unchanged is the safe guess.
    usesReportIds_ = parsed.IsOk() ? parsed.Value().usesReportIds : true;
}

HidrawDevice::~HidrawDevice() {
    Close();
}

bool HidrawDevice::Open(std::function<void(std::vector<std::uint8_t>)> input,
                        std::function<void()> gone) {
    Close();
    int fd;
    do {
        // O_NOCTTY: a node that turns out to be a terminal must not become ours.
        fd = ::open(QFile::encodeName(info_.node).constData(),
                    O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    fd_ = fd;
    input_ = std::move(input);
    gone_ = std::move(gone);
    goneSent_ = false;
    session_ = std::make_shared<int>(0);
    buffer_.assign(kReadBufferBytes + 1, 0);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { ReadReady(); });
    return true;
}

void HidrawDevice::Close() {
    if (notifier_) {
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        // Close may run inside the notifier's own signal (an input handler that lets go).
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    session_.reset();
    input_ = nullptr;
    gone_ = nullptr;
}

void HidrawDevice::ReadReady() {
    const std::weak_ptr<int> session = session_;
    // Devices without report ids send bare data: a zero id byte goes in front, so that byte 0
    // is always the id for the caller.
    const std::size_t lead = usesReportIds_ ? 0 : 1;
    for (int i = 0; i < kReadsPerWakeup; ++i) {
        const ssize_t n = ::read(fd_, buffer_.data() + lead, kReadBufferBytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            Lost();
            return;
        }
        if (n == 0) {  // end of file: the node has been hung up
            Lost();
            return;
        }
        std::vector<std::uint8_t> report(buffer_.begin(),
                                         buffer_.begin() + static_cast<std::ptrdiff_t>(lead) + n);
        if (lead) report[0] = 0;
        // The handler may close or destroy this device: keep our own copy of it while it runs.
        auto input = input_;
        if (input) input(std::move(report));
        if (session.expired()) return;
    }
}

void HidrawDevice::Lost() {
    if (goneSent_) return;
    goneSent_ = true;
    if (notifier_) notifier_->setEnabled(false);  // a hung-up node would wake us forever
    auto gone = gone_;
    if (gone) gone();
}

void HidrawDevice::LostLater() {
    if (!notifier_ || goneSent_) return;
    // Transfers are made from the caller's own code paths: telling it inside one would re-enter it.
    const std::weak_ptr<int> session = session_;
    QMetaObject::invokeMethod(
        notifier_,
        [this, session] {
            if (!session.expired()) Lost();
        },
        Qt::QueuedConnection);
}

Error HidrawDevice::Failure(int error, bool reading) {
    const std::string why = QString::fromLocal8Bit(std::strerror(error)).toStdString();
    if (IsDeviceGoneError(error)) {
        LostLater();
        return Error(ErrorKind::Unplugged, "the device is gone (" + why + ")");
    }
    if (error == ETIMEDOUT)
        return Error(ErrorKind::Timeout, "the device did not answer (" + why + ")");
    // A stall (EPIPE) is the device refusing the report.
    return Error(reading ? ErrorKind::ReadFailed : ErrorKind::WriteFailed,
                 error == EPIPE ? "the device refused the report (" + why + ")" : why);
}

Result<void> HidrawDevice::Write(std::span<const std::uint8_t> report, std::size_t& written) {
    written = 0;
    if (fd_ < 0) return Error(ErrorKind::NotOpen, "the device is not open");
    if (report.empty()) return Error(ErrorKind::Refused, "an empty report");
    // The report goes whole, id byte first, also for a device without report ids: hidraw
    // expects a zero there and leaves it off the wire itself. Dropping it here would make the
    // first data byte the id, and a zero data byte would then be lost.
    ssize_t n;
    do {
        n = ::write(fd_, report.data(), report.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Failure(errno, false);
    written = static_cast<std::size_t>(n);
    return Success();
}

Result<void> HidrawDevice::SetFeature(std::span<const std::uint8_t> report) {
    if (fd_ < 0) return Error(ErrorKind::NotOpen, "the device is not open");
    if (report.empty() || report.size() > kMaxFeatureBytes)
        return Error(ErrorKind::Refused,
                     "a feature report of " + std::to_string(report.size()) + " bytes");
    std::vector<std::uint8_t> copy(report.begin(),
                                   report.end());  // the ioctl takes a writable buffer
    int r;
    do {
        r = ::ioctl(fd_, HIDIOCSFEATURE(copy.size()), copy.data());
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Failure(errno, false);
    if (static_cast<std::size_t>(r) < copy.size())
        return Error(ErrorKind::WriteFailed, "feature report " + std::to_string(copy[0]) + ": " +
                                                 std::to_string(r) + " of " +
                                                 std::to_string(copy.size()) + " bytes taken");
    return Success();
}

Result<void> HidrawDevice::GetFeature(std::span<std::uint8_t> report) {
    if (fd_ < 0) return Error(ErrorKind::NotOpen, "the device is not open");
    if (report.empty() || report.size() > kMaxFeatureBytes)
        return Error(ErrorKind::Refused,
                     "a feature report of " + std::to_string(report.size()) + " bytes");
    int r;
    do {
        r = ::ioctl(fd_, HIDIOCGFEATURE(report.size()), report.data());
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Failure(errno, true);
    // A shorter report than asked for leaves the rest of the buffer as it was: not a reply.
    if (static_cast<std::size_t>(r) < report.size())
        return Error(ErrorKind::ReadFailed, "feature report " + std::to_string(report[0]) +
                                                " came back with " + std::to_string(r) + " of " +
                                                std::to_string(report.size()) + " bytes");
    return Success();
}

// ---------------------------------------------------------------------------- HidrawBackend

HidrawBackend::HidrawBackend(QString sysRoot, QString devRoot)
    : sysRoot_(std::move(sysRoot)),
      devRoot_(std::move(devRoot)),
      context_(std::make_unique<QObject>()),
      alive_(std::make_shared<bool>(true)) {}

HidrawBackend::~HidrawBackend() {
    StopMonitor();
}

QStringList HidrawBackend::NodeNames() const {
    static const QRegularExpression kName(QStringLiteral("^hidraw[0-9]+$"));
    QDir dir(sysRoot_ + QStringLiteral("/class/hidraw"));
    QStringList names;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (kName.match(name).hasMatch()) names.push_back(name);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return HidrawNumber(a) < HidrawNumber(b); });
    return names;
}

std::vector<std::shared_ptr<HidBackendDevice>> HidrawBackend::Enumerate() {
    std::vector<std::shared_ptr<HidBackendDevice>> devices;
    for (const QString& name : NodeNames()) {
        if (auto info = ReadDevice(name))
            devices.push_back(std::make_shared<HidrawDevice>(std::move(*info)));
    }
    return devices;
}

std::optional<HidrawDeviceInfo> HidrawBackend::ReadDevice(const QString& sysName) const {
    const QString hidDir =
        QFileInfo(sysRoot_ + QStringLiteral("/class/hidraw/") + sysName + QStringLiteral("/device"))
            .canonicalFilePath();
    if (hidDir.isEmpty()) return std::nullopt;

    const auto uevent = ReadSysFile(hidDir + QStringLiteral("/uevent"));
    if (!uevent) return std::nullopt;
    QString hidId, hidName, hidPhys, hidUniq;
    for (const QByteArray& line : uevent->split('\n')) {
        if (line.startsWith("HID_ID=")) hidId = QString::fromUtf8(line.mid(7)).trimmed();
        if (line.startsWith("HID_NAME=")) hidName = QString::fromUtf8(line.mid(9)).trimmed();
        if (line.startsWith("HID_PHYS=")) hidPhys = QString::fromUtf8(line.mid(9)).trimmed();
        if (line.startsWith("HID_UNIQ=")) hidUniq = QString::fromUtf8(line.mid(9)).trimmed();
    }
    // "bus:vendor:product", each in hex, vendor and product 32 bits wide.
    const QStringList id = hidId.split(QLatin1Char(':'));
    if (id.size() != 3) return std::nullopt;
    bool okVendor = false, okProduct = false;
    const std::uint32_t vendor = id[1].toUInt(&okVendor, 16);
    const std::uint32_t product = id[2].toUInt(&okProduct, 16);
    if (!okVendor || !okProduct) return std::nullopt;

    const auto descriptor = ReadSysFile(hidDir + QStringLiteral("/report_descriptor"));
    if (!descriptor) return std::nullopt;

    HidrawDeviceInfo info;
    info.sysName = sysName;
    info.node = devRoot_ + QLatin1Char('/') + sysName;
    info.attributes.VendorID = static_cast<std::uint16_t>(vendor);
    info.attributes.ProductID = static_cast<std::uint16_t>(product);
    info.reportDescriptor.assign(descriptor->begin(), descriptor->end());
    info.productName = hidName;
    info.busNumber = QFileInfo(hidDir).fileName();
    info.portIdentity = QStringLiteral("hid:%1 %2 %3").arg(hidId, hidPhys, hidUniq);
    if (QFileInfo::exists(info.node)) {
        int error = 0;
        if (NodeAccess) {
            error = NodeAccess(info.node);
        } else if (::access(QFile::encodeName(info.node).constData(), R_OK | W_OK) != 0) {
            error = errno;
        }
        info.accessDenied = error == EACCES || error == EPERM;
    }

    // The USB device is the nearest folder above that has a bus and device number (the
    // interface between it and the HID device has neither).
    QString root = QFileInfo(sysRoot_).canonicalFilePath();
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    bool onUsb = false;
    QDir up(hidDir);
    while (up.cdUp() && up.absolutePath().startsWith(root)) {
        const QString usb = up.absolutePath();
        if (!QFileInfo::exists(usb + QStringLiteral("/busnum"))) continue;
        const auto busnum = ReadSysText(usb + QStringLiteral("/busnum"));
        const auto devnum = ReadSysText(usb + QStringLiteral("/devnum"));
        if (!busnum || !devnum) return std::nullopt;
        info.busNumber = *busnum + QLatin1Char('-') + *devnum;
        // The folder of a USB device is named by its port path.
        info.portIdentity = QStringLiteral("usb:%1 %2:%3")
                                .arg(up.dirName())
                                .arg(info.attributes.VendorID, 4, 16, QLatin1Char('0'))
                                .arg(info.attributes.ProductID, 4, 16, QLatin1Char('0'));
        if (const auto name = ReadSysText(usb + QStringLiteral("/product"));
            name && !name->isEmpty())
            info.productName = *name;
        if (const auto bcd = ReadSysText(usb + QStringLiteral("/bcdDevice"))) {
            bool ok = false;
            const uint v = bcd->toUInt(&ok, 16);
            if (ok && v <= 0xFFFF) info.attributes.VersionNumber = static_cast<std::uint16_t>(v);
        }
        onUsb = true;
        break;
    }
    // Without a USB device above (uhid, Bluetooth) the release number is the HID device's
    // version, which its input devices carry; the bus number stays the HID device's name.
    if (!onUsb) {
        if (const auto version = InputDeviceVersion(hidDir))
            info.attributes.VersionNumber = *version;
    }
    return info;
}

std::vector<HidrawDeviceInfo> HidrawBackend::NodesWithoutAccess(std::uint16_t vendor,
                                                                std::uint16_t product) const {
    std::vector<HidrawDeviceInfo> denied;
    for (const QString& name : NodeNames()) {
        auto info = ReadDevice(name);
        if (info && info->accessDenied && info->attributes.VendorID == vendor &&
            info->attributes.ProductID == product)
            denied.push_back(std::move(*info));
    }
    return denied;
}

void HidrawBackend::StartMonitor(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (monitor_) return;
    udev_ = udev_new();
    if (!udev_) {
        StartPolling();
        return;
    }
    // Without a running udevd nobody relays the kernel's events: listen to the kernel itself.
    const char* source = QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
    monitor_ = NoNetlink ? nullptr : udev_monitor_new_from_netlink(udev_, source);
    if (!monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        StopMonitor();
        StartPolling();
        return;
    }
    auto* notifier =
        new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(),
                     [this] { ReceiveEvents(); });
}

QStringList HidrawBackend::NodeSignature() const {
    // A node that comes back under the same name after a re-enumeration has another HID device.
    QStringList signature;
    for (const QString& name : NodeNames())
        signature.push_back(name + QLatin1Char(' ') +
                            QFileInfo(sysRoot_ + QStringLiteral("/class/hidraw/") + name +
                                      QStringLiteral("/device"))
                                .canonicalFilePath());
    return signature;
}

void HidrawBackend::StartPolling() {
    if (!polling_)
        qWarning(
            "rv57: hot-plug events cannot be received; looking for devices every %d ms "
            "instead",
            kPollMs);
    polling_ = true;
    polled_ = NodeSignature();
    SchedulePoll();
}

void HidrawBackend::SchedulePoll() {
    CurrentWaitClock().Schedule(kPollMs, context_.get(), [this] {
        const QStringList now = NodeSignature();
        const bool differs = now != polled_;
        polled_ = now;
        const std::weak_ptr<bool> alive = alive_;
        if (differs && changed_) changed_();
        if (!alive.expired()) SchedulePoll();
    });
}

void HidrawBackend::StopMonitor() {
    // The notifier and pending retries go first: they refer to the monitor and to us.
    context_ = std::make_unique<QObject>();
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
}

void HidrawBackend::ReceiveEvents() {
    std::vector<std::pair<QString, QString>> events;
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(dev);
        const char* subsystem = udev_device_get_subsystem(dev);
        const char* name = udev_device_get_sysname(dev);
        if (action && name && subsystem && qstrcmp(subsystem, "hidraw") == 0)
            events.emplace_back(QString::fromUtf8(action), QString::fromUtf8(name));
        udev_device_unref(dev);
    }
    // `changed` may do anything, even end this backend.
    const std::weak_ptr<bool> alive = alive_;
    for (const auto& [action, name] : events) {
        if (alive.expired()) return;
        HandleEvent(action, name);
    }
}

void HidrawBackend::HandleEvent(const QString& action, const QString& sysName) {
    if (action == QLatin1String("remove")) {
        if (changed_) changed_();
    } else if (action == QLatin1String("add") || action == QLatin1String("change")) {
        // A change may be the node's new owner or mode: it may be openable now.
        AwaitNode(sysName, kNodeRetries);
    }
}

void HidrawBackend::AwaitNode(const QString& sysName, int triesLeft) {
    // udev sets the node's owner and mode just after the event; opening it before then fails.
    const QByteArray node = QFile::encodeName(devRoot_ + QLatin1Char('/') + sysName);
    if (triesLeft <= 0 || ::access(node.constData(), R_OK | W_OK) == 0) {
        if (changed_) changed_();
        return;
    }
    CurrentWaitClock().Schedule(kNodeRetryMs, context_.get(),
                                [this, sysName, triesLeft] { AwaitNode(sysName, triesLeft - 1); });
}

}  // namespace rv57
