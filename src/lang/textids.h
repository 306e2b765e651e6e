#pragma once
// The rows of the string tables (data/lang/*.txt) that the program shows, named after their
// English text. A row's number is its place in every table, so these never change; a text the
// program starts to use gets its name here rather than a bare number at the call.

namespace rv57::text {

// Tray menu.
inline constexpr int kConfiguration = 5;
inline constexpr int kExit = 6;
inline constexpr int kCheckOnlineUpdates = 214;

// Key function menu and the key function dialogs.
inline constexpr int kBasicCommands = 11;
inline constexpr int kKeyboardKeys = 17;
inline constexpr int kMouseClick = 18;
inline constexpr int kComboKey = 19;
inline constexpr int kCopy = 36;
inline constexpr int kMacroManagerMenu = 54;
inline constexpr int kSelectMacro = 55;
inline constexpr int kButtonOff = 77;
inline constexpr int kLeftButtonClick = 102;
inline constexpr int kRightButtonClick = 103;
inline constexpr int kMiddleButtonClick = 104;
inline constexpr int kEnterProgram = 169;
inline constexpr int kEnterString = 170;
inline constexpr int kButton = 171;
inline constexpr int kFireSpeed = 172;  // "Speed", the fire dialogs' own row
inline constexpr int kFrequency = 173;
inline constexpr int kSpeedRangeHint = 174;
inline constexpr int kNumberRangeHint = 175;
inline constexpr int kSingleKey = 177;
inline constexpr int kSetupHint = 178;
inline constexpr int kNone = 181;

// Buttons shared by the windows.
inline constexpr int kOk = 80;
inline constexpr int kApply = 81;
inline constexpr int kCancel = 82;
inline constexpr int kSave = 83;
inline constexpr int kReset = 84;
inline constexpr int kImport = 166;
inline constexpr int kExport = 167;
inline constexpr int kClose = 213;

// Main window and its pages.
inline constexpr int kTestRepeat = 85;
inline constexpr int kProfile = 86;
inline constexpr int kPerformance = 87;
inline constexpr int kBacklight = 88;
inline constexpr int kAssignment = 89;
inline constexpr int kDefault = 90;
inline constexpr int kNKeyRollover = 94;
inline constexpr int kRepeatDelay = 95;
inline constexpr int kSixteenKey = 96;
inline constexpr int kFullKey = 97;
inline constexpr int kSlow = 98;
inline constexpr int kFast = 99;
inline constexpr int kRepeatSpeed = 100;
inline constexpr int kBasicColour = 109;
inline constexpr int kBacklightEffect = 110;
inline constexpr int kBrightness = 111;
inline constexpr int kDim = 112;
inline constexpr int kBright = 113;
inline constexpr int kSpeed = 114;
inline constexpr int kPreview = 115;
inline constexpr int kKeySetting = 116;
inline constexpr int kOn = 117;
inline constexpr int kOff = 118;
inline constexpr int kGModeFunction = 119;
inline constexpr int kDisableAltF4 = 121;
inline constexpr int kDisableWindowsKey = 123;
inline constexpr int kCustomize = 133;
inline constexpr int kResetQuestion = 138;
inline constexpr int kResetAdvice = 139;
inline constexpr int kProfileManagement = 198;
inline constexpr int kVersionUpdate = 253;
inline constexpr int kSideLightEffect = 254;
inline constexpr int kFirmwareNotSupported = 265;
inline constexpr int kSideColour = 284;
inline constexpr int kSideBrightness = 285;
inline constexpr int kSideSpeed = 286;
inline constexpr int kTypeToFilter = 287;
inline constexpr int kNothingToLink = 288;

// Light effects: the side light and light sync ones, then the backlight ones.
inline constexpr int kLightTrails = 125;
inline constexpr int kAllLight = 127;
inline constexpr int kBreathe = 128;
inline constexpr int kColourfulCycle = 129;
inline constexpr int kStreamer = 134;
inline constexpr int kEffectTrialOfLight = 266;
inline constexpr int kEffectBreathe = 267;
inline constexpr int kEffectConstantlyBright = 268;
inline constexpr int kEffectDrip = 269;
inline constexpr int kEffectNoTraceOfSnow = 270;
inline constexpr int kEffectRunningAway = 271;
inline constexpr int kEffectDapengWings = 272;
inline constexpr int kEffectThickAndThinHair = 273;
inline constexpr int kEffectDigitalAge = 274;
inline constexpr int kEffectFlowByDirection = 275;
inline constexpr int kEffectColourfulClouds = 276;
inline constexpr int kEffectPeakCircuit = 277;
inline constexpr int kEffectHundredsOfFlowers = 278;
inline constexpr int kEffectStarry = 279;
inline constexpr int kEffectMeteor = 280;
inline constexpr int kEffectRightAndLeft = 281;
inline constexpr int kEffectZhongzhichengcheng = 282;
inline constexpr int kEffectSpeedPassion = 283;

// Message boxes.
inline constexpr int kWarning = 136;

// Macro windows.
inline constexpr int kSelectMacroFirst = 140;
inline constexpr int kDeleteMacroQuestion = 141;
inline constexpr int kRecordBefore = 142;
inline constexpr int kRecordAfter = 143;
inline constexpr int kInsertDelay = 144;
inline constexpr int kEditDelay = 146;
inline constexpr int kDelete = 147;
inline constexpr int kAssignMacro = 158;
inline constexpr int kKeyCombination = 159;
inline constexpr int kRecordDelay = 160;
inline constexpr int kWithoutDelay = 161;
inline constexpr int kDelay = 162;
inline constexpr int kRepeat = 163;
inline constexpr int kRepeatUntilPress = 164;
inline constexpr int kRepeatUntilRelease = 165;
inline constexpr int kDeleteMacroContent = 180;
inline constexpr int kInsert = 183;
inline constexpr int kPlaybackOption = 184;
inline constexpr int kMacroSelect = 185;
inline constexpr int kDelayTime = 186;
inline constexpr int kRecordMode = 187;
inline constexpr int kColumnNumber = 188;
inline constexpr int kColumnDevice = 189;
inline constexpr int kColumnAction = 190;
inline constexpr int kColumnKey = 191;
inline constexpr int kSelectMacroFromList = 193;
inline constexpr int kStart = 194;
inline constexpr int kStop = 195;
inline constexpr int kInsertDelayBefore = 196;
inline constexpr int kInsertDelayAfter = 197;

// Profile manager and light sync.
inline constexpr int kProfileList = 199;
inline constexpr int kProfileItem = 200;
inline constexpr int kProfileName = 201;
inline constexpr int kProfilePath = 202;
inline constexpr int kLightingSync = 182;

// Firmware update.
inline constexpr int kUpdate = 209;
inline constexpr int kDataDownload = 210;
inline constexpr int kPathLocal = 212;
inline constexpr int kUpdateButton = 216;
inline constexpr int kDownload = 217;
inline constexpr int kFirmwareFileError = 220;
inline constexpr int kConfirmUpdate = 221;
inline constexpr int kDeviceInitial = 222;
inline constexpr int kDeviceInitialFailed = 223;
inline constexpr int kWriting = 224;
inline constexpr int kWriteFailed = 225;
inline constexpr int kVerifying = 226;
inline constexpr int kVerifyFailed = 227;
inline constexpr int kRebooting = 228;
inline constexpr int kRestartFailed = 229;
inline constexpr int kUpdated = 230;
inline constexpr int kDoNotUnplug = 264;

}  // namespace rv57::text
