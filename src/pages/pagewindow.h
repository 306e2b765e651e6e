#pragma once
// The main window as the keyboard pages see it: the run-time control factory, menus opened at
// skin elements, the key function menu, and which page is on show.

#include <QMenu>
#include <functional>
#include <string_view>

namespace rv57 {

class RuntimeControls;
class TClassDevice;
class TSkin;

class PageWindow {
public:
    virtual ~PageWindow() = default;
    virtual RuntimeControls& Controls() = 0;
    // Opens `menu` at a skin element; the tag of a picked item goes to `handler`.
    virtual void PopupAtElement(QMenu* menu, TSkin* skin, std::string_view element, bool toTheRight,
                                const std::function<void(int)>& handler) = 0;
    // Opens the key function menu at a skin element for key `key` of the shown profile;
    // `assigned` runs when the key's record was changed.
    virtual void OpenKeyFunctionMenu(TSkin* skin, std::string_view element, int key,
                                     const std::function<void()>& assigned) = 0;
    // `device` is the window's current device and `page` its current page.
    virtual bool IsCurrentPage(const TClassDevice& device, int page) const = 0;
};

}  // namespace rv57
