#pragma once
// TClassDeviceRV57: the RV57 keyboard model. It speaks the keyboard's command protocol, keeps
// the five profiles and their files, and keeps keyboard and profiles in step (connection,
// read and merge, profile writes, live updates, re-reads, factory reset, LED preview).
// It includes no window class: the shell is reached through AppServices and the small
// interfaces below, which the main window (and tests) provide.

#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/classdevice.h"
#include "keyboard/profile.h"
#include "keyboard/protocol.h"

namespace rv57 {

// The keyboard picture of the backlight page, as the model paints and clears it.
class KeyboardPicture {
public:
    virtual ~KeyboardPicture() = default;
    // Key control k (index in the picture's key list, 0 to 125) tinted with `rgb` (0xRRGGBB).
    virtual void PaintKey(int key, std::uint32_t rgb, int alpha) = 0;
    // A named control of the picture (state and side LEDs).
    virtual void PaintControl(const QString& name, std::uint32_t rgb, int alpha) = 0;
    virtual void Redraw() = 0;
    virtual void DeselectAllKeys() = 0;
};

// The operating system's keyboard repeat delay (index 0 to 3) and speed (index 0 to 31).
class RepeatControl {
public:
    virtual ~RepeatControl() = default;
    virtual std::optional<int> Delay() const = 0;
    virtual std::optional<int> Speed() const = 0;
    // `persist`: save to the user's desktop settings as well.
    virtual bool SetDelay(int index, bool persist) = 0;
    virtual bool SetSpeed(int index, bool persist) = 0;
};

// What the model asks of the main window beyond AppServices. Every member may be left
// empty; the defaults describe a program without windows.
struct Rv57Shell {
    // The main window is visible (status replies then update a shown profile that is not
    // the active one). Default: hidden.
    std::function<bool()> MainWindowVisible;
    // The remaining conditions of a preview refresh: this is the current device, the main
    // window is visible, in front and not minimised, no skinned menu or dialog is open,
    // the window is not busy and the left mouse button is up. Default: allowed.
    std::function<bool()> PreviewAllowed;
    // Pauses (true) or resumes (false) the shell hook; answers whether it was running.
    std::function<bool(bool pause)> PauseShellHook;
    // Redraws of the pages that the pages implement (which: -1 all, 0, 1, 2).
    std::function<void(int which)> RefreshPages;
    // A status reply changed the shown settings: redraw the mode buttons and the backlight page.
    std::function<void()> StatusChanged;
    // The key action record of a key read back from the keyboard as a macro: links it with
    // the macro store (names it after a stored macro or stores it) and refreshes the macro
    // window. Default: the store's file in the configuration folder is used directly.
    std::function<void(KeyRecord& record)> MergeKeyboardMacro;
};

class TClassDeviceRV57 : public TClassDevice {
public:
    TClassDeviceRV57();
    ~TClassDeviceRV57() override;
    // The one model object, or null.
    static TClassDeviceRV57* Instance();

    bool SuppressDeviceWrite = false;

    // ---- TClassDevice answers ----
    void DeviceDetached() override;
    void DeviceAttached() override;
    bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t size) override;
    std::uint8_t UnlockReportId() const override { return kUnlockReportId; }
    std::uint8_t DownloadReportId() const override { return kDownloadReportId; }
    std::uint8_t CommandReportId() const override { return kCommandReportId; }
    bool MatchesHidDevice(TJvHidDevice* device) const override;
    void ProfileSelected(int index) override;
    int MapPageIndex(int index) override;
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
    void RestartPreviewTimer() override;
    bool SupportsMouseFunctions() const override { return false; }
    QString FirmwareFileDescription() const override { return QStringLiteral("RV57 F/W file"); }
    void DeleteSettingsFiles() override;
    QString DeviceImagePath() const override { return QStringLiteral("RV57/Device_Image.bmp"); }
    void GetModelName(QString& name) const override { name = QStringLiteral("RV57"); }
    int LightSyncMask() const override { return 1; }
    std::uint16_t MinFirmwareVersion() const override { return 0x0006; }
    std::uint16_t MaxFirmwareVersion() const override { return 0x0099; }
    QString ProfileFileExtension() const override { return QStringLiteral(".RV57"); }
    QString ProfileFileDescription() const override { return QStringLiteral("RV57 Profile"); }
    bool SupportsFirmwareUpdate() const override { return true; }
    int FirmwareUpdateMethod() const override { return 3; }
    QString FirmwareFileMask() const override { return QStringLiteral("Vamu-KB-QP4412C-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?"); }
    QString FirmwareNamePrefix() const override { return QStringLiteral("Vamu-KB-QP4412C"); }
    bool ParseFirmwareFileName(const QString& name, int& version, int& checksum) const override;
    // Offers the built-in firmware image when its name parses to a supported version.
    void InitFirmwareInfo() override;

    // ---- protocol ----
    bool KeyboardCommand(std::uint8_t command, std::uint16_t parameter = 0, const std::uint8_t* data = nullptr,
                         std::size_t length = 0);
    bool ReadMemory(std::uint16_t address, std::size_t count);
    bool WriteMemory(std::uint16_t address, std::size_t count, const std::uint8_t* data, bool settingsCommand);
    bool ReadLedGeometry();
    bool SendLedMatrix(std::span<const std::uint8_t, kMatrixSize> matrix);

    // ---- profiles and files ----
    void LoadProfiles(int index);
    void SaveProfiles(int index);
    void SetActiveProfile(int index);
    void UpdateChecksums();
    void SyncLinks();
    QString ProfilePath(int index) const;
    QString SettingsIniPath() const;
    // The profile that `index` names (-1: the shown one), or null when out of range.
    ProfileRecord* Profile(int index);

    // ---- synchronisation ----
    bool ReadKeyboardData();
    bool MergeKeyboardData();
    void WriteProfileToKeyboard(bool makeActive, bool force);
    void LiveUpdate(int block, bool full, bool quiet);
    void FactoryResetKeyboard();
    void RereadKeyboard();
    void RefreshLedPreview(bool read);
    void RefreshPages(int which);
    void ApplyRepeatDelay(int value, bool persist);
    void ApplyRepeatSpeed(int value, bool persist);

    // The keyboard's blocks as last known.
    std::span<std::uint8_t, kSettingsSize> KeyboardSettings() { return Keyboard.Span<KeyboardImage::Settings>(); }
    std::span<std::uint8_t, kLightingSize> KeyboardLighting() { return Keyboard.Span<KeyboardImage::Lighting>(); }
    std::span<std::uint8_t, kKeysSize> KeyboardKeys() { return Keyboard.Span<KeyboardImage::Keys>(); }

    // ---- module state ----
    // Aligned so that the wide buffers handed out as char16_t* are aligned too.
    alignas(8) std::array<ProfileRecord, kProfileCount> Profiles{};
    KeyboardImage Keyboard;
    LedGeometryReport LedGeometry;
    std::array<std::uint8_t, kKeyLedMapSize> KeyLedMap{};
    std::array<std::uint8_t, kLedAuxSize> LedAux{};
    std::array<std::uint8_t, kLedFrameMax> LedFrame{};
    std::uint8_t StateLedChanges = 0;
    bool FeatureLock = false;

    int PendingBlocks = 0;
    bool LiveUpdated = false;
    bool RewriteSettings = false;
    int WriteNesting = 0;
    bool GeometryValid = false;
    QTimer LiveRetryTimer;
    QTimer RereadTimer;
    QTimer PreviewTimer;

    // Repeat values: the pair to restore and the pair on trial (-1: none yet).
    int RestoreRepeatDelay = -1, RestoreRepeatSpeed = -1;
    int TrialRepeatDelay = -1, TrialRepeatSpeed = -1;

    // Position of this object in the main window's device table (carried in key messages).
    int DeviceListIndex = 0;
    Rv57Shell Shell;
    RepeatControl* Repeat = nullptr;
    KeyboardPicture* Picture = nullptr;

    // The LED address of picture key k, when the map gives it a valid one.
    std::optional<std::uint8_t> KeyLedAddress(int key) const;

private:
    enum class Merge { Agree, Completed, BadChecksum };
    Merge MergeBlocks();
    // Reads the keyboard and writes the profile back when the merge asks for it.
    void ReadMergeWriteBack();
    // Writes profile `index` to the keyboard (WriteProfileToKeyboard writes the shown one).
    void WriteProfile(int index, bool makeActive, bool force);
    void ClearLedBuffers();
    void BeginBusy();
    void EndBusy();
    bool UpdateRunning() const;
    bool MainWindowVisible() const;
    void PreviewTick();
    void ReadSettingsIni();
    void DeselectPictureKeys();
};

}  // namespace rv57
