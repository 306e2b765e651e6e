#include "keyboard/rv57device.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "common/ini.h"
#include "common/savefile.h"
#include "common/utf16.h"
#include "common/wait.h"
#include "keyboard/keyfunc/keyfunctions.h"
#include "keyboard/keyfunc/macrostore.h"
#include "update/builtinimage.h"

namespace rv57 {

namespace {

constexpr int kLiveRetryMs = 100;
constexpr int kRereadMs = 200;
constexpr int kPreviewMs = 50;
constexpr int kMatrixAckPolls = 100;
constexpr int kDefaultActivePage = 2;
constexpr int kPageSkinCount = 3;

constexpr char kIniName[] = "config_RV57.ini";
constexpr char kIniSection[] = "Setting";
constexpr char kIniActiveProfile[] = "ActiveProfile";
constexpr char kIniActivePage[] = "ActivePage";

// Key colour alpha by backlight brightness, side colour alpha by side brightness.
constexpr std::array<int, 5> kKeyAlpha{0, 60, 80, 100, 120};
constexpr std::array<int, 4> kSideAlpha{60, 80, 100, 120};
constexpr std::uint32_t kStateLedOn = 0xA6CAF0;
constexpr int kStateLedAlpha = 120;
constexpr std::array<const char*, kStateLedCount> kStateLedNames{
    "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK", "STATE_LED_WIN_LOCK", "STATE_LED_BTL"};

QString ConfigFolder() {
    const AppServices* s = Services();
    return s ? s->ConfigFolder() : QString();
}

QString InConfig(const QString& name) {
    const QString folder = ConfigFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// A profile's wide buffers as the device interface hands them out: the record keeps them as
// little-endian UTF-16 at even offsets of 2-aligned storage, which is the machine's own form.
char16_t* WideBuffer(std::uint8_t* p) { return reinterpret_cast<char16_t*>(p); }

TClassDeviceRV57* g_model = nullptr;

}  // namespace

TClassDeviceRV57* TClassDeviceRV57::Instance() { return g_model; }

TClassDeviceRV57::TClassDeviceRV57() : TClassDevice(kRv57VendorId, kRv57ProductId) {
    LiveRetryTimer.setInterval(kLiveRetryMs);
    LiveRetryTimer.setSingleShot(true);
    LiveRetryTimer.setTimerType(Qt::PreciseTimer);
    LiveRetryTimer.callOnTimeout([this] { LiveUpdate(0, false, false); });
    RereadTimer.setInterval(kRereadMs);
    RereadTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the re-read waits the full delay.
    RereadTimer.setTimerType(Qt::PreciseTimer);
    RereadTimer.callOnTimeout([this] { RereadKeyboard(); });
    PreviewTimer.setInterval(kPreviewMs);
    PreviewTimer.callOnTimeout([this] { PreviewTick(); });
    ClearLedBuffers();
    ReadSettingsIni();
    BaseProfile = ShownProfile = ActiveProfile;
    SuppressDeviceWrite = false;
    g_model = this;
}

TClassDeviceRV57::~TClassDeviceRV57() {
    LiveRetryTimer.stop();
    RereadTimer.stop();
    PreviewTimer.stop();
    if (g_model == this) g_model = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Identity

bool TClassDeviceRV57::MatchesHidDevice(TJvHidDevice* device) const {
    if (device == nullptr || !device->IsPluggedIn()) return false;
    const HidAttributes a = device->Attributes();
    if (a.VendorID != static_cast<std::uint16_t>(VendorId) || a.ProductID != static_cast<std::uint16_t>(ProductId))
        return false;
    const HidCaps caps = device->Caps();
    if (caps.UsagePage != kRv57UsagePage || caps.Usage != kRv57Usage) return false;
    if (caps.InputReportByteLength != kRv57ReportLength || caps.OutputReportByteLength != kRv57ReportLength)
        return false;
    return device->HasValueCapWithReportId(HidReportType::Input, kCommandReportId) &&
           device->HasValueCapWithReportId(HidReportType::Output, kCommandReportId);
}

bool TClassDeviceRV57::ParseFirmwareFileName(const QString& name, int& version, int& checksum) const {
    version = -1;
    checksum = -1;
    if (name.size() < 4 || !name.right(4).startsWith(QLatin1Char('.')) ||
        name.right(3).compare(QStringLiteral("hex"), Qt::CaseInsensitive) != 0)
        return false;
    // Prefix "-" date "-" version text with a point "-" version "-" checksum ".", the
    // extension's letters removed.
    const QString text = name.left(name.size() - 3);
    const QString prefix = FirmwareNamePrefix() + QLatin1Char('-');
    if (!text.startsWith(prefix)) return false;
    qsizetype i = prefix.size();
    auto skipRun = [&](QChar stop) {
        const qsizetype start = i;
        while (i < text.size() && text.at(i) != stop) ++i;
        return i > start && i < text.size();
    };
    auto expect = [&](QChar c) {
        if (i < text.size() && text.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto hex4 = [&](int& out) {
        int value = 0, digits = 0;
        while (digits < 4 && i < text.size()) {
            const int d = QStringView(text).mid(i, 1).toInt(nullptr, 16);
            const QChar c = text.at(i);
            const bool isHex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                               (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
            if (!isHex) break;
            value = value * 16 + d;
            ++digits;
            ++i;
        }
        if (digits == 0) return false;
        out = value;
        return true;
    };
    if (!skipRun(QLatin1Char('-')) || !expect(QLatin1Char('-'))) return false;
    if (!skipRun(QLatin1Char('.')) || !expect(QLatin1Char('.'))) return false;
    if (!skipRun(QLatin1Char('-')) || !expect(QLatin1Char('-'))) return false;
    if (!hex4(version)) return false;
    if (expect(QLatin1Char('-'))) hex4(checksum);
    return true;
}

void TClassDeviceRV57::InitFirmwareInfo() {
    const QString name = QString::fromLatin1(fw::kBuiltInFirmwareName);
    int version = -1, checksum = -1;
    if (ParseFirmwareFileName(name, version, checksum) && version >= MinFirmwareVersion() &&
        version <= MaxFirmwareVersion()) {
        AvailableFirmwareVersion = version;
        FirmwareFileName = name;
        BuiltInImage = fw::BuiltInFirmwareImage().data();
        BuiltInImageSize = fw::kBuiltInImageSize;
        return;
    }
    TClassDevice::InitFirmwareInfo();
    QString model;
    GetModelName(model);
    if (AppServices* s = Services())
        s->ShowPlainMessage(QStringLiteral("%1, \"%2\" define Error!").arg(model, name));
}

// ---------------------------------------------------------------------------------------------
// Settings file

QString TClassDeviceRV57::SettingsIniPath() const { return InConfig(QString::fromLatin1(kIniName)); }

void TClassDeviceRV57::ReadSettingsIni() {
    const QString path = SettingsIniPath();
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    const IniDocument doc = exists ? ReadIniFile(path) : IniDocument();
    auto read = [&](const char* key, int def) {
        if (!exists) return def;
        const auto text = doc.Value(kIniSection, key);
        if (!text || text->empty()) {
            WriteIniValue(path, kIniSection, key, std::to_string(def));
            return def;
        }
        // Only a plain decimal number counts; anything else reads as the default.
        bool ok = false;
        const int v = QString::fromStdString(*text).toInt(&ok, 10);
        return ok ? v : def;
    };
    ActiveProfile = read(kIniActiveProfile, 0);
    if (ActiveProfile < 0 || ActiveProfile >= kProfileCount) ActiveProfile = 0;
    CurrentPage = read(kIniActivePage, kDefaultActivePage);
    if (CurrentPage < 0 || CurrentPage >= kPageSkinCount) CurrentPage = kDefaultActivePage;
}

void TClassDeviceRV57::SetActiveProfile(int index) {
    if (index == -1) index = ShownProfile;
    if (index < 0 || index >= kProfileCount) return;
    ActiveProfile = index;
    const QString path = SettingsIniPath();
    if (path.isEmpty()) return;
    QDir().mkpath(ConfigFolder());
    WriteIniValue(path, kIniSection, kIniActiveProfile, std::to_string(ActiveProfile));
    WriteIniValue(path, kIniSection, kIniActivePage, std::to_string(CurrentPage));
}

// ---------------------------------------------------------------------------------------------
// Profiles and files

QString TClassDeviceRV57::ProfilePath(int index) const { return InConfig(ProfileFileName(index)); }

ProfileRecord* TClassDeviceRV57::Profile(int index) {
    if (index == -1) index = ShownProfile;
    if (index < 0 || index >= kProfileCount) return nullptr;
    return &Profiles[static_cast<std::size_t>(index)];
}

void TClassDeviceRV57::LoadProfiles(int index) {
    if (index > kProfileCount - 1 || index < -1) return;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? kProfileCount - 1 : index;
    for (int i = first; i <= last; ++i) {
        const QString path = ProfilePath(i);
        ProfileParse parsed = path.isEmpty() ? ProfileParse{} : ReadProfileFile(path);
        if (parsed.record) {
            Profiles[static_cast<std::size_t>(i)] = *parsed.record;
        } else {
            Profiles[static_cast<std::size_t>(i)] = ProfileRecord::Default(i);
            SaveProfiles(i);
        }
    }
    SyncLinks();
    const ProfileRecord& active = Profiles[static_cast<std::size_t>(std::clamp(ActiveProfile, 0, kProfileCount - 1))];
    std::ranges::copy(active.Span<ProfileRecord::DeviceKeys>(), KeyboardKeys().begin());
    std::ranges::copy(active.Span<ProfileRecord::Settings>(), KeyboardSettings().begin());
    std::ranges::copy(active.Span<ProfileRecord::Lighting>(), KeyboardLighting().begin());
    RestoreRepeatDelay = active.Get<ProfileRecord::RepeatDelay>();
    RestoreRepeatSpeed = active.Get<ProfileRecord::RepeatSpeed>();
}

void TClassDeviceRV57::SaveProfiles(int index) {
    if (index > kProfileCount - 1 || index < -1) return;
    const QString folder = ConfigFolder();
    if (!folder.isEmpty()) QDir().mkpath(folder);
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? kProfileCount - 1 : index;
    for (int i = first; i <= last; ++i) {
        ProfileRecord& p = Profiles[static_cast<std::size_t>(i)];
        p.UpdateSum();
        const QString path = ProfilePath(i);
        if (path.isEmpty()) continue;
        // A file that already holds the record is left alone (a synchronised write costs
        // more than the comparison); one that cannot be written is skipped.
        const auto current = ReadWholeFile(path, static_cast<qint64>(kProfileSize));
        if (current && current->size() == static_cast<qsizetype>(kProfileSize) &&
            std::memcmp(current->constData(), p.data(), kProfileSize) == 0)
            continue;
        WriteFileAtomic(path, p.span());
    }
    SyncLinks();
}

void TClassDeviceRV57::SyncLinks() {
    const bool wasRunning = Shell.PauseShellHook ? Shell.PauseShellHook(true) : false;
    for (int i = 0; i < kProfileCount; ++i) {
        auto& link = ProfileLinks[static_cast<std::size_t>(i)];
        const auto bytes = Profiles[static_cast<std::size_t>(i)].Span<ProfileRecord::Link>();
        bool differs = false;
        for (std::size_t u = 0; u + 1 < link.size(); ++u)
            if (link[u] != LoadLE<std::uint16_t>(bytes.data() + 2 * u)) differs = true;
        if (differs)
            for (std::size_t u = 0; u + 1 < link.size(); ++u) link[u] = LoadLE<std::uint16_t>(bytes.data() + 2 * u);
        link[link.size() - 1] = 0;
    }
    if (Shell.PauseShellHook && wasRunning) Shell.PauseShellHook(false);
}

void TClassDeviceRV57::UpdateChecksums() {
    for (auto& p : Profiles) p.UpdateChecksums();
}

std::uint8_t* TClassDeviceRV57::GetKeyAction(int key, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    return p->KeyAction(static_cast<std::size_t>(key));
}

char16_t* TClassDeviceRV57::GetKeyProgramPath(int key, std::uint8_t& keyCode, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    keyCode = static_cast<std::uint8_t>(key);
    return WideBuffer(p->ProgramPath(static_cast<std::size_t>(key)).data());
}

char16_t* TClassDeviceRV57::GetKeyString(int key, std::uint8_t& keyCode, int profile) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr || key < 0 || key >= static_cast<int>(kDeviceKeyCount)) return nullptr;
    keyCode = static_cast<std::uint8_t>(key);
    return WideBuffer(p->SendString(static_cast<std::size_t>(key)).data());
}

char16_t* TClassDeviceRV57::GetProfileInfo(int profile, char16_t*& link) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr) {
        link = nullptr;
        return nullptr;
    }
    link = WideBuffer(p->Span<ProfileRecord::Link>().data());
    return WideBuffer(p->Span<ProfileRecord::Name>().data());
}

bool TClassDeviceRV57::IsExternalProfilePath(const QString& path) const {
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < kProfileCount; ++i) {
        const QString own = ProfilePath(i);
        if (!own.isEmpty() && QDir::cleanPath(QFileInfo(own).absoluteFilePath()) == wanted) return false;
    }
    return true;
}

bool TClassDeviceRV57::TransferProfileFile(bool import, int profile, const QString& path) {
    ProfileRecord* p = Profile(profile);
    if (p == nullptr) return false;
    if (import) {
        ProfileParse parsed = ReadProfileFile(path);
        if (!parsed.record) return false;
        *p = *parsed.record;
        SyncLinks();
        RefreshPages(-1);
        return true;
    }
    p->UpdateSum();
    // The caller learns when the file could not be written.
    return WriteFileAtomic(path, p->span());
}

void TClassDeviceRV57::ResetProfile() {
    DeselectPictureKeys();
    const int shown = std::clamp(ShownProfile, 0, kProfileCount - 1);
    Profiles[static_cast<std::size_t>(shown)] = ProfileRecord::Default(shown);
    SaveProfiles(shown);
    FactoryResetKeyboard();
    RefreshPages(-1);
}

void TClassDeviceRV57::DeleteSettingsFiles() {
    const QString ini = SettingsIniPath();
    if (!ini.isEmpty()) QFile::remove(ini);
    for (int i = 0; i < kProfileCount; ++i) {
        const QString path = ProfilePath(i);
        if (!path.isEmpty()) QFile::remove(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Protocol

bool TClassDeviceRV57::KeyboardCommand(std::uint8_t command, std::uint16_t parameter, const std::uint8_t* data,
                                       std::size_t length) {
    std::array<std::uint8_t, 2> endLive{};
    if (command == kCmdEndLive && data == nullptr) {
        endLive = {StateLedChanges, static_cast<std::uint8_t>(ShownProfile != ActiveProfile ? 1 : 0)};
        data = endLive.data();
        length = endLive.size();
    }
    if (command == kCmdEndWrite || command == kCmdBeginSync || command == kCmdFactoryReset) StateLedChanges = 0;
    return SendCommand(command, parameter, data, length);
}

bool TClassDeviceRV57::ReadMemory(std::uint16_t address, std::size_t count) {
    if (!FirmwareSupported) return false;
    while (count > 0) {
        const std::size_t n = std::min(count, kMaxChunk);
        if (!KeyboardCommand(kCmdReadMemory, address, nullptr, n)) return false;
        address = static_cast<std::uint16_t>(address + n);
        count -= n;
    }
    return true;
}

bool TClassDeviceRV57::WriteMemory(std::uint16_t address, std::size_t count, const std::uint8_t* data,
                                   bool settingsCommand) {
    if (!FirmwareSupported || data == nullptr) return false;
    const std::uint8_t command = settingsCommand ? kCmdWriteMemory : kCmdWriteKeys;
    while (count > 0) {
        const std::size_t n = std::min(count, kMaxChunk);
        if (!KeyboardCommand(command, address, data, n)) return false;
        address = static_cast<std::uint16_t>(address + n);
        data += n;
        count -= n;
    }
    return true;
}

void TClassDeviceRV57::ClearLedBuffers() {
    LedGeometry.Clear();
    KeyLedMap.fill(0);
    LedFrame.fill(0);
    LedAux.fill(0xFF);
}

bool TClassDeviceRV57::ReadLedGeometry() {
    ClearLedBuffers();
    auto fail = [this] {
        ClearLedBuffers();
        return false;
    };
    if (!ReadFeature(kFeatureGeometry, LedGeometry.data(), static_cast<std::uint16_t>(LedGeometry.size())))
        return fail();
    using G = LedGeometryReport;
    LedGeometry.Set<G::AuxRows>(std::min<std::uint8_t>(LedGeometry.Get<G::AuxRows>(), kMaxLedRows));
    LedGeometry.Set<G::Rows>(std::min<std::uint8_t>(LedGeometry.Get<G::Rows>(), kMaxLedRows));
    LedGeometry.Set<G::AuxColumns>(std::min<std::uint8_t>(LedGeometry.Get<G::AuxColumns>(), kMaxLedColumns));
    LedGeometry.Set<G::Columns>(std::min<std::uint8_t>(LedGeometry.Get<G::Columns>(), kMaxLedColumns));
    const std::size_t rows = LedGeometry.Get<G::Rows>(), columns = LedGeometry.Get<G::Columns>();
    const std::size_t auxRows = LedGeometry.Get<G::AuxRows>(), auxColumns = LedGeometry.Get<G::AuxColumns>();
    if (rows == 0 || columns == 0 || auxRows == 0 || auxColumns == 0) return fail();
    if (!ReadFeature(kFeatureKeyLedMap, KeyLedMap.data(), static_cast<std::uint16_t>(KeyLedMap.size())))
        return fail();
    if (!ReadFeature(kFeatureLedFrame, LedFrame.data(), static_cast<std::uint16_t>(LedFrameLength(rows, columns))))
        return fail();
    if (!ReadFeature(kFeatureLedAux, LedAux.data(), static_cast<std::uint16_t>(auxRows * auxColumns)))
        return fail();
    return true;
}

bool TClassDeviceRV57::SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix) {
    WaitUntil([this] { return !FeatureLock; }, -1);
    FeatureLock = true;
    bool ok = WriteFeature(kFeatureLiveMatrix, matrix.data(), static_cast<std::uint16_t>(matrix.size()));
    if (ok) {
        ok = false;
        for (int i = 0; i < kMatrixAckPolls; ++i) {
            std::uint8_t ack = 0;
            if (ReadFeature(kFeatureMatrixAck, &ack, 1)) {
                if (ack != 0) {
                    ok = true;
                    break;
                }
            } else {
                if (ApplicationEnding() || !IsConnected()) break;
                SleepInEventLoop(1);
            }
        }
    }
    FeatureLock = false;
    return ok;
}

std::optional<std::uint8_t> TClassDeviceRV57::KeyLedAddress(int key) const {
    if (key < 0 || key >= static_cast<int>(kPictureKeyCount)) return std::nullopt;
    const std::uint8_t entry = KeyLedMap[static_cast<std::size_t>(key)];
    if (entry == 0) return std::nullopt;
    const std::uint8_t address = static_cast<std::uint8_t>(entry - 1);
    if (address == 0xFE || address == 0xFF) return std::nullopt;
    const std::size_t column = address >> 3, row = address & 7;
    if (column >= LedGeometry.Get<LedGeometryReport::Columns>() || row >= LedGeometry.Get<LedGeometryReport::Rows>())
        return std::nullopt;
    return address;
}

bool TClassDeviceRV57::HandleInputReport(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t size) {
    if (reportId != kCommandReportId || size != kReplySize || data == nullptr) return false;
    ReplyReport r;
    r.Assign(std::span<const std::uint8_t>(data, size));
    switch (r.Get<ReplyReport::Code>()) {
        case kCmdStatus: {
            const auto reported = r.Span<ReplyReport::StatusSettings>();
            ProfileRecord& shown = *Profile(std::clamp(ShownProfile, 0, kProfileCount - 1));
            auto settings = shown.Span<ProfileRecord::Settings>().first<SettingsBlock::Body::size>();
            if ((ShownProfile == ActiveProfile || MainWindowVisible()) && WriteNesting == 0) {
                std::ranges::copy(reported, settings.begin());
                if (Shell.StatusChanged) Shell.StatusChanged();
            } else if (WriteNesting != 0 && !std::ranges::equal(reported, settings)) {
                RewriteSettings = true;
            }
            break;
        }
        case kCmdReadMemory: {
            const std::size_t count = std::min<std::size_t>(r.Get<ReplyReport::Count>(), kMaxChunk);
            const std::size_t address = r.Get<ReplyReport::Address>();
            const auto bytes = r.Span<ReplyReport::ReadData>().first(count);
            if (address + count <= kSettingsSize)
                std::ranges::copy(bytes, KeyboardSettings().begin() + static_cast<std::ptrdiff_t>(address));
            else if (address >= kLightingAddress && address + count <= kLightingAddress + kLightingSize)
                std::ranges::copy(bytes, KeyboardLighting().begin() + static_cast<std::ptrdiff_t>(address - kLightingAddress));
            else if (address >= kKeysAddress && address + count <= kKeysAddress + kKeysSize)
                std::ranges::copy(bytes, KeyboardKeys().begin() + static_cast<std::ptrdiff_t>(address - kKeysAddress));
            break;
        }
        case kNotifyKeyEvent:
            if (AppServices* s = Services()) {
                const auto param = static_cast<std::uintptr_t>(r.Get<ReplyReport::KeyEvent>()) |
                                   (static_cast<std::uintptr_t>(DeviceListIndex & 0xFF) << 8);
                s->PostPrivateMessage(UM_RUN_KEY_ACTION, param, s->ApplicationHandle());
            }
            break;
        case kNotifySelfChanged:
            RereadTimer.start();
            break;
        default:
            break;
    }
    return true;
}

void TClassDeviceRV57::DeviceDetached() {
    GeometryValid = false;
    StateLedChanges = 0;
    ClearLedBuffers();
}

// ---------------------------------------------------------------------------------------------
// Synchronisation

void TClassDeviceRV57::BeginBusy() {
    if (AppServices* s = Services()) s->BeginBusy();
}

void TClassDeviceRV57::EndBusy() {
    if (AppServices* s = Services()) s->EndBusy();
}

bool TClassDeviceRV57::UpdateRunning() const {
    const AppServices* s = Services();
    return s != nullptr && s->DeviceBeingUpdated() != nullptr;
}

bool TClassDeviceRV57::MainWindowVisible() const { return Shell.MainWindowVisible && Shell.MainWindowVisible(); }

void TClassDeviceRV57::DeselectPictureKeys() {
    if (Picture) Picture->DeselectAllKeys();
}

void TClassDeviceRV57::DeviceAttached() {
    StateLedChanges = 0;
    LiveUpdated = false;
    PendingBlocks = 0;
    WriteNesting = 0;
    RewriteSettings = false;
    ClearLedBuffers();
    GeometryValid = false;

    LoadProfiles(ActiveProfile);

    if (FirmwareSupported) {
        if (KeyboardCommand(kCmdStatus) && KeyboardCommand(kCmdStatus)) {
            GeometryValid = ReadLedGeometry();
            if (KeyboardCommand(kCmdBeginSync)) ReadMergeWriteBack();
        }
        const ProfileRecord& active = Profiles[static_cast<std::size_t>(ActiveProfile)];
        ApplyRepeatDelay(active.Get<ProfileRecord::RepeatDelay>(), true);
        ApplyRepeatSpeed(active.Get<ProfileRecord::RepeatSpeed>(), true);
    }
    // An unplug inside the sequence has already released the device; it is not initialised.
    Initialised = IsVirtual() || IsConnected();
}

bool TClassDeviceRV57::ReadKeyboardData() {
    LoadProfiles(ActiveProfile);
    if (!FirmwareSupported || !KeyboardCommand(kCmdStatus)) return false;
    if (!ReadFeature(kFeatureSettings, KeyboardSettings().data(), static_cast<std::uint16_t>(kSettingsSize)) &&
        !ReadMemory(kSettingsAddress, kSettingsSize))
        return false;
    if (!ReadFeature(kFeatureLighting, KeyboardLighting().data(), static_cast<std::uint16_t>(kLightingSize)) &&
        !ReadMemory(kLightingAddress, kLightingSize))
        return false;
    return ReadMemory(kKeysAddress, kKeysSize);
}

TClassDeviceRV57::Merge TClassDeviceRV57::MergeBlocks() {
    if (!FirmwareSupported) return Merge::Completed;
    SettingsBlock settings;
    settings.Assign(KeyboardSettings());
    LightingBlock lighting;
    lighting.Assign(KeyboardLighting());
    bool good = settings.ChecksumOk() && lighting.ChecksumOk();
    for (std::size_t k = 0; k < kDeviceKeyCount && good; ++k)
        good = DeviceKeyRecordValid(std::span<const std::uint8_t, kDeviceKeyRecordSize>(
            KeyboardKeys().data() + k * kDeviceKeyRecordSize, kDeviceKeyRecordSize));
    if (!good) {
        // Nothing is taken over. A status reply may already have put the keyboard's settings
        // bytes into the profile in memory: the file holds what goes back to the keyboard.
        LoadProfiles(ActiveProfile);
        return Merge::BadChecksum;
    }

    ProfileRecord& active = Profiles[static_cast<std::size_t>(ActiveProfile)];
    std::ranges::copy(KeyboardSettings(), active.Span<ProfileRecord::Settings>().begin());
    std::ranges::copy(KeyboardLighting(), active.Span<ProfileRecord::Lighting>().begin());
    std::ranges::copy(KeyboardKeys(), active.Span<ProfileRecord::DeviceKeys>().begin());

    bool completed = false;
    for (std::size_t k = 0; k < kDeviceKeyCount; ++k) {
        const ActionSpan device = active.DeviceKey(k).first<kKeyActionSize>();
        if (CompleteActionName(device)) completed = true;
        ActionSpan action = active.KeyActionPart(k);
        if (!std::ranges::equal(action, device)) {
            std::ranges::copy(device, action.begin());
            if (ActionTypeOf(action) == kActionMacro) {
                KeyRecord record;
                record.Assign(std::span<const std::uint8_t>(active.KeyAction(k), kKeyRecordSize));
                if (Shell.MergeKeyboardMacro) {
                    Shell.MergeKeyboardMacro(record);
                } else if (const QString folder = ConfigFolder(); !folder.isEmpty()) {
                    // No macro window: the store's file is linked directly.
                    MacroStore(folder).MergeKeyboardMacro(record);
                }
                std::ranges::copy(record.bytes, active.KeyAction(k));
            }
        }
    }
    active.UpdateSum();
    SaveProfiles(ActiveProfile);
    return completed ? Merge::Completed : Merge::Agree;
}

bool TClassDeviceRV57::MergeKeyboardData() { return MergeBlocks() == Merge::Agree; }

void TClassDeviceRV57::ReadMergeWriteBack() {
    if (!ReadKeyboardData()) return;
    const Merge m = MergeBlocks();
    // What goes back is the profile the keyboard's data were merged into, the active one
    // (another profile may be shown meanwhile). Blocks that failed their checks are replaced
    // as a whole, even where their content happens to equal the profile's.
    if (m != Merge::Agree) WriteProfile(ActiveProfile, false, m == Merge::BadChecksum);
}

void TClassDeviceRV57::WriteProfileToKeyboard(bool makeActive, bool force) {
    WriteProfile(ShownProfile, makeActive, force);
}

void TClassDeviceRV57::WriteProfile(int index, bool makeActive, bool force) {
    // The nesting is counted before the opening status command, so that its reply cannot
    // replace the settings about to be written (an imported profile has not been shown on
    // the keyboard, and the keyboard would hand back its old settings).
    const bool outermost = WriteNesting == 0;
    ++WriteNesting;
    if (outermost) KeyboardCommand(kCmdStatus);
    DeselectPictureKeys();
    LiveRetryTimer.stop();
    RereadTimer.stop();
    BeginBusy();

    if (makeActive) SetActiveProfile(-1);

    UpdateChecksums();
    ProfileRecord& shown = *Profile(std::clamp(index, 0, kProfileCount - 1));
    ApplyRepeatDelay(shown.Get<ProfileRecord::RepeatDelay>(), true);
    ApplyRepeatSpeed(shown.Get<ProfileRecord::RepeatSpeed>(), true);
    RestoreRepeatDelay = shown.Get<ProfileRecord::RepeatDelay>();
    RestoreRepeatSpeed = shown.Get<ProfileRecord::RepeatSpeed>();

    if (FirmwareSupported && KeyboardCommand(kCmdBeginWrite)) {
        RewriteSettings = false;
        {
            SettingsBlock s;
            s.Assign(KeyboardSettings());
            s.UpdateChecksum();
            std::ranges::copy(s.bytes, KeyboardSettings().begin());
            LightingBlock l;
            l.Assign(KeyboardLighting());
            l.UpdateChecksum();
            std::ranges::copy(l.bytes, KeyboardLighting().begin());
        }
        const auto settings = shown.Span<ProfileRecord::Settings>();
        const auto lighting = shown.Span<ProfileRecord::Lighting>();
        bool ok = true;
        if (force || !std::ranges::equal(settings, KeyboardSettings()))
            ok = WriteMemory(kSettingsAddress, kSettingsSize, settings.data(), true);
        if (ok) {
            if (force || !std::ranges::equal(lighting, KeyboardLighting()))
                ok = WriteMemory(kLightingAddress, kLightingSize, lighting.data(), true);
            for (std::size_t k = 0; ok && k < kDeviceKeyCount; ++k) {
                const auto record = shown.DeviceKey(k);
                const auto known = KeyboardKeys().subspan(k * kDeviceKeyRecordSize, kDeviceKeyRecordSize);
                if (!force && std::ranges::equal(record, known)) continue;
                ok = WriteMemory(static_cast<std::uint16_t>(kKeysAddress + k * kDeviceKeyRecordSize),
                                 kDeviceKeyRecordSize, record.data(), false);
            }
            while (RewriteSettings) {
                RewriteSettings = false;
                if (ApplicationEnding()) break;
                if (!WriteMemory(kSettingsAddress, kSettingsSize, settings.data(), true))
                    QCoreApplication::processEvents();
            }
        }
        KeyboardCommand(kCmdEndWrite);
        RefreshLedPreview(true);
        std::ranges::copy(shown.Span<ProfileRecord::DeviceKeys>(), KeyboardKeys().begin());
        std::ranges::copy(settings, KeyboardSettings().begin());
        std::ranges::copy(lighting, KeyboardLighting().begin());
    }

    if (WriteNesting > 0) --WriteNesting;
    if (WriteNesting == 0) KeyboardCommand(kCmdStatus);

    SaveProfiles(-1);
    LiveUpdated = false;
    PendingBlocks = 0;
    EndBusy();
}

void TClassDeviceRV57::LiveUpdate(int block, bool full, bool quiet) {
    if (!FirmwareSupported) return;
    if (UpdateRunning()) {
        LiveRetryTimer.start();
        return;
    }
    if (full && !LiveUpdated) return;

    if (full && !quiet) BeginBusy();
    if (!full && (block == 0 || block == 1)) PendingBlocks |= 1 << block;
    if (Busy) {
        if (!full) {
            LiveRetryTimer.start();
            return;
        }
        WaitUntil([this] { return !Busy; }, -1);
    }

    if (full) {
        if (KeyboardCommand(kCmdBeginSync) && !quiet) ReadMergeWriteBack();
        PendingBlocks = 0;
        if (!quiet) EndBusy();
        return;
    }

    ProfileRecord& shown = *Profile(std::clamp(ShownProfile, 0, kProfileCount - 1));
    if (KeyboardCommand(kCmdBeginLive)) {
        if (PendingBlocks & 1) {
            PendingBlocks &= ~1;
            // The keyboard checks the block's sum: edits on the pages do not keep it.
            UpdateChecksums();
            WriteMemory(kSettingsAddress, kSettingsSize, shown.Span<ProfileRecord::Settings>().data(), true);
        }
        if (PendingBlocks & 2) {
            PendingBlocks &= ~2;
            const std::uint8_t mode = shown.Span<ProfileRecord::Settings>()[SettingsBlock::UserModeIndex::offset];
            const LightingBlock lighting = shown.LightingCopy();
            SendLedMatrix(lighting.Matrix(mode < kMatrixCount ? mode : 0));
        }
    }
    KeyboardCommand(kCmdEndLive);
    RefreshLedPreview(true);
    LiveUpdated = true;
}

void TClassDeviceRV57::FactoryResetKeyboard() {
    if (!FirmwareSupported) return;
    BeginBusy();
    WaitUntil([this] { return !Busy; }, -1);
    if (KeyboardCommand(kCmdFactoryReset)) ReadMergeWriteBack();
    EndBusy();
}

void TClassDeviceRV57::RereadKeyboard() {
    RereadTimer.stop();
    if (!FirmwareSupported) return;
    if (Busy || UpdateRunning()) {
        RereadTimer.start();
        return;
    }
    ReadMergeWriteBack();
    RefreshPages(-1);
}

void TClassDeviceRV57::RefreshLedPreview(bool read) {
    if (Picture == nullptr || !GeometryValid) return;
    const bool wasRunning = PreviewTimer.isActive();
    PreviewTimer.stop();
    using G = LedGeometryReport;
    const std::size_t rows = LedGeometry.Get<G::Rows>(), columns = LedGeometry.Get<G::Columns>();
    const std::size_t plane = rows * columns;
    const bool haveFrame =
        !read || ReadFeature(kFeatureLedFrame, LedFrame.data(), static_cast<std::uint16_t>(LedFrameLength(rows, columns)));
    if (haveFrame) {
        const ProfileRecord& shown = *Profile(std::clamp(ShownProfile, 0, kProfileCount - 1));
        const auto settings = shown.Span<ProfileRecord::Settings>();
        const int keyAlpha = kKeyAlpha[std::min<std::size_t>(settings[SettingsBlock::Brightness::offset], 4)];
        auto colourAt = [&](std::size_t index) {
            return (std::uint32_t(LedFrame[index]) << 16) | (std::uint32_t(LedFrame[plane + index]) << 8) |
                   std::uint32_t(LedFrame[2 * plane + index]);
        };
        for (int k = 0; k < static_cast<int>(kPictureKeyCount); ++k) {
            const auto address = KeyLedAddress(k);
            if (!address) continue;
            const std::size_t row = *address & 7, column = *address >> 3;
            Picture->PaintKey(k, colourAt(row * columns + column), keyAlpha);
        }
        const std::size_t tail = 3 * plane;
        for (std::size_t j = 0; j < kStateLedCount; ++j)
            Picture->PaintControl(QString::fromLatin1(kStateLedNames[j]), LedFrame[tail + j] ? kStateLedOn : 0,
                                  kStateLedAlpha);
        const int sideAlpha = kSideAlpha[std::min<std::size_t>(settings[SettingsBlock::SideBrightness::offset], 3)];
        const std::size_t side = tail + kStateLedCount;
        for (std::size_t j = 0; j < kSideLedCount; ++j) {
            const std::uint32_t rgb = (std::uint32_t(LedFrame[side + j]) << 16) |
                                      (std::uint32_t(LedFrame[side + kSideLedCount + j]) << 8) |
                                      std::uint32_t(LedFrame[side + 2 * kSideLedCount + j]);
            const QString name = QStringLiteral("SIDE_LED%1").arg(j + 1);
            Picture->PaintControl(name, rgb, sideAlpha);
            for (int part = 1; part <= 3; ++part)
                Picture->PaintControl(name + QStringLiteral("-%1").arg(part), rgb, sideAlpha);
        }
    }
    Picture->Redraw();
    if (wasRunning) PreviewTimer.start();
}

void TClassDeviceRV57::PreviewTick() {
    if (ApplicationEnding()) return;
    const bool allowed = !UpdateRunning() && Picture != nullptr && !Busy &&
                         (!Shell.PreviewAllowed || Shell.PreviewAllowed());
    if (allowed) RefreshLedPreview(true);
}

void TClassDeviceRV57::RestartPreviewTimer() {
    if (PreviewTimer.isActive()) PreviewTimer.start();
}

void TClassDeviceRV57::RefreshPages(int which) {
    RefreshLedPreview(true);
    if (Shell.RefreshPages) Shell.RefreshPages(which);
    const ProfileRecord& shown = *Profile(std::clamp(ShownProfile, 0, kProfileCount - 1));
    TrialRepeatDelay = shown.Get<ProfileRecord::RepeatDelay>();
    TrialRepeatSpeed = shown.Get<ProfileRecord::RepeatSpeed>();
    ApplyRepeatDelay(TrialRepeatDelay, false);
    ApplyRepeatSpeed(TrialRepeatSpeed, false);
}

void TClassDeviceRV57::ApplyRepeatDelay(int value, bool persist) {
    if (Repeat == nullptr || !IsConnected() || !FirmwareSupported) return;
    const auto current = Repeat->Delay();
    if (current && *current != value) Repeat->SetDelay(value, persist);
}

void TClassDeviceRV57::ApplyRepeatSpeed(int value, bool persist) {
    if (Repeat == nullptr || !IsConnected() || !FirmwareSupported) return;
    const auto current = Repeat->Speed();
    if (current && *current != value) Repeat->SetSpeed(value, persist);
}

void TClassDeviceRV57::ProfileSelected(int /*index*/) {
    StateLedChanges = 0;
    RefreshPages(-1);
    if (!SuppressDeviceWrite) LiveUpdate(0, false, false);
}

int TClassDeviceRV57::MapPageIndex(int index) {
    DeselectPictureKeys();
    PreviewTimer.start();
    return index;
}

void TClassDeviceRV57::Activate() {
    if (!IsVirtual() && !IsConnected()) {
        PreviewTimer.stop();
        return;
    }
    ShowProfile(ActiveProfile);
    KeyboardCommand(kCmdStatus);
    PreviewTimer.start();
}

void TClassDeviceRV57::Deactivate(bool exiting) {
    PreviewTimer.stop();
    if (RestoreRepeatDelay >= 0 && RestoreRepeatSpeed >= 0) {
        ApplyRepeatDelay(RestoreRepeatDelay, false);
        ApplyRepeatSpeed(RestoreRepeatSpeed, false);
    }
    if (!exiting) {
        LoadProfiles(-1);
        const bool suppressed = SuppressDeviceWrite;
        SuppressDeviceWrite = true;
        ShowProfile(ActiveProfile);
        SuppressDeviceWrite = suppressed;
        DeselectPictureKeys();
    }
    LiveUpdate(0, true, exiting);
}

void TClassDeviceRV57::ApplyChanges(bool setBaseProfile) {
    TClassDevice::ApplyChanges(setBaseProfile);
    WriteProfileToKeyboard(true, false);
}

}  // namespace rv57
