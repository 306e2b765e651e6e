/*
 * Gives the code one compile-time spelling for each skin control and skin file it addresses. Each
 * namespace belongs to one group of windows and runs from single names, through name lists, to
 * kSkinNames, which pairs a file with a list. The dialog code uses the single names to label
 * controls, to place edit fields over them and to recognise which control raised an event. The
 * lists serve the check of a skin file's contents, so a new control needs both a constant and a
 * list entry. Both namespaces declare kOk, kCancel, kExit, kCaptionTitle and kSkinNames, so users
 * must qualify them.
 */
#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>

#include "skin/skinnames.h"

namespace rv57 {

// The profile manager and its text entry dialogs.
namespace profileskin {

// The same file appears three times in kSkinNames below, because its controls are spread over
// three lists; renaming it here changes all three rows.
inline constexpr char kProfileManagerFile[] = "skin_profile_manager.ini";
inline constexpr char kLanuchProgramFile[] = "skin_lanuch_program.ini";
inline constexpr char kSendStringFile[] = "skin_send_string.ini";

// These four names occur in the lists of all three dialogs, which lets one form title and close
// whichever skin it has loaded.
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kCaptionProfileList[] = "Caption Profile List";
inline constexpr char kCaptionProfileItem[] = "Caption Profile Item";
// This is the caption beside the field, not the field: kProfileName, "Profile name", is the
// control the edit box is placed on. Mixing them up compiles without complaint.
inline constexpr char kCaptionProfileName[] = "Caption Profile Name";
// ShowProfileManager gives this control the same text as kCaptionProfileName, so a change of
// wording must be made for both.
inline constexpr char kCaptionHintProfileName[] = "Caption Hint Profile Name";
inline constexpr char kCaptionProfilePath[] = "Caption Profile Path";
// Copies the edited profiles to the caller's block while the dialog stays open; kOk does the copy
// only as the dialog closes.
inline constexpr char kProfileApply[] = "Profile Apply";
// Import and Export act on the profile that is current when pressed; the host receives only its
// index, 0 to 4.
inline constexpr char kImport[] = "Import";
inline constexpr char kExport[] = "Export";
// Starts with a small letter, unlike its neighbours. Names are compared as whole strings with case
// counting, so "Browser" would match nothing.
inline constexpr char kBrowser[] = "browser";
inline constexpr char kInstalledGames[] = "Installed Games";
inline constexpr char kRunningPrograms[] = "Running Programs";
inline constexpr char kCaptionLinkedGame[] = "Caption Linked Game";
// Of the three dialogs' lists only the profile manager's has this control. In the other two the
// path control is the single required text field.
inline constexpr char kProfileName[] = "Profile name";
// Shared by all three files: in the profile manager it holds the linked program's path, in the
// entry dialogs the text passed to ShowTextEntry. The spelling is part of the key and has to agree
// with the skin files.
inline constexpr char kGamingPathToExecuteable[] = "Gaming path to executeable";
// The two hint controls belong to the entry dialogs only: ShowTextEntry writes the prompt into
// this one and the smaller hint text into the next. That is why kProfileManagerNames leaves both
// out.
inline constexpr char kHintCaption[] = "Hint Caption";
inline constexpr char kHint1Caption[] = "Hint1 Caption";

// The position is the profile index, so "Profile3" at position 2 selects profile 2. The order must
// stay that of the profile block, and formedit.cpp asserts that the length equals
// ProfileBlock::kProfiles.
inline constexpr std::array<const char*, 5> kProfileButtons{"Profile1", "Profile2", "Profile3",
                                                            "Profile4", "Profile5"};
// Runs parallel to kProfileButtons: entries with the same index are linked as a pair, for example
// "Profile3" with "Profile3_1".
inline constexpr std::array<const char*, 5> kProfileNumberButtons{
    "Profile1_1", "Profile2_1", "Profile3_1", "Profile4_1", "Profile5_1"};

// The length is written out by hand: one entry too many fails to compile, but one too few leaves a
// null pointer at the end of the array. Change the number together with the entries. This holds
// for each array here.
inline constexpr std::array<const char*, 18> kProfileManagerNames{kCaptionTitle,
                                                                  kOk,
                                                                  kCancel,
                                                                  kExit,
                                                                  kCaptionProfileList,
                                                                  kCaptionProfileItem,
                                                                  kCaptionProfileName,
                                                                  kCaptionHintProfileName,
                                                                  kCaptionProfilePath,
                                                                  kProfileApply,
                                                                  kImport,
                                                                  kExport,
                                                                  kBrowser,
                                                                  kInstalledGames,
                                                                  kRunningPrograms,
                                                                  kCaptionLinkedGame,
                                                                  kProfileName,
                                                                  kGamingPathToExecuteable};
// Has the browse button, since a program can be picked from a file chooser as well as typed.
inline constexpr std::array<const char*, 8> kLanuchProgramNames{
    kCaptionTitle, kOk,          kCancel, kExit, kBrowser, kGamingPathToExecuteable,
    kHintCaption,  kHint1Caption};
// The same names as kLanuchProgramNames without kBrowser: this dialog takes free text, for which
// there is no file to choose.
inline constexpr std::array<const char*, 7> kSendStringNames{
    kCaptionTitle, kOk, kCancel, kExit, kGamingPathToExecuteable, kHintCaption, kHint1Caption};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 5> kSkinNames{
    {{kProfileManagerFile, kProfileManagerNames},
     {kProfileManagerFile, kProfileButtons},
     {kProfileManagerFile, kProfileNumberButtons},
     {kLanuchProgramFile, kLanuchProgramNames},
     {kSendStringFile, kSendStringNames}}};

}  // namespace profileskin

// The light sync window.
namespace lightsyncskin {

// One file serves the whole window, so both rows of kSkinNames below refer to it.
inline constexpr char kSynchronizeFile[] = "skin_synchronize.ini";

// The first four are spelled exactly as in profileskin. TFormEdit::SkinEvent relies on that: it
// tests Ok, Cancel and Exit against the profileskin constants before it hands an event to the
// light sync code.
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// Each colour component has three controls: the bare name, one ending in _caption and one ending
// in _edit, all in small letters.
inline constexpr char kRed[] = "red";
inline constexpr char kGreen[] = "green";
inline constexpr char kBlue[] = "blue";
inline constexpr char kRedCaption[] = "red_caption";
inline constexpr char kGreenCaption[] = "green_caption";
inline constexpr char kBlueCaption[] = "blue_caption";
inline constexpr char kRedEdit[] = "red_edit";
inline constexpr char kGreenEdit[] = "green_edit";
inline constexpr char kBlueEdit[] = "blue_edit";
inline constexpr char kColorSelect[] = "color_select";
inline constexpr char kColorSelectBar[] = "color_select_bar";
// Not to be confused with kCaptionCurrentColor, "Caption current color", which is a separate
// control.
inline constexpr char kCurrentColor[] = "current color";
inline constexpr char kRgbEdit[] = "rgb_edit";
inline constexpr char kAppendToUser[] = "AppendToUser";
inline constexpr char kColorPreviewRCaption[] = "Color Preview R Caption";
inline constexpr char kColorPreviewGCaption[] = "Color Preview G Caption";
inline constexpr char kColorPreviewBCaption[] = "Color Preview B Caption";
inline constexpr char kLightEffectCaption[] = "Light Effect Caption";
inline constexpr char kLedSetupCaption[] = "Led Setup Caption";
inline constexpr char kLedRgbModeCaption[] = "Led RGB Mode Caption";
inline constexpr char kLedSingleModeCaption[] = "Led Single Mode Caption";
inline constexpr char kLightSpeedCaption[] = "Light Speed Caption";
inline constexpr char kLightSpeedSlowCaption[] = "Light Speed Slow Caption";
inline constexpr char kLightSpeedFastCaption[] = "Light Speed Fast Caption";
inline constexpr char kLightBrightCaption[] = "Light Bright Caption";
inline constexpr char kLightBrightOffCaption[] = "Light Bright Off Caption";
inline constexpr char kLightBrightBrightCaption[] = "Light Bright Bright Caption";
inline constexpr char kCaptionUserDef[] = "Caption UserDef";
inline constexpr char kCaptionCurrentColor[] = "Caption current color";
inline constexpr char kLightEffectSelect[] = "Light Effect Select";
// This name is also the beginning of kLedRgbModeCaption, and kLedSingleMode stands to its caption
// in the same way. Only a comparison of the whole name tells them apart; a prefix test would not.
inline constexpr char kLedRgbMode[] = "Led RGB Mode";
inline constexpr char kLedSingleMode[] = "Led Single Mode";
inline constexpr char kLightSpeedTrackBar[] = "Light Speed TrackBar";
inline constexpr char kLightBrightTrackBar[] = "Light Bright TrackBar";
// The eight icons follow the order of LightSyncType, from keyboard at 0 to hub at 7. Nothing here
// ties the two together, so a new device type needs its icon name added by hand, here and in
// kSynchronizeNames.
inline constexpr char kDeviceIconKeyboard[] = "Device Icon Keyboard";
inline constexpr char kDeviceIconMouse[] = "Device Icon Mouse";
inline constexpr char kDeviceIconMousePad[] = "Device Icon MousePad";
inline constexpr char kDeviceIconHeadset[] = "Device Icon Headset";
inline constexpr char kDeviceIconSpeaker[] = "Device Icon Speaker";
inline constexpr char kDeviceIconChassis[] = "Device Icon Chassis";
inline constexpr char kDeviceIconFan[] = "Device Icon Fan";
inline constexpr char kDeviceIconHub[] = "Device Icon Hub";

// Nine names, as many as LightSyncData::kUserColourCount. The names count from 1 and the array
// from 0, so "UserDef1" is at index 0 and "UserDef9" at index 8.
inline constexpr std::array<const char*, 9> kUserColours{"UserDef1", "UserDef2", "UserDef3",
                                                         "UserDef4", "UserDef5", "UserDef6",
                                                         "UserDef7", "UserDef8", "UserDef9"};

// Holds each single name of this namespace, in the order of declaration; the nine user colours are
// left to kUserColours, which has its own row in kSkinNames.
inline constexpr std::array<const char*, 46> kSynchronizeNames{kCaptionTitle,
                                                               kOk,
                                                               kCancel,
                                                               kExit,
                                                               kRed,
                                                               kGreen,
                                                               kBlue,
                                                               kRedCaption,
                                                               kGreenCaption,
                                                               kBlueCaption,
                                                               kRedEdit,
                                                               kGreenEdit,
                                                               kBlueEdit,
                                                               kColorSelect,
                                                               kColorSelectBar,
                                                               kCurrentColor,
                                                               kRgbEdit,
                                                               kAppendToUser,
                                                               kColorPreviewRCaption,
                                                               kColorPreviewGCaption,
                                                               kColorPreviewBCaption,
                                                               kLightEffectCaption,
                                                               kLedSetupCaption,
                                                               kLedRgbModeCaption,
                                                               kLedSingleModeCaption,
                                                               kLightSpeedCaption,
                                                               kLightSpeedSlowCaption,
                                                               kLightSpeedFastCaption,
                                                               kLightBrightCaption,
                                                               kLightBrightOffCaption,
                                                               kLightBrightBrightCaption,
                                                               kCaptionUserDef,
                                                               kCaptionCurrentColor,
                                                               kLightEffectSelect,
                                                               kLedRgbMode,
                                                               kLedSingleMode,
                                                               kLightSpeedTrackBar,
                                                               kLightBrightTrackBar,
                                                               kDeviceIconKeyboard,
                                                               kDeviceIconMouse,
                                                               kDeviceIconMousePad,
                                                               kDeviceIconHeadset,
                                                               kDeviceIconSpeaker,
                                                               kDeviceIconChassis,
                                                               kDeviceIconFan,
                                                               kDeviceIconHub};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 2> kSkinNames{
    {{kSynchronizeFile, kSynchronizeNames}, {kSynchronizeFile, kUserColours}}};

}  // namespace lightsyncskin

}  // namespace rv57
