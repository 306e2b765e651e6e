#pragma once
// The name the desktop knows the program by: its menu entry's file name (rv57.desktop). Given
// to the windows as their X11 class and Wayland app id, so that taskbars and docks show the
// menu entry's name and icon for them.

#include <QString>

namespace rv57 {

inline constexpr char kDesktopEntryName[] = "rv57";

// Names the application after its menu entry: application name (the X11 class of every window
// made afterwards) and desktop file name (the Wayland app id), and gives every window the
// program's icon from `programFolder` (the picture the menu entry's theme icon shows). Called
// after the application object exists and before the first window.
void SetDesktopIdentity(const QString& programFolder);

}  // namespace rv57
