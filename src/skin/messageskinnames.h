#pragma once
// The names of the skin controls these windows address, each declared once, and for each skin
// file the names it must carry (the skin set test checks every one against the generated skins).

#include <array>

#include "skin/skinnames.h"

namespace rv57 {

// The message boxes.
namespace messageskin {

inline constexpr char kMessageFile[] = "skin_message.ini";
inline constexpr char kMessageHintFile[] = "skin_message_hint.ini";

inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kCaptionMessage[] = "Caption Message";
inline constexpr char kCaptionMessage1[] = "Caption Message1";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";

inline constexpr std::array<const char*, 6> kMessageNames{
    kCaptionTitle, kCaptionMessage, kCaptionMessage1, kOk, kCancel, kExit};
inline constexpr std::array<const char*, 5> kMessageHintNames{kCaptionTitle, kCaptionMessage,
                                                              kCaptionMessage1, kOk, kExit};

// Each skin file with the names above that it must have.
inline constexpr std::array<SkinNameList, 2> kSkinNames{
    {{kMessageFile, kMessageNames}, {kMessageHintFile, kMessageHintNames}}};

}  // namespace messageskin

}  // namespace rv57
