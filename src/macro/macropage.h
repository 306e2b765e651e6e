#pragma once
// The macro manager's page: laid out from its skin (captions, radio groups, number fields, the
// two lists and their columns, the insert pages), filled from the record and read back into it.

#include "macro/macroskinnames.h"

namespace rv57 {

class MacroStore;
struct SetupWidgets;
class TFormSetup;

// The page's radio groups of loop and delay modes.
inline constexpr const char* kMacroLoopButtons[] = {macroskin::kButtonLoopTimes,
                                                    macroskin::kButtonLoopTimesUntilPress,
                                                    macroskin::kButtonLoopTimesUntilRelease};
inline constexpr const char* kMacroDelayButtons[] = {
    macroskin::kButtonDelayOn, macroskin::kButtonDelayOff, macroskin::kButtonDelayOnFixed};

class MacroPage {
public:
    explicit MacroPage(TFormSetup& form);

    // Lays out the freshly built main skin.
    void Build();
    // The code list from the record; with `dialogToo` also the page's other controls.
    void Fill(bool dialogToo);
    // The record from the code list and the repeat field, stored into the selected macro; with
    // `saving` in the manager also the store saved. False when no macro takes it.
    bool Apply(bool saving);

private:
    TFormSetup& form_;
    SetupWidgets& ui_;
    MacroStore& store_;
};

}  // namespace rv57
