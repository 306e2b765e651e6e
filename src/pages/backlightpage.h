#pragma once
// The backlight page: the backlight effect with its colour, speed and brightness, the side
// lights, and the user LED maps painted key by key on the keyboard picture laid over the page.
// Every edit goes into the shown profile's settings and lighting blocks and to the keyboard at
// once.

#include <QMenu>
#include <cstdint>
#include <memory>
#include <optional>

#include "controls/runtimecontrols.h"
#include "pages/keyboardpage.h"
#include "pages/keyboardpicture.h"

namespace rv57 {

class BacklightPage : public KeyboardPage {
public:
    explicit BacklightPage(PageContext& context);
    ~BacklightPage() override;
    bool MakeAuxiliary(QWidget* owner) override;
    bool Build(TSkin& skin, QWidget* owner, int left, int top) override;
    void Handle(TSkin* skin, TSkinButton* control) override;
    void UpdateCaptions() override;
    void Refresh() override;
    void Shown() override;
    void PagesDestroyed() override;

    // Keys of the keyboard picture can be selected and painted (user mode on the backlight
    // page) or not.
    void SetKeysSelectable(bool flag);
    void DeselectAllKeys();
    // Sets the cell of every selected key with an LED in user matrix `matrix` to `value`
    // (values above 8 give 0); answers whether any key was selected.
    bool PaintSelectedKeys(int matrix, int value);
    void RefreshBacklightPage();
    // Shows the colour being used in the preview swatch, its number boxes and the colour
    // editor's edits (and moves the editor's panel to it when asked).
    void RefreshColorPreview(bool moveEditor);
    void BringPictureToFront();
    // The keyboard picture is out of sight: its state pictures go until drawn from again.
    void ReleasePictureStates();

    // The keyboard picture, when it exists.
    KeyboardPictureView* Picture() const { return picture_.get(); }
    QMenu* EffectMenu() const { return effectMenu_; }
    QMenu* UserModeMenu() const { return userModeMenu_; }
    ColourPicker* ColourEditor() const { return picker_; }

private:
    TSkin* PageSkin() const { return ctx_.Page(kBacklightPage); }
    ProfileRecord* ShownProfile() const { return ctx_.model.Profile(-1); }
    // The colour index the colour buttons show: the paint colour in user mode, the effect's
    // colour when the effect uses one, else none.
    std::optional<int> ShownColourIndex() const;
    void PictureEvent(TSkin* skin, TSkinButton* control);
    // Sets the user matrix cell of key `key`; false when the key has no LED.
    bool SetKeyCell(LightingBlock& lighting, int matrix, int key, std::uint8_t value);
    template <typename F>
    void SetSetting(typename F::type value);
    void ColourChosen(QColor colour);
    void ValueEdited(QLineEdit* edit);
    void PlaceColourEditor(TSkin& page, bool show);
    void RebuildMenus();
    // A slider moved: the settings go to the keyboard at most once per push period.
    void PushSlider();
    void SliderPushDue();

    QMenu* effectMenu_ = nullptr;
    QMenu* userModeMenu_ = nullptr;
    QMenu* sideMenu_ = nullptr;
    ColourPicker* picker_ = nullptr;
    QTimer* sliderPush_ = nullptr;
    bool sliderPushPending_ = false;
    std::unique_ptr<KeyboardPictureView> picture_;
};

}  // namespace rv57
