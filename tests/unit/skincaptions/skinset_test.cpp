// The default skin set as the build writes it into the program folder: every window the program
// opens loads with the engine, has each control the window code addresses by name, state
// pictures of one size, an outline that shapes the window, and controls on the picture.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "../../support/qtapp.h"
#include "common/keyboardkeys.h"
#include "skin/bmpmask.h"
#include "skin/skinfile.h"

namespace {

using Names = std::vector<std::string>;

QString SkinsFolder() {
    return QStringLiteral(RV57_PROGRAM_DIR "/skins/");
}

Names Numbered(const std::string& prefix, int first, int last, const std::string& suffix = {}) {
    Names out;
    for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

Names Join(std::initializer_list<Names> parts) {
    Names out;
    for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The controls each window's code addresses by name.
struct Window {
    const char* file;
    Names names;
};

const Names kKeys(rv57::kKeyboardKeyNames.begin(), rv57::kKeyboardKeyNames.end());

Names SideLights() {
    Names out;
    for (int i = 1; i <= 16; ++i)
        for (const char* part : {"", "-1", "-2", "-3"})
            out.push_back("SIDE_LED" + std::to_string(i) + part);
    return out;
}

// Every dialog has its title, its two answers and the close box.
const Names kDialog = {"Caption Title", "Ok", "Cancel", "Exit"};
const Names kFire = {"Button Caption",     "Speed Caption", "Times Caption", "Speed Hint Caption",
                     "Times Hint Caption", "speed",         "times",         "btn"};
const Names kTextEntry = {"Hint Caption", "Hint1 Caption", "Gaming path to executeable"};
const Names kPicker = {"red",
                       "green",
                       "blue",
                       "red_caption",
                       "green_caption",
                       "blue_caption",
                       "red_edit",
                       "green_edit",
                       "blue_edit",
                       "color_select",
                       "color_select_bar",
                       "UserDef1",
                       "UserDef2",
                       "UserDef3",
                       "UserDef4",
                       "UserDef5",
                       "UserDef6",
                       "UserDef7",
                       "UserDef8",
                       "UserDef9",
                       "current color",
                       "rgb_edit",
                       "AppendToUser",
                       "Color Preview R Caption",
                       "Color Preview G Caption",
                       "Color Preview B Caption"};

const std::vector<Window>& Windows() {
    static const std::vector<Window> windows = {
        {"skin_main.ini", Join({{"Min",
                                 "Exit",
                                 "Ok",
                                 "Apply",
                                 "Cancel",
                                 "Help",
                                 "Web",
                                 "Page Pos",
                                 "Language",
                                 "Prev Device Page",
                                 "Next Device Page",
                                 "Profile Select",
                                 "Profile Management",
                                 "Update Tool",
                                 "Device Select Popup",
                                 "RESET DEFAULT",
                                 "Reset",
                                 "Import",
                                 "Export",
                                 "Light Sync",
                                 "Update Button",
                                 "Device Caption1",
                                 "Device Caption",
                                 "Page Caption",
                                 "SW/FW Version",
                                 "SW Version",
                                 "HW Version",
                                 "Not Support Caption",
                                 "Device Image"},
                                Numbered("Page", 1, 4)})},
        {"RV57\\skin_performance.ini",
         {"Key Mode Caption", "Key Std Mode Caption", "Key Game Mode Caption", "Key Std Mode",
          "Key Game Mode", "Repeat Delay Caption", "Slow Caption", "Fast Caption", "Repeat Delay",
          "Repeat Speed Caption", "Repeat Speed Slow Caption", "Repeat Speed Fast Caption",
          "Repeat Speed", "Test Repeat Caption", "Repeat Delay Test"}},
        {"RV57\\skin_assignment.ini",
         Join({Numbered("Macro Button", 1, 10),
               Numbered("MacroExtRect", 1, 10),
               Numbered("MacroLabel", 1, 10),
               {"Macro Button Caption", "G Mode Function Caption", "G Mode On Caption",
                "G Mode Off Caption", "G Mode On", "G Mode Off", "G Mode Option Dis Alt_Tab",
                "G Mode Option Dis Alt_F4", "G Mode Option Dis Shift_Tab",
                "G Mode Option Swap WASD", "G Mode Option Dis win"}})},
        {"RV57\\skin_backlight.ini", Join({{"Backlight Effect Caption",
                                            "LightEffect",
                                            "LightEffect UserMode",
                                            "Backlight Effect",
                                            "Backlight Effect UserMode",
                                            "SideLightEffectCaption",
                                            "Side Backlight Effect",
                                            "Side Basic Color Caption",
                                            "Side Brightness Caption",
                                            "Side Speed Caption",
                                            "Side Brightness",
                                            "Side Speed",
                                            "Basic Color Caption",
                                            "Color Preview R Caption",
                                            "Color Preview G Caption",
                                            "Color Preview B Caption",
                                            "Color Preview Caption",
                                            "Color Preview",
                                            "Color Preview R",
                                            "Color Preview G",
                                            "Color Preview B",
                                            "Brightness Caption",
                                            "Brightness Dark Caption",
                                            "Brightness Light Caption",
                                            "Brightness",
                                            "Speed Caption",
                                            "Speed Slow Caption",
                                            "Speed Fast Caption",
                                            "Speed",
                                            "Color Select Panel",
                                            "Color Select Panel1",
                                            "Color Preview Edit R",
                                            "Color Preview Edit G",
                                            "Color Preview Edit B",
                                            "Keyboard Pos"},
                                           Numbered("Side Basic Color", 1, 9),
                                           Numbered("Basic Color", 1, 9)})},
        {"RV57\\skin_keyboard.ini",
         Join({kKeys,
               {"KEY_ENTER_EXT", "STATE_LED_WIN_LOCK", "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK",
                "STATE_LED_SCROLL_LOCK", "STATE_LED_BTL"},
               SideLights()})},
        {"skin_message.ini",
         {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Cancel", "Exit"}},
        {"skin_message_hint.ini",
         {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Exit"}},
        {"skin_update_hint.ini",
         Join({{"Caption Title", "Update", "Download", "Cancel"}, Numbered("DeviceSel", 1, 10)})},
        {"skin_update_exe.ini",
         {"Caption Title", "Caption Path", "Close", "Exit", "Borwse", "local file name",
          "ProgressBar", "Caption State", "Caption Download FileName", "Caption Hint"}},
        {"skin_shortcut.ini",
         {"Caption Title", "Ok", "Cancel", "Exit", "None", "Ctrl", "Shift", "Alt", "Win+",
          "Caption Single Key", "Single Key"}},
        {"skin_fire_button.ini", Join({kDialog, kFire})},
        {"skin_fire_keyboard.ini", Join({kDialog, kFire})},
        {"skin_select_macro.ini",
         Join({kDialog,
               {"Macro Select", "Repeat Times", "Repeat Always", "Repeat Break",
                "Caption Macro Select", "Caption Repeat Times", "Caption Repeat Always",
                "Caption Repeat Break"}})},
        {"skin_macro_manager.ini", Join({kDialog,
                                         {"Macro_Item_Insert",
                                          "BUTTON_Start_Record",
                                          "BUTTON_Record_Start",
                                          "BUTTON_Record_Stop",
                                          "Macro_Select",
                                          "Caption Macro Select",
                                          "Edit_Macro_Name",
                                          "Caption Macro Name",
                                          "Caption Insert Option",
                                          "BUTTON_LoopTimes",
                                          "BUTTON_LoopTimes_Until_Press",
                                          "BUTTON_LoopTimes_Until_Release",
                                          "Caption Edit Times",
                                          "Caption BUTTON_LoopTimes_Until_Press",
                                          "Caption BUTTON_LoopTimes_Until_Release",
                                          "Edit_Times",
                                          "Caption Delay Time",
                                          "Caption Edit Delay",
                                          "BUTTON_Delay_ON",
                                          "BUTTON_Delay_OFF",
                                          "BUTTON_Delay_ON_FIXED",
                                          "Caption Delay On",
                                          "Caption Delay Off",
                                          "Caption Delay Fixed",
                                          "Edit_Fixed_Delay",
                                          "Caption Record Mode",
                                          "Record Before",
                                          "Record After",
                                          "Caption Record Before",
                                          "Caption Record After",
                                          "BUTTON_List_MacroName",
                                          "BUTTON_List_key_sequence_ex",
                                          "BUTTON_List_key_sequence_ex_No",
                                          "BUTTON_List_key_sequence_ex_Device",
                                          "BUTTON_List_key_sequence_ex_Action",
                                          "BUTTON_List_key_sequence_ex_Key",
                                          "Caption Key SeqEx NO",
                                          "Caption Key SeqEx Device",
                                          "Caption Key SeqEx Action",
                                          "Caption Key SeqEx Key",
                                          "Caption Macro Data",
                                          "BUTTON_Delay_ON_OFF",
                                          "BUTTON_New",
                                          "BUTTON_Delete",
                                          "BUTTON_Copy",
                                          "BUTTON_ExportMacro",
                                          "BUTTON_ImportMacro",
                                          "Insert_Delay",
                                          "Macro_Item_Delete",
                                          "Macro_Item_Delete_All",
                                          "Macro_Item_Up",
                                          "Macro_Item_Down",
                                          "Page Insert Option"}})},
        {"skin_macro_insert.ini",
         {"Ok", "Cancel", "BUTTON_Start_Record", "Insert Mode Select", "BUTTON_Delay_ON",
          "BUTTON_Delay_OFF", "BUTTON_Delay_ON_FIXED", "Caption Delay On", "Caption Delay Off",
          "Caption Delay Fixed", "Edit_Fixed_Delay", "Page Insert Option"}},
        {"skin_macro_insert_delay.ini", {"Caption Delay Fixed", "Edit_Fixed_Delay"}},
        {"skin_lanuch_program.ini", Join({kDialog, kTextEntry, {"browser"}})},
        {"skin_send_string.ini", Join({kDialog, kTextEntry})},
        {"skin_profile_manager.ini",
         Join({kDialog,
               {"Caption Profile List", "Caption Profile Item", "Caption Profile Name",
                "Caption Hint Profile Name", "Caption Profile Path", "Profile Apply", "Import",
                "Export", "browser", "Profile name", "Gaming path to executeable"},
               Numbered("Profile", 1, 5),
               Numbered("Profile", 1, 5, "_1")})},
        {"skin_color_choice.ini", Join({kDialog, kPicker})},
        {"skin_colorEx_choice.ini", Join({kDialog, kPicker})},
        {"skin_synchronize.ini",
         Join({kDialog, kPicker, {"Light Effect Caption",     "Led Setup Caption",
                                  "Led RGB Mode Caption",     "Led Single Mode Caption",
                                  "Light Speed Caption",      "Light Speed Slow Caption",
                                  "Light Speed Fast Caption", "Light Bright Caption",
                                  "Light Bright Off Caption", "Light Bright Bright Caption",
                                  "Caption UserDef",          "Caption current color",
                                  "Light Effect Select",      "Led RGB Mode",
                                  "Led Single Mode",          "Light Speed TrackBar",
                                  "Light Bright TrackBar",    "Device Icon Keyboard",
                                  "Device Icon Mouse",        "Device Icon MousePad",
                                  "Device Icon Headset",      "Device Icon Speaker",
                                  "Device Icon Chassis",      "Device Icon Fan",
                                  "Device Icon Hub"}})},
    };
    return windows;
}

class SkinSet : public ::testing::TestWithParam<Window> {
protected:
    void SetUp() override { rv57::test::EnsureGuiApp(); }
};

TEST_P(SkinSet, LoadsWithEveryNamedControlInsideItsPicture) {
    const Window& w = GetParam();
    const auto skin = rv57::LoadSkinDescription(SkinsFolder(), QString::fromLatin1(w.file));
    ASSERT_TRUE(skin) << w.file << " does not load";
    const QSize size = skin->normal.size();
    ASSERT_FALSE(size.isEmpty());

    for (const std::string& name : w.names) {
        const auto it =
            std::find_if(skin->controls.begin(), skin->controls.end(),
                         [&](const rv57::SkinControlEntry& c) { return c.name == name; });
        EXPECT_NE(it, skin->controls.end()) << w.file << " lacks \"" << name << "\"";
    }
    for (const rv57::SkinControlEntry& c : skin->controls) {
        EXPECT_FALSE(c.rect.IsEmpty()) << c.name;
        EXPECT_TRUE(c.rect.Left >= 0 && c.rect.Top >= 0 && c.rect.Right <= size.width() &&
                    c.rect.Bottom <= size.height())
            << w.file << ": \"" << c.name << "\" leaves the picture";
    }
}

TEST_P(SkinSet, StatePicturesMatchTheNormalPicture) {
    const Window& w = GetParam();
    const auto skin = rv57::LoadSkinDescription(SkinsFolder(), QString::fromLatin1(w.file));
    ASSERT_TRUE(skin);
    const QSize size = skin->normal.size();
    const std::pair<const char*, const QImage*> states[] = {{"Over", &skin->over.Image()},
                                                            {"Down", &skin->down.Image()},
                                                            {"Disable", &skin->disabled.Image()},
                                                            {"Hide", &skin->hidden.Image()}};
    for (const auto& [key, image] : states) {
        ASSERT_FALSE(image->isNull()) << w.file << " has no " << key << " picture";
        EXPECT_EQ(image->size(), size) << w.file << " " << key;
    }
    if (!skin->colorMask.Image().isNull()) {
        EXPECT_EQ(skin->colorMask.Image().size(), size) << w.file;
    }
}

TEST_P(SkinSet, MaskShapesTheWindow) {
    const Window& w = GetParam();
    const auto skin = rv57::LoadSkinDescription(SkinsFolder(), QString::fromLatin1(w.file));
    ASSERT_TRUE(skin);
    ASSERT_FALSE(skin->maskFile.isEmpty()) << w.file << " names no Mask";
    const rv57::MaskReadResult mask = rv57::ReadMaskBmpFile(skin->maskFile);
    ASSERT_TRUE(mask.bitmap) << w.file << ": Mask unreadable";
    const rv57::MaskBitmap& m = *mask.bitmap;
    ASSERT_EQ(m.width, skin->normal.width());
    ASSERT_EQ(m.height, skin->normal.height());
    const QRegion region = rv57::MaskRegion(m, 0xFFFFFF);
    EXPECT_TRUE(region.contains(QPoint(m.width / 2, m.height / 2)))
        << w.file << ": the middle is outside";
    // Windows of their own have rounded corners; the device pages, the keyboard picture and the
    // macro manager's insert pages sit inside another window and stay rectangular.
    const QString file = QString::fromLatin1(w.file);
    const bool ownWindow = !file.startsWith(QLatin1String("RV57")) &&
                           !file.startsWith(QLatin1String("skin_macro_insert"));
    EXPECT_EQ(region.contains(QPoint(0, 0)), !ownWindow) << w.file;
    EXPECT_EQ(region.contains(QPoint(m.width - 1, m.height - 1)), !ownWindow) << w.file;
}

INSTANTIATE_TEST_SUITE_P(DefaultSkins, SkinSet, ::testing::ValuesIn(Windows()),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             std::string n;
                             for (char ch : std::string(info.param.file))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
                             return n;
                         });

TEST(SkinSetFiles, TintedKeysHaveMarksAndPicturesOutsideWindowsExist) {
    rv57::test::EnsureGuiApp();
    const auto kb =
        rv57::LoadSkinDescription(SkinsFolder(), QStringLiteral("RV57\\skin_keyboard.ini"));
    ASSERT_TRUE(kb);
    ASSERT_FALSE(kb->colorMask.Image().isNull());
    // Every lit key, state light and side light has marked pixels for its tint; G6 to G10 are
    // kept as places only.
    for (const rv57::SkinControlEntry& c : kb->controls) {
        const bool media =
            c.name == "KEY_MUTE" || c.name == "KEY_PREV_TRACK" || c.name == "KEY_PLAY_PAUSE" ||
            c.name == "KEY_NEXT_TRACK" || c.name == "KEY_SCROLL_FUNC" || c.name == "KEY_G6" ||
            c.name == "KEY_G7" || c.name == "KEY_G8" || c.name == "KEY_G9" || c.name == "KEY_G10";
        if (media) continue;
        int marked = 0;
        for (int y = c.rect.Top; y < c.rect.Bottom; ++y)
            for (int x = c.rect.Left; x < c.rect.Right; ++x)
                if ((rv57::SkinPixel(kb->colorMask.Image(), x, y) & 0xF0F0F0) == 0) ++marked;
        EXPECT_GT(marked, c.rect.Width() * c.rect.Height() / 4) << c.name;
    }

    // Slider thumbs: the key colour sits where the engine reads it, and the knob is not it.
    for (int i = 0; i < 8; ++i) {
        const QImage& arrow = kb->arrows[std::size_t(i)];
        ASSERT_FALSE(arrow.isNull()) << rv57::kArrowFiles[std::size_t(i)];
        EXPECT_EQ(kb->arrowKeyColors[std::size_t(i)], 0xFF00FFu)
            << rv57::kArrowFiles[std::size_t(i)];
        EXPECT_NE(rv57::SkinPixel(arrow, arrow.width() / 2, arrow.height() / 2), 0xFF00FFu);
    }

    const QImage bar = rv57::LoadSkinImage(SkinsFolder() + QStringLiteral("ScrollBar.bmp"));
    EXPECT_EQ(bar.size(), QSize(144, 54));
    const auto main = rv57::LoadSkinDescription(SkinsFolder(), QStringLiteral("skin_main.ini"));
    ASSERT_TRUE(main);
    auto rectOf = [&](const rv57::SkinDescription& d, const std::string& name) {
        for (const auto& c : d.controls)
            if (c.name == name) return QSize(c.rect.Width(), c.rect.Height());
        return QSize();
    };
    EXPECT_EQ(rv57::LoadSkinImage(SkinsFolder() + QStringLiteral("RV57/Device_Image.bmp")).size(),
              rectOf(*main, "Device Image"));
    for (const char* f : {"Main_UpdateToolButton_normal.bmp", "Main_UpdateToolButton_over.bmp",
                          "Main_UpdateToolButton_down.bmp", "Main_UpdateToolButton-1_normal.bmp",
                          "Main_UpdateToolButton-1_over.bmp", "Main_UpdateToolButton-1_down.bmp"})
        EXPECT_EQ(rv57::LoadSkinImage(SkinsFolder() + QLatin1String(f)).size(),
                  rectOf(*main, "Update Tool"))
            << f;
    for (const char* f : {"Macro_RepeatEdit.bmp", "Macro_DelayEdit.bmp"})
        EXPECT_FALSE(rv57::LoadSkinImage(SkinsFolder() + QLatin1String(f)).isNull()) << f;
    for (const char* f : {"Icon.ico", "IconUnplug.ico"}) {
        QImage icon(QStringLiteral(RV57_PROGRAM_DIR "/") + QLatin1String(f));
        EXPECT_FALSE(icon.isNull()) << f;
    }
}

}  // namespace
