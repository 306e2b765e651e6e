#pragma once
// The application's balloon hint: a small frameless window with a text, anchored at a point of
// a window and opening upwards or downwards to the right of it.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace rv57 {

class TBalloonHint : public QWidget {
    Q_OBJECT
public:
    TBalloonHint();

    // Shows `text` anchored at `anchor` (in `window`'s coordinates); the balloon's tip is at the
    // anchor, its body above it, or below it when `downwards`.
    void ActivateHint(QWidget* window, QPoint anchor, const QString& text, bool downwards);
    void CancelHint();
    // Cancels the hint only when it is anchored on `window`.
    void CancelHintFor(const QWidget* window);

    bool IsShowing() const { return showing_; }
    QString Text() const { return text_; }
    QPoint AnchorScreen() const { return anchorScreen_; }
    bool Downwards() const { return downwards_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPointer<QWidget> window_;
    QString text_;
    QPoint anchorScreen_;
    bool downwards_ = false;
    bool showing_ = false;
};

// The process-wide balloon hint (created at first use).
TBalloonHint& SkinBalloon();

}  // namespace rv57
