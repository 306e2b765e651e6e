#include "pages/keyboardpicture.h"

#include <algorithm>

#include "lang/controlnames.h"

namespace rv57 {

namespace {

// Tint strength of the key controls before the preview gives each its LED colour.
constexpr int kKeyTintStrength = 100;
constexpr int kSideLights = static_cast<int>(kSideLedCount);
constexpr int kSideLedParts = 3;  // each side light is drawn by four controls

}  // namespace

KeyboardPictureView::KeyboardPictureView(std::unique_ptr<TSkin> skin) : skin_(std::move(skin)) {}

std::unique_ptr<KeyboardPictureView> KeyboardPictureView::Create(const QString& skinFolder,
                                                                 const QString& fileName,
                                                                 QWidget* owner, int left, int top,
                                                                 SkinEventHandler handler) {
    auto skin = TSkin::CreateSkin(skinFolder, fileName, owner, std::move(handler), left, top);
    if (!skin) return nullptr;
    std::unique_ptr<KeyboardPictureView> view(new KeyboardPictureView(std::move(skin)));
    TSkin& s = *view->skin_;
    s.AreaSelectMode = true;
    // From the keyboard: one Tab stop, the arrows move over the keys.
    s.KeyCursor = true;
    for (std::size_t k = 0; k < kPictureKeys.size(); ++k) {
        s.MakeTintButton(kPictureKeys[k], kKeyTintStrength);
        view->keys_[k] = s.FindButton(kPictureKeys[k]);
        view->shown_[k] = view->keys_[k] != nullptr;
        if (view->keys_[k]) view->keys_[k]->AccessibleName = PictureKeyName(kPictureKeys[k]);
    }
    // Both parts of the Enter key act as one: the lower part is drawn and hit with the upper.
    s.LinkButtons(kEnterKey, kEnterKeyLowerPart, false, true, false);
    s.SetButtonEnabled(kEnterKeyLowerPart, false);
    for (const char* name : kHiddenPictureKeys) s.SetButtonVisible(name, false);
    for (std::size_t k = 0; k < kPictureKeys.size(); ++k)
        if (view->keys_[k] && !view->keys_[k]->Visible) view->shown_[k] = false;

    // State and side lights are painted while hidden and never take the mouse or a selection.
    auto light = [&](const QString& name) {
        const std::string n = name.toStdString();
        TSkinButton* b = s.FindButton(n);
        if (!b) return;
        s.MakeTintButton(n, kKeyTintStrength);
        s.SetButtonVisible(n, false);
        b->Enabled = false;
        view->lights_.insert(name, b);
    };
    for (const char* name : kStateLedControls) light(QString::fromLatin1(name));
    for (int j = 1; j <= kSideLights; ++j) {
        const QString name = QStringLiteral("SIDE_LED%1").arg(j);
        light(name);
        for (int part = 1; part <= kSideLedParts; ++part)
            light(name + QStringLiteral("-%1").arg(part));
    }
    view->SetKeysSelectable(false);
    return view;
}

void KeyboardPictureView::Tint(TSkinButton* b, std::uint32_t rgb, int alpha) {
    if (b == nullptr) return;
    const int strength = alpha & 0xFF;
    // A preview frame mostly repeats the last one: only what changed is drawn again.
    if (b->Kind == kKindTint && b->SwatchColor == rgb && !b->Rainbow && b->TintStrength == strength)
        return;
    skin_->RetintButton(*b, rgb, strength);
}

void KeyboardPictureView::PaintKey(int key, std::uint32_t rgb, int alpha) {
    if (key < 0 || key >= static_cast<int>(keys_.size())) return;
    Tint(keys_[static_cast<std::size_t>(key)], rgb, alpha);
}

void KeyboardPictureView::PaintControl(const QString& name, std::uint32_t rgb, int alpha) {
    Tint(lights_.value(name, nullptr), rgb, alpha);
}

void KeyboardPictureView::Redraw() {
    skin_->ShowIfDirty();
}

void KeyboardPictureView::SetShown(bool shown) {
    skin_->SetShown(shown);
}

void KeyboardPictureView::DeselectAllKeys() {
    bool changed = false;
    for (TSkinButton* b : keys_)
        if (b && b->Checked) {
            b->Checked = false;
            skin_->PaintButton(*b);
            changed = true;
        }
    if (changed) skin_->ShowIfDirty();
}

int KeyboardPictureView::KeyIndex(const TSkinButton* control) const {
    if (control == nullptr) return -1;
    const auto it = std::find(keys_.begin(), keys_.end(), control);
    return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
}

TSkinButton* KeyboardPictureView::Key(int index) const {
    if (index < 0 || index >= static_cast<int>(keys_.size())) return nullptr;
    return keys_[static_cast<std::size_t>(index)];
}

bool KeyboardPictureView::IsKeySelected(int index) const {
    const TSkinButton* b = Key(index);
    return b && b->Checked;
}

void KeyboardPictureView::SetKeySelected(int index, bool flag) {
    TSkinButton* b = Key(index);
    if (!b || b->Checked == flag) return;
    b->Checked = flag;
    skin_->PaintButton(*b);
    skin_->ShowIfDirty();
}

void KeyboardPictureView::SetKeysSelectable(bool flag) {
    bool changed = false;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        TSkinButton* b = keys_[k];
        // Keys the board does not show are never selected: they could not be seen.
        const bool enabled = flag && shown_[k];
        if (!b || b->Enabled == enabled) continue;
        b->Enabled = enabled;
        skin_->PaintButton(*b);
        changed = true;
    }
    if (!flag) DeselectAllKeys();
    skin_->AreaSelectEnabled = flag;
    if (changed) skin_->ShowIfDirty();
}

}  // namespace rv57
