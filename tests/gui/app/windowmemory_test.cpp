// What the main window keeps from one moment or one start to the next: the page it shows (and
// the empty page of the tab that has none), the repeat test text through a change of language,
// and where each kind of file dialog opens, in the program's language.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "../../support/envscope.h"
#include "../../support/mainwindowkit.h"
#include "controls/colourpicker.h"
#include "editor/formedit.h"
#include "lang/stringtable.h"
#include "pages/keyboardpages.h"

namespace rv57 {
namespace {

using test::EnvScope;
using test::MainWindowRig;

bool Shown(const TSkin* skin) {
    return skin && skin->ImageControl && skin->ImageControl->isVisible();
}

// The keyboard picture over the backlight page (made with that page).
bool PictureShown(KeyboardPages& pages) {
    KeyboardPictureView* picture = pages.Backlight().Picture();
    return picture && Shown(&picture->Skin());
}

QString StoredPage(const MainWindowRig& rig) {
    return QSettings(rig.configFolder + "config_RV57.ini", QSettings::IniFormat)
        .value("Setting/ActivePage")
        .toString();
}

TEST(MainWindowPages, TheFourthTabShowsAnEmptyPageWhateverWasShownBefore) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    TClassDeviceRV57& m = *rig.Model();
    KeyboardPages& pages = *rig.form->PagesOf(0);
    for (int before = 0; before < 3; ++before) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(rig.Click("Page" + std::to_string(before + 1)));
        ASSERT_TRUE(Shown(pages.Page(before)));
        ASSERT_TRUE(rig.Click("Page4"));
        EXPECT_TRUE(rig.Skin().IsButtonChecked("Page4"));
        for (int p = 0; p < 3; ++p) EXPECT_FALSE(Shown(pages.Page(p))) << p;
        EXPECT_FALSE(PictureShown(pages));
        EXPECT_FALSE(pages.Performance().RepeatTestEdit()->isVisible());
        // What refreshes the pages meanwhile puts nothing of them back.
        m.RefreshPages(-1);
        rig.form->ChangeLanguage(kSimplifiedChineseTable);
        rig.form->ChangeLanguage(kEnglishTable);
        for (int p = 0; p < 3; ++p) EXPECT_FALSE(Shown(pages.Page(p))) << p;
        EXPECT_FALSE(pages.Backlight().ColourEditor()->panel->isVisible());
    }
    // A page of its own shows again, with what goes over it.
    ASSERT_TRUE(rig.Click("Page2"));
    EXPECT_TRUE(Shown(pages.Page(1)));
    EXPECT_TRUE(PictureShown(pages));
    ASSERT_TRUE(rig.Click("Page1"));
    EXPECT_TRUE(Shown(pages.Page(0)));
    EXPECT_TRUE(pages.Performance().RepeatTestEdit()->isVisible());
}

TEST(MainWindowPages, TheWindowOpensOnThePageShownLast) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    // Nothing stored yet: the assignment page.
    EXPECT_EQ(rig.Model()->CurrentPage, 2);
    EXPECT_TRUE(rig.Skin().IsButtonChecked("Page3"));
    ASSERT_TRUE(rig.Click("Page1"));
    EXPECT_EQ(StoredPage(rig), "0");
    // The empty page is not one to open on.
    ASSERT_TRUE(rig.Click("Page4"));
    EXPECT_EQ(StoredPage(rig), "0");

    const QString folder = rig.programFolder;
    rig.form.reset();
    rig.shell.reset();
    MainWindowRig again({QStringLiteral("Emulate")}, true, {}, folder);
    ASSERT_TRUE(again.WaitShown());
    EXPECT_EQ(again.Model()->CurrentPage, 0);
    EXPECT_TRUE(again.Skin().IsButtonChecked("Page1"));
    EXPECT_TRUE(Shown(again.form->PagesOf(0)->Page(0)));
}

TEST(MainWindowLanguage, AChangeOfLanguageKeepsTheRepeatTestText) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    ASSERT_TRUE(rig.Click("Page1"));
    QLineEdit* edit = rig.form->PagesOf(0)->Performance().RepeatTestEdit();
    edit->setText(QStringLiteral("jjjjjjjj"));
    rig.PickMenuItem(kTraditionalChineseTable);
    ASSERT_TRUE(rig.Click("Language"));
    ASSERT_EQ(StringTableIndex(rig.shell->State().activeTable), kTraditionalChineseTable);
    EXPECT_EQ(edit->text(), QStringLiteral("jjjjjjjj"));
    EXPECT_TRUE(edit->isVisible());
    // Coming back to the page starts a new test.
    ASSERT_TRUE(rig.Click("Page2"));
    ASSERT_TRUE(rig.Click("Page1"));
    EXPECT_EQ(edit->text(), QString());
}

// Once the next file dialog is open, `act` runs on it (it must accept or reject it).
void WhenFileDialogOpen(std::function<void(QFileDialog&)> act) {
    MainWindowRig::Whenever(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
        [act] { act(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); });
}

// Notes the folder the next file dialog opens in and cancels it.
void NoteFolderAndCancel(QString& folder) {
    WhenFileDialogOpen([&folder](QFileDialog& d) {
        folder = d.directory().absolutePath();
        d.reject();
    });
}

// A home folder of the test's own, with or without a documents folder.
struct Home {
    QTemporaryDir dir;
    QString path = dir.path() + "/home";
    EnvScope home{"HOME", path.toLocal8Bit()};
    EnvScope config{"XDG_CONFIG_HOME", (path + "/.config").toLocal8Bit()};
    QString Documents() const { return path + "/Documents"; }
    Home() {
        QDir().mkpath(Documents());
        QDir().mkpath(path + "/.config");
    }
};

TEST(FileDialogs, EachKindOpensWhereItWasLeftFromOneStartToTheNext) {
    Home home;
    const QString kept = home.path + "/kept profiles";
    QDir().mkpath(kept);
    MainWindowRig rig({QStringLiteral("Emulate")}, true, {}, {}, true);
    ASSERT_TRUE(rig.WaitShown());

    // A first export opens in the documents folder, not in the program's own configuration.
    QString opened;
    WhenFileDialogOpen([&](QFileDialog& d) {
        opened = d.directory().absolutePath();
        d.setDirectory(kept);               // under the name the window suggests
        static_cast<QDialog&>(d).accept();  // QFileDialog checks the name as its Save button does
    });
    ASSERT_TRUE(rig.Click("Export"));
    EXPECT_EQ(opened, home.Documents());
    ASSERT_EQ(QDir(kept).entryList({QStringLiteral("*.RV57")}, QDir::Files).size(), 1);

    // Import is of the same kind: it opens where Export was left.
    NoteFolderAndCancel(opened);
    ASSERT_TRUE(rig.Click("Import"));
    EXPECT_EQ(opened, kept);

    // Picking a program is another kind: it starts at home and moves nothing else.
    TFormEdit* editor = rig.form->EditForm();
    NoteFolderAndCancel(opened);
    MainWindowRig::Whenever([editor] { return editor->Skin() && IsInModalLoop(editor); },
                            [&rig, editor] {
                                rig.ClickOn(editor->Skin(), "browser");
                                rig.ClickOn(editor->Skin(), "Cancel");
                            });
    ASSERT_TRUE(rig.Click("Profile Management"));
    EXPECT_EQ(opened, home.path);

    // The next start keeps the folder; one that is gone gives way to the documents folder,
    // and without one to home.
    const QString folder = rig.programFolder;
    rig.form.reset();
    rig.shell.reset();
    struct Case {
        bool keptExists, documentsExist;
        QString expected;
    };
    const Case cases[] = {
        {true, true, kept}, {false, true, home.Documents()}, {false, false, home.path}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        if (!c.keptExists) QDir(kept).removeRecursively();
        if (!c.documentsExist) QDir(home.Documents()).removeRecursively();
        MainWindowRig again({QStringLiteral("Emulate")}, true, {}, folder, true);
        ASSERT_TRUE(again.WaitShown());
        NoteFolderAndCancel(opened);
        ASSERT_TRUE(again.Click("Import"));
        EXPECT_EQ(opened, c.expected);
        again.form.reset();
        again.shell.reset();
    }
}

bool HasCjk(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

TEST(FileDialogs, SpeakTheProgramsLanguage) {
    for (const char* file : {"qtbase_zh_CN.qm", "qtbase_zh_TW.qm"})
        if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/" + file))
            GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    Home home;
    MainWindowRig rig({QStringLiteral("Emulate")}, true, {}, {}, true);
    ASSERT_TRUE(rig.WaitShown());
    struct Labels {
        QString lookIn, accept;
    };
    const auto open = [&rig] {
        Labels seen;
        WhenFileDialogOpen([&seen](QFileDialog& d) {
            seen = {d.labelText(QFileDialog::LookIn), d.labelText(QFileDialog::Accept)};
            d.reject();
        });
        EXPECT_TRUE(rig.Click("Import"));
        return seen;
    };
    const auto choose = [&rig](int table) {
        rig.PickMenuItem(table);
        EXPECT_TRUE(rig.Click("Language"));
        EXPECT_EQ(StringTableIndex(rig.shell->State().activeTable), table);
    };
    choose(kEnglishTable);
    const Labels english = open();
    EXPECT_EQ(english.lookIn, QStringLiteral("Look in:"));
    for (int table : {kSimplifiedChineseTable, kTraditionalChineseTable}) {
        SCOPED_TRACE(table);
        choose(table);
        const Labels chinese = open();
        EXPECT_TRUE(HasCjk(chinese.lookIn)) << chinese.lookIn.toStdString();
        EXPECT_TRUE(HasCjk(chinese.accept)) << chinese.accept.toStdString();
    }
    choose(kEnglishTable);
    const Labels back = open();
    EXPECT_EQ(back.lookIn, english.lookIn);
    EXPECT_FALSE(HasCjk(back.accept)) << back.accept.toStdString();
}

}  // namespace
}  // namespace rv57
