/*
 * Gives the main window's code and the skin test one shared spelling for the control names looked
 * up in the skin file. Single controls have a constant each, and the page tabs are an array so
 * that they can be reached by index. Both groups are gathered into lists, and kSkinNames pairs
 * each list with the skin file that must carry it. A new constant is therefore covered by the test
 * only after it is also added to one of those lists.
 */
#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>

#include "skin/skinnames.h"

namespace rv57 {

// The main window.
namespace mainskin {

// Appears twice in kSkinNames, once with the single controls and once with the page tabs, since
// both groups belong to the same skin file.
inline constexpr char kMainFile[] = "skin_main.ini";

// The strings are the skin's own spelling, with its spaces, capitals and slash, and need not
// follow the constant's name: kPagePos is "Page Pos" and kSwFwVersion is "SW/FW Version". Changing
// one here without the skin file breaks the match.
inline constexpr char kMin[] = "Min";
inline constexpr char kExit[] = "Exit";
inline constexpr char kOk[] = "Ok";
inline constexpr char kApply[] = "Apply";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kHelp[] = "Help";
inline constexpr char kWeb[] = "Web";
inline constexpr char kPagePos[] = "Page Pos";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kPrevDevicePage[] = "Prev Device Page";
inline constexpr char kNextDevicePage[] = "Next Device Page";
inline constexpr char kProfileSelect[] = "Profile Select";
inline constexpr char kProfileManagement[] = "Profile Management";
inline constexpr char kUpdateTool[] = "Update Tool";
inline constexpr char kDeviceSelectPopup[] = "Device Select Popup";
// A separate control from "Reset" below, and written in capitals unlike its neighbours; keep the
// spelling as it is.
inline constexpr char kResetDefault[] = "RESET DEFAULT";
inline constexpr char kReset[] = "Reset";
inline constexpr char kImport[] = "Import";
inline constexpr char kExport[] = "Export";
inline constexpr char kLightSync[] = "Light Sync";
inline constexpr char kUpdateButton[] = "Update Button";
// Differs from the next name only by the final 1, and both are required, so neither can stand in
// for the other.
inline constexpr char kDeviceCaption1[] = "Device Caption1";
inline constexpr char kDeviceCaption[] = "Device Caption";
inline constexpr char kPageCaption[] = "Page Caption";
inline constexpr char kSwFwVersion[] = "SW/FW Version";
inline constexpr char kSwVersion[] = "SW Version";
inline constexpr char kHwVersion[] = "HW Version";
inline constexpr char kNotSupportCaption[] = "Not Support Caption";
inline constexpr char kDeviceImage[] = "Device Image";

// Indexed from 0 while the names count from 1: kPageTabs[0] is "Page1" and kPageTabs[3] is
// "Page4".
inline constexpr std::array<const char*, 4> kPageTabs{"Page1", "Page2", "Page3", "Page4"};

// The size is written out and must follow the list. A 30th name without raising it does not
// compile, but removing a name without lowering it does, and leaves a null pointer as the last
// element for whoever walks the list. The page tabs are not among these 29; they form the second
// list below, which makes 33 names for the file.
inline constexpr std::array<const char*, 29> kMainNames{kMin,
                                                        kExit,
                                                        kOk,
                                                        kApply,
                                                        kCancel,
                                                        kHelp,
                                                        kWeb,
                                                        kPagePos,
                                                        kLanguage,
                                                        kPrevDevicePage,
                                                        kNextDevicePage,
                                                        kProfileSelect,
                                                        kProfileManagement,
                                                        kUpdateTool,
                                                        kDeviceSelectPopup,
                                                        kResetDefault,
                                                        kReset,
                                                        kImport,
                                                        kExport,
                                                        kLightSync,
                                                        kUpdateButton,
                                                        kDeviceCaption1,
                                                        kDeviceCaption,
                                                        kPageCaption,
                                                        kSwFwVersion,
                                                        kSwVersion,
                                                        kHwVersion,
                                                        kNotSupportCaption,
                                                        kDeviceImage};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 2> kSkinNames{
    {{kMainFile, kMainNames}, {kMainFile, kPageTabs}}};

}  // namespace mainskin

}  // namespace rv57
