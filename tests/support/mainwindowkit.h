#pragma once
// The main window started as the program starts it: a program folder of its own (the built
// skins beside it, the configuration folder created at start), a runtime folder of its own for
// the single-instance lock, the emulated keyboard on an in-process bus, the shell and TForm1.
// Tests drive the real window by skin control names with synthetic mouse events, answer its
// message boxes and menus, and script its file dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow.h"
#include "common/wait.h"
#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"
#include "keyboard/rv57device.h"
#include "keyfunc/keyfunctions.h"
#include "keyfunc/keyrecord.h"
#include "keyfunc/macrostore.h"
#include "qtapp.h"
#include "shell/shell.h"
#include "skin/skinmessage.h"
#include "skin/skinruntime.h"

namespace rv57::test {

// The mouse and window state the skins read, as the test sets it.
class RigInput : public SkinInput {
public:
    bool button = false;
    bool control = false;    // the Control key is held
    bool foreground = true;  // the program's windows count as in front
    QPoint cursor{-1000, -1000};
    bool PrimaryButtonDown() const override { return button; }
    bool ControlKeyDown() const override { return control; }
    QPoint CursorPos() const override { return cursor; }
    bool IsForeground(const QWidget*) const override { return foreground; }
    QWidget* WindowAt(const QPoint&) const override { return nullptr; }
};

// File dialogs that answer from a queue (an empty answer is a cancel) and remember what they
// were asked.
class ScriptedDialogs : public FileDialogs {
public:
    std::deque<QString> answers;
    QString lastFilter, lastExtension, lastFileName;
    std::optional<FilePurpose> lastPurpose;
    int opened = 0;
    // Runs while a dialog is open, as events the dialog lets through would (once).
    std::function<void()> whileOpen;
    QString GetOpenFileName(FilePurpose purpose, const QString& filter,
                            const QString& ext) override {
        return Next(purpose, filter, ext, {});
    }
    QString GetSaveFileName(FilePurpose purpose, const QString& filter, const QString& ext,
                            const QString& name) override {
        return Next(purpose, filter, ext, name);
    }

private:
    QString Next(FilePurpose purpose, const QString& filter, const QString& ext,
                 const QString& name) {
        ++opened;
        lastPurpose = purpose;
        lastFilter = filter, lastExtension = ext, lastFileName = name;
        if (auto run = std::exchange(whileOpen, nullptr)) run();
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

class MainWindowRig {
public:
    // `plugged`: the emulated keyboard is on the bus from the start.
    // `prepare` may change the program folder before the start; `folder` names a program folder
    // to start in again (its configuration from an earlier start), instead of a fresh one.
    // `realFileDialogs`: the window opens Qt's file dialogs, as the program does, instead of
    // scripted ones (`dialogs` is then null).
    explicit MainWindowRig(QStringList parameters = {QStringLiteral("Emulate")},
                           bool plugged = true,
                           const std::function<void(const QString& programFolder)>& prepare = {},
                           const QString& folder = {}, bool realFileDialogs = false) {
        EnsureGuiApp();
        SetApplicationEnding(false);
        SetSkinInput(&input);
        QDir(dir.path()).mkdir("run");
        QFile::setPermissions(dir.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toLocal8Bit());
        programFolder = folder.isEmpty() ? dir.filePath("prog") + "/" : folder;
        QDir().mkpath(programFolder);
        QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins"), programFolder + "skins");
        QFile::link(QStringLiteral(RV57_PROGRAM_DIR "/skins@2x"), programFolder + "skins@2x");
        if (prepare) prepare(programFolder);
        configFolder = programFolder + "config/";

        auto owned = std::make_unique<EmulatedBus>();
        bus = owned.get();
        kbd = std::make_shared<EmulatedRv57>();
        if (plugged) slot = bus->Plug(kbd);
        shell =
            std::make_unique<AppShell>(programFolder + "rv57", parameters, std::move(owned), [] {
                std::vector<std::unique_ptr<TClassDevice>> devices;
                devices.push_back(std::make_unique<TClassDeviceRV57>());
                return devices;
            });
        std::unique_ptr<ScriptedDialogs> d;
        if (!realFileDialogs) {
            d = std::make_unique<ScriptedDialogs>();
            dialogs = d.get();
        }
        form = std::make_unique<TForm1>(*shell, std::move(d));
        if (form->Constructed()) form->PostInit();
    }
    ~MainWindowRig() {
        form.reset();
        shell.reset();
        DestroyFormHint();
        SetSkinInput(nullptr);
        SetApplicationEnding(false);
    }

    TSkin& Skin() const { return *form->MainSkin(); }
    TClassDeviceRV57* Model() const {
        return dynamic_cast<TClassDeviceRV57*>(shell->State().GetDevice(0));
    }
    bool WaitShown(bool shown = true, int ms = 5000) {
        return WaitUntil([&] { return form->isVisible() == shown; }, ms) == WaitResult::Done;
    }

    // A click on the skin control `name` of the main window, as the mouse gives it.
    bool Click(const std::string& name) { return ClickIn(Skin(), *form->Image(), name); }

    // A click on the skin control `name` of a page or dialog skin, on the picture the skin
    // draws in, with the mouse state the skins read following it; false without a skin or
    // without a visible control of that name.
    bool ClickOn(TSkin* skin, const std::string& name) {
        return skin && ClickIn(*skin, *skin->ImageControl, name, &input);
    }
    bool ClickOn(TSkin& skin, const std::string& name) { return ClickOn(&skin, name); }

    // The keyboard's key assignment page (its key buttons and "Macro Button1").
    TSkin& AssignmentPage() const { return *dynamic_cast<TSkin*>(Model()->Pages[2].get()); }

    // Writes the macro store file the macro manager loads when it opens: one macro of each
    // name with the given event words.
    void SeedMacros(const std::vector<std::pair<QString, std::vector<std::uint16_t>>>& macros) {
        MacroStore store(configFolder);
        store.LoadMacroStore(false);
        for (const auto& [name, words] : macros) {
            KeyRecord r;
            r.SetAction(GetMacroTemplate());
            r.SetEvents(std::span<const std::uint16_t>(words));
            ASSERT_GE(store.AppendMacro(name, r), 0);
        }
        ASSERT_TRUE(store.SaveMacroStore().IsOk());
    }

    static bool ClickIn(TSkin& skin, QWidget& image, const std::string& name,
                        RigInput* input = nullptr) {
        const TSkinButton* b = skin.FindButton(name);
        if (!b || !b->Visible) return false;
        const QPoint p((b->HitArea.Left + b->HitArea.Right) / 2,
                       (b->HitArea.Top + b->HitArea.Bottom) / 2);
        const QPoint global = image.mapToGlobal(p);
        for (auto [type, down] :
             {std::pair{QEvent::MouseMove, false}, std::pair{QEvent::MouseButtonPress, true},
              std::pair{QEvent::MouseButtonRelease, false}}) {
            if (input) input->cursor = global, input->button = down;
            QMouseEvent e(type, QPointF(p), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&image, &e);
        }
        return true;
    }

    // Answers the next message box with its "Ok" or "Cancel" once it is open; `seen` gets the
    // box's main message.
    void AnswerMessage(const std::string& button, QString* seen = nullptr) {
        Whenever([] { return FormHint().MessageSkin && IsInModalLoop(&FormHint()); },
                 [this, button, seen] {
                     TFormHint& f = FormHint();
                     if (seen) *seen = f.MessageSkin->FindButton("Caption Message")->Caption;
                     ClickOn(f.MessageSkin.get(), button);
                 });
    }

    // Picks the item with tag `tag` of the next popup menu once it is open; `captions` gets
    // its item texts.
    void PickMenuItem(int tag, QStringList* captions = nullptr) {
        Whenever([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                 [tag, captions] {
                     auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                     QAction* pick = nullptr;
                     for (QAction* a : menu->actions()) {
                         if (captions) captions->push_back(a->text());
                         if (a->data().toInt() == tag) pick = a;
                     }
                     if (!pick) {
                         menu->close();
                         return;
                     }
                     menu->setActiveAction(pick);
                     QTest::keyClick(menu, Qt::Key_Return);
                 });
    }

    // Picks `item` from the key function menu once it is open, through its submenu when it has
    // one, as a user does with the keyboard; `opened` first sees the open menu.
    static void PickKeyFunction(MenuItemId item, std::function<void(QMenu& root)> opened = {}) {
        Whenever([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                 [item, opened] {
                     auto* root = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                     if (opened) opened(*root);
                     const auto find = [](QMenu* menu, MenuItemId id) -> QAction* {
                         for (QAction* a : menu->actions())
                             if (a->data().toInt() == static_cast<int>(id)) return a;
                         return nullptr;
                     };
                     const MenuItem& m = GetMenuItem(item);
                     if (m.parent == MenuItemId::None) {
                         root->setActiveAction(find(root, item));
                         QTest::keyClick(root, Qt::Key_Return);
                         return;
                     }
                     QAction* sub = find(root, m.parent);
                     if (!sub || !sub->menu()) {
                         ADD_FAILURE() << "no submenu for the item";
                         root->close();
                         return;
                     }
                     QMenu* submenu = sub->menu();
                     root->setActiveAction(sub);
                     QTest::keyClick(root, Qt::Key_Right);
                     Whenever([submenu] { return submenu->isVisible(); },
                              [submenu, item, find] {
                                  submenu->setActiveAction(find(submenu, item));
                                  QTest::keyClick(submenu, Qt::Key_Return);
                              });
                 });
    }

    // Runs `act` once `ready` holds (checked every 10 ms inside whatever loop runs then).
    static void Whenever(std::function<bool()> ready, std::function<void()> act) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
            if (!ready()) return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }

    QTemporaryDir dir;
    QString programFolder, configFolder;
    RigInput input;
    EmulatedBus* bus = nullptr;
    std::shared_ptr<EmulatedRv57> kbd;
    int slot = -1;
    std::unique_ptr<AppShell> shell;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TForm1> form;
};

}  // namespace rv57::test
