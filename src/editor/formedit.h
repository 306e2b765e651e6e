#pragma once
// TFormEdit: one borderless form for the editor's skinned dialogs. The text entry dialog asks
// for a program path or a text for a key; the game profile manager names the five profiles and
// links each to a game's program. Each opening builds a new skin on the form and shows it
// modally.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "device/lightsyncdata.h"
#include "platform/steamlibrary.h"
#include "shell/flatpakapps.h"
#include "shell/profileblock.h"
#include "skin/skin.h"

class QLineEdit;
class QKeyEvent;
class QMenu;
class QTimer;

namespace rv57 {

class FileDialogs;
class RuntimeControls;
struct ColourPicker;

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    // What the profile manager asks of the main window.
    struct Host {
        // Mode 1 applies the caller's block to the device; -1 reads it again from the device.
        std::function<int(int mode)> openProfileManager;
        std::function<void(int profile)> importProfile;
        std::function<void(int profile)> exportProfile;
        // Opens a menu at a skin element; a picked item's tag goes to the handler.
        std::function<void(QMenu*, TSkin*, std::string_view, const std::function<void(int)>&)>
            popupAtElement;
        // Pushes light-sync data (null: leave light sync) to the devices; answers how many.
        std::function<int(const LightSyncData*, bool commit, bool preview, int type)>
            applyLightSync;
        // Sends the tick to every device and restarts the tick timer.
        std::function<void()> sendTick;
        // The device types with light sync that are present now.
        std::function<int()> presentTypes;
    };

    TFormEdit(RuntimeControls& controls, FileDialogs& dialogs, Host host);
    ~TFormEdit() override;

    // The text entry dialog; 1 OK, 2 cancelled. The result is EditExeName()'s text.
    int ShowTextEntry(const QString& skinFile, const QString& name, const QString& text,
                      const QString& title, const QString& prompt, const QString& hint);
    // The profile manager on `block`; 1 OK (the block was updated), 2 cancelled. An empty
    // rectangle centres the dialog over the main window.
    int ShowProfileManager(const QString& skinFile, ProfileBlock* block, const QRect& rect);

    // The light-sync editor on `data`; 1 when the user saved (`data` then holds the edits).
    int ShowLightSyncEditor(const QString& skinFile, LightSyncData& data);
    // Which device types are present (only while the light-sync editor is open).
    void UpdateLightSyncDevices(int presentTypes, bool preview);

    QLineEdit* EditName() const { return TntEditName; }
    QLineEdit* EditExeName() const { return TntEditExeName; }
    TSkin* Skin() const { return skin_.get(); }
    TSkinImage* Image() const { return Image1; }
    const ProfileBlock& Block() const { return profileBlock_; }
    std::uint32_t CurrentColour() const { return currentColour_; }
    std::int64_t UserColour(int i) const { return userColours_[static_cast<std::size_t>(i)]; }
    ColourPicker* Picker() const { return picker_; }
    QTimer* LightSyncTimer() const { return TimerLightSync; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Mode { None, TextEntry, ProfileManager, LightSync };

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
    // The lists of games to link (formedit_games.cpp).
    void ReadInstalledGames();
    void ShowLinkedGame();
    void LinkPicked(const QString& link);
    void PickInstalledGame();
    void PickRunningProgram();
    bool MakeGamesMenu();
    int Current() const;
    void StyleButton(std::string_view name, int textId);

    // The light-sync editor and its colour picker.
    bool MakeLightSyncControls();
    void SetUpColourPicker();
    void SetUpLightSyncControls();
    void LightSyncEvent(TSkinButton& control);
    bool ColourPickerEvent(TSkinButton& control);
    void RefreshLightSyncSettings(bool preview);
    void RefreshLightSyncColours(bool preview, bool movePanel);
    void RefreshColourPicker(bool movePanel);
    // The current colour in the sliders, number boxes, edits and its hexadecimal caption.
    void ShowColourValues();
    void PreviewLightSync();
    void ColourPicked(QColor colour);
    void ColourEdited(QLineEdit* edit);
    void LightSyncTimerTick();
    int PresentTypes() const;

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

    LightSyncData lightSync_;
    std::uint32_t currentColour_ = 0;            // 0x00BBGGRR
    std::array<std::int64_t, 9> userColours_{};  // -1: empty
    bool customMode_ = true;
    // The program path last refused: kept in the field for the user to correct, and not
    // refused again by every click that ends the field's editing.
    QString refusedPath_;
    bool updating_ = false;               // the form itself writes the colour edits
    std::array<bool, 4> colourPlaced_{};  // panel, bar, edits were placed
    ColourPicker* picker_ = nullptr;
    QTimer* TimerLightSync = nullptr;
    QMenu* TntPopupMenuLightSyncEffect = nullptr;
    QMenu* gamesMenu_ = nullptr;
    // Read at each opening of the profile manager and of its list of installed games.
    std::vector<SteamGame> steamGames_;
    std::vector<FlatpakApp> flatpakApps_;
};

}  // namespace rv57
