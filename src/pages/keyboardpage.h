#pragma once
// One of the keyboard's pages: built on its skin, shown from the shown profile, handling its
// controls' events.

#include <QWidget>

#include "pages/pagecontext.h"

namespace rv57 {

class KeyboardPage {
public:
    explicit KeyboardPage(PageContext& context) : ctx_(context) {}
    virtual ~KeyboardPage() = default;
    KeyboardPage(const KeyboardPage&) = delete;
    KeyboardPage& operator=(const KeyboardPage&) = delete;

    // The run-time controls the page needs, made before any page skin exists; false when one
    // cannot be made.
    virtual bool MakeAuxiliary(QWidget* owner) = 0;
    // Sets up the controls of the page's freshly created skin (at left, top in `owner`).
    virtual bool Build(TSkin& skin, QWidget* owner, int left, int top) = 0;
    virtual void Handle(TSkin* skin, TSkinButton* control) = 0;
    virtual void UpdateCaptions() = 0;
    // Shows the shown profile.
    virtual void Refresh() = 0;
    // The mode buttons only (a status reply changed the shown settings).
    virtual void RefreshModeButtons() {}
    // The page became the current page.
    virtual void Shown() {}
    // The page skins were freed.
    virtual void PagesDestroyed() {}

protected:
    PageContext& ctx_;
};

}  // namespace rv57
