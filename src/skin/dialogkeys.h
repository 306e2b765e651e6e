#pragma once
// Escape and Enter in the skinned dialogs: a key neither field of the dialog took presses the
// control a click would (Escape the dialog's "Cancel", "Exit" or "Close", Enter its "Ok") on the
// newest shown skin of the dialog that has one; Escape without such a control closes the dialog.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace rv57 {

class TSkin;

// The skins alive, in the order they were built (TSkin keeps this list).
void NoteSkinBuilt(TSkin* skin);
void NoteSkinGone(TSkin* skin);

// Answers Escape and Enter on `dialog` while it lives; `taken` (may be empty) says when the
// dialog takes both keys as input of its own (a key being captured or recorded).
class DialogKeys : public QObject {
public:
    DialogKeys(QWidget* dialog, std::function<bool()> taken);
    ~DialogKeys() override;
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> dialog_;
    std::function<bool()> taken_;
};

}  // namespace rv57
