#pragma once
// Process-wide pieces the skinned windows share: the two depth counters, the live input state
// (mouse button, Control key, cursor, foreground window) behind a small interface that tests
// can script, the modal loop, and font sizing at 96 dots per inch.

#include <QPoint>
#include <functional>

class QWidget;

namespace rv57 {

// Raised while a skinned modal window is shown.
int SkinDialogDepth();
void RaiseSkinDialogDepth();
void LowerSkinDialogDepth();  // never below 0

// Raised while a skin event handler runs.
int SkinEventDepth();
void RaiseSkinEventDepth();
void LowerSkinEventDepth();  // never below 0

// Holds a depth counter raised for its own lifetime.
class SkinDepthGuard {
public:
    enum Which { Dialog, Event };
    explicit SkinDepthGuard(Which w) : which_(w) {
        w == Dialog ? RaiseSkinDialogDepth() : RaiseSkinEventDepth();
    }
    ~SkinDepthGuard() { which_ == Dialog ? LowerSkinDialogDepth() : LowerSkinEventDepth(); }
    SkinDepthGuard(const SkinDepthGuard&) = delete;
    SkinDepthGuard& operator=(const SkinDepthGuard&) = delete;

private:
    Which which_;
};

// The live input state the skins read (the real one asks Qt; tests install a scripted one).
class SkinInput {
public:
    virtual ~SkinInput() = default;
    virtual bool PrimaryButtonDown() const;
    virtual bool ControlKeyDown() const;
    virtual QPoint CursorPos() const;
    virtual bool IsForeground(const QWidget* window) const;
    // The top-level window under a screen point, or null.
    virtual QWidget* WindowAt(const QPoint& global) const;
    // Hands a window drag to the window system (a Wayland compositor ignores moves a client
    // makes itself); false where the platform offers no such move.
    virtual bool StartSystemMove(QWidget* window) const;
};
SkinInput& CurrentSkinInput();
// Installs `input` (not owned); null restores the real one.
void SetSkinInput(SkinInput* input);

// Modal results.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

// Shows `form` application-modal and runs an event loop until EndModalLoop gives a result or
// the form is closed or hidden (result kModalCancel). Clicks that tests schedule with a
// single-shot timer before the call are delivered inside the loop. Escape and Enter answer as
// the form's cancelling and default controls do (skin/dialogkeys.h), except while `keysTaken`
// says the form takes them as input.
int RunModalLoop(QWidget* form, std::function<bool()> keysTaken = {});
// Ends the modal loop of `form` with `result`; nothing when none runs.
void EndModalLoop(QWidget* form, int result);
bool IsInModalLoop(const QWidget* form);

// Point size to pixel size at 96 dots per inch, rounded half away from zero.
int PointsToPixels(int points);

// Hides every visible edit box, list box, list view and colour control among the children of
// `form` (done before a form's skin is built). Colour controls mark themselves with the
// dynamic property "rv57EditControl".
void HideEditControls(QWidget* form);

}  // namespace rv57
