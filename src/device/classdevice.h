#pragma once
// The abstract model of one kind of supported HID device: discovery and hot-plug, report I/O
// with waiting and reconnect detection, profile and page selection, and the per-model answers
// that a concrete model gives through virtual operations.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/appservices.h"
#include "common/result.h"
#include "device/hid.h"
#include "device/lightsyncdata.h"
#include "lang/textids.h"

class QWidget;

namespace rv57 {

inline constexpr int kProfileCount = 5;
inline constexpr int kPageCount = 4;
inline constexpr int kProfileLinkChars = 521;

struct PageTableEntry {
    int captionId;
    int titleId;
};

class TClassDevice {
public:
    TClassDevice(int vendorId, int productId);
    virtual ~TClassDevice();
    TClassDevice(const TClassDevice&) = delete;
    TClassDevice& operator=(const TClassDevice&) = delete;

    // The controller the device claims its HID device from.
    void SetController(TJvHidDeviceController* controller) { controller_ = controller; }
    TJvHidDeviceController* Controller() const { return controller_; }

    // --- fields, in declaration order ---
    bool Busy = false;
    bool FirmwareSupported = true;
    std::int32_t LastReplyCommand = -1;
    std::int32_t FirmwareVersion = -1;
    QString ProductName;
    std::uint32_t LastIoTick = 0;
    bool VirtualMode = false;
    std::int32_t ConnectCount = 0;
    std::int32_t TransferConnectCount = 0;
    std::int32_t VendorId = 0;
    std::int32_t ProductId = 0;
    TJvHidDevice* HidDevice = nullptr;
    bool Scanned = false;
    bool Initialised = false;
    std::int32_t ActiveProfile = 0;
    std::int32_t BaseProfile = 0;
    std::int32_t ShownProfile = 0;
    std::array<std::array<char16_t, kProfileLinkChars>, kProfileCount> ProfileLinks{};
    // Called after the links changed (set, cleared, read from the profiles): the background
    // watches programs only while some profile is linked to one.
    std::function<void()> OnLinksChanged;
    std::array<std::unique_ptr<PageSkin>, kPageCount> Pages;
    std::int32_t CurrentPage = 0;
    std::int32_t RequestedPage = -1;
    QString FirmwareFileName;
    QStringList FirmwareLines;
    std::int32_t AvailableFirmwareVersion = -1;
    bool UpdateAvailable = false;
    bool ExcludedFromUpdate = true;
    const std::uint8_t* BuiltInImage = nullptr;
    std::uint32_t BuiltInImageSize = 0;
    bool UseDownloadedImage = false;
    // Non-empty while a restarted keyboard is awaited: Rescan claims only the device on this
    // port (another keyboard of the model plugged in meanwhile is not taken for it).
    QString ClaimOnlyPort;

    // --- virtual operations, in their fixed order ---
    virtual void DeviceDetached() {}
    virtual void DeviceAttached() {}
    virtual bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data,
                                   std::uint16_t size);
    virtual void InitFirmwareInfo();
    virtual std::uint8_t UnlockReportId() const { return 0; }
    virtual std::uint8_t DownloadReportId() const { return 0; }
    virtual std::uint8_t TickReportId() const { return 0; }
    virtual std::uint8_t CommandReportId() const = 0;
    virtual bool MatchesHidDevice(TJvHidDevice* device) const;
    virtual int MapProfileIndex(int index) { return index; }
    virtual void ProfileSelected(int /*index*/) {}
    virtual int MapPageIndex(int index) { return index; }
    virtual void PageShown(int /*index*/) {}
    // Gives page `index` its skin if it has none yet: pages are built when first shown.
    virtual void EnsurePage(int /*index*/) {}
    virtual void Activate();
    virtual void Deactivate(bool /*exiting*/) {}
    virtual void ApplyChanges(bool setBaseProfile);
    virtual void ResetProfile() {}
    virtual bool IsExternalProfilePath(const QString& /*path*/) const { return true; }
    virtual bool TransferProfileFile(bool /*import*/, int /*profile*/, const QString& /*path*/) {
        return false;
    }
    // Key action record of a key in a profile (300 bytes), null in the base class.
    virtual std::uint8_t* GetKeyAction(int /*key*/, int /*profile*/) { return nullptr; }
    virtual char16_t* GetKeyProgramPath(int /*key*/, std::uint8_t& /*keyCode*/, int /*profile*/) {
        return nullptr;
    }
    virtual char16_t* GetKeyString(int /*key*/, std::uint8_t& /*keyCode*/, int /*profile*/) {
        return nullptr;
    }
    virtual char16_t* GetProfileInfo(int /*profile*/, char16_t*& link) {
        link = nullptr;
        return nullptr;
    }
    virtual int GetPageTable(const PageTableEntry*& table) const;
    virtual int MatchLinkedProfile(int profile, const QString& path) const;
    // Bit mask of created pages, 0 on failure. `parent` is the window the pages live in.
    virtual int CreatePages(const QString& skinFolder, QWidget* parent, int x, int y);
    virtual void SetPagesFont(const QString& fontName, int charset);
    virtual void UpdateCaptions() {}
    virtual void RestartPreviewTimer() {}
    // Takes part in light sync with `data` (null: leaves it); `preview` while the editor is
    // open, `commit` when the user saved.
    virtual void LightSyncUpdate(const LightSyncData* /*data*/, bool /*commit*/, bool /*preview*/) {
    }
    virtual bool SupportsLightSync() const { return true; }
    virtual bool SupportsMouseFunctions() const { return true; }
    virtual bool SupportsDpiFunction() const { return true; }
    virtual bool SupportsReportRateFunction() const { return true; }
    virtual bool SupportsShiftFunction() const { return false; }
    virtual QString FirmwareFileDescription() const { return QStringLiteral("Hex file"); }
    virtual void DeleteSettingsFiles() = 0;
    virtual QString DeviceImagePath() const = 0;
    virtual void GetModelName(QString& name) const = 0;
    virtual int LightSyncMask() const = 0;
    virtual std::uint16_t MinFirmwareVersion() const = 0;
    virtual std::uint16_t MaxFirmwareVersion() const = 0;
    virtual QString ProfileFileExtension() const = 0;
    virtual QString ProfileFileDescription() const = 0;
    virtual bool SupportsFirmwareUpdate() const = 0;
    virtual int FirmwareUpdateMethod() const = 0;
    virtual QString FirmwareFileMask() const = 0;
    virtual QString FirmwareNamePrefix() const = 0;
    virtual bool ParseFirmwareFileName(const QString& name, int& version, int& checksum) const = 0;

    // --- non-virtual operations ---
    bool IsVirtual() const { return VirtualMode || VendorId < 0 || ProductId < 0; }
    void SetVirtualMode(bool on);
    bool IsConnected() const;
    bool IsAvailable(bool requireInitialised) const;

    bool WaitReady();
    void MarkIo();
    // Report transfers, true on success.
    bool SendCommand(std::uint8_t cmd, std::uint16_t param, const std::uint8_t* data,
                     std::size_t len) {
        return TrySendCommand(cmd, param, data, len).IsOk();
    }
    bool ReadFeature(std::uint8_t reportId, std::uint8_t* buffer, std::uint16_t len) {
        return TryReadFeature(reportId, buffer, len).IsOk();
    }
    bool WriteFeature(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t len) {
        return TryWriteFeature(reportId, data, len).IsOk();
    }
    // The same transfers, saying why they failed.
    Result<void> TrySendCommand(std::uint8_t cmd, std::uint16_t param, const std::uint8_t* data,
                                std::size_t len);
    Result<void> TryReadFeature(std::uint8_t reportId, std::uint8_t* buffer, std::uint16_t len);
    Result<void> TryWriteFeature(std::uint8_t reportId, const std::uint8_t* data,
                                 std::uint16_t len);
    void SendTick();

    int Rescan();
    bool DispatchInputReport(TJvHidDevice* device, std::uint8_t reportId, const std::uint8_t* data,
                             std::uint16_t size);
    void ShowProfile(int index);
    void SwitchPage(int index);
    void DestroyPages();
    void ClearProfileLinks();
    int PageTabCaptionId(int i) const;
    int PageTitleId(int i) const;
    // Page `page` is the one on screen: the current page, unless a tab without a page of its
    // own was asked for since.
    bool PageOnScreen(int page) const {
        return CurrentPage == page && (RequestedPage < 0 || RequestedPage == CurrentPage);
    }

    // The link of a profile as text (empty when out of range).
    QString ProfileLink(int profile) const;
    void SetProfileLink(int profile, const QString& path);
    // Some profile is linked to a program.
    bool AnyProfileLinked() const;
    void LinksChanged() const {
        if (OnLinksChanged) OnLinksChanged();
    }

    // A command's reply wait, in milliseconds.
    static constexpr int kReplyTimeoutMs = 5000;

protected:
    // Called by DestroyPages after the page skins are freed.
    virtual void PagesDestroyed() {}
    // Called by SwitchPage after the page skins were shown or hidden (see PageOnScreen).
    virtual void PagesShown(bool /*shown*/) {}
    // True while a firmware download runs on this device object.
    bool DownloadRunning() const;

private:
    // Why a transfer cannot start now; success when it can.
    Result<void> TransferRefusal() const;
    // The state of the claimed device after a wait that did not end in success.
    Error LostDevice(std::int32_t connectCount) const;
    Result<void> Finish(Result<void> result);

    TJvHidDeviceController* controller_ = nullptr;
    std::int64_t lastIoNs_ = 0;  // precise time of the last transfer, for the 2 ms spacing
    // Accepted input reports counted by their first data byte: a command sees its reply even
    // when another report (a notification) follows it before the wait looks again.
    std::array<std::uint32_t, 256> replyCounts_{};
};

// The page table every model shares: (tab caption, page title) string ids.
inline constexpr std::array<PageTableEntry, 3> kStaticPageTable{
    {{text::kPerformance, text::kPerformance},
     {text::kBacklight, text::kBacklight},
     {text::kAssignment, text::kAssignment}}};

// A 16-bit version as the hex digits of its high byte, a point, and those of its low byte.
QString FormatVersion(std::uint16_t version);

}  // namespace rv57
