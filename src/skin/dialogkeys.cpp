#include "skin/dialogkeys.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "skin/skin.h"

namespace rv57 {
namespace {

std::vector<TSkin*>& LiveSkins() {
    static std::vector<TSkin*> skins;
    return skins;
}

constexpr std::array<const char*, 3> kEscapeControls{"Cancel", "Exit", "Close"};
constexpr std::array<const char*, 1> kEnterControls{"Ok"};

// The control the key stands for on `skin`: shown, enabled, on a picture that is shown.
template <std::size_t N>
TSkinButton* KeyControl(const TSkin& skin, const std::array<const char*, N>& names) {
    if (!skin.ImageControl || !skin.ImageControl->isVisible()) return nullptr;
    for (const char* name : names)
        if (TSkinButton* b = skin.FindButton(name); b && b->Visible && b->IsEnabled()) return b;
    return nullptr;
}

// Where the skin's picture lies among the dialog's children: pages of a dialog that are not in
// use lie under the one in use.
int StackPosition(const TSkin& skin, QWidget* dialog) {
    const QWidget* w = skin.ImageControl;
    while (w && w->parentWidget() != dialog) w = w->parentWidget();
    return w ? static_cast<int>(dialog->children().indexOf(const_cast<QWidget*>(w))) : -1;
}

// Presses the key's control on the uppermost skin of `dialog` that has one.
bool PressKeyControl(QWidget* dialog, bool escape) {
    std::vector<std::pair<int, TSkin*>> shown;
    const std::vector<TSkin*>& skins = LiveSkins();
    for (auto it = skins.rbegin(); it != skins.rend(); ++it)  // newest first
        if ((*it)->Owner == dialog && (*it)->ImageControl && (*it)->ImageControl->isVisible())
            shown.emplace_back(StackPosition(**it, dialog), *it);
    // Uppermost first; of skins on one picture, the newest.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [position, skinPointer] : shown) {
        TSkin& skin = *skinPointer;
        TSkinButton* b =
            escape ? KeyControl(skin, kEscapeControls) : KeyControl(skin, kEnterControls);
        if (!b) continue;
        skin.PressControl(*b);
        return true;
    }
    return false;
}

}  // namespace

void NoteSkinBuilt(TSkin* skin) {
    LiveSkins().push_back(skin);
}

void NoteSkinGone(TSkin* skin) {
    auto& skins = LiveSkins();
    skins.erase(std::remove(skins.begin(), skins.end(), skin), skins.end());
}

DialogKeys::DialogKeys(QWidget* dialog, std::function<bool()> taken)
    : dialog_(dialog), taken_(std::move(taken)) {
    if (dialog) dialog->installEventFilter(this);
}

DialogKeys::~DialogKeys() {
    if (dialog_) dialog_->removeEventFilter(this);
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* e) {
    // Key presses reach the dialog itself when no field took them (or none has the focus).
    if (watched != dialog_ || e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    const bool escape = key->key() == Qt::Key_Escape;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if ((!escape && !enter) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (taken_ && taken_()) return false;
    if (PressKeyControl(dialog_, escape)) return true;
    if (escape) {
        dialog_->close();
        return true;
    }
    return false;
}

}  // namespace rv57
