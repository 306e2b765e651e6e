#pragma once
// The model's small settings file, "config_RV57.ini": the active profile and the page shown
// last.

#include <QString>

#include "common/result.h"

namespace rv57 {

class Rv57SettingsFile {
public:
    static constexpr int kDefaultActivePage = 2;
    static constexpr int kPageCount = 3;

    struct Choice {
        int activeProfile = 0;
        int activePage = kDefaultActivePage;
    };

    // The file in the configuration folder; empty without one.
    QString Path() const;
    // The values in range: a missing file gives the defaults; a missing or empty key gives its
    // default, which is written into the file; text that is not a decimal number reads as the
    // default.
    Choice Read() const;
    // Writes both keys in one save (creating the folder when needed); the error names the
    // file and says why it could not be saved.
    Result<void> Write(const Choice& choice) const;
    // Writes "ActivePage" alone, keeping the rest of the file (created when missing).
    Result<void> WritePage(int page) const;
    void Remove() const;
};

}  // namespace rv57
