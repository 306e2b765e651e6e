#pragma once
// Pictures of the main window on each of its pages, for a machine without a display: what the
// program looks like, without a session to show it in.

#include <QString>

namespace rv57 {

class TForm1;

// True when the platform is chosen by Qt's -platform argument (which Qt alone reads).
bool HasPlatformArgument(int argc, char** argv);

// Saves "main-page1.png" ... for every page tab the window shows into `folder` (created when
// missing) and prints each path; false when the window is not shown or a picture cannot be
// written.
bool SaveWindowPictures(TForm1& form, const QString& folder);

}  // namespace rv57
