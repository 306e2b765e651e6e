/*
 * Supplies the control names by which the performance, assignment and backlight pages find the
 * parts of their skins, along with the skin file of each page. The constants hold the text that
 * the skin files use, so a change on one side has to be made on the other. Each page has a
 * namespace whose kSkinNames pairs its file with lists of required names. Since that table has the
 * same name in all three namespaces, it has to be qualified when used from outside. A name that is
 * declared but left out of the lists is optional for a skin.
 */
#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>
#include <span>

#include "skin/skinnames.h"

namespace rv57 {

// The performance page.
namespace performanceskin {

// The string holds a single backslash, as the second one is the escape. The path is relative:
// KeyboardPages joins it to the skin folder before checking that the file exists.
inline constexpr char kPerformanceFile[] = "RV57\\skin_performance.ini";

// A caption and the control it goes with are separate names that differ by their ending, such as
// "Key Std Mode Caption" and "Key Std Mode". Both are required, so a skin with just one of them is
// incomplete.
inline constexpr char kKeyModeCaption[] = "Key Mode Caption";
inline constexpr char kKeyStdModeCaption[] = "Key Std Mode Caption";
inline constexpr char kKeyGameModeCaption[] = "Key Game Mode Caption";
inline constexpr char kKeyStdMode[] = "Key Std Mode";
inline constexpr char kKeyGameMode[] = "Key Game Mode";
inline constexpr char kRepeatDelayCaption[] = "Repeat Delay Caption";
inline constexpr char kSlowCaption[] = "Slow Caption";
inline constexpr char kFastCaption[] = "Fast Caption";
// This text is also the beginning of "Repeat Delay Caption" and "Repeat Delay Test", so names have
// to be compared whole and not by prefix.
inline constexpr char kRepeatDelay[] = "Repeat Delay";
inline constexpr char kRepeatSpeedCaption[] = "Repeat Speed Caption";
inline constexpr char kRepeatSpeedSlowCaption[] = "Repeat Speed Slow Caption";
inline constexpr char kRepeatSpeedFastCaption[] = "Repeat Speed Fast Caption";
inline constexpr char kRepeatSpeed[] = "Repeat Speed";
inline constexpr char kTestRepeatCaption[] = "Test Repeat Caption";
inline constexpr char kRepeatDelayTest[] = "Repeat Delay Test";

// Holds all 15 control names declared above. The size is written out by hand: one initializer too
// many does not compile, but one too few leaves a null pointer at the end, so the number has to
// change together with the list.
inline constexpr std::array<const char*, 15> kPerformanceNames{kKeyModeCaption,
                                                               kKeyStdModeCaption,
                                                               kKeyGameModeCaption,
                                                               kKeyStdMode,
                                                               kKeyGameMode,
                                                               kRepeatDelayCaption,
                                                               kSlowCaption,
                                                               kFastCaption,
                                                               kRepeatDelay,
                                                               kRepeatSpeedCaption,
                                                               kRepeatSpeedSlowCaption,
                                                               kRepeatSpeedFastCaption,
                                                               kRepeatSpeed,
                                                               kTestRepeatCaption,
                                                               kRepeatDelayTest};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 1> kSkinNames{{{kPerformanceFile, kPerformanceNames}}};

}  // namespace performanceskin

// The assignment page.
namespace assignmentskin {

// KeyboardPages uses this constant to create the page, and kSkinNames below uses it for the
// required names, so both refer to the same file.
inline constexpr char kAssignmentFile[] = "RV57\\skin_assignment.ini";

// The fixed names from here to kGModeOptionDisWin all go into kAssignmentNames. The numbered macro
// names are kept in arrays of their own because just a part of them is required.
inline constexpr char kMacroButtonCaption[] = "Macro Button Caption";
inline constexpr char kGModeFunctionCaption[] = "G Mode Function Caption";
inline constexpr char kGModeOnCaption[] = "G Mode On Caption";
inline constexpr char kGModeOffCaption[] = "G Mode Off Caption";
inline constexpr char kGModeOn[] = "G Mode On";
inline constexpr char kGModeOff[] = "G Mode Off";
// The underscore in "Alt_Tab" is part of the name, as it is in the two names that follow, although
// the other words are separated by spaces.
inline constexpr char kGModeOptionDisAltTab[] = "G Mode Option Dis Alt_Tab";
inline constexpr char kGModeOptionDisAltF4[] = "G Mode Option Dis Alt_F4";
inline constexpr char kGModeOptionDisShiftTab[] = "G Mode Option Dis Shift_Tab";
inline constexpr char kGModeOptionSwapWasd[] = "G Mode Option Swap WASD";
// Ends in a lower-case "win", unlike the capital "WASD" above; the spelling has to stay as the
// skin has it.
inline constexpr char kGModeOptionDisWin[] = "G Mode Option Dis win";

// The page serves up to ten keys; the RV57's own skin draws its three programmable keys only
// (a key the skin lacks is skipped), so the default skin must carry the first three of each.
inline constexpr std::size_t kDrawnKeys = 3;
// The number in a name is one more than its index: entry 0 is "Macro Button1" and entry 9 is
// "Macro Button10". The three arrays run in the same order, so one index gives the button, the
// rectangle and the label with the same number.
inline constexpr std::array<const char*, 10> kMacroButtons{
    "Macro Button1", "Macro Button2", "Macro Button3", "Macro Button4", "Macro Button5",
    "Macro Button6", "Macro Button7", "Macro Button8", "Macro Button9", "Macro Button10"};
// Written without spaces, unlike "Macro Button1", so one of these names cannot be made from the
// other by swapping a word.
inline constexpr std::array<const char*, 10> kMacroExtRects{
    "MacroExtRect1", "MacroExtRect2", "MacroExtRect3", "MacroExtRect4", "MacroExtRect5",
    "MacroExtRect6", "MacroExtRect7", "MacroExtRect8", "MacroExtRect9", "MacroExtRect10"};
// With kDrawnKeys = 3 the required labels are "MacroLabel1" to "MacroLabel3"; the remaining seven
// may be absent from a skin.
inline constexpr std::array<const char*, 10> kMacroLabels{
    "MacroLabel1", "MacroLabel2", "MacroLabel3", "MacroLabel4", "MacroLabel5",
    "MacroLabel6", "MacroLabel7", "MacroLabel8", "MacroLabel9", "MacroLabel10"};

// Lists the 11 fixed names only. The macro names join through three further entries of kSkinNames,
// each cut to its first kDrawnKeys elements, which is why that table names the same file four
// times.
inline constexpr std::array<const char*, 11> kAssignmentNames{kMacroButtonCaption,
                                                              kGModeFunctionCaption,
                                                              kGModeOnCaption,
                                                              kGModeOffCaption,
                                                              kGModeOn,
                                                              kGModeOff,
                                                              kGModeOptionDisAltTab,
                                                              kGModeOptionDisAltF4,
                                                              kGModeOptionDisShiftTab,
                                                              kGModeOptionSwapWasd,
                                                              kGModeOptionDisWin};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 4> kSkinNames{
    {{kAssignmentFile, kAssignmentNames},
     {kAssignmentFile, std::span<const char* const>(kMacroButtons).first(kDrawnKeys)},
     {kAssignmentFile, std::span<const char* const>(kMacroExtRects).first(kDrawnKeys)},
     {kAssignmentFile, std::span<const char* const>(kMacroLabels).first(kDrawnKeys)}}};

}  // namespace assignmentskin

// The backlight page.
namespace backlightskin {

// This is the skin of the page itself; the keyboard picture laid over it is created as a separate
// skin.
inline constexpr char kBacklightFile[] = "RV57\\skin_backlight.ini";

inline constexpr char kBacklightEffectCaption[] = "Backlight Effect Caption";
// "LightEffect" and "Backlight Effect" are different controls, and each has a second one ending in
// "UserMode". All four are required, so none can stand in for another.
inline constexpr char kLightEffect[] = "LightEffect";
inline constexpr char kLightEffectUserMode[] = "LightEffect UserMode";
inline constexpr char kBacklightEffect[] = "Backlight Effect";
inline constexpr char kBacklightEffectUserMode[] = "Backlight Effect UserMode";
// One word without spaces, unlike the other side light names below.
inline constexpr char kSideLightEffectCaption[] = "SideLightEffectCaption";
inline constexpr char kSideBacklightEffect[] = "Side Backlight Effect";
inline constexpr char kSideBasicColorCaption[] = "Side Basic Color Caption";
inline constexpr char kSideBrightnessCaption[] = "Side Brightness Caption";
inline constexpr char kSideSpeedCaption[] = "Side Speed Caption";
inline constexpr char kSideBrightness[] = "Side Brightness";
inline constexpr char kSideSpeed[] = "Side Speed";
inline constexpr char kBasicColorCaption[] = "Basic Color Caption";
// The R, G and B captions are optional and missing from kBacklightNames, while "Color Preview
// Caption" just after them is required.
inline constexpr char kColorPreviewRCaption[] = "Color Preview R Caption";
inline constexpr char kColorPreviewGCaption[] = "Color Preview G Caption";
inline constexpr char kColorPreviewBCaption[] = "Color Preview B Caption";
inline constexpr char kColorPreviewCaption[] = "Color Preview Caption";
// The preview itself is required, but the R, G and B names that extend it are not, so code that
// uses those three has to cope with a skin that lacks them.
inline constexpr char kColorPreview[] = "Color Preview";
inline constexpr char kColorPreviewR[] = "Color Preview R";
inline constexpr char kColorPreviewG[] = "Color Preview G";
inline constexpr char kColorPreviewB[] = "Color Preview B";
inline constexpr char kBrightnessCaption[] = "Brightness Caption";
inline constexpr char kBrightnessDarkCaption[] = "Brightness Dark Caption";
inline constexpr char kBrightnessLightCaption[] = "Brightness Light Caption";
inline constexpr char kBrightness[] = "Brightness";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kSpeedSlowCaption[] = "Speed Slow Caption";
inline constexpr char kSpeedFastCaption[] = "Speed Fast Caption";
inline constexpr char kSpeed[] = "Speed";
// The two panels and the three edit boxes after them are optional. Together with the six R, G and
// B names above they make 11 of the 35 names declared here, which leaves the 24 in
// kBacklightNames.
inline constexpr char kColorSelectPanel[] = "Color Select Panel";
inline constexpr char kColorSelectPanel1[] = "Color Select Panel1";
inline constexpr char kColorPreviewEditR[] = "Color Preview Edit R";
inline constexpr char kColorPreviewEditG[] = "Color Preview Edit G";
inline constexpr char kColorPreviewEditB[] = "Color Preview Edit B";
// Required again, although the names directly above it are optional.
inline constexpr char kKeyboardPos[] = "Keyboard Pos";

// Nine names, matching kColourButtons: the eight colours of kBasicPalette plus one. The number in
// the name is one more than the index, so "Side Basic Color1" is entry 0.
inline constexpr std::array<const char*, 9> kSideBasicColours{
    "Side Basic Color1", "Side Basic Color2", "Side Basic Color3",
    "Side Basic Color4", "Side Basic Color5", "Side Basic Color6",
    "Side Basic Color7", "Side Basic Color8", "Side Basic Color9"};
// Laid out like the side colours. The last entry, "Basic Color9", has index 8, the value of
// kMulticolour, which in user mode means off.
inline constexpr std::array<const char*, 9> kBasicColours{
    "Basic Color1", "Basic Color2", "Basic Color3", "Basic Color4", "Basic Color5",
    "Basic Color6", "Basic Color7", "Basic Color8", "Basic Color9"};

// The colour editor's places and the R/G/B boxes are optional: the default skin leaves them
// out, since the keyboard takes no colour but its basic ones; a skin that draws them gets them
// as the page always set them up.
inline constexpr std::array<const char*, 24> kBacklightNames{kBacklightEffectCaption,
                                                             kLightEffect,
                                                             kLightEffectUserMode,
                                                             kBacklightEffect,
                                                             kBacklightEffectUserMode,
                                                             kSideLightEffectCaption,
                                                             kSideBacklightEffect,
                                                             kSideBasicColorCaption,
                                                             kSideBrightnessCaption,
                                                             kSideSpeedCaption,
                                                             kSideBrightness,
                                                             kSideSpeed,
                                                             kBasicColorCaption,
                                                             kColorPreviewCaption,
                                                             kColorPreview,
                                                             kBrightnessCaption,
                                                             kBrightnessDarkCaption,
                                                             kBrightnessLightCaption,
                                                             kBrightness,
                                                             kSpeedCaption,
                                                             kSpeedSlowCaption,
                                                             kSpeedFastCaption,
                                                             kSpeed,
                                                             kKeyboardPos};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 3> kSkinNames{{{kBacklightFile, kBacklightNames},
                                                         {kBacklightFile, kSideBasicColours},
                                                         {kBacklightFile, kBasicColours}}};

}  // namespace backlightskin

}  // namespace rv57
