/*
 * Paints the keyboard's LED colours onto the on-screen picture, polling them with a repeating
 * timer. The timer runs while the preview is switched on and the model reports it in sight. Each
 * tick that finds the model free reads a new LED frame through the link and paints keys, state
 * LEDs and side LEDs from it. Other code can also ask for a repaint directly, with or without a
 * new read.
 */
#include "keyboard/ledpreview.h"

#include <algorithm>
#include <array>

#include "common/wait.h"
#include "keyboard/rv57device.h"

namespace rv57 {

namespace {

constexpr int kPreviewMs = 50;
// Key colour alpha by backlight brightness, side colour alpha by side brightness.
constexpr std::array<int, 5> kKeyAlpha{0, 60, 80, 100, 120};
// Unlike the key table, the lowest step is not 0, so side LEDs stay visible at side brightness 0.
constexpr std::array<int, 4> kSideAlpha{60, 80, 100, 120};
constexpr std::uint32_t kStateLedOn = 0xA6CAF0;
constexpr std::uint32_t kStateLedOff = 0x000000;
constexpr int kStateLedAlpha = 120;
constexpr std::array<const char*, kStateLedCount> kStateLedNames{
    "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK", "STATE_LED_WIN_LOCK",
    "STATE_LED_BTL"};
// Each side LED is drawn by its control and three more named after it.
constexpr int kSideLedPartCount = 3;

enum Colour : std::size_t { kRed = 0, kGreen = 1, kBlue = 2 };

constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Red lands in bits 16 to 23: 0xA6, 0xCA, 0xF0 give 0xA6CAF0.
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

}  // namespace

LedPreview::LedPreview(TClassDeviceRV57& model, KeyboardLink& link) : model_(model), link_(link) {
    timer_.setInterval(kPreviewMs);
    timer_.setObjectName(QStringLiteral("LED preview"));
    timer_.callOnTimeout([this] { Tick(); });
}

void LedPreview::DeselectKeys() {
    if (picture_) picture_->DeselectAllKeys();
}

void LedPreview::Start() {
    on_ = true;
    Update();
}

void LedPreview::Stop() {
    on_ = false;
    timer_.stop();
}

void LedPreview::Update() {
    if (on_ && model_.PreviewInSight()) {
        // Starting an active QTimer begins its interval again, so frequent calls here would keep
        // putting off the tick.
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void LedPreview::Restart() {
    // Gives a running timer a full interval before its next tick; a stopped one stays stopped.
    if (timer_.isActive()) timer_.start();
}

void LedPreview::Refresh(bool read) {
    if (picture_ == nullptr || !link_.GeometryValid()) return;
    const bool wasRunning = timer_.isActive();
    // No tick can start a second refresh during this one, and the next interval counts from the
    // end of the painting.
    timer_.stop();
    if (!read || link_.ReadLedFrame()) {
        const LedFrameLayout frame{link_.LedRows() * link_.LedColumns()};
        const auto& bytes = link_.LedFrame();
        const SettingsBlock settings = model_.ShownRecord().SettingsCopy();
        // The setting is capped to the table's last entry: a brightness of 7 uses index 4, alpha
        // 120.
        const int keyAlpha = kKeyAlpha[std::min<std::size_t>(
            settings.Get<SettingsBlock::Brightness>(), kKeyAlpha.size() - 1)];
        for (int k = 0; k < static_cast<int>(kPictureKeyCount); ++k) {
            const auto address = link_.KeyLedAddress(k);
            if (!address) continue;
            // Row-major index: with 20 columns, row 2, column 3 is LED 43.
            const std::size_t led = LedRow(*address) * link_.LedColumns() + LedColumn(*address);
            picture_->PaintKey(k,
                               Rgb(bytes[frame.Key(kRed, led)], bytes[frame.Key(kGreen, led)],
                                   bytes[frame.Key(kBlue, led)]),
                               keyAlpha);
        }
        for (std::size_t j = 0; j < kStateLedCount; ++j)
            picture_->PaintControl(QString::fromLatin1(kStateLedNames[j]),
                                   bytes[frame.StateLed(j)] ? kStateLedOn : kStateLedOff,
                                   kStateLedAlpha);
        const int sideAlpha = kSideAlpha[std::min<std::size_t>(
            settings.Get<SettingsBlock::SideBrightness>(), kSideAlpha.size() - 1)];
        for (std::size_t j = 0; j < kSideLedCount; ++j) {
            const std::uint32_t rgb =
                Rgb(bytes[frame.SideLed(kRed, j)], bytes[frame.SideLed(kGreen, j)],
                    bytes[frame.SideLed(kBlue, j)]);
            // Names count from 1: j = 0 paints SIDE_LED1, then SIDE_LED1-1 to SIDE_LED1-3.
            const QString name = QStringLiteral("SIDE_LED%1").arg(j + 1);
            picture_->PaintControl(name, rgb, sideAlpha);
            for (int part = 1; part <= kSideLedPartCount; ++part)
                picture_->PaintControl(name + QStringLiteral("-%1").arg(part), rgb, sideAlpha);
        }
    }
    picture_->Redraw();
    if (wasRunning) timer_.start();
}

void LedPreview::Tick() {
    ++ticks_;
    if (ApplicationEnding()) return;
    // A skipped tick needs no retry, as the repeating timer brings the next one.
    if (!model_.UpdateRunning() && picture_ != nullptr && !model_.Busy && model_.PreviewAllowed())
        Refresh(true);
}

}  // namespace rv57
