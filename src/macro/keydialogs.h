#pragma once
// The hot key (mode 0), fire mouse button (1), fire keyboard key (2) and macro selection (4)
// dialogs: their pages laid out, filled from the record and read back into it.

#include <QString>
#include <cstdint>

namespace rv57 {

class MacroStore;
struct SetupWidgets;
class TFormSetup;
class TSkin;
class TSkinButton;

class KeyDialogs {
public:
    explicit KeyDialogs(TFormSetup& form);

    // An opening begins with no key captured.
    void ForgetCapture() { captureTag_ = 0; }
    void Build();
    void Event(TSkin* skin, TSkinButton* control);
    void Fill(bool dialogToo);
    // The record's action from the page; false when the page holds no usable choice.
    bool BuildAction();
    // The capture field's text and Tag.
    void ShowCapturedKey(const QString& name, std::uint16_t word);

private:
    // "None" and the four modifier sections from the edit record's head.
    void ShowModifiers();

    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
    int choiceMenuTag_ = 0;         // TntPopupMenu's own Tag (mode 1)
    std::uint16_t captureTag_ = 0;  // TntCenterEditKeyboard's Tag (captured code word)
};

}  // namespace rv57
