#pragma once
// The LED preview: the keyboard picture of the backlight page painted with what the
// keyboard's LEDs show, read again every 50 ms while the picture is in sight. Out of sight (the
// window hidden or minimised, another page shown) the timer does not run at all.

#include <QString>
#include <QTimer>
#include <cstdint>

#include "keyboard/keyboardlink.h"

namespace rv57 {

class TClassDeviceRV57;

// The keyboard picture of the backlight page, as the model paints and clears it.
class KeyboardPicture {
public:
    virtual ~KeyboardPicture() = default;
    // Key control k (index in the picture's key list, 0 to 125) tinted with `rgb` (0xRRGGBB).
    virtual void PaintKey(int key, std::uint32_t rgb, int alpha) = 0;
    // A named control of the picture (state and side LEDs).
    virtual void PaintControl(const QString& name, std::uint32_t rgb, int alpha) = 0;
    virtual void Redraw() = 0;
    virtual void DeselectAllKeys() = 0;
    // Shown with the device's pages, hidden with them.
    virtual void SetShown(bool shown) = 0;
};

class LedPreview {
public:
    LedPreview(TClassDeviceRV57& model, KeyboardLink& link);
    LedPreview(const LedPreview&) = delete;
    LedPreview& operator=(const LedPreview&) = delete;

    KeyboardPicture* Picture() const { return picture_; }
    void SetPicture(KeyboardPicture* picture) { picture_ = picture; }
    void DeselectKeys();

    // Paints the picture from the LED frame (read from the keyboard first when asked).
    // Nothing without a picture or a valid geometry.
    void Refresh(bool read);
    // Switches the preview on (the timer runs whenever the picture is in sight) or off.
    void Start();
    void Stop();
    // Starts or stops the timer as the picture came into sight or went out of it.
    void Update();
    // Starts the period again when the timer runs.
    void Restart();
    bool Running() const { return timer_.isActive(); }
    // Ticks so far (for tests and benchmarks).
    long long Ticks() const { return ticks_; }

private:
    void Tick();

    TClassDeviceRV57& model_;
    KeyboardLink& link_;
    KeyboardPicture* picture_ = nullptr;
    QTimer timer_;
    bool on_ = false;
    long long ticks_ = 0;
};

}  // namespace rv57
