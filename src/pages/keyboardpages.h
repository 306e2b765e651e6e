#pragma once
// The keyboard's three pages (performance, backlight with the keyboard picture, assignment) as
// one page set of the model: built when the model creates its pages, refreshed when the shown
// profile changes, relabelled when the language changes.

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>

#include "pages/assignmentpage.h"
#include "pages/backlightpage.h"
#include "pages/pagecontext.h"
#include "pages/performancepage.h"

namespace rv57 {

class KeyboardPages : public QObject, public Rv57PageSet {
    Q_OBJECT
public:
    // Registers itself with `model` as its page set.
    KeyboardPages(TClassDeviceRV57& model, PageWindow& window);
    ~KeyboardPages() override;

    // Makes the pages' run-time controls and checks that every page skin is there; each page
    // gets its skin when it is first shown (BuildPage).
    int Build(const QString& skinFolder, QWidget* owner, int left, int top) override;
    bool BuildPage(int index) override;
    void UpdateCaptions() override;
    void PageShown(int index) override;
    void Refresh(int which) override;
    void PagesDestroyed() override;

    PerformancePage& Performance() { return performance_; }
    BacklightPage& Backlight() { return backlight_; }
    TSkin* Page(int index) const { return context_.Page(index); }

private:
    void RefreshAfterStatus();

    PageContext context_;
    PerformancePage performance_;
    BacklightPage backlight_;
    AssignmentPage assignment_;
    std::array<KeyboardPage*, 3> pages_;
    // Where the page skins go, as the last Build gave it.
    QPointer<QWidget> owner_;
    int left_ = 0, top_ = 0;
};

}  // namespace rv57
