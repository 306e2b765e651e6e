/*
 * Fills the program's shared state: folder paths, language choice and device table. ResolveFolders
 * has to run before the language setting is loaded or saved, since both use configFolder. The
 * table owns its devices, so pointers from GetDevice become invalid after ClearDevices.
 */
#include "shell/appstate.h"

#include <QDir>
#include <QFileInfo>

#include "platform/userfolders.h"

namespace rv57 {

void AppState::ResolveFolders(const QString& executablePath) {
    programFolder = ProgramFolderOf(executablePath);
    skinsFolder = programFolder + QStringLiteral("skins/");
    configFolder = UserConfigFolder(programFolder);
    fontFolder = programFolder + QStringLiteral("font/");
}

TClassDevice* AppState::GetDevice(int index) const {
    // Tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= deviceCount || index >= DEVICE_MAX_COUNT) return nullptr;
    return devices[static_cast<std::size_t>(index)].get();
}

QString AppState::GetLanguageCode(bool forceEnglish) const {
    return rv57::GetLanguageCode(activeTable, forceEnglish);
}

void AppState::LoadLanguageSetting() {
    languageSetting = rv57::LoadLanguageSetting(configFolder);
}

Result<void> AppState::SaveLanguageSetting() const {
    return rv57::SaveLanguageSetting(configFolder, languageSetting);
}

bool AppState::AddDevice(std::unique_ptr<TClassDevice> device) {
    // The device is passed by value, so a refused one is destroyed on return.
    if (!device || deviceCount >= DEVICE_MAX_COUNT) return false;
    devices[static_cast<std::size_t>(deviceCount++)] = std::move(device);
    return true;
}

void AppState::ClearDevices() {
    for (auto& d : devices) d.reset();
    deviceCount = 0;
    currentDevice = 0;
}

}  // namespace rv57
