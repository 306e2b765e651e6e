#include "keyboard/pages/assignmentpage.h"

namespace rv57 {

bool AssignmentPage::MakeAuxiliary(QWidget* /*owner*/) {
    return true;
}

bool AssignmentPage::Build(TSkin& /*skin*/, QWidget* /*owner*/, int /*left*/, int /*top*/) {
    return true;
}

void AssignmentPage::Handle(TSkin* /*skin*/, TSkinButton* /*control*/) {}

void AssignmentPage::UpdateCaptions() {}

void AssignmentPage::Refresh() {}

}  // namespace rv57
