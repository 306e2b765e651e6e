#pragma once
// The performance page.

#include "keyboard/pages/keyboardpage.h"

namespace rv57 {

class PerformancePage : public KeyboardPage {
public:
    explicit PerformancePage(PageContext& context) : KeyboardPage(context) {}
    bool MakeAuxiliary(QWidget* owner) override;
    bool Build(TSkin& skin, QWidget* owner, int left, int top) override;
    void Handle(TSkin* skin, TSkinButton* control) override;
    void UpdateCaptions() override;
    void Refresh() override;
};

}  // namespace rv57
