/*
 * Renders LED frames from a settings block, a lighting block and the time and lock inputs, then
 * checks colours by reading LEDs back out of the frame. A frame holds red, green and blue planes
 * of 256 bytes each, then lock state bytes from 768 and three planes of 16 side lights from 773.
 * The fixture's tests change their own copies of the factory blocks and call the renderer
 * directly. The last test goes through a whole keyboard instead, and checks that the feature
 * report carries the frame being shown.
 */
#include <gtest/gtest.h>

#include "emulator/emulatedrv57.h"
#include "emulator/ledmodel.h"
#include "emulatortestsupport.h"

namespace rv57 {
namespace {

using namespace emu;
using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    // Held as int so that a failed comparison prints numbers; a uint8_t would be streamed as a
    // character.
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Colour of key `name` in a frame, found through the key-to-LED map as the host finds it.
Rgb KeyColour(const LedFrame& f, const char* name) {
    const int k = KeyIndex(name);
    EXPECT_GE(k, 0) << name;
    const int entry = KeyboardKeyLedMap()[static_cast<std::size_t>(k)];
    EXPECT_NE(entry, 0) << name;
    // Map entries are LED numbers plus one, which leaves 0 free for a key without an LED.
    const int led = entry - 1;
    // The low three bits of the LED number pick a group of 32 and the rest give the place in it:
    // LED 10 is 2 * 32 + 1 = 65, with green at 321 and blue at 577.
    const std::size_t i = static_cast<std::size_t>((led & 7) * 32 + (led >> 3));
    return {f[i], f[256 + i], f[512 + i]};
}

Rgb SideColour(const LedFrame& f, std::size_t j) {
    return {f[773 + j], f[789 + j], f[805 + j]};
}

class LedFrameTest : public ::testing::Test {
protected:
    LedFrameTest() {
        // Settings as the host would leave them after a write.
        settings = KeyboardMemory::Factory().settings;
        lighting = KeyboardMemory::Factory().lighting;
    }
    void Set(std::size_t offset, std::uint8_t v) { settings[offset] = v; }
    LedFrame Render(LedInputs in = {}) { return RenderFrame(settings, lighting, in); }

    SettingsBlock settings;
    LightingBlock lighting;
};

TEST_F(LedFrameTest, StaticEffectLightsEveryKeyInThePaletteColour) {
    Set(settings::Effect::offset, 2);        // constantly bright
    Set(settings::EffectColour::offset, 3);  // basic colour 4: green
    Set(settings::Brightness::offset, 5);
    Set(settings::SideEffect::offset, 3);  // the side lights' own effect would move
    const LedFrame f = Render({.timeMs = 1234});
    int lit = 0, green = 0;
    for (std::size_t i = 0; i < kLedCount; ++i) {
        const Rgb c{f[i], f[256 + i], f[512 + i]};
        if (c == Rgb{0, 0, 0}) continue;
        ++lit;
        // Green is counted among lit LEDs, so two equal totals prove that no lit LED has another
        // colour.
        green += c == Rgb{0, 255, 0};
    }
    EXPECT_EQ(lit, 104);
    EXPECT_EQ(green, 104);
    EXPECT_EQ(KeyColour(f, "KEY_W"), (Rgb{0, 255, 0}));
    EXPECT_EQ(Render({.timeMs = 99999}), f) << "a static effect does not move";

    Set(settings::Brightness::offset, 0);
    EXPECT_EQ(KeyColour(Render(), "KEY_W"), (Rgb{0, 0, 0}));
    Set(settings::Brightness::offset, 1);
    // Key brightness scales over 5 steps: 255 * 1 / 5 = 51, and step 0 is dark.
    EXPECT_EQ(KeyColour(Render(), "KEY_W"), (Rgb{0, 51, 0}));
}

TEST_F(LedFrameTest, MulticolourIsAHueSweepAndMovingEffectsMove) {
    Set(settings::Effect::offset, 2);
    Set(settings::EffectColour::offset, 8);
    const LedFrame still = Render();
    EXPECT_NE(KeyColour(still, "KEY_ESC"), KeyColour(still, "KEY_NENTER"));

    Set(settings::Effect::offset, 5);  // flow by direction
    Set(settings::EffectColour::offset, 0);
    EXPECT_NE(Render({.timeMs = 0}), Render({.timeMs = 700}));
}

TEST_F(LedFrameTest, UserMatrixShowsPaintedKeysOnly) {
    Set(settings::UserMode::offset, 1);
    Set(settings::UserModeIndex::offset, 2);
    Set(settings::Brightness::offset, 5);
    // A matrix has 104 cells, so matrix 2 starts at cell 208.
    auto cells = lighting.Span<lighting::Matrices>().subspan(2 * 104, 104);
    auto paint = [&](const char* key, std::uint8_t colour) {
        const int led = KeyboardKeyLedMap()[static_cast<std::size_t>(KeyIndex(key))] - 1;
        // The matrix packs the LED groups 13 cells apart rather than 32: LED 10 is 2 * 13 + 1 =
        // cell 27.
        cells[static_cast<std::size_t>((led & 7) * 13 + (led >> 3))] = colour;
    };
    // Cell values run one above the colour indexes in the settings: red is 1 here but 0 as an
    // effect colour, and blue is 6 here but 5 as a side colour.
    paint("KEY_A", 1);      // red
    paint("KEY_ENTER", 6);  // blue
    paint("KEY_SPACE", 9);  // not a colour: off
    const LedFrame f = Render();
    EXPECT_EQ(KeyColour(f, "KEY_A"), (Rgb{255, 0, 0}));
    EXPECT_EQ(KeyColour(f, "KEY_ENTER"), (Rgb{0, 0, 255}));
    EXPECT_EQ(KeyColour(f, "KEY_SPACE"), (Rgb{0, 0, 0}));
    EXPECT_EQ(KeyColour(f, "KEY_B"), (Rgb{0, 0, 0}));
}

TEST_F(LedFrameTest, LockStatesLightTheirKeysAndStateLeds) {
    Set(settings::Effect::offset, 2);
    Set(settings::EffectColour::offset, 0);
    Set(settings::GameMode::offset, 1);
    LedFrame f = Render({.capsLock = true});
    EXPECT_EQ(f[768 + kNumLock], 0);
    EXPECT_EQ(f[768 + kCapsLock], 1);
    EXPECT_EQ(f[768 + kWinLock], 1) << "game mode locks the Windows key";
    EXPECT_EQ(KeyColour(f, "KEY_CAPSLOCK"), (Rgb{255, 255, 255}));
    EXPECT_EQ(KeyColour(f, "KEY_NUMLOCK"), (Rgb{255, 0, 0}));

    // In user mode a lock key the user painted shows its paint once the host says so.
    Set(settings::UserMode::offset, 1);
    // The override hands the key back to the matrix, whose cell for it is dark, so the white of
    // the active lock disappears.
    EXPECT_EQ(KeyColour(Render({.capsLock = true, .stateOverrides = 0x02}), "KEY_CAPSLOCK"),
              (Rgb{0, 0, 0}));
}

TEST_F(LedFrameTest, SideLightsFollowTheirOwnSettings) {
    Set(settings::SideEffect::offset, 3);  // all light
    Set(settings::SideColour::offset, 5);  // blue
    Set(settings::SideBrightness::offset, 4);
    LedFrame f = Render();
    for (std::size_t j = 0; j < 16; ++j) EXPECT_EQ(SideColour(f, j), (Rgb{0, 0, 255}));
    Set(settings::SideBrightness::offset, 0);
    // Side brightness starts above zero: level 4 gives 255 and level 0 still gives 51, unlike key
    // brightness. Side effect 0 is what turns these lights dark below.
    EXPECT_EQ(SideColour(Render(), 7), (Rgb{0, 0, 51}));
    Set(settings::SideColour::offset, 8);  // no multicolour for a static side light: colour 1
    EXPECT_EQ(SideColour(Render(), 0), (Rgb{51, 0, 0}));
    Set(settings::SideEffect::offset, 0);
    f = Render();
    for (std::size_t j = 0; j < 16; ++j) EXPECT_EQ(SideColour(f, j), (Rgb{0, 0, 0}));
    Set(settings::SideEffect::offset, 1);  // streamer moves
    EXPECT_NE(Render({.timeMs = 0}), Render({.timeMs = 900}));
}

TEST(EmulatedFrameTest, FeatureFrameFollowsWhatTheKeyboardShows) {
    EmulatedRv57 kb;
    test::RecordingHost host;
    kb.SetHost(&host);
    kb.SetAnimationTime(500);
    kb.SetLockLeds(true, false, false);
    // A live preview of a static red effect.
    ASSERT_TRUE(test::Exchange(kb, host, test::CommandBytes(0x21)));
    // Starts from the current settings so that just the effect and its colour differ from what the
    // keyboard stores.
    Bytes preview(kb.Memory().settings.bytes.begin(), kb.Memory().settings.bytes.end());
    preview[settings::Effect::offset] = 2;
    preview[settings::EffectColour::offset] = 0;
    ASSERT_TRUE(test::Exchange(kb, host, test::CommandBytes(0x05, 0, preview)));
    std::vector<std::uint8_t> report(822, 0);
    report[0] = 0x13;
    ASSERT_TRUE(kb.OnGetFeature(report));
    const LedFrame shown = kb.CurrentFrame();
    // Byte 0 is the report number, so the frame starts one byte in.
    EXPECT_TRUE(std::equal(shown.bytes.begin(), shown.bytes.end(), report.begin() + 1));
    EXPECT_EQ(KeyColour(shown, "KEY_Q"), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown[768 + kNumLock], 1);
}

}  // namespace
}  // namespace rv57
