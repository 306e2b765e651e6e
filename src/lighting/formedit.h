#pragma once
// TFormEdit: one borderless form for the editor's skinned dialogs. The text entry dialog asks
// for a program path or a text for a key; the game profile manager names the five profiles and
// links each to a game's program. Each opening builds a new skin on the form and shows it
// modally.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "lighting/profileblock.h"
#include "skin/skin.h"

class QLineEdit;
class QKeyEvent;

namespace rv57 {

class FileDialogs;
class RuntimeControls;

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    // What the profile manager asks of the main window.
    struct Host {
        // Mode 1 applies the caller's block to the device; -1 reads it again from the device.
        std::function<int(int mode)> openProfileManager;
        std::function<void(int profile)> importProfile;
        std::function<void(int profile)> exportProfile;
    };

    TFormEdit(RuntimeControls& controls, FileDialogs& dialogs, Host host);
    ~TFormEdit() override;

    // The text entry dialog; 1 OK, 2 cancelled. The result is EditExeName()'s text.
    int ShowTextEntry(const QString& skinFile, const QString& name, const QString& text,
                      const QString& title, const QString& prompt, const QString& hint);
    // The profile manager on `block`; 1 OK (the block was updated), 2 cancelled. An empty
    // rectangle centres the dialog over the main window.
    int ShowProfileManager(const QString& skinFile, ProfileBlock* block, const QRect& rect);

    QLineEdit* EditName() const { return TntEditName; }
    QLineEdit* EditExeName() const { return TntEditExeName; }
    TSkin* Skin() const { return skin_.get(); }
    TSkinImage* Image() const { return Image1; }
    const ProfileBlock& Block() const { return profileBlock_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Mode { None, TextEntry, ProfileManager };

    bool OpenSkin(const QString& skinFile);
    int RunDialog();
    void SkinEvent(TSkin* skin, TSkinButton* control);
    bool FieldKey(QLineEdit* edit, QKeyEvent* key);
    void StoreName();
    void ShowStoredName();
    void StorePath();
    void ShowStoredPath();
    void ShowProfile(int k);
    void Browse();
    int Current() const;
    void StyleButton(std::string_view name, int textId);

    RuntimeControls& controls_;
    FileDialogs& dialogs_;
    Host host_;
    TSkinImage* Image1 = nullptr;
    QLineEdit* TntEditName = nullptr;
    QLineEdit* TntEditExeName = nullptr;
    std::unique_ptr<TSkin> skin_;
    ProfileBlock profileBlock_;
    ProfileBlock* profileTarget_ = nullptr;
    Mode mode_ = Mode::None;
};

}  // namespace rv57
