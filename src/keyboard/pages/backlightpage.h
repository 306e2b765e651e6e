#pragma once
// The backlight page.

#include "keyboard/pages/keyboardpage.h"

namespace rv57 {

class BacklightPage : public KeyboardPage {
public:
    explicit BacklightPage(PageContext& context) : KeyboardPage(context) {}
    bool MakeAuxiliary(QWidget* owner) override;
    bool Build(TSkin& skin, QWidget* owner, int left, int top) override;
    void Handle(TSkin* skin, TSkinButton* control) override;
    void UpdateCaptions() override;
    void Refresh() override;

    // Keys of the keyboard picture can be selected and painted (user mode on the backlight
    // page) or not.
    void SetKeysSelectable(bool flag);
    void BringPictureToFront();
};

}  // namespace rv57
