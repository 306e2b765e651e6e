#pragma once
// TClassDeviceRV57: the RV57 keyboard model. It speaks the keyboard's command protocol, keeps
// the five profiles and their files, and keeps keyboard and profiles in step (connection,
// read and merge, profile writes, live updates, re-reads, factory reset, LED preview).
// The work is done by the units it owns (protocol link, profile store, settings file,
// synchronisation, LED preview); the operations here are the model's face to the shell.
// It includes no window class: the shell is reached through AppServices, the signals below
// and the small interfaces it is given.

#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "device/classdevice.h"
#include "keyboard/keyboardlink.h"
#include "keyboard/keyboardsync.h"
#include "keyboard/ledpreview.h"
#include "keyboard/profile.h"
#include "keyboard/profilestore.h"
#include "keyboard/protocol.h"
#include "keyboard/settingsfile.h"
#include "platform/keyboardrepeat.h"

namespace rv57 {

// Questions the model asks of the main window beyond AppServices. Every member may be left
// empty; the defaults describe a program without windows.
struct Rv57Shell {
    // The main window is visible (status replies then update a shown profile that is not
    // the active one). Default: hidden.
    std::function<bool()> MainWindowVisible;
    // The remaining conditions of a preview refresh: this is the current device, the main
    // window is visible, in front and not minimised, no skinned menu or dialog is open,
    // the window is not busy and the left mouse button is up. Default: allowed.
    std::function<bool()> PreviewAllowed;
    // The keyboard picture is in sight: this is the current device, its backlight page is the
    // page shown, and the main window is visible and not minimised. The preview timer runs only
    // then. Default: in sight.
    std::function<bool()> PreviewInSight;
    // Pauses (true) or resumes (false) the shell hook; answers whether it was running.
    std::function<bool(bool pause)> PauseShellHook;
    // The key action record of a key read back from the keyboard as a macro: links it with
    // the macro store (names it after a stored macro or stores it) and refreshes the macro
    // window. Default: the store's file in the configuration folder is used directly.
    std::function<void(KeyRecord& record)> MergeKeyboardMacro;
};

// The three pages and the keyboard picture as the model drives them. They are skinned windows,
// so they are built outside the keyboard core (the pages library) and handed in.
class Rv57PageSet {
public:
    virtual ~Rv57PageSet() = default;
    // Builds the pages into the model's `Pages` (the model has loaded the profiles and freed the
    // old pages); answers the page mask, 0 when an auxiliary control or a page skin is missing.
    virtual int Build(const QString& skinFolder, QWidget* owner, int left, int top) = 0;
    // Builds the skin of page `index` if it has none yet (a page is built when first shown);
    // false when it cannot be built.
    virtual bool BuildPage(int index) = 0;
    virtual void UpdateCaptions() = 0;
    virtual void PageShown(int index) = 0;
    // Shows the shown profile again (which: -1 all, 0 performance, 1 backlight, 2 assignment).
    virtual void Refresh(int which) = 0;
    // The page skins are gone: frees the keyboard picture.
    virtual void PagesDestroyed() = 0;
};

class TClassDeviceRV57 : public QObject, public TClassDevice {
    Q_OBJECT
public:
    TClassDeviceRV57();
    ~TClassDeviceRV57() override;
    bool SuppressDeviceWrite = false;
    Rv57Shell Shell;

    // ---- TClassDevice answers ----
    void DeviceDetached() override;
    void DeviceAttached() override;
    bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data,
                           std::uint16_t size) override;
    std::uint8_t UnlockReportId() const override { return kUnlockReportId; }
    std::uint8_t DownloadReportId() const override { return kDownloadReportId; }
    std::uint8_t CommandReportId() const override { return kCommandReportId; }
    bool MatchesHidDevice(TJvHidDevice* device) const override;
    void ProfileSelected(int index) override;
    int MapPageIndex(int index) override;
    void PageShown(int index) override;
    void PagesShown(bool shown) override;
    void EnsurePage(int index) override;
    void Activate() override;
    void Deactivate(bool exiting) override;
    void ApplyChanges(bool setBaseProfile) override;
    void ResetProfile() override;
    bool IsExternalProfilePath(const QString& path) const override;
    bool TransferProfileFile(bool import, int profile, const QString& path) override;
    std::uint8_t* GetKeyAction(int key, int profile) override;
    char16_t* GetKeyProgramPath(int key, std::uint8_t& keyCode, int profile) override;
    char16_t* GetKeyString(int key, std::uint8_t& keyCode, int profile) override;
    char16_t* GetProfileInfo(int profile, char16_t*& link) override;
    // Loads all five profiles, as every creation of the pages does (before the first device
    // scan), and frees existing pages.
    int CreatePages(const QString& skinFolder, QWidget* parent, int x, int y) override;
    void UpdateCaptions() override;
    void RestartPreviewTimer() override;
    bool SupportsMouseFunctions() const override { return false; }
    QString FirmwareFileDescription() const override { return QStringLiteral("RV57 F/W file"); }
    void DeleteSettingsFiles() override;
    QString DeviceImagePath() const override { return QStringLiteral("RV57/Device_Image.bmp"); }
    void GetModelName(QString& name) const override { name = QStringLiteral("RV57"); }
    int LightSyncMask() const override { return kLightSyncKeyboard; }
    std::uint16_t MinFirmwareVersion() const override { return 0x0006; }
    std::uint16_t MaxFirmwareVersion() const override { return 0x0099; }
    QString ProfileFileExtension() const override { return QStringLiteral(".RV57"); }
    QString ProfileFileDescription() const override { return QStringLiteral("RV57 Profile"); }
    bool SupportsFirmwareUpdate() const override { return true; }
    int FirmwareUpdateMethod() const override { return kFirmwareByBootLoader; }
    QString FirmwareFileMask() const override {
        return QStringLiteral("Vamu-KB-QP4412C-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?");
    }
    QString FirmwareNamePrefix() const override { return QStringLiteral("Vamu-KB-QP4412C"); }
    bool ParseFirmwareFileName(const QString& name, int& version, int& checksum) const override;
    // Offers the built-in firmware image when its name parses to a supported version.
    void InitFirmwareInfo() override;

    // Light-sync device class bit and firmware update method of this keyboard.
    static constexpr int kLightSyncKeyboard = 1 << 0;
    static constexpr int kFirmwareByBootLoader = 3;

    // ---- protocol ----
    bool KeyboardCommand(std::uint8_t command, std::uint16_t parameter = 0,
                         const std::uint8_t* data = nullptr, std::size_t length = 0);
    bool ReadMemory(std::uint16_t address, std::size_t count);
    bool WriteMemory(std::uint16_t address, std::size_t count, const std::uint8_t* data,
                     bool settingsCommand);
    bool ReadLedGeometry();
    bool SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix);
    // Reads what the LEDs show now into LedFrame (laid out as LedFrameLayout for LedRows ×
    // LedColumns); false without a valid geometry or when the read failed.
    bool ReadLedFrame() { return link_.GeometryValid() && link_.ReadLedFrame(); }
    const std::array<std::uint8_t, kLedFrameMax>& LedFrame() const { return link_.LedFrame(); }
    std::size_t LedRows() const { return link_.LedRows(); }
    std::size_t LedColumns() const { return link_.LedColumns(); }

    // ---- profiles and files ----
    void LoadProfiles(int index);
    // The error names the first file that could not be saved and why.
    Result<void> SaveProfiles(int index);
    // Makes profile `index` (-1: the shown one) the active one and saves the choice.
    Result<void> SetActiveProfile(int index);
    void UpdateChecksums();
    void SyncLinks();
    QString ProfilePath(int index) const;
    // The profile that `index` names (-1: the shown one), or null when out of range. The pages
    // edit the records in memory through it.
    ProfileRecord* Profile(int index);
    const ProfileRecord* Profile(int index) const;

    // ---- synchronisation ----
    bool ReadKeyboardData();
    bool MergeKeyboardData();
    Result<void> WriteProfileToKeyboard(bool makeActive, bool force);
    void LiveUpdate(int block, bool full, bool quiet);
    void FactoryResetKeyboard();
    void RereadKeyboard();
    void RefreshLedPreview(bool read);
    void RefreshPages(int which);
    void ApplyRepeatDelay(int value, bool persist);
    void ApplyRepeatSpeed(int value, bool persist);
    // The repeat values on trial: the shown profile's, or the last slider position (-1: none).
    int TrialRepeatDelay() const { return trialRepeatDelay_; }
    int TrialRepeatSpeed() const { return trialRepeatSpeed_; }
    void SetTrialRepeatDelay(int value) { trialRepeatDelay_ = value; }
    void SetTrialRepeatSpeed(int value) { trialRepeatSpeed_ = value; }

    // ---- failures the user was told of ----
    // The last failure since it was last taken (a file not saved, a keyboard that did not
    // take a profile), for callers that answer with an exit code.
    std::optional<Error> TakeFailure() { return std::exchange(failure_, std::nullopt); }
    void NoteFailure(const Error& error) { failure_ = error; }
    // Imports (true) or exports profile `profile` (-1: the shown one) from or to `path`; the
    // error says why not. An import is checked for size, sum and every field's range.
    Result<void> TransferProfile(bool import, int profile, const QString& path);

    // ---- state, for reading ----
    // The keyboard's blocks as last known.
    std::span<const std::uint8_t, kSettingsSize> KeyboardSettings() const {
        return Keyboard().Span<KeyboardImage::Settings>();
    }
    std::span<const std::uint8_t, kLightingSize> KeyboardLighting() const {
        return Keyboard().Span<KeyboardImage::Lighting>();
    }
    std::span<const std::uint8_t, kKeysSize> KeyboardKeys() const {
        return Keyboard().Span<KeyboardImage::Keys>();
    }
    const KeyboardImage& Keyboard() const { return link_.Image(); }
    const LedGeometryReport& LedGeometry() const { return link_.Geometry(); }
    const std::array<std::uint8_t, kKeyLedMapSize>& KeyLedMap() const { return link_.KeyLedMap(); }
    const std::array<std::uint8_t, kLedAuxSize>& LedAux() const { return link_.LedAux(); }
    std::uint8_t StateLedChanges() const { return link_.StateLedChanges(); }
    // A user map edit changed the LED of a key that doubles as a state light (bits as 0x22
    // carries them); cleared when keys stop being painted.
    void MarkStateLedChanges(std::uint8_t bits) { link_.MarkStateLedChanges(bits); }
    void ClearStateLedChanges() { link_.ClearStateLedChanges(); }
    bool FeatureLock() const { return link_.FeatureLock(); }
    bool GeometryValid() const { return link_.GeometryValid(); }
    // The LED address of picture key k, when the map gives it a valid one.
    std::optional<std::uint8_t> KeyLedAddress(int key) const { return link_.KeyLedAddress(key); }
    // `PendingBlock` flags.
    unsigned PendingBlocks() const { return sync_.PendingBlocks(); }
    bool LiveUpdated() const { return sync_.LiveUpdated(); }
    bool RewriteSettings() const { return sync_.RewriteSettings(); }
    int WriteNesting() const { return sync_.WriteNesting(); }
    // The timers: a re-read, a live-update retry, the LED preview.
    bool RereadPending() const { return sync_.RereadPending(); }
    bool LiveRetryPending() const { return sync_.LiveRetryPending(); }
    bool PreviewRunning() const { return preview_.Running(); }
    long long PreviewTicks() const { return preview_.Ticks(); }
    // The window was shown, hidden or minimised, or another page or device was chosen: the
    // preview timer follows.
    void UpdatePreview() { preview_.Update(); }

    // ---- what the shell hands in ----
    void SetPicture(KeyboardPicture* picture) { preview_.SetPicture(picture); }
    KeyboardPicture* Picture() const { return preview_.Picture(); }
    void SetPageSet(Rv57PageSet* pages) { pageSet_ = pages; }
    Rv57PageSet* PageSet() const { return pageSet_; }
    void SetRepeatControl(RepeatControl* repeat) { repeat_ = repeat; }
    // Position of this object in the main window's device table (carried in key messages).
    void SetDeviceListIndex(int index) { deviceListIndex_ = index; }

Q_SIGNALS:
    // A status reply changed the shown settings: the mode buttons and the backlight page are
    // redrawn.
    void StatusChanged();

private:
    friend class KeyboardSync;
    friend class LedPreview;

    // The shown profile's record (an out-of-range index taken as the nearest profile).
    ProfileRecord& ShownRecord() {
        return *store_.Record(std::clamp(ShownProfile, 0, kProfileCount - 1));
    }
    bool UpdateRunning() const;
    bool MainWindowVisible() const;
    bool PreviewAllowed() const;
    bool PreviewInSight() const;
    // The pair of repeat values that hiding the window restores.
    void RememberRepeatToRestore(const ProfileRecord& profile);

    Rv57SettingsFile settingsFile_;
    // The page "config_RV57.ini" holds ("ActivePage").
    int storedPage_ = Rv57SettingsFile::kDefaultActivePage;
    ProfileStore store_;
    KeyboardLink link_;
    LedPreview preview_;
    KeyboardSync sync_;

    // Repeat values: the pair to restore and the pair on trial (-1: none yet).
    int restoreRepeatDelay_ = -1, restoreRepeatSpeed_ = -1;
    int trialRepeatDelay_ = -1, trialRepeatSpeed_ = -1;
    int deviceListIndex_ = 0;
    RepeatControl* repeat_ = nullptr;
    Rv57PageSet* pageSet_ = nullptr;
    std::optional<Error> failure_;

protected:
    void PagesDestroyed() override;
};

}  // namespace rv57
