// TO BE WRITTEN: the hot key, fire and macro selection modes.
#include "macro/formsetup.h"

namespace rv57 {

void TFormSetup::BuildKeyDialog() {}
void TFormSetup::KeyDialogEvent(TSkin*, TSkinButton*) {}
void TFormSetup::FillKeyDialog(bool) {}
bool TFormSetup::BuildKeyAction() {
    return false;
}

}  // namespace rv57
