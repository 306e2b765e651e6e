#pragma once
// The performance page: the keyboard's rollover mode (settings byte 20) and the operating
// system's keyboard repeat delay and speed kept in the shown profile, with an edit to try the
// repeat out.

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include "pages/keyboardpage.h"

namespace rv57 {

// The repeat captions' values: the delay index (0 to 3) in seconds and the speed index (0 to 31)
// in characters per second.
QString RepeatDelayText(int delay);
QString RepeatSpeedText(int speed);

class PerformancePage : public KeyboardPage {
public:
    explicit PerformancePage(PageContext& context) : KeyboardPage(context) {}
    bool MakeAuxiliary(QWidget* owner) override;
    bool Build(TSkin& skin, QWidget* owner, int left, int top) override;
    void Handle(TSkin* skin, TSkinButton* control) override;
    void UpdateCaptions() override;
    void Refresh() override;
    void RefreshModeButtons() override;
    void Shown() override;

    // The edit in which the user tries the repeat values out.
    QLineEdit* RepeatTestEdit() const { return testEdit_; }

private:
    // Both repeat captions and slider positions from the shown profile.
    void ShowRepeat();
    void ShowRepeatDelay(int delay);
    void ShowRepeatSpeed(int speed);

    QPointer<QLineEdit> testEdit_;
};

}  // namespace rv57
