/*
 * Keeps one device model in step with the hardware and carries its report transfers. Rescan
 * releases a device that went, claims a matching one and raises ConnectCount, which each transfer
 * compares with the count it started on to notice a reconnect. Transfers first ask
 * TransferRefusal, then let WaitReady keep the spacing, then do their I/O and leave through
 * Finish. A command also waits for its reply: DispatchInputReport hands input to the model's
 * HandleInputReport and counts accepted reports by first byte, and TrySendCommand watches that
 * count. Profile and page selection store the chosen index before telling the model through its
 * virtual operations.
 */
#include "device/classdevice.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "common/utf16.h"
#include "common/wait.h"

namespace rv57 {
namespace {
// Transfers are spaced by at least this much.
constexpr std::int64_t kIoSpacingNs = 2'000'000;
// The five header bytes and this much data fill the 256-byte command buffer exactly, and the
// length still fits its single byte in the header.
constexpr std::size_t kMaxCommandData = 251;
constexpr std::size_t kCommandBufferSize = 256;
// Feature data up to this size is read through a stack array, which has one byte more for the
// report id.
constexpr std::size_t kStackFeatureLimit = 1024;
}  // namespace

TClassDevice::TClassDevice(int vendorId, int productId)
    : VendorId(static_cast<std::uint16_t>(vendorId)),
      ProductId(static_cast<std::uint16_t>(productId)) {
    // A negative id marks a virtual model; keep the sign so that IsVirtual sees it.
    if (vendorId < 0) VendorId = vendorId;
    // As with the vendor id: the cast turns -1 into 65535, so the signed value is put back.
    if (productId < 0) ProductId = productId;
    ClearProfileLinks();
    CurrentPage = 0;
    // Starts the spacing clock, so the first transfer too has a time to measure from.
    MarkIo();
}

// DestroyPages calls the virtual PagesDestroyed, but from here the base version runs, since the
// derived part is already gone. A model that needs its own clean-up must do it in its own
// destructor.
TClassDevice::~TClassDevice() {
    DestroyPages();
    FirmwareLines.clear();
}

// Accepts nothing, so no reply is ever counted. A model must override this and return true for its
// replies, or its commands end in a timeout.
bool TClassDevice::HandleInputReport(std::uint8_t, const std::uint8_t*, std::uint16_t) {
    return false;
}

void TClassDevice::InitFirmwareInfo() {
    AvailableFirmwareVersion = -1;
    FirmwareFileName.clear();
    BuiltInImage = nullptr;
    BuiltInImageSize = 0;
}

bool TClassDevice::MatchesHidDevice(TJvHidDevice*) const {
    return false;
}

// A model with neither hardware nor virtual mode keeps its shown profile as it is.
void TClassDevice::Activate() {
    if (IsVirtual() || IsConnected()) ShowProfile(ActiveProfile);
}

void TClassDevice::ApplyChanges(bool setBaseProfile) {
    if (setBaseProfile) BaseProfile = ShownProfile;
}

int TClassDevice::GetPageTable(const PageTableEntry*& table) const {
    table = kStaticPageTable.data();
    return static_cast<int>(kStaticPageTable.size());
}

// On a match the result is the base profile, not the matching index: with BaseProfile 2 and
// profile 3 linked to the path, asking about 3 gives 2. No match gives -1, so a negative
// BaseProfile is raised to 0 to stay distinct from it.
int TClassDevice::MatchLinkedProfile(int profile, const QString& path) const {
    if (profile < 0 || profile >= kProfileCount) return -1;
    const QString link = ProfileLink(profile);
    // An unlinked profile matches nothing, not even an empty path.
    if (link.isEmpty()) return -1;
    if (link.compare(path, Qt::CaseInsensitive) != 0) return -1;
    return std::max(0, BaseProfile);
}

int TClassDevice::CreatePages(const QString&, QWidget*, int, int) {
    DestroyPages();
    CurrentPage = 0;
    return 1;
}

void TClassDevice::SetPagesFont(const QString& fontName, int charset) {
    for (auto& page : Pages)
        if (page) page->SetSkinFont(fontName, charset);
}

void TClassDevice::SetVirtualMode(bool on) {
    VirtualMode = on;
    InitFirmwareInfo();
}

bool TClassDevice::IsConnected() const {
    return IsUsable(HidDevice);
}

bool TClassDevice::DownloadRunning() const {
    const AppServices* s = Services();
    return s != nullptr && s->DeviceBeingUpdated() == this;
}

// A device in a firmware update counts as available even while it is unplugged or not initialised.
// Otherwise it must be virtual or connected and, if asked for, initialised.
bool TClassDevice::IsAvailable(bool requireInitialised) const {
    const AppServices* s = Services();
    const bool updating = DownloadRunning() || (s != nullptr && s->DeviceUnderUpdate() == this);
    if (!(updating || IsVirtual() || IsConnected())) return false;
    if (updating || !requireInitialised) return true;
    return Initialised;
}

void TClassDevice::MarkIo() {
    LastIoTick = TickCount();
    lastIoNs_ = MonotonicNs();
}

// Callers set TransferConnectCount to ConnectCount first. With an older count the wait condition
// already holds and the result is false.
bool TClassDevice::WaitReady() {
    // The wait sleeps until the spacing is reached, ending early only when the device goes.
    WaitUntilTime([this] { return !IsUsable(HidDevice) || TransferConnectCount != ConnectCount; },
                  lastIoNs_ + kIoSpacingNs);
    // Tested again because the wait ends in the same way for a reached time and for a lost device.
    return TransferConnectCount == ConnectCount && IsUsable(HidDevice);
}

// The null test comes first because later checks use the pointer. The unplugged test precedes the
// open test, so a device that is both gone and closed is reported as unplugged.
Result<void> TClassDevice::TransferRefusal() const {
    if (HidDevice == nullptr) return Error(ErrorKind::NotOpen, "no device is connected");
    if (!FirmwareSupported)
        return Error(ErrorKind::Refused,
                     "firmware version " +
                         FormatVersion(static_cast<std::uint16_t>(FirmwareVersion)).toStdString() +
                         " is not supported");
    if (DownloadRunning()) return Error(ErrorKind::Refused, "a firmware download is running");
    if (!HidDevice->IsPluggedIn())
        return Error(ErrorKind::Unplugged, "the device is no longer plugged in");
    if (!HidDevice->IsCheckedOut()) return Error(ErrorKind::NotOpen, "the device is not open");
    return Success();
}

// The count is compared first: after a quick replug the new device may look healthy, although the
// transfer belonged to the old connection.
Error TClassDevice::LostDevice(std::int32_t connectCount) const {
    if (ConnectCount != connectCount)
        return Error(ErrorKind::Unplugged, "the device was reconnected during the transfer");
    if (HidDevice == nullptr || !HidDevice->IsPluggedIn())
        return Error(ErrorKind::Unplugged, "the device was unplugged during the transfer");
    if (ApplicationEnding()) return Error(ErrorKind::Ending, "the application is closing");
    return Error(ErrorKind::NotOpen, "the device was closed during the transfer");
}

// Brings the transfer count level with the current connection, even when a reconnect was what
// ended the transfer.
Result<void> TClassDevice::Finish(Result<void> result) {
    TransferConnectCount = ConnectCount;
    return result;
}

namespace {
std::string Hex2(unsigned v) {
    return QStringLiteral("0x%1").arg(v, 2, 16, QLatin1Char('0')).toStdString();
}
}  // namespace

// Success means that a report starting with the command byte was accepted on the same connection.
// What the reply contains is left to HandleInputReport, which has run by then. The call can block
// for the spacing and then up to kReplyTimeoutMs.
Result<void> TClassDevice::TrySendCommand(std::uint8_t cmd, std::uint16_t param,
                                          const std::uint8_t* data, std::size_t len) {
    Busy = true;
    TransferConnectCount = ConnectCount;
    const std::int32_t connect = ConnectCount;
    // Each return below goes through this, otherwise Busy would stay set after a failure.
    auto finish = [this](Result<void> result) {
        Busy = false;
        return Finish(std::move(result));
    };
    // Checked before the copy into the buffer. Without a device this is skipped, so that the
    // caller hears about the missing device instead.
    if (HidDevice != nullptr && len > kMaxCommandData)
        return finish(Error(ErrorKind::Refused, std::to_string(len) +
                                                    " bytes of command data, more than " +
                                                    std::to_string(kMaxCommandData)));
    if (Result<void> can = TransferRefusal(); can.IsError()) return finish(can);
    const std::size_t outLen = HidDevice->Caps().OutputReportByteLength;
    if (outLen == 0) return finish(Error(ErrorKind::Refused, "the device has no output report"));

    // The command report: id, command, parameter (little-endian), data length, data; zero
    // after that up to the output report length.
    std::vector<std::uint8_t> buffer(std::max(kCommandBufferSize, outLen), 0);
    buffer[0] = CommandReportId();
    buffer[1] = cmd;
    // Parameter 0x1234 goes out as 0x34, then 0x12.
    buffer[2] = static_cast<std::uint8_t>(param & 0xFF);
    buffer[3] = static_cast<std::uint8_t>(param >> 8);
    buffer[4] = static_cast<std::uint8_t>(len);
    if (data != nullptr && len > 0) std::memcpy(buffer.data() + 5, data, len);

    LastReplyCommand = -1;
    // Taken before the write, so a reply that arrives before the wait first looks still shows as a
    // change, say from 7 to 8. Testing for inequality also survives the counter wrapping to 0.
    const std::uint32_t repliesBefore = replyCounts_[cmd];
    if (!WaitReady()) return finish(LostDevice(connect));
    std::size_t written = 0;
    const Result<void> sent = HidDevice->TryWriteFile(buffer.data(), outLen, written);
    // Marked even if the write failed, so the next transfer keeps its distance from this attempt
    // as well.
    MarkIo();
    if (sent.IsError()) return finish(sent);
    if (written != outLen)
        return finish(Error(ErrorKind::WriteFailed,
                            std::to_string(written) + " of the " + std::to_string(outLen) +
                                " bytes of the command report were written"));

    const WaitResult waited = WaitUntil(
        [&] {
            return replyCounts_[cmd] != repliesBefore || !IsConnected() || ConnectCount != connect;
        },
        kReplyTimeoutMs);
    // The reply is tested before the timeout, so one that arrives at the last moment counts. A
    // reply after a reconnect does not, as it may belong to another connection.
    if (ConnectCount == connect && replyCounts_[cmd] != repliesBefore) return finish(Success());
    if (waited == WaitResult::TimedOut)
        return finish(Error(ErrorKind::Timeout, "no reply to command " + Hex2(cmd) + " within " +
                                                    std::to_string(kReplyTimeoutMs) + " ms"));
    return finish(LostDevice(connect));
}

// Fills the buffer with len bytes, without the report id. On failure the caller's buffer is left
// untouched, because the data is copied in as the last step.
Result<void> TClassDevice::TryReadFeature(std::uint8_t reportId, std::uint8_t* buffer,
                                          std::uint16_t len) {
    TransferConnectCount = ConnectCount;
    const std::int32_t connect = ConnectCount;
    if (len == 0 || buffer == nullptr)
        return Finish(
            Error(ErrorKind::Refused, "a feature read needs a buffer of at least one byte"));
    if (Result<void> can = TransferRefusal(); can.IsError()) return Finish(can);
    // Small reports on the stack, large ones allocated.
    std::array<std::uint8_t, kStackFeatureLimit + 1> local{};
    std::vector<std::uint8_t> heap;
    std::uint8_t* report = local.data();
    // A length of 1024 still fits the 1025-byte array with its id; 1025 goes to the heap.
    if (len > kStackFeatureLimit) {
        heap.assign(std::size_t(len) + 1, 0);
        report = heap.data();
    }
    report[0] = reportId;
    if (!WaitReady()) return Finish(LostDevice(connect));
    const Result<void> got = HidDevice->TryGetFeature(report, std::size_t(len) + 1);
    MarkIo();
    if (got.IsError()) return Finish(got);
    // The first byte must still be the requested id, or the data is taken to be from another
    // report.
    if (report[0] != reportId)
        return Finish(Error(ErrorKind::ReadFailed, "feature report " + Hex2(reportId) +
                                                       " came back with id " + Hex2(report[0])));
    std::memcpy(buffer, report + 1, len);
    return Finish(Success());
}

// The id and data are joined in a new buffer, as the report needs them contiguous. No reply is
// awaited: success means that the device call succeeded.
Result<void> TClassDevice::TryWriteFeature(std::uint8_t reportId, const std::uint8_t* data,
                                           std::uint16_t len) {
    TransferConnectCount = ConnectCount;
    const std::int32_t connect = ConnectCount;
    if (len == 0 || data == nullptr)
        return Finish(Error(ErrorKind::Refused, "a feature write needs at least one byte of data"));
    if (Result<void> can = TransferRefusal(); can.IsError()) return Finish(can);
    std::vector<std::uint8_t> report(std::size_t(len) + 1);
    report[0] = reportId;
    std::memcpy(report.data() + 1, data, len);
    if (!WaitReady()) return Finish(LostDevice(connect));
    const Result<void> set = HidDevice->TrySetFeature(report.data(), report.size());
    MarkIo();
    return Finish(set);
}

void TClassDevice::SendTick() {
    const std::uint8_t id = TickReportId();
    // Id 0 marks a model that has no tick report.
    if (id == 0) return;
    std::uint8_t tick[4];
    StoreLE<std::uint32_t>(tick, TickCount());
    WriteFeature(id, tick, sizeof tick);
}

// Returns 1 when hardware was claimed or a virtual model is scanned for the first time, -1 when a
// device went and nothing took its place, and 0 when there is nothing to report.
int TClassDevice::Rescan() {
    if (ApplicationEnding()) return 0;
    bool released = false;
    if (HidDevice != nullptr && !HidDevice->IsPluggedIn()) {
        // Handed back before the pointer is cleared; DeviceDetached below then runs with no device
        // and with the state already reset.
        if (controller_) controller_->CheckIn(HidDevice);
        HidDevice = nullptr;
        FirmwareVersion = -1;
        ProductName.clear();
        Initialised = Busy = UpdateAvailable = UseDownloadedImage = false;
        ExcludedFromUpdate = true;
        FirmwareLines.clear();
        InitFirmwareInfo();
        ClearProfileLinks();
        DeviceDetached();
        MarkIo();
        released = true;
    }
    if (HidDevice != nullptr) return 0;
    if (controller_)
        HidDevice = controller_->CheckOutByCallback([this](TJvHidDevice* d) {
            return (ClaimOnlyPort.isEmpty() || d->PortIdentity() == ClaimOnlyPort) &&
                   MatchesHidDevice(d);
        });

    int result = released ? -1 : 0;
    const bool connected = IsConnected();
    if (IsVirtual() && !Scanned) result = 1;
    // A virtual object already scanned has nothing new to report unless hardware arrived.
    if (!connected && (!IsVirtual() || Scanned)) return result;

    if (connected) {
        // From here a transfer still waiting on the former connection sees a different count and
        // gives up.
        ++ConnectCount;
        MarkIo();
        Busy = false;
        FirmwareVersion = HidDevice->Attributes().VersionNumber;
        ProductName = HidDevice->GetProductName();
        // Outside this range the device stays claimed, but TransferRefusal turns its transfers
        // away and its input reports are dropped.
        FirmwareSupported =
            FirmwareVersion >= MinFirmwareVersion() && FirmwareVersion <= MaxFirmwareVersion();
        InitFirmwareInfo();
    } else {
        FirmwareSupported = true;
    }
    // Cleared before DeviceAttached, so links that a model sets there are kept.
    ClearProfileLinks();
    DeviceAttached();
    if (connected) SendTick();
    Scanned = true;
    return 1;
}

bool TClassDevice::DispatchInputReport(TJvHidDevice* device, std::uint8_t reportId,
                                       const std::uint8_t* data, std::uint16_t size) {
    if (ApplicationEnding() || !FirmwareSupported) return false;
    if (device == nullptr || device != HidDevice || !IsUsable(HidDevice)) return false;
    // The model handles the report before it is counted, so a command that sees its reply finds
    // the model already updated.
    if (!HandleInputReport(reportId, data, size)) return false;
    LastReplyCommand = (size > 0 && data != nullptr) ? data[0] : -1;
    // The first byte is 0 to 255 and so fits the 256 counters; an empty report leaves -1 and is
    // not counted.
    if (LastReplyCommand >= 0) ++replyCounts_[static_cast<std::size_t>(LastReplyCommand)];
    return true;
}

void TClassDevice::ShowProfile(int index) {
    // The range is checked after mapping, so a model may map an index to a negative one to refuse
    // the change.
    index = MapProfileIndex(index);
    if (index < 0 || index >= kProfileCount) return;
    ShownProfile = index;
    ProfileSelected(index);
}

void TClassDevice::SwitchPage(int index) {
    index = MapPageIndex(index);
    if (index < 0) return;
    // Kept even for a tab without a page, while CurrentPage stays. After page 2, index 4 gives
    // RequestedPage 4 and CurrentPage 2, so PageOnScreen(2) becomes false.
    RequestedPage = index;
    if (index < kPageCount) EnsurePage(index);
    const bool exists = index < kPageCount && Pages[static_cast<std::size_t>(index)];
    // A tab without a page of its own (the one the light sync adds) shows an empty page, not
    // what the page before left there.
    for (auto& page : Pages)
        if (page) page->SetShown(exists);
    PagesShown(exists);
    if (exists) {
        // The existing pages were all shown above, so it is the stacking order that decides which
        // one is seen.
        Pages[static_cast<std::size_t>(index)]->BringToFront();
        CurrentPage = index;
        PageShown(index);
    }
}

void TClassDevice::DestroyPages() {
    for (auto& page : Pages) page.reset();
    PagesDestroyed();
}

void TClassDevice::ClearProfileLinks() {
    // A zero first character is what marks a profile as unlinked.
    for (auto& link : ProfileLinks) link.fill(0);
    LinksChanged();
}

bool TClassDevice::AnyProfileLinked() const {
    return std::ranges::any_of(ProfileLinks, [](const auto& link) { return link[0] != u'\0'; });
}

int TClassDevice::PageTabCaptionId(int i) const {
    const PageTableEntry* table = nullptr;
    const int n = GetPageTable(table);
    if (table == nullptr || i < 0 || i >= n) return -1;
    return table[i].captionId;
}

int TClassDevice::PageTitleId(int i) const {
    const PageTableEntry* table = nullptr;
    const int n = GetPageTable(table);
    if (table == nullptr || i < 0 || i >= n) return -1;
    return table[i].titleId;
}

QString TClassDevice::ProfileLink(int profile) const {
    if (profile < 0 || profile >= kProfileCount) return {};
    const auto& buf = ProfileLinks[static_cast<std::size_t>(profile)];
    // Without a terminator the search stops at the end of the array, so the text never runs past
    // it.
    const auto end = std::find(buf.begin(), buf.end(), u'\0');
    return QString::fromUtf16(buf.data(), end - buf.begin());
}

void TClassDevice::SetProfileLink(int profile, const QString& path) {
    if (profile < 0 || profile >= kProfileCount) return;
    auto& buf = ProfileLinks[static_cast<std::size_t>(profile)];
    // Wiping first removes the tail of a longer earlier path.
    buf.fill(0);
    // Keeps at most 520 characters, which leaves the last one as the terminator.
    const auto n = std::min<qsizetype>(path.size(), kProfileLinkChars - 1);
    for (qsizetype i = 0; i < n; ++i) buf[static_cast<std::size_t>(i)] = path.at(i).unicode();
    LinksChanged();
}

// The leading digit is dropped when it is zero, the others stay: 0x0123 gives 1.23, 0x1234 gives
// 12.34 and 0x0005 gives 0.05.
QString FormatVersion(std::uint16_t version) {
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    const int d3 = (version >> 12) & 0xF, d2 = (version >> 8) & 0xF, d1 = (version >> 4) & 0xF,
              d0 = version & 0xF;
    if (d3 != 0) out += QLatin1Char(digits[d3]);
    out += QLatin1Char(digits[d2]);
    out += QLatin1Char('.');
    out += QLatin1Char(digits[d1]);
    out += QLatin1Char(digits[d0]);
    return out;
}

}  // namespace rv57
