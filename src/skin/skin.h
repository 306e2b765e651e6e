#pragma once
// TSkin turns a form into a skinned window: it loads a skin description, composes the window's
// picture from the skin pictures and the state of its controls into WorkImage, shows that
// picture in one image control on the form, cuts the form's outline, and reads the mouse on the
// picture itself. Its controls (TSkinButton) are rectangles of the picture with a state, a
// caption and a look; the window code finds them by name and gets one callback, its event
// handler, whenever a control is activated.

#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/appservices.h"
#include "skin/skinfile.h"

class QAccessibleInterface;
class QShortcut;
class QMenu;

namespace rv57 {

// A rectangle with its mouse state.
struct SkinArea : SkinRect {
    bool Pressed = false;       // the button went down inside and is still down
    bool Hover = false;         // the mouse is inside
    bool Captured = false;      // owns the mouse until the button is released
    bool ClickPending = false;  // a complete click waits to be handled

    void SetRect(const SkinRect& r) { static_cast<SkinRect&>(*this) = r; }
    SkinRect Rect() const { return *this; }
    void ClearState() { Pressed = Hover = Captured = ClickPending = false; }
    bool AnyState() const { return Pressed || Hover || Captured || ClickPending; }
};

// Caption look for one state.
struct StateFont {
    std::int32_t Size = 8;   // points
    std::uint8_t Style = 0;  // kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut
    std::uint32_t Color = 0;
    bool operator==(const StateFont&) const = default;
};
inline constexpr std::uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4,
                              kFontStrikeOut = 8;

// A colour argument that leaves the colour as it is.
inline constexpr std::uint32_t kColorUnchanged = 0x80000000u;

enum SkinKind : std::uint8_t {
    kKindButton = 0,
    kKindToggle = 1,
    kKindSwatch = 2,
    kKindTint = 3,
    kKindSpin = 4,
    kKindSlider = 5,
    kKindProgress = 6,
    kKindPicture = 7,
};

// Arrow picture indexes.
enum SkinArrow : int { kArrowUp = 0, kArrowDown = 1, kArrowLeft = 2, kArrowRight = 3 };

class TSkin;
struct TSkinButton;
using SkinEventHandler = std::function<void(TSkin* skin, TSkinButton* control)>;

// Position of a text in a list of texts, or -1.
int IndexOfName(std::initializer_list<std::string_view> list, std::string_view name);

// A list of control names for the operations that take several.
class NameList {
public:
    NameList(std::initializer_list<std::string_view> names) : names_(names) {}
    NameList(const std::vector<std::string>& names) : names_(names.begin(), names.end()) {}
    auto begin() const { return names_.begin(); }
    auto end() const { return names_.end(); }

private:
    std::vector<std::string_view> names_;
};

// One control.
struct TSkinButton {
    QString Caption;
    std::uint8_t Kind = kKindButton;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    SkinArea* CapturedArea = nullptr;
    QString HintText;
    bool HintEnabled = false;
    bool HintFromCaption = false;
    QString ReservedText;
    std::int32_t ReservedValue = -1;
    bool ReservedFlag = false;
    std::int32_t ReservedNumber = 0;
    std::int32_t Group = -1;
    std::string Name;
    QString AccessibleName;  // what a screen reader calls a control without a caption; may be empty
    std::uint32_t BackColor = 0;
    std::uint32_t TextColor = 0;
    std::int32_t Align = -1;
    bool WordWrap = false;
    StateFont NormalFont, OverFont, DownFont, DisabledFont;
    SkinArea HitArea;
    bool StateChanged = false;
    std::uint32_t SwatchColor = 0;
    bool TintWhite = false;
    bool Rainbow = false;
    std::int32_t SpinMin = -1, SpinMax = -1, SpinValue = -1;
    bool SpinShowNumber = true, SpinBodyClicked = false;
    SkinArea SpinBody, SpinUp, SpinDown;
    std::int32_t SliderMin = -1, SliderMax = -1, SliderPos = -1;
    bool SliderReversed = false, SliderVertical = false, ThumbWhenDisabled = false, HasThumb = true;
    std::int32_t ThumbArrow = 0;
    std::int32_t ThumbX = 0, ThumbY = 0;
    SkinArea Thumb, Track;
    std::int32_t FillLeft = 0, FillTop = 0, FillRight = 0, FillBottom = 0;
    std::int32_t ProgressMin = 0, ProgressMax = 100, ProgressThreshold = 0, ProgressValue = -1;
    bool ShowPercent = false, FillFromEnd = false;
    SkinRect CompanionRect;
    std::string CompanionName;
    TSkinButton* Companion = nullptr;
    bool CompanionExtendsHit = false;
    // The control this one is the companion of: a companion shows its master's state.
    TSkinButton* Master = nullptr;
    SkinRect CaptionRect;
    std::int32_t SlantLeft = 0, SlantRight = 0;
    std::int32_t TintStrength = -1;
    SkinRect PictureSource;
    std::string PictureFile;
    SkinRect ImageRect;
    bool FitToText = false;
    bool PaintWhenHidden = false;
    bool Once = false;
    bool OnceReady = true;
    bool NoOverLook = false;
    bool NoDownWhenChecked = false;
    std::array<std::string, 4> ImageFiles;  // normal, over, down, disabled
    // The look the skin description gives the control ("button", "tab", "glyph:close", ...;
    // "ONCE" for the once-controls), which tells a screen reader what it is.
    std::string Look;
    // Made a caption text by a label call that disabled it (until it is enabled again).
    bool IsLabel = false;
    // The key that clicks the control from anywhere in its window (shown in its hint).
    QKeySequence Shortcut;

    // Enabled and not a once-control whose event is running.
    bool IsEnabled() const { return Enabled && !(Once && !OnceReady); }

    TSkinButton() = default;
    TSkinButton(const TSkinButton&) = delete;  // areas are referred to by address
    TSkinButton& operator=(const TSkinButton&) = delete;
};

// The image control: shows a skin's picture on the owner and hands the mouse to the skin.
class TSkinImage : public QWidget {
    Q_OBJECT
public:
    explicit TSkinImage(QWidget* parent = nullptr);
    // The picture shown (not owned); the control takes the picture's size.
    void SetPicture(const QImage* picture);
    // Keeps a copy of the current picture (when the skin that drew it goes away).
    void KeepPicture();
    const QImage* Picture() const { return picture_; }
    // The area selection band, in picture pixels (none: no band).
    void SetBand(std::optional<QRect> band);
    std::optional<QRect> Band() const { return band_; }

    // The focus mark around the keyboard's control, in picture pixels (none: no mark).
    void SetFocusMark(std::optional<QRect> mark);
    std::optional<QRect> FocusMark() const { return focusMark_; }
    // The skin drawing on the control now (null between skins).
    TSkin* Skin() const { return skin_; }
    void SetSkin(TSkin* skin) { skin_ = skin; }

    std::function<void(QMouseEvent*)> onMouseDown, onMouseMove, onMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    const QImage* picture_ = nullptr;
    QImage kept_;
    std::optional<QRect> band_;
    std::optional<QRect> focusMark_;
    TSkin* skin_ = nullptr;
};

// Makes Tab in the other widgets of a skinned window follow the window's reading order (once
// per program; the skins' pictures call it).
void InstallSkinTabOrder();

// The scale of the pictures a skin on `owner` is drawn from: 2 (the twice-size pictures) where
// its screen shows 1.5 device pixels or more per pixel, else 1.
int ScreenPictureScale(const QWidget* owner);

// Arguments of the complete form of SetButtonLabel.
struct SkinLabel {
    QString text;
    std::int32_t align = 0;
    std::array<StateFont, 4> fonts;  // normal, over, down, disabled; Color kColorUnchanged keeps it
    bool disabled = false;
    bool wordWrap = false;
    bool fitToText = false;
    SkinRect captionRect;  // used only when not empty
};

class TSkin : public PageSkin {
public:
    // Builds a skin from `fileName` in `skinsFolder` on `owner`, drawing on `imageControl` (or
    // one the skin creates when null); none when the file or its Normal picture is missing.
    static std::unique_ptr<TSkin> CreateSkin(const QString& skinsFolder, const QString& fileName,
                                             QWidget* owner, TSkinImage* imageControl,
                                             SkinEventHandler handler, int left, int top,
                                             int cropWidth = 0, int cropHeight = 0);
    static std::unique_ptr<TSkin> CreateSkin(const QString& skinsFolder, const QString& fileName,
                                             QWidget* owner, SkinEventHandler handler, int left,
                                             int top, int cropWidth = 0, int cropHeight = 0);
    ~TSkin() override;
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // Sizes and moves the owner inside `rect` (centred when asked, kept on the screen) and cuts
    // its outline from the Mask; true when an outline was set.
    bool PlaceSkinWindow(const QRect& rect, bool centre, std::uint32_t transparentColour);
    // Every dialog and message box: centred over the main window, kept on its screen.
    bool PlaceDialogWindow(std::uint32_t transparentColour);

    // --- controls ---
    TSkinButton* FindButton(std::string_view name) const;
    bool SetButtonCaption(TSkinButton* control, const QString& text);
    // The font the control's caption is painted in now (its state's size and style).
    QFont CaptionFont(const TSkinButton& control) const { return MakeFont(FontFor(control)); }
    bool SetButtonCaption(std::string_view name, const QString& text);
    // The forms of SetButtonLabel.
    void SetButtonLabel(std::string_view name, const QString& text, int align, int size,
                        std::uint32_t color, std::uint8_t style, bool disabled, bool wordWrap,
                        bool fitToText, const SkinRect& captionRect = {});
    void SetButtonLabelColors3(std::string_view name, const QString& text, int align, int size,
                               std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                               std::uint32_t down, bool disabled, bool wordWrap, bool fitToText,
                               const SkinRect& captionRect = {});
    void SetButtonLabelColors(std::string_view name, const QString& text, int align, int size,
                              std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                              std::uint32_t down, std::uint32_t disabledColor, bool disabled,
                              bool wordWrap, bool fitToText, const SkinRect& captionRect = {});
    void SetButtonLabelColors(TSkinButton* control, const QString& text, int align, int size,
                              std::uint8_t style, std::uint32_t normal, std::uint32_t over,
                              std::uint32_t down, std::uint32_t disabledColor, bool disabled,
                              bool wordWrap, bool fitToText, const SkinRect& captionRect = {});
    void SetButtonLabelFull(std::string_view name, const SkinLabel& label);
    void SetButtonLabelFull(TSkinButton* control, const SkinLabel& label);

    void SetButtonEnabled(std::string_view name, bool flag);
    void SetButtonsEnabled(const NameList& names, bool flag);
    void SetButtonVisible(std::string_view name, bool flag);
    void SetButtonDrawHidden(std::string_view name, bool flag);
    bool IsButtonEnabled(std::string_view name) const;
    bool IsButtonChecked(std::string_view name) const;
    bool IsButtonActive(std::string_view name) const;
    void SetButtonTextColor(std::string_view name, std::uint32_t colour, bool repaint);
    void SetButtonBackColor(std::string_view name, std::uint32_t colour, bool repaint);
    void SetButtonHint(std::string_view name, const QString& text, bool hintOn, bool useCaption);
    void FireButtonEvent(std::string_view name);
    // Runs the control's event as a click on it does (Escape and Enter in the dialogs).
    void PressControl(TSkinButton& control) { DeliverEvent(control, true, true); }
    // One control, or every control when `name` is empty; the picture is shown in any case.
    void RedrawButton(std::string_view name, bool relayout);
    void RefreshSkin(bool force);
    // Face (ignored when empty) and character set of the captions; true when either changed.
    bool SetSkinFont(const QString& face, int charset, bool repaint);
    void BringSkinToFront();
    void ResetSkinMouse();

    // --- control kinds ---
    void MakeToggleButton(std::string_view name, int group, bool noOverLook);
    void MakeToggleButtons(const NameList& names, int group);
    void SetButtonChecked(std::string_view name, bool flag);
    void SetButtonsChecked(const NameList& names, bool flag);
    void MakeColorSwatch(std::string_view name, bool tintWhite);
    void MakeTintButton(std::string_view name, int strength);
    void SetButtonTint(std::string_view name, std::uint32_t colour, int strength, bool show);
    void SetButtonRainbow(std::string_view name, bool flag);
    void MakeSpinButton(std::string_view name, int minimum, int maximum, int value, bool showNumber,
                        const QString& text);
    void SetSpinValue(std::string_view name, int value, const QString& text);
    void MakeSlider(std::string_view name, int minimum, int maximum, int position, bool reversed,
                    bool withThumb, bool secondArrow, int fillLeft, int fillTop, int fillRight,
                    int fillBottom, bool thumbWhenDisabled);
    void SetSliderPosition(std::string_view name, int position);
    void MakeProgressBar(std::string_view name, int minimum, int maximum, int value, int threshold,
                         bool showPercent, bool fillFromEnd);
    void SetProgressBarRange(std::string_view name, int minimum, int maximum, int value);
    void SetProgressBarValue(std::string_view name, int value);
    void MakePictureArea(std::string_view area, std::string_view source);
    void ShowPicture(std::string_view area, const QString& folder, const QString& fileName);
    void LinkButtons(std::string_view master, std::string_view companion, bool companionVisible,
                     bool companionExtendsHit, bool companionNotDownWhenChecked);
    bool SetButtonImages(std::string_view name, const QString& folder, const QString& normalFile,
                         const QString& overFile, const QString& downFile,
                         const QString& disabledFile, bool sameLayout);

    // --- mouse ---
    // The mouse update: a point in picture pixels, the primary button, whether the owner is the
    // foreground window.
    void MouseUpdate(int x, int y, bool buttonDown, bool foreground);
    // One tick of the mouse-leave poll.
    void PollMouseLeave();
    bool LeavePollActive() const { return LeavePoll.isActive(); }
    // The mouse is on a control (hovering, pressing or holding one) or drags the window.
    bool MouseOnControl() const;

    // --- keyboard (skinfocus.cpp) ---
    // The control takes the keyboard focus: shown, enabled and taking a click.
    static bool TakesFocus(const TSkinButton& b);
    // The control is the frame of a widget the window lays over it (an edit, a list): that
    // widget takes the focus and speaks to assistive technology in its place.
    bool UnderWidget(const TSkinButton& b) const;
    // Clicks the control as a mouse click on its middle would; false when it takes no click.
    bool KeyClick(TSkinButton& b);
    bool KeyClick(std::string_view name);
    // Moves a slider or number box by `steps` as its arrows would; false when it is neither.
    bool KeyStep(TSkinButton& b, int steps);
    // The keyboard's control of this skin (null: none); `cue` shows the focus mark.
    void SetFocusButton(TSkinButton* b, bool cue);
    TSkinButton* FocusButton() const { return focusButton_; }
    // The control is clicked by `keys` anywhere in the window; its hint names the keys.
    void SetButtonShortcut(std::string_view name, const QKeySequence& keys);
    // A key on the picture: true when the skin used it.
    bool HandleKey(QKeyEvent* e);
    // Tab and Shift+Tab: the next control of the window in reading order.
    bool MoveFocus(bool next);
    // The step of the window's focus order from a control (`fromImage`, `fromButton`) or from
    // another widget; false when the window has nothing to take the focus.
    static bool MoveWindowFocus(QWidget* window, TSkinImage* fromImage, TSkinButton* fromButton,
                                QWidget* fromWidget, bool next);
    void FocusEntered(Qt::FocusReason reason);
    void FocusLeft();
    // The hint shown for a control: its text and the keys that click it.
    QString HintFor(const TSkinButton& b) const;
    // A click from the keyboard is being handled: menus it opens start with an item selected.
    bool ClickedByKey() const { return keyClickDepth_ > 0; }
    // That click came with Ctrl held (Ctrl+Space), as a Ctrl-click does.
    bool KeyClickWithControl() const { return ClickedByKey() && keyClickControl_; }
    // Selects the first item of `menu` once it shows, so that a menu opened from the keyboard
    // is driven by the arrows, Enter and Escape at once.
    static void SelectFirstMenuItem(QMenu* menu);

    // --- assistive technology (skinaccessible.cpp) ---
    // The accessible object of a control, made when first asked for and kept with the skin.
    QAccessibleInterface* AccessibleControl(TSkinButton& b);
    // Tells assistive technology that a control changed (nothing when none listens).
    void NotifyStateChanged(TSkinButton& b);
    void NotifyNameChanged(TSkinButton& b);
    void NotifyValueChanged(TSkinButton& b);
    void NotifyFocus(TSkinButton& b);
    // Names `widget`, which the window lays over control `element`, for assistive technology:
    // the caption of the label beside or above the element (followed when it changes, as on a
    // language change), or a short English name where no label names it.
    void NameOverlay(QWidget* widget, std::string_view element);

    // --- PageSkin ---
    void BringToFront() override { BringSkinToFront(); }
    void SetShown(bool shown) override {
        if (ImageControl) ImageControl->setVisible(shown);
    }
    void Redraw() override { RedrawButton({}, false); }
    bool SetSkinFont(const QString& name, int charset) override {
        return SetSkinFont(name, charset, true);
    }

    // The skin went out of sight: gives back the state pictures it decoded (they are decoded
    // again when next drawn from). The composed picture and the normal one stay.
    void ReleaseStatePictures();

    // A tint control in a new colour or strength, its state unchanged: only the pixels the
    // colour mask marks are drawn again, from its look. Paints it whole where that would not
    // give the same picture (a caption, a companion, slants, no colour mask).
    void RetintButton(TSkinButton& b, std::uint32_t colour, int strength);

    // Paints one control into WorkImage (no showing).
    void PaintButton(TSkinButton& b, bool force = false);
    // Shows WorkImage when it changed.
    void ShowIfDirty();

    // --- fields ---
    QImage NormalImage;
    // The other state pictures and the colour mask, decoded when first drawn from.
    SkinPicture OverImage, DownImage, DisabledImage, HiddenImage, ColorMaskImage;
    SkinEventHandler EventHandler;
    std::array<QImage, 8> ArrowImages;
    std::array<std::uint32_t, 8> ArrowKeyColors{};
    QTimer LeavePoll;  // the 100 ms mouse-leave poll
    QPointer<QWidget> Owner;
    QPointer<TSkinImage> ImageControl;
    bool ImageSupplied = false;
    std::vector<std::unique_ptr<TSkinButton>> Buttons;
    TSkinButton* CapturedButton = nullptr;
    std::int32_t DragStartX = 0, DragStartY = 0;
    bool Dragging = false;
    bool Dirty = false;
    bool AreaSelectMode = false;
    bool AreaSelectEnabled = false;
    // The picture is one stop of the window's Tab order; the arrows move a cursor over its
    // controls (the keys of a keyboard picture).
    bool KeyCursor = false;
    bool Draggable = true;
    bool IgnorePress = false;
    QString MaskFile;
    // The skin folder the skin came from (its twice-size pictures lie beside it).
    QString SkinsFolder;
    // The picture shown, in the scale of the skin's pictures (skinfile.h: PictureScale).
    QImage WorkImage;
    QString FontFace;
    int FontCharset = 1;

    // Counters for tests and benchmarks: controls painted, pictures shown.
    std::uint64_t PaintCount = 0;
    std::uint64_t ShowCount = 0;

private:
    TSkin() = default;
    bool Build(const QString& skinsFolder, const QString& fileName, QWidget* owner,
               TSkinImage* imageControl, SkinEventHandler handler, int left, int top, int cropWidth,
               int cropHeight);

    // Painting.
    const QImage* LookImage(const TSkinButton& b, const SkinArea& area) const;
    void CopyLook(const QImage* look, const SkinRect& r, int slantLeft, int slantRight);
    void PaintCaption(const TSkinButton& captionOwner, const StateFont& font);
    void PaintSwatch(const TSkinButton& b);
    void TintRect(const TSkinButton& b, const SkinRect& r);
    void PaintSpin(const TSkinButton& b);
    void PaintSlider(const TSkinButton& b);
    void PaintProgress(const TSkinButton& b);
    void PaintCompanion(const TSkinButton& b);
    const StateFont& FontFor(const TSkinButton& b) const;
    QFont MakeFont(const StateFont& f) const;
    void UpdateFitArea(TSkinButton& b);
    // Every drawing step into WorkImage marks what it drew, so that exactly that is shown.
    void MarkDirty(const QRect& r);
    void DrawPixels(const QImage& src, const SkinRect& r, long long srcDx = 0, long long srcDy = 0);
    void Repaint(TSkinButton& b);  // paint and show
    void ApplyLabel(TSkinButton& b, const SkinLabel& label);

    // Kinds.
    void SetChecked(TSkinButton& b, bool flag);
    void SetSpin(TSkinButton& b, int value, const QString& text);
    void SetSliderPos(TSkinButton& b, int position);
    void PlaceThumb(TSkinButton& b);
    bool SliderValueFromPoint(TSkinButton& b, int x, int y);
    void SetProgress(TSkinButton& b, int value, bool force);

    // Mouse.
    bool HitTest(const TSkinButton& b, const SkinArea& area, int x, int y) const;
    bool UpdateArea(TSkinButton& b, SkinArea& area, int x, int y, bool down, bool fg);
    bool UpdateButton(TSkinButton& b, int x, int y, bool down, bool fg);
    bool DragThumb(TSkinButton& b, int x, int y, bool down, bool fg);
    void SetCursorFor(const TSkinButton* b);
    void HandleHint(TSkinButton& b);
    void HandleClick(TSkinButton& b, bool down, bool fg);
    void DeliverEvent(TSkinButton& b, bool down, bool fg);
    SkinRect BandRect() const;
    void UpdateBand();
    void FinishBand();
    void StartLeavePoll();
    void OnMouse(QMouseEvent* e, int kind);

    void UpdateFocusMark();
    void ReleaseAccessibleControls();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TSkinButton* focusButton_ = nullptr;
    bool focusCue_ = false;
    int keyClickDepth_ = 0;  // KeyClick calls under way
    bool keyClickControl_ = false;
    // The key cursor's step by an arrow: the nearest control in that direction.
    bool MoveKeyCursor(int key);
    std::vector<std::unique_ptr<QShortcut>> shortcuts_;
    std::unordered_map<const TSkinButton*, unsigned> accessibleIds_;
    // Widgets laid over a control (`field`) and the label naming them (null: none).
    struct Overlay {
        QPointer<QWidget> widget;
        const TSkinButton* field;
        const TSkinButton* label;
    };
    std::vector<Overlay> overlays_;
    QRect dirtyRect_;
    QPoint cursor_;  // screen position of the current mouse update
    bool hasEventCursor_ = false;
    // The left button went down on the picture: until it is up the window counts as in front.
    bool pressedHere_ = false;
    int lastX_ = 0, lastY_ = 0;  // picture position of the current mouse update
    bool systemMoving_ = false;  // the window system moves the window until the button is up
    bool offerSystemMove_ =
        false;  // a background press not yet moved: offer the move to the window system
    std::vector<TSkinButton*>
        sliderEvents_;  // slider changes while dragging, delivered after painting
    bool ownsImage_ = false;
    // Runs of pixels (row, first column, end column) the colour mask marks in a rectangle.
    struct TintRun {
        int y, from, to;
    };
    std::unordered_map<std::uint64_t, std::vector<TintRun>> tintRuns_;
    // The runs of a rectangle (clipped to the picture), found when first asked; null when the
    // rectangle is outside the picture.
    const std::vector<TintRun>* TintRuns(const SkinRect& r);
};

}  // namespace rv57
