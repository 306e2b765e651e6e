#pragma once
// The keyboard's three pages (performance, backlight with the keyboard picture, assignment) as
// one page set of the model: built when the model creates its pages, refreshed when the shown
// profile changes, relabelled when the language changes.

#include <QObject>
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

    int Build(const QString& skinFolder, QWidget* owner, int left, int top) override;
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
};

}  // namespace rv57
