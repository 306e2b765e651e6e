// The performance page in the real main window on the emulated keyboard: the rollover mode
// reaches the keyboard live and on apply, the repeat sliders edit the shown profile and try the
// values on the system's repeat settings, the test edit sits over its field.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <optional>
#include <tuple>
#include <vector>

#include "keyboard/profile.h"
#include "lang/stringtable.h"
#include "pagekit.h"
#include "pages/performancepage.h"

namespace rv57 {
namespace {

using test::MainWindowRig;

// Drives the page with synthetic mouse and key events and checks the places where an edit can
// land: the page's controls, the model's shown profile, the emulated keyboard and a fake that logs
// changes to the system's repeat settings. Each test builds its own PerformanceRig, which installs
// the fake and opens the page. Tests that compare the whole call log clear it first, so that only
// the action under test is counted. In the settings byte at this index, 1 goes with "Key Game
// Mode" and 0 with "Key Std Mode".
constexpr std::size_t kKeyMode = 20;

// The system's repeat settings as the model sets them; every change is recorded.
class FakeRepeat : public RepeatControl {
public:
    // The defaulted comparison covers all three fields, so one EXPECT_EQ on the log checks order,
    // value, persistence and the absence of extra calls.
    struct Call {
        char which;  // 'd' delay, 's' speed
        int value;
        bool persist;
        bool operator==(const Call&) const = default;
    };
    // These equal the factory profile's values, and the Cancel test relies on them: it expects 1
    // and 31 to come back.
    int delay = 1, speed = 31;
    std::vector<Call> calls;

    // Both getters return the last value set, whether or not it was persistent, and never an empty
    // optional.
    std::optional<int> Delay() const override { return delay; }
    std::optional<int> Speed() const override { return speed; }
    // Setting always succeeds here. The persist flag is only logged; it does not change what the
    // getters report.
    bool SetDelay(int index, bool persist) override {
        calls.push_back({'d', index, persist});
        delay = index;
        return true;
    }
    bool SetSpeed(int index, bool persist) override {
        calls.push_back({'s', index, persist});
        speed = index;
        return true;
    }
};

// The main window on the emulated keyboard with the performance page shown.
struct PerformanceRig {
    FakeRepeat repeat;  // outlives the model, which restores the repeat values at its end
    // Members are destroyed in reverse order of declaration, so the rig and its model go first,
    // while the fake is still alive. Swapping the two fields would break that.
    MainWindowRig rig;

    PerformanceRig() {
        // A constructor cannot return a failure. If the window does not appear, the fake is not
        // installed and the page is not opened, which is why every test first asserts that the
        // form is visible.
        if (!rig.WaitShown()) return;
        // The fake has to be in place before the page opens, so that repeat changes made from then
        // on are logged.
        rig.Model()->SetRepeatControl(&repeat);
        rig.Click("Page1");
    }
    TClassDeviceRV57& Model() { return *rig.Model(); }
    TSkin& Page() { return test::PageSkin(rig, kPerformancePage); }
    // The name must exist on the page, because the result is dereferenced at once. Tests may hold
    // the reference and read later slider positions through it.
    const TSkinButton& Control(const char* name) { return *Page().FindButton(name); }
    QString Caption(const char* name) { return Control(name).Caption; }
    // Index -1 stands for the profile on show, whichever it is; plain indices such as 2 pick a
    // fixed profile. The byte is read anew on each call.
    std::uint8_t Shown(std::size_t byte) {
        return Model().Profile(-1)->Span<ProfileRecord::Settings>()[byte];
    }
    // ASSERT_TRUE leaves only this helper on failure, so the calling test records the failure but
    // carries on.
    void Click(const char* name) { ASSERT_TRUE(rig.ClickOn(Page(), name)) << name; }
    // Clicks once on the track at a fraction of its length, 0 for the left end and 1 for the
    // right, without dragging the thumb.
    void SlideTo(const char* slider, double along) {
        test::ClickAt(rig, Page(), test::SliderPoint(Control(slider), along));
    }
};

TEST(PerformancePage, ShowsTheShownProfile) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    EXPECT_TRUE(r.Page().ImageControl->isVisible());
    EXPECT_EQ(r.rig.Skin().FindButton("Page Caption")->Caption, "Performance");
    // Factory profile: full key rollover, delay 1, speed 31.
    EXPECT_TRUE(r.Page().IsButtonChecked("Key Game Mode"));
    EXPECT_FALSE(r.Page().IsButtonChecked("Key Std Mode"));
    // Slider positions are the profile's own index values, not times: position 1 is captioned 0.50
    // seconds.
    EXPECT_EQ(r.Control("Repeat Delay").SliderPos, 1);
    EXPECT_EQ(r.Control("Repeat Speed").SliderPos, 31);
    EXPECT_EQ(r.Caption("Repeat Delay Caption"), "Repeat Delay...0.50 Sec.");
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), "Repeat Speed...30.00 T/S.");
    EXPECT_EQ(r.Caption("Key Mode Caption"), "N Key Rollover");
    EXPECT_EQ(r.Caption("Test Repeat Caption"), "Test Repeat Delay Speed");
    // Labels do not react; the mode buttons do, in the page's colours.
    EXPECT_FALSE(r.Control("Key Mode Caption").Enabled);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(r.Control("Key Mode Caption").NormalFont, (StateFont{12, kFontBold, 0xFFFFFF}));
    EXPECT_EQ(r.Control("Slow Caption").NormalFont, (StateFont{10, kFontBold, 0x808080}));
    const TSkinButton& mode = r.Control("Key Std Mode");
    EXPECT_TRUE(mode.Enabled);
    EXPECT_EQ(mode.Align, -1);
    EXPECT_EQ(mode.OverFont.Color, 0xC0C0C0u);
    EXPECT_EQ(mode.DownFont.Color, 0xFFFFFFu);
    EXPECT_EQ(mode.DisabledFont.Color, 0x4B4B4Bu);
}

TEST(PerformancePage, ModeButtonsGoToTheKeyboardLive) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    const EmulatedRv57& kbd = *r.rig.kbd;
    // The mode has to start at 1, or the change to 0 below would prove nothing.
    ASSERT_EQ(kbd.ShownSettings().bytes[kKeyMode], 1);

    r.Click("Key Std Mode");
    EXPECT_TRUE(r.Page().IsButtonChecked("Key Std Mode"));
    EXPECT_FALSE(r.Page().IsButtonChecked("Key Game Mode"));
    EXPECT_EQ(r.Shown(kKeyMode), 0);
    EXPECT_EQ(kbd.ShownSettings().bytes[kKeyMode], 0);
    // Live edits are shown, not stored, until they are applied.
    EXPECT_EQ(kbd.Memory().settings.bytes[kKeyMode], 1);

    r.Click("Key Game Mode");
    EXPECT_EQ(r.Shown(kKeyMode), 1);
    EXPECT_EQ(kbd.ShownSettings().bytes[kKeyMode], 1);
}

// Apply keeps the page's edits (keyboard memory, profile file, repeat values to restore);
// Cancel drops them and gives the system its repeat values back.
TEST(PerformancePage, ApplyKeepsAndCancelDropsTheEdits) {
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply" : "Cancel");
        PerformanceRig r;
        ASSERT_TRUE(r.rig.form->isVisible());
        TClassDeviceRV57& m = r.Model();
        r.Click("Key Std Mode");
        r.SlideTo("Repeat Delay", 0.0);
        r.SlideTo("Repeat Speed", 0.0);
        // Makes sure the edits arrived before they are kept or dropped; otherwise the Cancel pass
        // could succeed without anything having changed.
        ASSERT_EQ(m.Profile(-1)->Get<ProfileRecord::RepeatDelay>(), 0);
        ASSERT_EQ(r.repeat.delay, 0);

        if (apply) {
            ASSERT_TRUE(r.rig.Click("Apply"));
            EXPECT_EQ(r.rig.kbd->Memory().settings.bytes[kKeyMode], 0);
            // Reads the file back from disk, so the check does not depend on the model's copy in
            // memory.
            const auto file = ReadProfileFile(m.ProfilePath(m.ShownProfile));
            ASSERT_TRUE(file.IsOk());
            EXPECT_EQ(file.Value().Span<ProfileRecord::Settings>()[kKeyMode], 0);
            EXPECT_EQ(file.Value().Get<ProfileRecord::RepeatDelay>(), 0);
            EXPECT_EQ(file.Value().Get<ProfileRecord::RepeatSpeed>(), 0);
        }
        // Cancel is clicked in both passes. After Apply it must fall back to the applied values,
        // not to the factory ones.
        ASSERT_TRUE(r.rig.Click("Cancel"));
        // After Apply, mode, delay and speed stay 0, 0 and 0; with Cancel alone they return to 1,
        // 1 and 31.
        const int keyMode = apply ? 0 : 1, delay = apply ? 0 : 1, speed = apply ? 0 : 31;
        EXPECT_EQ(r.Shown(kKeyMode), keyMode);
        EXPECT_EQ(r.rig.kbd->ShownSettings().bytes[kKeyMode], keyMode);
        EXPECT_EQ(r.rig.kbd->Memory().settings.bytes[kKeyMode], keyMode);
        EXPECT_EQ(m.Profile(-1)->Get<ProfileRecord::RepeatDelay>(), delay);
        EXPECT_EQ(r.repeat.delay, delay);
        EXPECT_EQ(r.repeat.speed, speed);
        // Trying values out never saves them to the desktop's settings.
        for (const FakeRepeat::Call& c : r.repeat.calls) {
            // A persistent call is accepted only in the Apply pass; in the Cancel pass a single
            // one fails the test.
            EXPECT_TRUE(apply || !c.persist) << c.which << c.value;
        }
    }
}

TEST(PerformancePage, SlidersShowTheirValueAndTryItOnTheSystem) {
    struct Case {
        const char* slider;
        const char* caption;
        double along;
        int value;
        QString text;
    };
    // The order matters because all cases share one rig. Delay goes from 1 to 0 to 3 and speed
    // from 31 to 0 to 31, so each case is a real change of value.
    const Case cases[] = {
        {"Repeat Delay", "Repeat Delay Caption", 0.0, 0, "Repeat Delay...0.25 Sec."},
        {"Repeat Delay", "Repeat Delay Caption", 1.0, 3, "Repeat Delay...1.00 Sec."},
        {"Repeat Speed", "Repeat Speed Caption", 0.0, 0, "Repeat Speed...2.50 T/S."},
        {"Repeat Speed", "Repeat Speed Caption", 1.0, 31, "Repeat Speed...30.00 T/S."},
    };
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    TClassDeviceRV57& m = r.Model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        r.repeat.calls.clear();
        r.SlideTo(c.slider, c.along);
        // Character 7 is the first letter after "Repeat ", which tells "Delay" from "Speed".
        const bool delay = c.slider[7] == 'D';
        EXPECT_EQ(r.Control(c.slider).SliderPos, c.value);
        EXPECT_EQ(r.Caption(c.caption), c.text);
        const ProfileRecord& p = *m.Profile(-1);
        EXPECT_EQ(delay ? p.Get<ProfileRecord::RepeatDelay>() : p.Get<ProfileRecord::RepeatSpeed>(),
                  c.value);
        EXPECT_EQ(delay ? m.TrialRepeatDelay() : m.TrialRepeatSpeed(), c.value);
        // The click sends a move, a press and a release, yet the value must be tried exactly once
        // and without being saved.
        EXPECT_EQ(r.repeat.calls,
                  (std::vector<FakeRepeat::Call>{{delay ? 'd' : 's', c.value, false}}));
    }
    // The captions' formula between the ends.
    EXPECT_EQ(RepeatDelayText(1), "...0.50 Sec.");
    // Fits a straight line from 2.50 to 30.00 over 31 steps: 2.5 + 15 * 27.5 / 31 = 15.806, shown
    // as 15.81.
    EXPECT_EQ(RepeatSpeedText(15), "...15.81 T/S.");
}

TEST(PerformancePage, DraggingTheThumbFollowsEveryStep) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    const TSkinButton& slider = r.Control("Repeat Delay");
    r.repeat.calls.clear();
    std::vector<QString> captions;
    // The callback runs after each move with the button still down, so the captions are caught
    // during the drag. The point at 0.67 falls on index 2 of 0 to 3, which reads 0.75 seconds.
    test::DragThumb(r.rig, r.Page(), slider,
                    {test::SliderPoint(slider, 0.0), test::SliderPoint(slider, 0.67),
                     test::SliderPoint(slider, 1.0)},
                    [&] { captions.push_back(r.Caption("Repeat Delay Caption")); });
    EXPECT_EQ(captions,
              (std::vector<QString>{"Repeat Delay...0.25 Sec.", "Repeat Delay...0.75 Sec.",
                                    "Repeat Delay...1.00 Sec."}));
    // Three moves give three calls, so neither the press on the thumb nor the release may add one.
    EXPECT_EQ(r.repeat.calls,
              (std::vector<FakeRepeat::Call>{{'d', 0, false}, {'d', 2, false}, {'d', 3, false}}));
    EXPECT_EQ(r.Model().Profile(-1)->Get<ProfileRecord::RepeatDelay>(), 3);
}

TEST(PerformancePage, WithoutTheKeyboardSlidersChangeOnlyTheProfile) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    r.rig.bus->Unplug(r.rig.slot);
    // Waits for the window to go away, so that the sliders are used only once the loss of the
    // keyboard has been handled. The mouse events are sent straight to the page's widget and still
    // reach it.
    ASSERT_TRUE(r.rig.WaitShown(false));
    // Cleared after the unplug, so that calls made while the window was closing do not count
    // against the empty log expected below.
    r.repeat.calls.clear();
    r.SlideTo("Repeat Delay", 1.0);
    r.SlideTo("Repeat Speed", 0.0);
    EXPECT_EQ(r.Model().Profile(-1)->Get<ProfileRecord::RepeatDelay>(), 3);
    EXPECT_EQ(r.Model().Profile(-1)->Get<ProfileRecord::RepeatSpeed>(), 0);
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), "Repeat Speed...2.50 T/S.");
    EXPECT_TRUE(r.repeat.calls.empty());
}

TEST(PerformancePage, UnplugInTheMiddleOfADragKeepsProfileAndSliderTogether) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    const TSkinButton& slider = r.Control("Repeat Speed");
    bool unplugged = false;
    test::DragThumb(r.rig, r.Page(), slider,
                    {test::SliderPoint(slider, 0.5), test::SliderPoint(slider, 0.0),
                     test::SliderPoint(slider, 0.25)},
                    [&] {
                        // Only the first step unplugs. The other two moves and the release then
                        // arrive with the keyboard already gone.
                        if (unplugged) return;
                        unplugged = true;
                        r.rig.bus->Unplug(r.rig.slot);
                        r.rig.WaitShown(false);
                    });
    EXPECT_FALSE(r.rig.form->isVisible());
    const int speed = r.Model().Profile(-1)->Get<ProfileRecord::RepeatSpeed>();
    // No fixed speed is expected after the broken drag; what counts is that profile, slider and
    // caption agree on one value.
    EXPECT_EQ(speed, slider.SliderPos);
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), "Repeat Speed" + RepeatSpeedText(speed));

    // Back on the bus, the page shows the profile as it stands and the slider works again.
    r.rig.slot = r.rig.bus->Plug(r.rig.kbd);
    ASSERT_TRUE(r.rig.WaitShown());
    r.rig.Click("Page1");
    const int shown = r.Model().Profile(-1)->Get<ProfileRecord::RepeatSpeed>();
    EXPECT_EQ(r.Control("Repeat Speed").SliderPos, shown);
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), "Repeat Speed" + RepeatSpeedText(shown));
    r.repeat.calls.clear();
    r.SlideTo("Repeat Speed", 1.0);
    EXPECT_EQ(r.Model().Profile(-1)->Get<ProfileRecord::RepeatSpeed>(), 31);
    // With the keyboard back, slider values must reach the system's settings again, unlike while
    // it is unplugged.
    EXPECT_EQ(r.repeat.speed, 31);
}

TEST(PerformancePage, AnotherProfileBringsItsValues) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    TClassDeviceRV57& m = r.Model();
    // Profile indices start at 0. The values are written straight into the model and differ from
    // the factory ones, so the page can show them only by loading this profile.
    ProfileRecord& third = *m.Profile(2);
    third.Set<ProfileRecord::RepeatDelay>(2);
    third.Set<ProfileRecord::RepeatSpeed>(10);
    third.Span<ProfileRecord::Settings>()[kKeyMode] = 0;
    r.repeat.calls.clear();

    // The menu choice is set up before the click that uses it; the language test follows the same
    // order.
    r.rig.PickMenuItem(2);
    ASSERT_TRUE(r.rig.Click("Profile Select"));
    ASSERT_EQ(m.ShownProfile, 2);
    EXPECT_TRUE(r.Page().IsButtonChecked("Key Std Mode"));
    EXPECT_EQ(r.Control("Repeat Delay").SliderPos, 2);
    EXPECT_EQ(r.Control("Repeat Speed").SliderPos, 10);
    EXPECT_EQ(r.Caption("Repeat Delay Caption"), "Repeat Delay...0.75 Sec.");
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), "Repeat Speed" + RepeatSpeedText(10));
    EXPECT_EQ(m.TrialRepeatDelay(), 2);
    EXPECT_EQ(m.TrialRepeatSpeed(), 10);
    // Shown, tried, not saved.
    EXPECT_EQ(r.repeat.calls, (std::vector<FakeRepeat::Call>{{'d', 2, false}, {'s', 10, false}}));
}

TEST(PerformancePage, LanguageChangeRelabelsThePage) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    // Moves the delay off its factory value, so the relabelled caption must carry the current 1.00
    // seconds and not the initial 0.50.
    r.SlideTo("Repeat Delay", 1.0);
    r.rig.PickMenuItem(kTraditionalChineseTable);
    ASSERT_TRUE(r.rig.Click("Language"));
    const StringTable* zh = BuiltInTable(kTraditionalChineseTable);
    const std::pair<const char*, int> texts[] = {
        {"Key Mode Caption", 94},
        {"Key Std Mode Caption", 96},
        {"Key Game Mode Caption", 97},
        {"Key Std Mode", 96},
        {"Key Game Mode", 97},
        {"Slow Caption", 98},
        {"Fast Caption", 99},
        {"Repeat Speed Slow Caption", 98},
        {"Repeat Speed Fast Caption", 99},
        {"Test Repeat Caption", 85},
    };
    for (auto [name, id] : texts) {
        EXPECT_EQ(r.Caption(name), GetText(zh, id)) << name;
        // Also requires the text to differ from the English one, so a caption left untranslated
        // cannot pass.
        EXPECT_NE(r.Caption(name), GetText(BuiltInTable(kEnglishTable), id)) << name;
    }
    // The repeat captions keep the values on show.
    EXPECT_EQ(r.Caption("Repeat Delay Caption"), GetText(zh, 95) + "...1.00 Sec.");
    EXPECT_EQ(r.Caption("Repeat Speed Caption"), GetText(zh, 100) + "...30.00 T/S.");
}

TEST(PerformancePage, TestEditSitsOverItsFieldWhileThePageShows) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    QLineEdit* edit = test::PagesOf(r.rig).Performance().RepeatTestEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    // The edit is a child of the form, not of the page's picture, so its geometry is in form
    // coordinates and the picture's origin has to be added to the field's box.
    EXPECT_EQ(edit->parentWidget(), r.rig.form.get());
    EXPECT_TRUE(edit->text().isEmpty());

    const TSkinButton& field = r.Control("Repeat Delay Test");
    EXPECT_FALSE(field.Enabled);  // the edit takes the field's place
    const QPoint origin = r.Page().ImageControl->pos();
    const SkinRect& box = field.CaptionRect;
    const QRect g = edit->geometry();
    EXPECT_EQ(g.left(), origin.x() + box.Left);
    EXPECT_EQ(g.width(), box.Width());
    // The box is as high as the text and centred in the field.
    EXPECT_EQ(g.height(), QFontMetrics(edit->font()).size(Qt::TextSingleLine, "jqglih").height());
    // Compares the gap above the edit with the gap below. QRect::bottom() is the last row inside,
    // hence the + 1. An odd remainder cannot be split evenly: a 15 pixel edit in a 20 pixel field
    // leaves 2 and 3, so a difference of 1 is allowed.
    EXPECT_LE(
        std::abs((g.top() - origin.y() - box.Top) - (box.Bottom - (g.bottom() + 1 - origin.y()))),
        1);
    // The mask drops the alpha byte that QColor::rgb() includes, as the skin's colours are
    // compared without one.
    EXPECT_EQ(edit->palette().color(QPalette::Text).rgb() & 0xFFFFFF, field.NormalFont.Color);
    EXPECT_EQ(edit->palette().color(QPalette::Base).rgb() & 0xFFFFFF, field.BackColor);

    QTest::keyClicks(edit, "aaaa");
    EXPECT_EQ(edit->text(), "aaaa");
    ASSERT_TRUE(r.rig.Click("Page2"));
    // As a child of the form, the edit does not vanish with the page's picture and has to be
    // hidden in its own right.
    EXPECT_FALSE(edit->isVisible());
    ASSERT_TRUE(r.rig.Click("Page1"));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());  // each showing starts a new trial
}

TEST(PerformancePage, ChangeOnTheKeyboardItselfMovesTheModeButtons) {
    PerformanceRig r;
    ASSERT_TRUE(r.rig.form->isVisible());
    ASSERT_TRUE(r.Page().IsButtonChecked("Key Game Mode"));
    ASSERT_TRUE(r.rig.kbd->ChangeSettingOnKeyboard(kKeyMode, 0));
    // The change starts at the device, not in the window, so the test waits for the button to
    // follow instead of checking at once.
    EXPECT_EQ(WaitUntil([&] { return r.Page().IsButtonChecked("Key Std Mode"); }, 5000),
              WaitResult::Done);
    EXPECT_FALSE(r.Page().IsButtonChecked("Key Game Mode"));
    // The shown profile must take over the new mode too, not just the buttons.
    EXPECT_EQ(r.Shown(kKeyMode), 0);
}

}  // namespace
}  // namespace rv57
