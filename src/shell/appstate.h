#pragma once
// The process-wide state of the program: start-up flags, folders, the device table, the
// language choice and the update notice state. One instance, owned by the shell.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "device/classdevice.h"
#include "lang/language.h"
#include "lightsync/lightsync.h"
#include "platform/instance.h"  // kInstanceName

class QMenu;

namespace rv57 {

class TSkin;
struct TSkinButton;

inline constexpr int DEVICE_MAX_COUNT = 32;

// Texts fixed by the program.
inline constexpr char kApplicationTitle[] = "Vantorix Gaming Keyboard RV57";

struct AppState {
    std::array<const char*, 3> languageCodes{"EN", "ZH-CN", "ZH-TW"};
    bool instanceSemaphore = false;  // the single-instance lock is held
    bool showOnFirstPlug = true;
    bool deleteUserFilesOnExit = false;
    bool started = false;
    bool constructed = false;
    const StringTable* activeTable = nullptr;
    const StringTable* systemTable = nullptr;
    bool demoMode = false;
    bool betaMode = false;
    std::int32_t currentDevice = 0;
    std::int32_t deviceCount = 0;
    std::int32_t languageSetting = -1;
    std::int32_t updateCount = 0;
    bool updateNoticePending = true;
    std::array<std::unique_ptr<TClassDevice>, DEVICE_MAX_COUNT> devices;
    TSkin* mainSkin = nullptr;
    std::array<TSkinButton*, 4> pageTabs{};  // the "Page1".."Page4" tab controls of the main skin
    QMenu* deviceSelectMenu = nullptr;
    std::function<void(int)> popupCallback;
    QString fontResource;
    QString webAddress;
    bool menuOpen = false;
    std::int32_t busyDepth = 0;
    bool showInProgress = false;
    // The light-sync setting: what "lightSyncData.bin" holds and what was last pushed.
    LightSyncState lightSync;

    QString GetText(int id) const { return rv57::GetText(activeTable, id); }

    // Folders, each ending with "/".
    QString programFolder;
    QString skinsFolder;
    QString configFolder;
    QString fontFolder;

    // Resolves the folders from the executable's real path: its folder with "skins/" and
    // "font/" inside it, and the user's configuration folder: "config/" inside it when the
    // user can write there, else the XDG one (see platform/userfolders.h).
    void ResolveFolders(const QString& executablePath);

    QString GetSkinsFolder() const { return skinsFolder; }
    QString GetConfigFolder() const { return configFolder; }
    TClassDevice* GetCurrentDevice() const { return GetDevice(currentDevice); }
    TClassDevice* GetDevice(int index) const;
    std::int32_t GetDeviceCount() const { return deviceCount; }
    // "EN" when forced; else the code of the active table by its index, "EN" for any other.
    QString GetLanguageCode(bool forceEnglish) const;

    // "Language" of section "Setting" of "config_main.ini"; -1 when the file is missing or
    // the value unreadable.
    void LoadLanguageSetting();
    // Writes the choice; a read-only folder keeps it in memory only (the error says why).
    Result<void> SaveLanguageSetting() const;

    // Adds a device object to the table; false when the table is full.
    bool AddDevice(std::unique_ptr<TClassDevice> device);
    void ClearDevices();
};

}  // namespace rv57
