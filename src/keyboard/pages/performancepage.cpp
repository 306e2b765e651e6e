#include "keyboard/pages/performancepage.h"

namespace rv57 {

bool PerformancePage::MakeAuxiliary(QWidget* /*owner*/) {
    return true;
}

bool PerformancePage::Build(TSkin& /*skin*/, QWidget* /*owner*/, int /*left*/, int /*top*/) {
    return true;
}

void PerformancePage::Handle(TSkin* /*skin*/, TSkinButton* /*control*/) {}

void PerformancePage::UpdateCaptions() {}

void PerformancePage::Refresh() {}

}  // namespace rv57
