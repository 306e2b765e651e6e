#pragma once
// The program's icon in the notification area: its hint, the normal and the unplugged
// picture (following the keyboard's presence), its menu (Configuration, Check for online
// updates, Exit) and the double click that opens the configuration window. While switched
// off (start-up, busy window) it ignores clicks. Where the desktop has no notification area
// the program says so once and stays reachable through a second start.

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

namespace rv57 {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The pictures come from "Icon.ico" and "IconUnplug.ico" in `programFolder`.
    explicit TrayIcon(const QString& programFolder);
    ~TrayIcon() override;

    // Shows the icon; answers whether the desktop has a notification area now. Without one
    // the icon docks when an area appears later.
    bool Show();
    void Hide();
    // Shown in a notification area.
    bool Visible() const;

    // The keyboard's presence: the picture and whether "Configuration" may be used.
    void SetPresent(bool present);
    bool ConfigEnabled() const { return config_->isEnabled(); }
    // Clicks count only while enabled.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // Item captions (the language changed): Configuration, Check for online updates, Exit.
    void SetCaptions(const QString& config, const QString& checkUpdate, const QString& exit);

    // A notice for the user: a balloon at the icon; without a notification area a message
    // window that does not wait for an answer (a line on stderr where no screen is shown).
    void Notify(const QString& text);
    QString LastNotice() const { return lastNotice_; }
    // The message window of the last notice shown without a notification area, if any.
    QMessageBox* NoticeBox() const { return noticeBox_; }

    // The actions the items and the double click lead to.
    std::function<void()> OnConfig;
    std::function<void()> OnCheckUpdate;
    std::function<void()> OnExit;

    // For tests: the menu as the icon offers it, the picture shown, the loaded pictures.
    QMenu& Menu() { return menu_; }
    QSystemTrayIcon& Icon() { return icon_; }
    bool ShowsUnplugged() const { return showsUnplugged_; }
    const QIcon& NormalPicture() const { return normal_; }
    const QIcon& UnpluggedPicture() const { return unplugged_; }
    // What a double click on the icon does.
    void DoubleClick();

    static constexpr char kHint[] = "Vantorix Gaming Keyboard RV57";

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void Click(const std::function<void()>& action);

    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction* config_ = nullptr;
    QAction* n2_ = nullptr;
    QAction* checkUpdate_ = nullptr;
    QAction* n1_ = nullptr;
    QAction* exit_ = nullptr;
    QIcon normal_, unplugged_;
    QString lastNotice_;
    QPointer<QMessageBox> noticeBox_;
    bool enabled_ = false;
    bool showsUnplugged_ = false;
};

}  // namespace rv57
