// The backlight page and the keyboard picture in the real main window on the emulated keyboard:
// effects, colours, side lights and user LED maps painted key by key, checked in the shown
// profile, in what reaches the keyboard and in the live LED preview.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <set>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "controls/colourpicker.h"
#include "emulator/ledmodel.h"
#include "keyboard/profile.h"
#include "lang/textids.h"
#include "pages/keyboardpages.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

constexpr int kBacklight = 1;

// The main window on the backlight page.
struct BacklightRig {
    MainWindowRig rig;

    BacklightRig() {
        EXPECT_TRUE(rig.WaitShown());
        EXPECT_TRUE(rig.Click("Page2"));
        EXPECT_EQ(rig.Model()->CurrentPage, kBacklight);
    }
    TClassDeviceRV57& Model() { return *rig.Model(); }
    BacklightPage& Page() { return rig.form->PagesOf(0)->Backlight(); }
    TSkin& Skin() { return *rig.form->PagesOf(0)->Page(kBacklight); }
    KeyboardPictureView& Picture() { return *Page().Picture(); }
    SettingsBlock Settings() { return Model().Profile(-1)->SettingsCopy(); }
    // The cell of `key` in user map `matrix` of the shown profile (the LED under the key as the
    // keyboard places it).
    std::uint8_t Cell(int matrix, const char* key) {
        const std::uint8_t led = Led(key);
        return Model().Profile(-1)->LightingCopy().Matrix(std::size_t(matrix))[MatrixCell(led)];
    }
    static std::uint8_t Led(const char* key) {
        return std::uint8_t(emu::KeyboardKeyLedMap()[std::size_t(emu::KeyIndex(key))] - 1);
    }

    bool Click(const std::string& name) { return rig.ClickOn(Skin(), name); }
    bool ClickKey(const std::string& name) {
        TSkin& s = Picture().Skin();
        return rig.ClickOn(s, name);
    }
    // Opens a drop-down of the page and picks the item tagged `tag`.
    void Choose(const std::string& drop, int tag) {
        rig.PickMenuItem(tag);
        EXPECT_TRUE(Click(drop));
    }
    void UserMode(int mode) { Choose("Backlight Effect UserMode", mode); }

    // A drag on the picture from `from` to `to` (picture pixels), as the mouse gives it.
    void Drag(QPoint from, QPoint to) {
        TSkinImage& image = *Picture().Skin().ImageControl;
        struct Step {
            QEvent::Type type;
            QPoint at;
            bool down;
        };
        for (const Step& s :
             {Step{QEvent::MouseMove, from, false}, Step{QEvent::MouseButtonPress, from, true},
              Step{QEvent::MouseMove, (from + to) / 2, true}, Step{QEvent::MouseMove, to, true},
              Step{QEvent::MouseButtonRelease, to, false}}) {
            const QPoint global = image.mapToGlobal(s.at);
            rig.input.cursor = global;
            rig.input.button = s.down;
            QMouseEvent e(s.type, QPointF(s.at), QPointF(global),
                          s.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          s.down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&image, &e);
        }
    }
    QPoint Centre(const char* key) {
        const SkinArea& h = Picture().Skin().FindButton(key)->HitArea;
        return {(h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2};
    }
    // A point of the picture's background inside `area` (no visible control there), where a
    // press starts a selection band.
    QPoint Background(const QRect& area) {
        const TSkin& s = Picture().Skin();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const bool onControl =
                    std::any_of(s.Buttons.begin(), s.Buttons.end(), [&](const auto& b) {
                        const SkinArea& h = b->HitArea;
                        return b->Visible && x >= h.Left && x < h.Right && y >= h.Top &&
                               y < h.Bottom;
                    });
                if (!onControl) return {x, y};
            }
        ADD_FAILURE() << "no background in the area";
        return area.topLeft();
    }
    std::set<std::string> Selected() {
        std::set<std::string> names;
        for (int k = 0; k < int(kPictureKeyCount); ++k)
            if (Picture().IsKeySelected(k)) names.insert(Picture().Key(k)->Name);
        return names;
    }

    // What the keyboard's LEDs show now under key `key`, 0xRRGGBB.
    std::uint32_t LedColour(const char* key) {
        const std::uint8_t led = Led(key);
        const std::size_t i = emu::LedRow(led) * emu::kLedColumns + emu::LedColumn(led);
        const emu::LedFrame f = rig.kbd->CurrentFrame();
        return std::uint32_t(f[emu::frame::Red::offset + i]) << 16 |
               std::uint32_t(f[emu::frame::Green::offset + i]) << 8 |
               f[emu::frame::Blue::offset + i];
    }
    std::uint32_t PictureColour(const char* key) {
        return Picture().Skin().FindButton(key)->SwatchColor;
    }
};

TEST(BacklightPage, PaintsKeysOfAUserMapLive) {
    BacklightRig b;
    b.rig.kbd->SetAnimationTime(0);
    b.UserMode(2);
    // The third user map: painting on, the speed slider out of use.
    EXPECT_EQ(b.Settings().Get<SettingsBlock::UserMode>(), 1);
    EXPECT_EQ(b.Settings().Get<SettingsBlock::UserModeIndex>(), 2);
    EXPECT_FALSE(b.Skin().IsButtonEnabled("Speed"));
    EXPECT_TRUE(b.Picture().Skin().AreaSelectEnabled);
    EXPECT_TRUE(b.Picture().Skin().IsButtonEnabled("KEY_A"));

    ASSERT_TRUE(b.Click("Basic Color3"));  // paint colour 2: yellow
    EXPECT_EQ(b.Model().Profile(-1)->Get<ProfileRecord::PaintColour>(), 2);
    const int before = b.rig.kbd->LiveMatrixCount();
    for (const char* key : {"KEY_A", "KEY_S", "KEY_D"}) ASSERT_TRUE(b.ClickKey(key));
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), before + 3);
    for (const char* key : {"KEY_A", "KEY_S", "KEY_D"}) {
        EXPECT_EQ(b.Cell(2, key), 3) << key;
        const std::uint32_t lit = b.LedColour(key);
        EXPECT_NE(lit, 0u) << key;
        EXPECT_EQ(lit >> 16, (lit >> 8) & 0xFF) << key;  // yellow: red and green alike
        EXPECT_EQ(lit & 0xFF, 0u) << key;
        EXPECT_EQ(b.PictureColour(key), lit) << key;  // the preview shows the live frame
    }
    EXPECT_EQ(b.LedColour("KEY_F"), 0u);
    // The live frame is not the stored profile: memory still holds the unpainted map.
    const auto stored = b.rig.kbd->ReadBlock(emu::MemoryBlock::Lighting);
    EXPECT_EQ(stored[2 * kMatrixSize + MatrixCell(BacklightRig::Led("KEY_A"))], 0);

    // A lit key goes dark again on a second click.
    ASSERT_TRUE(b.ClickKey("KEY_S"));
    EXPECT_EQ(b.Cell(2, "KEY_S"), 0);
    EXPECT_EQ(b.LedColour("KEY_S"), 0u);
    EXPECT_EQ(b.PictureColour("KEY_S"), 0u);

    // A key without an LED cannot be painted: nothing is sent and the maps stay as they were.
    ASSERT_FALSE(b.Model().KeyLedAddress(emu::KeyIndex("KEY_G1")));
    const int sent = b.rig.kbd->LiveMatrixCount();
    const LightingBlock maps = b.Model().Profile(-1)->LightingCopy();
    ASSERT_TRUE(b.ClickKey("KEY_G1"));
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), sent);
    EXPECT_EQ(b.Model().Profile(-1)->LightingCopy().bytes, maps.bytes);
}

TEST(BacklightPage, EffectsEnableSpeedAndColourAsTheyUseThem) {
    BacklightRig b;
    // Effects without speed and without colour; all others use both.
    const std::set<int> noSpeed{2}, noColour{4, 11, 12};
    for (int code = 0; code < 18; ++code) {
        b.Choose("Backlight Effect", code);
        SCOPED_TRACE(code);
        EXPECT_EQ(b.Settings().Get<SettingsBlock::Effect>(), code);
        EXPECT_EQ(b.rig.kbd->ShownSettings().Get<emu::settings::Effect>(), code);
        EXPECT_EQ(b.Skin().IsButtonEnabled("Speed"), !noSpeed.contains(code));
        const bool colour = !noColour.contains(code);
        EXPECT_EQ(b.Skin().FindButton("Basic Color1")->Visible, colour);
        // Keys are painted in the user maps only.
        EXPECT_FALSE(b.Picture().Skin().IsButtonEnabled("KEY_A"));
    }
}

TEST(BacklightPage, BasicColourShowsInThePreviewAndNoFreeColourIsOffered) {
    BacklightRig b;
    b.Choose("Backlight Effect", 2);  // constantly bright
    ASSERT_TRUE(b.Click("Basic Color2"));
    EXPECT_EQ(b.Settings().Get<SettingsBlock::EffectColour>(), 1);
    EXPECT_EQ(b.rig.kbd->ShownSettings().Get<emu::settings::EffectColour>(), 1);
    EXPECT_TRUE(b.Skin().IsButtonChecked("Basic Color2"));
    EXPECT_FALSE(b.Skin().IsButtonChecked("Basic Color1"));
    EXPECT_EQ(b.Skin().FindButton("Color Preview")->SwatchColor, 0xFF5500u);

    // The keyboard takes its basic colours only: the page has no colour field, no R/G/B boxes
    // and no value edits that could change nothing, in the normal effects and the user maps.
    const ColourPicker& editor = *b.Page().ColourEditor();
    for (int mode : {-1, 2}) {
        SCOPED_TRACE(mode);
        if (mode >= 0) b.UserMode(mode);
        for (const char* name :
             {"Color Select Panel", "Color Select Panel1", "Color Preview Edit R",
              "Color Preview Edit G", "Color Preview Edit B", "Color Preview R", "Color Preview G",
              "Color Preview B", "Color Preview R Caption"})
            EXPECT_EQ(b.Skin().FindButton(name), nullptr) << name;
        for (const QWidget* w : std::initializer_list<const QWidget*>{
                 editor.panel, editor.trackBar, editor.red, editor.green, editor.blue})
            EXPECT_FALSE(w->isVisible());
    }

    // Multicolour: the preview shows the spectrum.
    b.Choose("Backlight Effect", 2);
    ASSERT_TRUE(b.Click("Basic Color9"));
    EXPECT_TRUE(b.Skin().FindButton("Color Preview")->Rainbow);
}

TEST(BacklightPage, AreaSelectionWithControlAddsToTheSelection) {
    BacklightRig b;
    b.UserMode(2);
    const QPoint z = b.Centre("KEY_Z"), c = b.Centre("KEY_C"), v = b.Centre("KEY_V");
    const QPoint a = b.Centre("KEY_A"), nonus = b.Centre("KEY_NONUS_BACK_OBLIQUELINE");
    const QPoint ctrl = b.Centre("KEY_LCTRL");
    // From between the rows above-left of Z to below-right of C: Z, X and C.
    const QPoint start =
        b.Background(QRect(QPoint(nonus.x() + 1, a.y() + 1), QPoint(z.x() - 1, z.y() - 1)));
    b.Drag(start, QPoint((c.x() + v.x()) / 2, (z.y() + ctrl.y()) / 2));
    EXPECT_EQ(b.Selected(), (std::set<std::string>{"KEY_Z", "KEY_X", "KEY_C"}));

    // With Control the band over B and N adds them; without it, it would replace the selection.
    const QPoint bk = b.Centre("KEY_B"), n = b.Centre("KEY_N"), m = b.Centre("KEY_M");
    const QPoint g = b.Centre("KEY_G");
    const QPoint start2 =
        b.Background(QRect(QPoint(v.x() + 1, g.y() + 1), QPoint(bk.x() - 1, bk.y() - 1)));
    b.rig.input.control = true;
    b.Drag(start2, QPoint((n.x() + m.x()) / 2, (bk.y() + ctrl.y()) / 2));
    b.rig.input.control = false;
    EXPECT_EQ(b.Selected(), (std::set<std::string>{"KEY_Z", "KEY_X", "KEY_C", "KEY_B", "KEY_N"}));
    // Selecting paints nothing.
    EXPECT_EQ(b.Cell(2, "KEY_Z"), 0);

    // Leaving the user maps drops the selection.
    ASSERT_TRUE(b.Click("LightEffect"));
    EXPECT_TRUE(b.Selected().empty());
    EXPECT_FALSE(b.Picture().Skin().AreaSelectEnabled);
}

TEST(BacklightPage, ColourButtonPaintsControlSelectedKeysInOneUpdate) {
    BacklightRig b;
    b.UserMode(2);
    b.rig.input.control = true;
    ASSERT_TRUE(b.ClickKey("KEY_Q"));
    ASSERT_TRUE(b.ClickKey("KEY_W"));
    b.rig.input.control = false;
    EXPECT_EQ(b.Selected(), (std::set<std::string>{"KEY_Q", "KEY_W"}));
    EXPECT_EQ(b.Cell(2, "KEY_Q"), 0);  // Ctrl+click selects, it does not paint

    const int before = b.rig.kbd->LiveMatrixCount();
    ASSERT_TRUE(b.Click("Basic Color5"));
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), before + 1);
    EXPECT_EQ(b.Cell(2, "KEY_Q"), 5);
    EXPECT_EQ(b.Cell(2, "KEY_W"), 5);
    EXPECT_EQ(b.Cell(2, "KEY_E"), 0);
    EXPECT_EQ(b.LedColour("KEY_Q"), b.LedColour("KEY_W"));
    EXPECT_NE(b.LedColour("KEY_Q"), 0u);

    // With Control held the colour button switches the selected keys off.
    b.rig.input.control = true;
    ASSERT_TRUE(b.Click("Basic Color5"));
    b.rig.input.control = false;
    EXPECT_EQ(b.Cell(2, "KEY_Q"), 0);
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), before + 2);

    // Nothing selected: a colour button only chooses the paint colour.
    ASSERT_TRUE(b.ClickKey("KEY_E"));  // a plain click drops the selection and paints E
    EXPECT_EQ(b.Cell(2, "KEY_E"), 5);
    ASSERT_TRUE(b.Click("Basic Color1"));
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), before + 3);
    EXPECT_EQ(b.Model().Profile(-1)->Get<ProfileRecord::PaintColour>(), 0);
}

TEST(BacklightPage, NumLockKeyPaintTellsTheKeyboard) {
    BacklightRig b;
    b.UserMode(2);
    ASSERT_TRUE(b.Click("Basic Color1"));
    // Num Lock's LED doubles as its lock lamp: the keyboard is told the key was painted.
    ASSERT_TRUE(b.ClickKey("KEY_NUMLOCK"));
    EXPECT_EQ(b.Cell(2, "KEY_NUMLOCK"), 1);
    EXPECT_NE(b.Model().StateLedChanges(), 0);
    EXPECT_EQ(b.rig.kbd->StateLedOverrides(), b.Model().StateLedChanges());
    // Other pages paint nothing: the changes are forgotten there.
    ASSERT_TRUE(b.rig.Click("Page1"));
    EXPECT_EQ(b.Model().StateLedChanges(), 0);
    EXPECT_FALSE(b.Picture().Skin().IsButtonEnabled("KEY_A"));
}

TEST(BacklightPage, SideAllLightShowsNoMulticolour) {
    BacklightRig b;
    b.Choose("Side Backlight Effect", 1);  // streamer
    ASSERT_TRUE(b.Click("Side Basic Color9"));
    EXPECT_EQ(b.Settings().Get<SettingsBlock::SideColour>(), 8);
    b.Choose("Side Backlight Effect", 3);                         // all light
    EXPECT_EQ(b.Settings().Get<SettingsBlock::SideColour>(), 8);  // stored as it was
    EXPECT_EQ(b.Skin().FindButton("Side Backlight Effect")->Caption, "All light");
    EXPECT_TRUE(b.Skin().IsButtonChecked("Side Basic Color1"));
    EXPECT_FALSE(b.Skin().FindButton("Side Basic Color9")->Visible);
    EXPECT_FALSE(b.Skin().IsButtonEnabled("Side Speed"));
    EXPECT_TRUE(b.Skin().IsButtonEnabled("Side Brightness"));

    b.Choose("Side Backlight Effect", 0);  // off
    EXPECT_FALSE(b.Skin().IsButtonEnabled("Side Brightness"));
    EXPECT_FALSE(b.Skin().FindButton("Side Basic Color1")->Visible);
    EXPECT_FALSE(b.Skin().FindButton("Side Basic Color Caption")->Visible);
}

TEST(BacklightPage, FollowsSettingsChangedOnTheKeyboard) {
    BacklightRig b;
    b.rig.kbd->SetAnimationTime(0);
    // An effect code the page does not know is shown as the first effect.
    ASSERT_TRUE(b.rig.kbd->ChangeSettingOnKeyboard(8, 20));
    ASSERT_EQ(WaitUntil([&] { return b.Settings().Get<SettingsBlock::Effect>() == 20; }, 5000),
              WaitResult::Done);
    EXPECT_EQ(b.Skin().FindButton("Backlight Effect")->Caption, "No trace of snow");

    // Constantly bright in red: the preview shows red keys, as the keyboard does.
    ASSERT_TRUE(b.rig.kbd->ChangeSettingOnKeyboard(5, 0));
    ASSERT_TRUE(b.rig.kbd->ChangeSettingOnKeyboard(8, 2));
    ASSERT_EQ(WaitUntil([&] { return b.Settings().Get<SettingsBlock::Effect>() == 2; }, 5000),
              WaitResult::Done);
    ASSERT_EQ(WaitUntil([&] { return b.PictureColour("KEY_A") == b.LedColour("KEY_A"); }, 5000),
              WaitResult::Done);
    EXPECT_EQ(b.Skin().FindButton("Backlight Effect")->Caption, "Constantly bright");
    const std::uint32_t red = b.PictureColour("KEY_A");
    EXPECT_NE(red >> 16, 0u);
    EXPECT_EQ(red & 0xFFFF, 0u);
    EXPECT_FALSE(b.Skin().IsButtonEnabled("Speed"));
}

TEST(BacklightPage, SlidersEditTheShownProfileLive) {
    BacklightRig b;
    b.Choose("Backlight Effect", 3);  // breathe: has a speed
    TSkinButton* brightness = b.Skin().FindButton("Brightness");
    ASSERT_EQ(brightness->SliderMax, 5);
    b.Skin().SetSliderPosition("Brightness", 2);
    b.Skin().FireButtonEvent("Brightness");
    EXPECT_EQ(b.Settings().Get<SettingsBlock::Brightness>(), 2);
    EXPECT_EQ(b.Settings().Get<SettingsBlock::UserChanged>(), 1);
    EXPECT_EQ(b.rig.kbd->ShownSettings().Get<emu::settings::Brightness>(), 2);
    b.Skin().SetSliderPosition("Side Speed", 3);
    b.Skin().FireButtonEvent("Side Speed");
    EXPECT_EQ(b.Settings().Get<SettingsBlock::SideSpeed>(), 3);
    // Within one push period the keyboard gets the slider's resting place once, at its end.
    ASSERT_EQ(
        WaitUntil([&] { return b.rig.kbd->ShownSettings().Get<emu::settings::SideSpeed>() == 3; },
                  5000),
        WaitResult::Done);
}

TEST(BacklightPage, CaptionsAndMenusFollowTheLanguage) {
    BacklightRig b;
    b.rig.form->ChangeLanguage(1);
    const QString effect = b.rig.form->GetText(text::kEffectNoTraceOfSnow),
                  userMode = b.rig.form->GetText(text::kCustomize);
    ASSERT_NE(effect, "No trace of snow");
    EXPECT_EQ(b.Page().EffectMenu()->actions().first()->text(), effect);
    EXPECT_EQ(b.Page().UserModeMenu()->actions().at(2)->text(), userMode + "-3");
    EXPECT_EQ(b.Skin().FindButton("LightEffect UserMode")->Caption, userMode);
    EXPECT_EQ(b.Skin().FindButton("Side Brightness Caption")->Caption,
              b.rig.form->GetText(text::kSideBrightness));
    // The drop-down shows the current effect's name in the new language.
    b.Choose("Backlight Effect", 0);
    EXPECT_EQ(b.Skin().FindButton("Backlight Effect")->Caption, effect);
}

TEST(BacklightPage, PicturesOutOfSightAreGivenBackAndDrawTheSameAgain) {
    BacklightRig b;
    b.Choose("Backlight Effect", 2);  // constantly bright: the speed is drawn disabled
    ASSERT_FALSE(b.Skin().IsButtonEnabled("Speed"));
    ASSERT_TRUE(b.Skin().DisabledImage.Decoded());
    const QImage before = b.Skin().WorkImage.copy();
    ASSERT_TRUE(b.rig.Click("Page1"));
    for (TSkin* s : {&b.Skin(), &b.Picture().Skin()})
        EXPECT_FALSE(s->OverImage.Decoded() || s->DownImage.Decoded() ||
                     s->DisabledImage.Decoded() || s->HiddenImage.Decoded());
    ASSERT_TRUE(b.rig.Click("Page2"));
    b.Skin().RedrawButton({}, false);
    EXPECT_EQ(b.Skin().WorkImage, before);
    // A page that changes while out of sight draws from its pictures decoded again.
    ASSERT_TRUE(b.rig.Click("Page1"));
    b.Choose("Backlight Effect", 3);  // breathe: has a speed
    ASSERT_TRUE(b.rig.Click("Page2"));
    EXPECT_TRUE(b.Skin().IsButtonEnabled("Speed"));
    b.Choose("Backlight Effect", 2);
    EXPECT_EQ(b.Skin().WorkImage, before);
}

TEST(BacklightPage, PreviewPausesWhileTheWindowCannotShowIt) {
    BacklightRig b;
    const auto allowed = [&] { return b.Model().Shell.PreviewAllowed(); };
    ASSERT_TRUE(b.Model().Shell.PreviewAllowed);
    EXPECT_TRUE(allowed());
    b.rig.input.button = true;  // a drag of the window or a slider
    EXPECT_FALSE(allowed());
    b.rig.input.button = false;
    b.rig.form->SetBusy(true);
    EXPECT_FALSE(allowed());
    b.rig.form->SetBusy(false);
    EXPECT_TRUE(allowed());
    b.rig.form->hide();
    EXPECT_FALSE(allowed());
}

TEST(BacklightPage, UnplugWhilePaintingKeepsTheProfileWhole) {
    BacklightRig b;
    b.UserMode(2);
    ASSERT_TRUE(b.Click("Basic Color4"));
    TClassDeviceRV57& m = b.Model();
    b.rig.bus->UnplugAtTransfer(2);
    ASSERT_TRUE(b.ClickKey("KEY_H"));
    ASSERT_TRUE(b.rig.WaitShown(false));
    EXPECT_FALSE(m.IsAvailable(false));
    // Hiding the window drops the unapplied edit: the shown profile is its file again, and
    // every file is whole.
    for (int i = 0; i < kProfileCount; ++i) EXPECT_TRUE(ReadProfileFile(m.ProfilePath(i)).IsOk());
    const auto file = ReadProfileFile(m.ProfilePath(m.ShownProfile));
    ASSERT_TRUE(file.IsOk());
    EXPECT_TRUE(std::ranges::equal(m.Profile(-1)->Span<ProfileRecord::Lighting>(),
                                   file.Value().Span<ProfileRecord::Lighting>()));
    EXPECT_TRUE(std::ranges::equal(m.Profile(-1)->Span<ProfileRecord::Settings>(),
                                   file.Value().Span<ProfileRecord::Settings>()));
    EXPECT_EQ(b.Cell(2, "KEY_H"), 0);
    EXPECT_FALSE(m.PreviewRunning());

    // Back on the bus, the page works again.
    b.rig.slot = b.rig.bus->Plug(b.rig.kbd);
    ASSERT_TRUE(b.rig.WaitShown());
    ASSERT_TRUE(b.rig.Click("Page2"));
    EXPECT_NE(b.Page().Picture(), nullptr);
    EXPECT_EQ(m.Picture(), b.Page().Picture());
}

// The picture from the keyboard: one Tab stop, the arrows move a key cursor, Space paints the
// key under it, Ctrl+Space selects it; a screen reader hears the key's name.
TEST(BacklightPage, KeyCursorPaintsAndSelectsWithoutAMouse) {
    BacklightRig b;
    b.UserMode(2);
    ASSERT_TRUE(b.Click("Basic Color3"));  // paint colour 2: yellow, cell 3
    // The user-mode menu has closed: the window is in front again, as a user finds it.
    b.rig.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.rig.form.get()));
    TSkin& picture = b.Picture().Skin();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    };
    const auto onPicture = [&picture] {
        return QApplication::focusWidget() == picture.ImageControl.data();
    };
    const auto cursor = [&picture] {
        return picture.FocusButton() ? picture.FocusButton()->Name : std::string();
    };
    int steps = 0;
    for (; steps < 300 && !onPicture(); ++steps) key(Qt::Key_Tab);
    ASSERT_TRUE(onPicture());
    EXPECT_EQ(cursor(), "KEY_WIN_LOCK");  // the first key in reading order: the top edge's
    // One stop: the next Tab leaves the picture.
    key(Qt::Key_Tab);
    EXPECT_FALSE(onPicture());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(onPicture());

    struct Move {
        Qt::Key key;
        const char* to;
    };
    for (const Move m : {Move{Qt::Key_Right, "KEY_KEY_LOCK"}, Move{Qt::Key_Right, "KEY_KEY_LOCK"},
                         Move{Qt::Key_Up, "KEY_KEY_LOCK"}, Move{Qt::Key_Left, "KEY_WIN_LOCK"},
                         Move{Qt::Key_Down, "KEY_F9"}}) {
        key(m.key);
        EXPECT_EQ(cursor(), m.to) << "after key " << m.key;
    }
    // Left walks the function row key by key, over its gaps, and stops at its end.
    std::vector<std::string> row;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Left);
        if (!row.empty() && row.back() == cursor()) break;
        row.push_back(cursor());
    }
    EXPECT_EQ(row, (std::vector<std::string>{"KEY_F8", "KEY_F7", "KEY_F6", "KEY_F5", "KEY_F4",
                                             "KEY_F3", "KEY_F2", "KEY_F1", "KEY_ESC"}));
    for (const Move m : {Move{Qt::Key_Right, "KEY_F1"}, Move{Qt::Key_Down, "KEY_2"},
                         Move{Qt::Key_Right, "KEY_3"}, Move{Qt::Key_Left, "KEY_2"}}) {
        key(m.key);
        EXPECT_EQ(cursor(), m.to) << "after key " << m.key;
    }
    // The mark is on the cursor key, and it is the focus a screen reader follows.
    const SkinArea& at = picture.FindButton("KEY_2")->HitArea;
    EXPECT_EQ(picture.ImageControl->FocusMark(), QRect(at.Left, at.Top, at.Width(), at.Height()));
    QAccessibleInterface* focus =
        QAccessible::queryAccessibleInterface(picture.ImageControl)->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->text(QAccessible::Name).toStdString(), "2");
    EXPECT_TRUE(focus->state().focused);

    // Space paints; a second Space takes the paint off again.
    const int before = b.rig.kbd->LiveMatrixCount();
    key(Qt::Key_Space);
    EXPECT_EQ(b.Cell(2, "KEY_2"), 3);
    EXPECT_EQ(b.rig.kbd->LiveMatrixCount(), before + 1);
    EXPECT_TRUE(onPicture());
    // Ctrl+Space selects, as Ctrl-click does, and paints nothing; the colour button paints the
    // selection.
    key(Qt::Key_Right);
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Right);
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(b.Selected(), (std::set<std::string>{"KEY_3", "KEY_4"}));
    EXPECT_EQ(b.Cell(2, "KEY_3"), 0);
    ASSERT_TRUE(b.Click("Basic Color5"));
    EXPECT_EQ(b.Cell(2, "KEY_3"), 5);
    EXPECT_EQ(b.Cell(2, "KEY_4"), 5);
    EXPECT_EQ(b.Cell(2, "KEY_2"), 3);

    // Out of user mode the keys take no paint, so the picture is no stop at all.
    b.Choose("Backlight Effect", 0);
    ASSERT_FALSE(picture.IsButtonEnabled("KEY_A"));
    b.rig.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.rig.form.get()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
    for (int i = 0; i < steps + 40; ++i) {
        key(Qt::Key_Tab);
        EXPECT_FALSE(onPicture());
    }
}

}  // namespace
}  // namespace rv57
