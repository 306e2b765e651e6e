#include "keyboard/pages/backlightpage.h"

namespace rv57 {

bool BacklightPage::MakeAuxiliary(QWidget* /*owner*/) {
    return true;
}

bool BacklightPage::Build(TSkin& /*skin*/, QWidget* /*owner*/, int /*left*/, int /*top*/) {
    return true;
}

void BacklightPage::Handle(TSkin* /*skin*/, TSkinButton* /*control*/) {}

void BacklightPage::UpdateCaptions() {}

void BacklightPage::Refresh() {}

void BacklightPage::SetKeysSelectable(bool /*flag*/) {}

void BacklightPage::BringPictureToFront() {}

}  // namespace rv57
