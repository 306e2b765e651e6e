// The light-sync editor opened from the main window's "Light Sync" button against the emulated
// keyboard: its settings and colour controls follow the effect and colour mode, colours come
// from the panel and the user swatches, "SAVE" writes lightSyncData.bin with its sum and
// "CANCEL" keeps it; a save that fails is named to the user.

#include "lightsync/lightsync.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <functional>

#include "common/savefile.h"
#include "controls/colourpicker.h"
#include "controls/runtimecontrols.h"
#include "editor/formedit.h"
#include "editorkit.h"
#include "lang/textids.h"

using namespace rv57;
using rv57::test::MainWindowRig;
using rv57::test::WhenEditorOpen;

namespace {

std::optional<LightSyncData> FileSetting(const MainWindowRig& rig) {
    const auto content = ReadWholeFile(rig.configFolder + kLightSyncFileName);
    if (!content) return std::nullopt;
    const Result<LightSyncData> parsed = ParseLightSyncFile(*content);
    if (parsed.IsError()) return std::nullopt;
    return parsed.Value();
}

}  // namespace

TEST(LightSyncEditor, EffectAndColourModeDecideWhichControlsAreUsable) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    struct Seen {
        bool speedEnabled, coloursEnabled;
        std::uint32_t swatch;
    };
    std::vector<Seen> seen;
    const auto look = [&seen](TFormEdit& f) {
        TSkin& s = *f.Skin();
        seen.push_back({s.IsButtonEnabled("Light Speed TrackBar"), s.IsButtonEnabled("red"),
                        s.FindButton("UserDef1")->SwatchColor});
    };
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            look(f);  // the default: "Breathe", single colour
            rig.PickMenuItem(0);
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Light Effect Select"));  // "All light"
            look(f);
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Led RGB Mode"));
            look(f);
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Led Single Mode"));
            rig.PickMenuItem(2);
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Light Effect Select"));  // "Colorful cycle"
            look(f);
            EXPECT_EQ(f.Skin()->FindButton("Light Effect Select")->Caption,
                      rig.form->GetText(text::kColourfulCycle));
        },
        "Cancel");
    ASSERT_TRUE(rig.Click("Light Sync"));
    ASSERT_EQ(seen.size(), 4u);
    // Red is the first user colour of the default setting.
    EXPECT_TRUE(seen[0].speedEnabled && seen[0].coloursEnabled);
    EXPECT_EQ(seen[0].swatch, 0xFF0000u);
    EXPECT_FALSE(seen[1].speedEnabled);
    EXPECT_TRUE(seen[1].coloursEnabled);
    EXPECT_TRUE(seen[2].speedEnabled);
    EXPECT_FALSE(seen[2].coloursEnabled);
    EXPECT_EQ(seen[2].swatch, kColorUnchanged);
    EXPECT_TRUE(seen[3].speedEnabled);
    EXPECT_FALSE(seen[3].coloursEnabled);
    // Cancel keeps the saved setting and its file.
    EXPECT_EQ(FileSetting(rig), LightSyncData::Default());
    EXPECT_EQ(rig.shell->State().lightSync.saved, LightSyncData::Default());
}

TEST(LightSyncEditor, SaveWritesTheEditsWithTheirSum) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            // The keyboard is present: its icon can be ticked.
            EXPECT_TRUE(f.Skin()->IsButtonEnabled("Device Icon Keyboard"));
            EXPECT_FALSE(f.Skin()->IsButtonEnabled("Device Icon Mouse"));
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "Device Icon Keyboard"));
            f.Skin()->SetSliderPosition("Light Bright TrackBar", 1);
            f.Skin()->FireButtonEvent("Light Bright TrackBar");
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "UserDef4"));  // green becomes the current colour
        },
        "Ok");
    ASSERT_TRUE(rig.Click("Light Sync"));
    LightSyncData expected = LightSyncData::Default();
    expected.Set<LightSyncData::DeviceTypes>(1);
    expected.Set<LightSyncData::Brightness>(1);
    expected.Set<LightSyncData::CurrentColour>(0x0000FF00);
    EXPECT_EQ(rig.shell->State().lightSync.saved, expected);
    EXPECT_EQ(FileSetting(rig), expected);
}

TEST(LightSyncEditor, ASaveThatFailsIsNamedToTheUser) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    // Something that is not a file where the setting goes: no save can replace it (the test
    // may run as root, whom permissions do not stop).
    const QString path = rig.configFolder + kLightSyncFileName;
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            f.Skin()->SetSliderPosition("Light Bright TrackBar", 1);
            f.Skin()->FireButtonEvent("Light Bright TrackBar");
        },
        "Ok");
    QString seen;
    rig.AnswerMessage("Ok", &seen);
    ASSERT_TRUE(rig.Click("Light Sync"));
    ASSERT_EQ(WaitUntil([&] { return !seen.isEmpty(); }, 5000), WaitResult::Done);
    EXPECT_TRUE(seen.contains(QLatin1String(kLightSyncFileName))) << seen.toStdString();
    // The choice holds in memory; nothing replaced what stands in the file's place.
    EXPECT_EQ(rig.shell->State().lightSync.saved.Get<LightSyncData::Brightness>(), 1);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(LightSyncEditor, ThePanelAndTheSwatchesGiveTheCurrentColour) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    std::uint32_t picked = 0, afterTimer = 0, afterStore = 0, stored = 0, storedCurrent = 0;
    QString hex;
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            ColourPanel* panel = f.Picker()->panel;
            ASSERT_TRUE(panel && panel->isVisible());
            const QPoint at = panel->PointOf(120, 255);  // pure green at the bar's value
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                              QPointF(panel->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(panel, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at),
                                QPointF(panel->mapToGlobal(at)), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(panel, &release);
            const QColor c = panel->Colour();
            picked = static_cast<std::uint32_t>(c.red()) | (c.green() << 8) | (c.blue() << 16);
            hex = f.Skin()->FindButton("rgb_edit")->Caption;
            // The preview follows once the panel has been still for a moment.
            ASSERT_TRUE(f.LightSyncTimer()->isActive());
            WaitUntil([&f] { return !f.LightSyncTimer()->isActive(); }, 5000);
            afterTimer = f.CurrentColour();
            // Control+click stores the current colour into the swatch without changing it.
            rig.input.control = true;
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "UserDef9"));
            rig.input.control = false;
            afterStore = f.CurrentColour();
            stored = static_cast<std::uint32_t>(f.UserColour(8));
            EXPECT_TRUE(rig.ClickOn(f.Skin(), "UserDef1"));
            storedCurrent = f.CurrentColour();
        },
        "Cancel");
    ASSERT_TRUE(rig.Click("Light Sync"));
    EXPECT_NE(picked, LightSyncData::Default().Get<LightSyncData::CurrentColour>());
    EXPECT_EQ((picked >> 8) & 0xFF, 0xFFu);  // green at full
    EXPECT_EQ(hex, QStringLiteral("%1")
                       .arg((picked & 0xFF) << 16 | (picked & 0xFF00) | (picked >> 16), 6, 16,
                            QLatin1Char('0'))
                       .toUpper());
    EXPECT_EQ(afterTimer, picked);
    EXPECT_EQ(afterStore, picked);
    EXPECT_EQ(stored, picked);
    EXPECT_EQ(storedCurrent, 0x000000FFu);  // red, the first user colour
}

namespace {

// The colour at the middle of a section in a grab of the editor.
QRgb Middle(TFormEdit& f, const char* section) {
    QCoreApplication::processEvents();
    const QImage img = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TSkinButton* b = f.Skin()->FindButton(section);
    if (!b) return 0;
    return img.pixel((b->ImageRect.Left + b->ImageRect.Right) / 2,
                     (b->ImageRect.Top + b->ImageRect.Bottom) / 2) &
           0xFFFFFFu;
}

bool Whitish(QRgb c) {
    return qRed(c) >= 230 && qGreen(c) >= 230 && qBlue(c) >= 230;
}

}  // namespace

// Where the colours cannot be used, the swatches and the preview show no colour (the stored
// colour's number stays in its field); back in a single-colour effect they show the colours again.
TEST(LightSyncEditor, WithoutUsableColoursNoColourIsShown) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    WhenEditorOpen(
        rig,
        [&](TFormEdit& f) {
            TSkin& s = *f.Skin();
            const QString shownHex = s.FindButton("rgb_edit")->Caption;
            ASSERT_EQ(shownHex.size(), 6);
            EXPECT_EQ(Middle(f, "UserDef1"), 0xFF0000u);  // the default first user colour
            EXPECT_EQ(Middle(f, "current color"), shownHex.toUInt(nullptr, 16));
            const struct {
                const char* what;
                std::function<void()> choose, back;
            } cases[] = {
                {"Colorful cycle",
                 [&] {
                     rig.PickMenuItem(2);
                     EXPECT_TRUE(rig.ClickOn(f.Skin(), "Light Effect Select"));
                 },
                 [&] {
                     rig.PickMenuItem(1);
                     EXPECT_TRUE(rig.ClickOn(f.Skin(), "Light Effect Select"));
                 }},
                {"RGB mode", [&] { EXPECT_TRUE(rig.ClickOn(f.Skin(), "Led RGB Mode")); },
                 [&] { EXPECT_TRUE(rig.ClickOn(f.Skin(), "Led Single Mode")); }},
            };
            for (const auto& c : cases) {
                c.choose();
                for (const char* swatch : {"UserDef1", "UserDef7", "UserDef8", "current color"})
                    EXPECT_FALSE(Whitish(Middle(f, swatch))) << swatch << " in " << c.what;
                EXPECT_NE(Middle(f, "UserDef1"), 0xFF0000u) << c.what;
                EXPECT_EQ(s.FindButton("rgb_edit")->Caption, shownHex) << c.what;
                c.back();
                EXPECT_EQ(Middle(f, "UserDef1"), 0xFF0000u) << c.what;
                EXPECT_EQ(s.FindButton("rgb_edit")->Caption, shownHex) << c.what;
            }
        },
        "Cancel");
    ASSERT_TRUE(rig.Click("Light Sync"));
}
