#include "app/colourpicker.h"

#include "app/runtimecontrols.h"

namespace rv57 {

// The colour panel and track bar are not built yet: no picker can be made.
bool RuntimeControls::CreateColourPicker(ColourPicker*& picker,
                                         ColourChangeHandler /*onColourChange*/, QWidget* /*owner*/,
                                         ValueEditHandler /*onValueEdit*/) {
    return picker != nullptr;
}

}  // namespace rv57
