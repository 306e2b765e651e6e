// TO BE WRITTEN: recording and the insert pages.
#include "macro/formsetup.h"

namespace rv57 {

bool TFormSetup::RecordKeyEvent(std::uint32_t, std::uint16_t, std::uint8_t, std::uint32_t) {
    return false;
}
void TFormSetup::SetRecording(bool, bool) {}
void TFormSetup::OpenInsertPage(int) {}
void TFormSetup::UpdateInsertControls(bool) {}
void TFormSetup::BuildInsertPages() {}
void TFormSetup::InsertPageEvent(TSkin*, TSkinButton*) {}
void TFormSetup::StartRecordFromMain() {}
void TFormSetup::StartRecordAt(int) {}
void TFormSetup::SwitchRecorderHook(bool, bool) {}

}  // namespace rv57
