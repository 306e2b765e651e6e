// What a screen reader hears of the edits and lists the windows lay over their skins: each
// has a name, the caption of the label that names it on the skin (not a column head, a hint or
// the heading of the group it sits in), and a language change renames it.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../../support/mainwindowkit.h"
#include "editor/formedit.h"
#include "keyfunc/keyfunctions.h"
#include "lang/stringtable.h"
#include "macro/formsetup.h"
#include "updatewindow/updatewindow.h"

namespace rv57::test {
namespace {

QWidget* OpenIn(QWidget* w) {
    return w && w->isVisible() && IsInModalLoop(w) ? w : nullptr;
}

// The accessible names of the edits, lists and number fields in sight in `window`; a widget
// without a name fails the test.
std::set<QString> OverlayNames(QWidget* window) {
    std::set<QString> names;
    int seen = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool entry = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w);
        if (!entry || w->window() != window || !w->isVisible()) continue;
        ++seen;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        EXPECT_FALSE(name.trimmed().isEmpty()) << "no name: " << w->objectName().toStdString()
                                               << " (" << w->metaObject()->className() << ")";
        names.insert(name);
    }
    EXPECT_GT(seen, 0) << "nothing laid over the skin";
    return names;
}

// The caption of skin control `name` in any picture of `window`.
QString CaptionIn(QWidget* window, const char* name) {
    for (TSkinImage* image : window->findChildren<TSkinImage*>())
        if (image->Skin())
            if (const TSkinButton* b = image->Skin()->FindButton(name))
                return b->Caption.simplified();
    ADD_FAILURE() << "no control " << name;
    return {};
}

struct NamesCase {
    const char* name;
    std::function<QWidget*(MainWindowRig&)> open;
    std::function<void(MainWindowRig&)> start;
    // Labels whose captions name a widget, and labels near one that must not.
    std::vector<const char*> named, notNamed;
    // English names of widgets no label names.
    std::vector<const char*> english;
};

TEST(OverlayNames, EveryEditAndListOfEachDialogIsNamedByItsLabel) {
    const auto keyFunction = [](MenuItemId item) {
        return [item](MainWindowRig& r) {
            MainWindowRig::PickKeyFunction(item);
            r.ClickOn(r.AssignmentPage(), "Macro Button1");
        };
    };
    const auto edit = [](MainWindowRig& r) { return OpenIn(r.form->EditForm()); };
    const auto setup = [](MainWindowRig& r) { return OpenIn(r.form->SetupForm()); };
    const NamesCase cases[] = {
        {"profile manager",
         edit,
         [](MainWindowRig& r) { r.Click("Profile Management"); },
         {"Caption Hint Profile Name", "Caption Profile Path"},
         {},
         {}},
        {"light sync",
         edit,
         [](MainWindowRig& r) { r.Click("Light Sync"); },
         {},
         {},
         {"Red", "Green", "Blue"}},
        {"macro manager",
         setup,
         keyFunction(MenuItemId::MacroManagement),
         {"Caption Macro Name", "Caption Macro Data", "Caption Edit Times", "Caption Delay Fixed"},
         {"Caption Key SeqEx NO", "Caption Insert Option"},
         {"Macros"}},
        {"launch program",
         edit,
         keyFunction(MenuItemId::AssignLaunch),
         {"Hint Caption"},
         {"Hint1 Caption"},
         {}},
        {"repeated key",
         setup,
         keyFunction(MenuItemId::KeyboardRepeat),
         {"Button Caption", "Speed Caption", "Times Caption"},
         {"Speed Hint Caption"},
         {}},
        {"hot key", setup, keyFunction(MenuItemId::HotKey), {"Caption Single Key"}, {}, {}},
    };
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    rig.SeedMacros({{QStringLiteral("Jump"), {0x2001, 0x6001}}});
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        MainWindowRig::Whenever(
            [&] { return c.open(rig) != nullptr; },
            [&] {
                ran = true;
                QWidget* dialog = c.open(rig);
                const std::set<QString> names = OverlayNames(dialog);
                for (const char* label : c.named)
                    EXPECT_TRUE(names.count(CaptionIn(dialog, label))) << label;
                for (const char* label : c.notNamed)
                    EXPECT_FALSE(names.count(CaptionIn(dialog, label))) << label;
                for (const char* english : c.english)
                    EXPECT_TRUE(names.count(QString::fromLatin1(english))) << english;
                EndModalLoop(dialog, kModalCancel);
            });
        c.start(rig);
        EXPECT_TRUE(ran);
    }
}

TEST(OverlayNames, TheMainWindowsFieldsAreNamedAndALanguageChangeRenamesThem) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.WaitShown());
    ASSERT_TRUE(rig.Click("Page1"));
    const QString english = CaptionIn(rig.form.get(), "Test Repeat Caption");
    ASSERT_FALSE(english.isEmpty());
    EXPECT_TRUE(OverlayNames(rig.form.get()).count(english));

    rig.PickMenuItem(kTraditionalChineseTable);
    ASSERT_TRUE(rig.Click("Language"));
    const QString chinese = CaptionIn(rig.form.get(), "Test Repeat Caption");
    ASSERT_NE(chinese, english);
    const std::set<QString> names = OverlayNames(rig.form.get());
    EXPECT_TRUE(names.count(chinese));
    EXPECT_FALSE(names.count(english));
}

}  // namespace
}  // namespace rv57::test
