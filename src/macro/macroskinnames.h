/*
 * Holds the skin control names as compile-time constants and groups them per skin file into lists
 * that a check can walk. Code that addresses a control uses the constant, while the same constant
 * placed in a file's list makes the name a demand on that file; kSkinNames pairs each file name
 * with its list. A name may stand in several lists, since the dialogs have controls in common.
 * Adding a control therefore takes steps that must agree: the constant, its entry in the list of
 * each file that carries it, and the element count of that list.
 */
#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>

#include "skin/skinnames.h"

namespace rv57 {

// The macro manager and the key function dialogs.
namespace macroskin {

// A new skin file needs its constant here, a name list of its own, an entry in kSkinNames and a
// higher count there. With only the constant, the file takes no part in the check.
inline constexpr char kShortcutFile[] = "skin_shortcut.ini";
inline constexpr char kFireButtonFile[] = "skin_fire_button.ini";
inline constexpr char kFireKeyboardFile[] = "skin_fire_keyboard.ini";
inline constexpr char kSelectMacroFile[] = "skin_select_macro.ini";
inline constexpr char kMacroManagerFile[] = "skin_macro_manager.ini";
inline constexpr char kMacroInsertFile[] = "skin_macro_insert.ini";
inline constexpr char kMacroInsertDelayFile[] = "skin_macro_insert_delay.ini";

// Treat case, blanks and underscores as part of these strings, uneven as they are, because they
// have to match the skin files. A constant can be renamed within the code alone, but its text can
// change only together with the files.
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
// The lists of the two insert files name neither kExit nor kCaptionTitle; the other five name
// both.
inline constexpr char kExit[] = "Exit";
inline constexpr char kNone[] = "None";
inline constexpr char kCtrl[] = "Ctrl";
inline constexpr char kShift[] = "Shift";
inline constexpr char kAlt[] = "Alt";
// The text carries a plus sign, which its neighbours kCtrl, kShift and kAlt do not.
inline constexpr char kWin[] = "Win+";
inline constexpr char kCaptionSingleKey[] = "Caption Single Key";
inline constexpr char kSingleKey[] = "Single Key";
inline constexpr char kButtonCaption[] = "Button Caption";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kTimesCaption[] = "Times Caption";
inline constexpr char kSpeedHintCaption[] = "Speed Hint Caption";
inline constexpr char kTimesHintCaption[] = "Times Hint Caption";
// This name and the next are all lower case, unlike the captions above that speak of the same two
// values. Both fire lists name them.
inline constexpr char kSpeed[] = "speed";
inline constexpr char kTimes[] = "times";
inline constexpr char kBtn[] = "btn";
// Differs from kMacroSelectBox only by a blank in place of an underscore. This one is asked of
// kSelectMacroFile, the other of kMacroManagerFile, and the compiler cannot tell when the two
// constants are swapped.
inline constexpr char kMacroSelect[] = "Macro Select";
// The three repeat controls are in the lists of both kSelectMacroFile and kMacroManagerFile, but
// their captions below are only in the first.
inline constexpr char kRepeatTimes[] = "Repeat Times";
inline constexpr char kRepeatAlways[] = "Repeat Always";
inline constexpr char kRepeatBreak[] = "Repeat Break";
inline constexpr char kCaptionMacroSelect[] = "Caption Macro Select";
inline constexpr char kCaptionRepeatTimes[] = "Caption Repeat Times";
inline constexpr char kCaptionRepeatAlways[] = "Caption Repeat Always";
inline constexpr char kCaptionRepeatBreak[] = "Caption Repeat Break";
inline constexpr char kMacroItemInsert[] = "Macro_Item_Insert";
// This and kButtonRecordStart are separate names with the same words turned round. The manager's
// list has both, the insert list only this one.
inline constexpr char kButtonStartRecord[] = "BUTTON_Start_Record";
inline constexpr char kButtonRecordStart[] = "BUTTON_Record_Start";
inline constexpr char kButtonRecordStop[] = "BUTTON_Record_Stop";
inline constexpr char kMacroSelectBox[] = "Macro_Select";
inline constexpr char kEditMacroName[] = "Edit_Macro_Name";
inline constexpr char kCaptionMacroName[] = "Caption Macro Name";
inline constexpr char kCaptionInsertOption[] = "Caption Insert Option";
inline constexpr char kButtonLoopTimes[] = "BUTTON_LoopTimes";
inline constexpr char kButtonLoopTimesUntilPress[] = "BUTTON_LoopTimes_Until_Press";
inline constexpr char kButtonLoopTimesUntilRelease[] = "BUTTON_LoopTimes_Until_Release";
inline constexpr char kCaptionEditTimes[] = "Caption Edit Times";
// Here the caption's name is the word Caption, a blank and the full button name. The pattern does
// not hold throughout: kButtonLoopTimes has no such counterpart, and the delay captions read
// "Caption Delay On", not "Caption BUTTON_Delay_ON". Building caption names from button names
// would therefore miss some.
inline constexpr char kCaptionButtonLoopTimesUntilPress[] = "Caption BUTTON_LoopTimes_Until_Press";
inline constexpr char kCaptionButtonLoopTimesUntilRelease[] =
    "Caption BUTTON_LoopTimes_Until_Release";
inline constexpr char kEditTimes[] = "Edit_Times";
inline constexpr char kCaptionDelayTime[] = "Caption Delay Time";
inline constexpr char kCaptionEditDelay[] = "Caption Edit Delay";
inline constexpr char kButtonDelayOn[] = "BUTTON_Delay_ON";
inline constexpr char kButtonDelayOff[] = "BUTTON_Delay_OFF";
// On, off and fixed are asked of the manager and the insert files alike, together with their three
// captions.
inline constexpr char kButtonDelayOnFixed[] = "BUTTON_Delay_ON_FIXED";
inline constexpr char kCaptionDelayOn[] = "Caption Delay On";
inline constexpr char kCaptionDelayOff[] = "Caption Delay Off";
inline constexpr char kCaptionDelayFixed[] = "Caption Delay Fixed";
// Three lists name this control and kCaptionDelayFixed: manager, insert and insert delay. A new
// text here has to be carried into all three skin files.
inline constexpr char kEditFixedDelay[] = "Edit_Fixed_Delay";
inline constexpr char kCaptionRecordMode[] = "Caption Record Mode";
inline constexpr char kRecordBefore[] = "Record Before";
inline constexpr char kRecordAfter[] = "Record After";
inline constexpr char kCaptionRecordBefore[] = "Caption Record Before";
inline constexpr char kCaptionRecordAfter[] = "Caption Record After";
inline constexpr char kButtonListMacroName[] = "BUTTON_List_MacroName";
inline constexpr char kButtonListKeySequenceEx[] = "BUTTON_List_key_sequence_ex";
// The four part names add a suffix to kButtonListKeySequenceEx. They come in the order No, Device,
// Action, Key, the same as CodeColumnIndex in macrorows.h with its values 0 to 3.
inline constexpr char kButtonListKeySequenceExNo[] = "BUTTON_List_key_sequence_ex_No";
inline constexpr char kButtonListKeySequenceExDevice[] = "BUTTON_List_key_sequence_ex_Device";
inline constexpr char kButtonListKeySequenceExAction[] = "BUTTON_List_key_sequence_ex_Action";
inline constexpr char kButtonListKeySequenceExKey[] = "BUTTON_List_key_sequence_ex_Key";
// The captions shorten the list's name to "Key SeqEx", and this one ends in a capital NO where the
// part name above ends in No.
inline constexpr char kCaptionKeySeqExNo[] = "Caption Key SeqEx NO";
inline constexpr char kCaptionKeySeqExDevice[] = "Caption Key SeqEx Device";
inline constexpr char kCaptionKeySeqExAction[] = "Caption Key SeqEx Action";
inline constexpr char kCaptionKeySeqExKey[] = "Caption Key SeqEx Key";
inline constexpr char kCaptionMacroData[] = "Caption Macro Data";
// A name of its own beside kButtonDelayOn and kButtonDelayOff, not a shorthand for the pair: the
// two lists that have it name those as well.
inline constexpr char kButtonDelayOnOff[] = "BUTTON_Delay_ON_OFF";
inline constexpr char kButtonNew[] = "BUTTON_New";
inline constexpr char kButtonDelete[] = "BUTTON_Delete";
inline constexpr char kButtonCopy[] = "BUTTON_Copy";
inline constexpr char kButtonExportMacro[] = "BUTTON_ExportMacro";
inline constexpr char kButtonImportMacro[] = "BUTTON_ImportMacro";
inline constexpr char kInsertDelay[] = "Insert_Delay";
inline constexpr char kMacroItemDelete[] = "Macro_Item_Delete";
inline constexpr char kMacroItemDeleteAll[] = "Macro_Item_Delete_All";
inline constexpr char kMacroItemUp[] = "Macro_Item_Up";
inline constexpr char kMacroItemDown[] = "Macro_Item_Down";
inline constexpr char kPageInsertOption[] = "Page Insert Option";
inline constexpr char kInsertModeSelect[] = "Insert Mode Select";
// Starts with the whole text of kButtonListMacroName, followed by a blank and ItemHeight. A search
// by prefix for the shorter name would hit this one too, so compare whole names.
inline constexpr char kButtonListMacroNameItemHeight[] = "BUTTON_List_MacroName ItemHeight";

// The count is written by hand. One name too many does not compile, but one too few leaves a null
// pointer at the end of the array, so change the number along with the list. The entries are plain
// pointers: compare them by content, since == on two of them compares addresses.
inline constexpr std::array<const char*, 11> kShortcutNames{
    kCaptionTitle, kOk,  kCancel,           kExit,     kNone, kCtrl, kShift,
    kAlt,          kWin, kCaptionSingleKey, kSingleKey};
// Holds the same twelve names in the same order as kFireKeyboardNames. The lists are independent,
// so a control that both files gain must be entered in each, while one entered only here is not
// demanded of the keyboard file.
inline constexpr std::array<const char*, 12> kFireButtonNames{
    kCaptionTitle,     kOk,           kCancel,       kExit,
    kButtonCaption,    kSpeedCaption, kTimesCaption, kSpeedHintCaption,
    kTimesHintCaption, kSpeed,        kTimes,        kBtn};
inline constexpr std::array<const char*, 12> kFireKeyboardNames{
    kCaptionTitle,     kOk,           kCancel,       kExit,
    kButtonCaption,    kSpeedCaption, kTimesCaption, kSpeedHintCaption,
    kTimesHintCaption, kSpeed,        kTimes,        kBtn};
// The macro box and each repeat choice come with a caption, so a further choice normally means two
// entries and a count raised by two.
inline constexpr std::array<const char*, 12> kSelectMacroNames{kCaptionTitle,
                                                               kOk,
                                                               kCancel,
                                                               kExit,
                                                               kMacroSelect,
                                                               kRepeatTimes,
                                                               kRepeatAlways,
                                                               kRepeatBreak,
                                                               kCaptionMacroSelect,
                                                               kCaptionRepeatTimes,
                                                               kCaptionRepeatAlways,
                                                               kCaptionRepeatBreak};
// A constant left out of this list still compiles and can still be used, but nothing here then
// demands it of the manager file. The three repeat controls at the end stand without the captions
// that kSelectMacroNames asks for.
inline constexpr std::array<const char*, 61> kMacroManagerNames{kCaptionTitle,
                                                                kOk,
                                                                kCancel,
                                                                kExit,
                                                                kCaptionMacroSelect,
                                                                kMacroItemInsert,
                                                                kButtonStartRecord,
                                                                kButtonRecordStart,
                                                                kButtonRecordStop,
                                                                kMacroSelectBox,
                                                                kEditMacroName,
                                                                kCaptionMacroName,
                                                                kCaptionInsertOption,
                                                                kButtonLoopTimes,
                                                                kButtonLoopTimesUntilPress,
                                                                kButtonLoopTimesUntilRelease,
                                                                kCaptionEditTimes,
                                                                kCaptionButtonLoopTimesUntilPress,
                                                                kCaptionButtonLoopTimesUntilRelease,
                                                                kEditTimes,
                                                                kCaptionDelayTime,
                                                                kCaptionEditDelay,
                                                                kButtonDelayOn,
                                                                kButtonDelayOff,
                                                                kButtonDelayOnFixed,
                                                                kCaptionDelayOn,
                                                                kCaptionDelayOff,
                                                                kCaptionDelayFixed,
                                                                kEditFixedDelay,
                                                                kCaptionRecordMode,
                                                                kRecordBefore,
                                                                kRecordAfter,
                                                                kCaptionRecordBefore,
                                                                kCaptionRecordAfter,
                                                                kButtonListMacroName,
                                                                kButtonListKeySequenceEx,
                                                                kButtonListKeySequenceExNo,
                                                                kButtonListKeySequenceExDevice,
                                                                kButtonListKeySequenceExAction,
                                                                kButtonListKeySequenceExKey,
                                                                kCaptionKeySeqExNo,
                                                                kCaptionKeySeqExDevice,
                                                                kCaptionKeySeqExAction,
                                                                kCaptionKeySeqExKey,
                                                                kCaptionMacroData,
                                                                kButtonDelayOnOff,
                                                                kButtonNew,
                                                                kButtonDelete,
                                                                kButtonCopy,
                                                                kButtonExportMacro,
                                                                kButtonImportMacro,
                                                                kInsertDelay,
                                                                kMacroItemDelete,
                                                                kMacroItemDeleteAll,
                                                                kMacroItemUp,
                                                                kMacroItemDown,
                                                                kPageInsertOption,
                                                                kButtonListMacroNameItemHeight,
                                                                kRepeatTimes,
                                                                kRepeatAlways,
                                                                kRepeatBreak};
// All of these but kInsertModeSelect are in kMacroManagerNames as well, so the text of such a
// constant cannot be changed for the insert file alone.
inline constexpr std::array<const char*, 13> kMacroInsertNames{kOk,
                                                               kCancel,
                                                               kButtonStartRecord,
                                                               kButtonDelayOn,
                                                               kButtonDelayOff,
                                                               kButtonDelayOnFixed,
                                                               kCaptionDelayOn,
                                                               kCaptionDelayOff,
                                                               kCaptionDelayFixed,
                                                               kEditFixedDelay,
                                                               kPageInsertOption,
                                                               kInsertModeSelect,
                                                               kButtonDelayOnOff};
// Both names also stand in the manager and insert lists. There is no kOk or kCancel here, so this
// list gives no assurance that the file has those buttons.
inline constexpr std::array<const char*, 2> kMacroInsertDelayNames{kCaptionDelayFixed,
                                                                   kEditFixedDelay};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 7> kSkinNames{
    {{kShortcutFile, kShortcutNames},
     {kFireButtonFile, kFireButtonNames},
     {kFireKeyboardFile, kFireKeyboardNames},
     {kSelectMacroFile, kSelectMacroNames},
     {kMacroManagerFile, kMacroManagerNames},
     {kMacroInsertFile, kMacroInsertNames},
     {kMacroInsertDelayFile, kMacroInsertDelayNames}}};

}  // namespace macroskin

}  // namespace rv57
