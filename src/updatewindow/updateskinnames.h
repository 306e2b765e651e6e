#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>

#include "skin/skinnames.h"

namespace rv57 {

// The firmware update windows.
namespace updateskin {

inline constexpr char kUpdateHintFile[] = "skin_update_hint.ini";
inline constexpr char kUpdateExeFile[] = "skin_update_exe.ini";

inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kUpdate[] = "Update";
inline constexpr char kDownload[] = "Download";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kCaptionPath[] = "Caption Path";
inline constexpr char kClose[] = "Close";
inline constexpr char kExit[] = "Exit";
inline constexpr char kBorwse[] = "Borwse";
inline constexpr char kLocalFileName[] = "local file name";
inline constexpr char kProgressBar[] = "ProgressBar";
inline constexpr char kCaptionState[] = "Caption State";
inline constexpr char kCaptionDownloadFileName[] = "Caption Download FileName";
inline constexpr char kCaptionHint[] = "Caption Hint";

inline constexpr std::array<const char*, 10> kDeviceSelects{
    "DeviceSel1", "DeviceSel2", "DeviceSel3", "DeviceSel4", "DeviceSel5",
    "DeviceSel6", "DeviceSel7", "DeviceSel8", "DeviceSel9", "DeviceSel10"};

inline constexpr std::array<const char*, 4> kUpdateHintNames{kCaptionTitle, kUpdate, kDownload,
                                                             kCancel};
inline constexpr std::array<const char*, 10> kUpdateExeNames{
    kCaptionTitle, kCaptionPath,  kClose,
    kExit,         kBorwse,       kLocalFileName,
    kProgressBar,  kCaptionState, kCaptionDownloadFileName,
    kCaptionHint};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 3> kSkinNames{{{kUpdateHintFile, kUpdateHintNames},
                                                         {kUpdateHintFile, kDeviceSelects},
                                                         {kUpdateExeFile, kUpdateExeNames}}};

}  // namespace updateskin

}  // namespace rv57
