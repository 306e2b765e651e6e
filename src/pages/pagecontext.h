#pragma once
// What every keyboard page works with: the model whose shown profile it edits, the window it
// lives in, and the texts of the current language.

#include <QString>

#include "common/appservices.h"
#include "keyboard/rv57device.h"
#include "pages/pagewindow.h"
#include "skin/skin.h"

namespace rv57 {

struct PageContext {
    TClassDeviceRV57& model;
    PageWindow& window;
    // The skin folder the pages were last built from.
    QString skinFolder = {};

    QString Text(int id) const { return ServiceText(id); }
    // The page skin `index` (0 performance, 1 backlight, 2 assignment), when it exists.
    TSkin* Page(int index) const {
        if (index < 0 || index >= kPageCount) return nullptr;
        return dynamic_cast<TSkin*>(model.Pages[static_cast<std::size_t>(index)].get());
    }
};

// Page indexes.
inline constexpr int kPerformancePage = 0;
inline constexpr int kBacklightPage = 1;
inline constexpr int kAssignmentPage = 2;

}  // namespace rv57
