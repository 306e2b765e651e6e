// The default skin set as the build writes it into the program folder: every window the program
// opens loads with the engine, has each control the window code addresses by name, state
// pictures of one size, an outline that shapes the window, and controls on the picture.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../../support/qtapp.h"
#include "app/mainskinnames.h"
#include "common/keyboardkeys.h"
#include "editor/editorskinnames.h"
#include "macro/macroskinnames.h"
#include "pages/backlighttables.h"
#include "pages/pageskinnames.h"
#include "skin/bmpmask.h"
#include "skin/messageskinnames.h"
#include "skin/skinfile.h"
#include "updatewindow/updateskinnames.h"

namespace {

using Names = std::vector<std::string>;

QString SkinsFolder() {
    return QStringLiteral(RV57_PROGRAM_DIR "/skins/");
}

Names Join(std::initializer_list<Names> parts) {
    Names out;
    for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A skin file and the controls the code addresses in it.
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

// Every window's own list of the names it addresses, by skin file, and the skins whose names
// come from elsewhere: the keyboard picture's keys and lights and the colour choice dialogs.
const std::vector<Window>& Windows() {
    static const std::vector<Window> windows = [] {
        std::vector<Window> out;
        auto add = [&out](const char* file, const Names& names) {
            auto it = std::find_if(out.begin(), out.end(), [&](const Window& w) {
                return std::string_view(w.file) == file;
            });
            if (it == out.end()) it = out.insert(out.end(), Window{file, {}});
            it->names.insert(it->names.end(), names.begin(), names.end());
        };
        for (std::span<const rv57::SkinNameList> table :
             {std::span<const rv57::SkinNameList>(rv57::mainskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::performanceskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::assignmentskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::backlightskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::messageskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::updateskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::macroskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::profileskin::kSkinNames),
              std::span<const rv57::SkinNameList>(rv57::lightsyncskin::kSkinNames)})
            for (const rv57::SkinNameList& list : table)
                add(list.file, Names(list.names.begin(), list.names.end()));
        add("RV57\\skin_keyboard.ini",
            Join({kKeys,
                  Names(rv57::kStateLedControls.begin(), rv57::kStateLedControls.end()),
                  {rv57::kEnterKeyLowerPart},
                  SideLights()}));
        add("skin_color_choice.ini", Join({kDialog, kPicker}));
        add("skin_colorEx_choice.ini", Join({kDialog, kPicker}));
        return out;
    }();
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
    const auto mask = rv57::ReadMaskFile(skin->maskFile);
    ASSERT_TRUE(mask.IsOk()) << w.file << ": " << mask.Err().Reason();
    const rv57::MaskBitmap& m = mask.Value();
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
