#pragma once
// The keyboard picture of the backlight page: a skin of its own laid over the page, whose key
// controls are tinted with the LED colours the keyboard shows and are selected for painting.
// The model paints it through the KeyboardPicture interface; the page selects and reads keys.

#include <QHash>
#include <QString>
#include <array>
#include <memory>

#include "keyboard/ledpreview.h"
#include "pages/backlighttables.h"
#include "skin/skin.h"

namespace rv57 {

class KeyboardPictureView : public KeyboardPicture {
public:
    // Creates the picture skin from `fileName` in `skinFolder` on `owner` at (left, top) and
    // sets up its controls; none when the skin cannot be made.
    static std::unique_ptr<KeyboardPictureView> Create(const QString& skinFolder,
                                                       const QString& fileName, QWidget* owner,
                                                       int left, int top, SkinEventHandler handler);

    // KeyboardPicture
    void PaintKey(int key, std::uint32_t rgb, int alpha) override;
    void PaintControl(const QString& name, std::uint32_t rgb, int alpha) override;
    void Redraw() override;
    void DeselectAllKeys() override;
    void SetShown(bool shown) override;

    TSkin& Skin() { return *skin_; }
    // Index of key control `control` in the key list, or -1.
    int KeyIndex(const TSkinButton* control) const;
    TSkinButton* Key(int index) const;
    bool IsKeySelected(int index) const;
    void SetKeySelected(int index, bool flag);
    // Keys that the board shows take the mouse (and area selection is allowed) or not.
    void SetKeysSelectable(bool flag);

private:
    explicit KeyboardPictureView(std::unique_ptr<TSkin> skin);
    void Tint(TSkinButton* b, std::uint32_t rgb, int alpha);

    std::unique_ptr<TSkin> skin_;
    std::array<TSkinButton*, kPictureKeyCount> keys_{};
    std::array<bool, kPictureKeyCount> shown_{};  // the board shows the key
    QHash<QString, TSkinButton*> lights_;         // state and side lights by name
};

}  // namespace rv57
