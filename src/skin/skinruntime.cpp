/*
 * Keeps the process-wide state of skinned windows and runs their modal loops. RunModalLoop puts a
 * ModalLoop record from its own stack frame into g_loops, keyed by form, and blocks in a nested
 * event loop. EndModalLoop, or a ModalWatcher seeing the form close or hide, writes the result
 * into such a record and makes the loop exit. RunModalLoop then removes the record and returns the
 * result. Input queries go through CurrentSkinInput, which a test can redirect.
 */
#include "skin/skinruntime.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>
#include <vector>

#include "skin/dialogkeys.h"

namespace rv57 {
namespace {

int g_dialogDepth = 0;
int g_eventDepth = 0;
SkinInput g_realInput;
SkinInput* g_input = nullptr;

struct ModalLoop {
    QEventLoop* loop = nullptr;
    int result = kModalCancel;
};
// Loops per form, innermost last (a handler inside a modal loop may open the same form again).
std::map<const QWidget*, std::vector<ModalLoop*>> g_loops;

// Ends a modal loop when its form is closed or hidden from outside.
class ModalWatcher : public QObject {
public:
    ModalWatcher(QWidget* form, ModalLoop* loop) : form_(form), loop_(loop) {
        form->installEventFilter(this);
    }
    ~ModalWatcher() override {
        if (form_) form_->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == form_ && (e->type() == QEvent::Hide || e->type() == QEvent::Close) &&
            loop_->loop) {
            loop_->result = kModalCancel;
            loop_->loop->exit(0);
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    ModalLoop* loop_;
};

}  // namespace

int SkinDialogDepth() {
    return g_dialogDepth;
}
void RaiseSkinDialogDepth() {
    ++g_dialogDepth;
}
void LowerSkinDialogDepth() {
    if (g_dialogDepth > 0) --g_dialogDepth;
}
int SkinEventDepth() {
    return g_eventDepth;
}
void RaiseSkinEventDepth() {
    ++g_eventDepth;
}
void LowerSkinEventDepth() {
    if (g_eventDepth > 0) --g_eventDepth;
}

bool SkinInput::PrimaryButtonDown() const {
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}
bool SkinInput::ControlKeyDown() const {
    // Asks the window system for the present state, not the one of the last event handled.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}
QPoint SkinInput::CursorPos() const {
    return QCursor::pos();
}
bool SkinInput::IsForeground(const QWidget* window) const {
    return window && window->isActiveWindow();
}
QWidget* SkinInput::WindowAt(const QPoint& global) const {
    QWidget* w = QApplication::widgetAt(global);
    return w ? w->window() : nullptr;
}

bool SkinInput::StartSystemMove(QWidget* window) const {
    QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

SkinInput& CurrentSkinInput() {
    return g_input ? *g_input : g_realInput;
}
// The pointer is kept as given, so the object must stay alive until another or null is installed.
void SetSkinInput(SkinInput* input) {
    g_input = input;
}

int RunModalLoop(QWidget* form, std::function<bool()> keysTaken) {
    if (!form) return kModalCancel;
    ModalLoop state;
    QEventLoop loop;
    state.loop = &loop;
    g_loops[form].push_back(&state);
    QPointer<QWidget> guard(form);
    const Qt::WindowModality oldModality = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    {
        // The watcher must be gone before form->hide() below: seeing that Hide event, it would
        // replace the result by kModalCancel.
        ModalWatcher watcher(form, &state);
        DialogKeys keys(form, std::move(keysTaken));
        loop.exec(QEventLoop::DialogExec);
    }
    // A form deleted during the loop still serves as a key here, as its address is not followed;
    // guard then skips the calls below.
    auto& stack = g_loops[form];
    stack.erase(std::find(stack.begin(), stack.end(), &state));
    if (stack.empty()) g_loops.erase(form);
    if (guard) {
        form->hide();
        form->setWindowModality(oldModality);
    }
    return state.result;
}

void EndModalLoop(QWidget* form, int result) {
    auto it = g_loops.find(form);
    if (it == g_loops.end() || it->second.empty()) return;
    // With the same form open twice, the inner loop ends and the outer one goes on waiting.
    ModalLoop* inner = it->second.back();
    inner->result = result;
    inner->loop->exit(0);
}

bool IsInModalLoop(const QWidget* form) {
    return g_loops.count(form) != 0;
}

int PointsToPixels(int points) {
    // 10 points give 960 + 36 = 996, and 996 / 72 = 13. Division truncates towards zero, so a
    // negative size is negated first: -10 gives -13.
    const long long n = static_cast<long long>(points) * 96;
    return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

void HideEditControls(QWidget* form) {
    if (!form) return;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // isHidden() is false for a child that merely waits for its form to be shown, so such
        // controls are hidden too.
        if (w->isHidden()) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || w->property("rv57EditControl").toBool()) {
            // A hidden field keeps no focus: its caret would go on blinking out of sight.
            if (w->window()->focusWidget() == w) w->clearFocus();
            w->hide();
        }
    }
}

}  // namespace rv57
