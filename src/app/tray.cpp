#include "app/tray.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <cstdio>

namespace rv57 {

namespace {

// A picture that can be shown: read and not empty.
QIcon LoadPicture(const QString& path) {
    // A QIcon built from a missing file need not be null, so the available sizes are tested; a
    // null result then reliably means "no picture" to the isNull checks below.
    QIcon icon(path);
    if (icon.availableSizes().isEmpty()) return {};
    return icon;
}

constexpr int kNoticeMs = 10000;

}  // namespace

// The folder and file name are joined as they stand, so `programFolder` must end with a separator.
TrayIcon::TrayIcon(const QString& programFolder)
    : normal_(LoadPicture(programFolder + QStringLiteral("Icon.ico"))),
      unplugged_(LoadPicture(programFolder + QStringLiteral("IconUnplug.ico"))) {
    icon_.setToolTip(QString::fromLatin1(kHint));
    if (!normal_.isNull()) icon_.setIcon(normal_);

    config_ = menu_.addAction(QStringLiteral("Configuration"));
    config_->setObjectName(QStringLiteral("Config"));
    QFont bold = config_->font();
    bold.setBold(true);
    config_->setFont(bold);
    menu_.setDefaultAction(config_);
    config_->setEnabled(false);
    n2_ = menu_.addSeparator();
    n2_->setObjectName(QStringLiteral("N2"));
    n2_->setVisible(false);
    checkUpdate_ = menu_.addAction(QStringLiteral("Check for online updates"));
    checkUpdate_->setObjectName(QStringLiteral("CheckUpdate"));
    checkUpdate_->setVisible(false);
    n1_ = menu_.addSeparator();
    n1_->setObjectName(QStringLiteral("N1"));
    exit_ = menu_.addAction(QStringLiteral("Exit"));
    exit_->setObjectName(QStringLiteral("Exit"));

    // The handlers are read when an item is triggered, so they can be assigned after construction.
    connect(config_, &QAction::triggered, this, [this] { Click(OnConfig); });
    connect(checkUpdate_, &QAction::triggered, this, [this] { Click(OnCheckUpdate); });
    connect(exit_, &QAction::triggered, this, [this] { Click(OnExit); });
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::Activated);
    icon_.setContextMenu(&menu_);
    menu_.setEnabled(false);
}

TrayIcon::~TrayIcon() {
    delete noticeBox_;
    icon_.hide();
    icon_.setContextMenu(nullptr);
}

bool TrayIcon::Show() {
    // Shown even without a notification area: the icon docks when one appears later.
    icon_.show();
    if (QSystemTrayIcon::isSystemTrayAvailable()) return true;
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr,
                     "rv57: this desktop has no notification area for the tray icon; "
                     "start rv57 again to show its window\n");
        std::fflush(stderr);
    }
    return false;
}

bool TrayIcon::Visible() const {
    return icon_.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Hide() {
    icon_.hide();
}

void TrayIcon::SetPresent(bool present) {
    config_->setEnabled(present);
    // Only a usable normal picture allows a change; without one the picture stays.
    if (normal_.isNull()) return;
    // Without an unplugged picture the normal one stays, and ShowsUnplugged() then answers false
    // even with no keyboard present.
    const bool unplugged = !present && !unplugged_.isNull();
    icon_.setIcon(unplugged ? unplugged_ : normal_);
    showsUnplugged_ = unplugged;
}

void TrayIcon::SetEnabled(bool enabled) {
    enabled_ = enabled;
    menu_.setEnabled(enabled);
}

void TrayIcon::SetCaptions(const QString& config, const QString& checkUpdate, const QString& exit) {
    // Captions come from the language tables: an "&" there is a character, not a shortcut.
    auto escaped = [](QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    config_->setText(escaped(config));
    checkUpdate_->setText(escaped(checkUpdate));
    exit_->setText(escaped(exit));
}

void TrayIcon::Notify(const QString& text) {
    lastNotice_ = text;
    if (Visible() && QSystemTrayIcon::supportsMessages()) {
        icon_.showMessage(QString::fromLatin1(kHint), text, QSystemTrayIcon::Warning, kNoticeMs);
        return;
    }
    std::fprintf(stderr, "rv57: %s\n", qPrintable(text));
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    // One window, which the next notice takes over; it does not wait for an answer, so a key
    // pressed in a game never stops the program. A dialog that holds the program's input (the
    // one whose request the notice answers) is its parent: it opens over that dialog and can
    // be answered while the dialog stays open.
    QWidget* over = QApplication::activeModalWidget();
    if (noticeBox_ && noticeBox_->parentWidget() != over) {
        noticeBox_->hide();
        noticeBox_->deleteLater();
        noticeBox_ = nullptr;
    }
    if (!noticeBox_) {
        noticeBox_ = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kHint), text,
                                     QMessageBox::Ok, over);
        noticeBox_->setAttribute(Qt::WA_DeleteOnClose);
        noticeBox_->setModal(false);
    }
    noticeBox_->setText(text);
    noticeBox_->show();
}

// Disabling the menu leaves the item's own flag alone, so presence is tested here and the on/off
// state in Click.
void TrayIcon::DoubleClick() {
    if (config_->isEnabled()) Click(OnConfig);
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) DoubleClick();
}

void TrayIcon::Click(const std::function<void()>& action) {
    if (enabled_ && action) action();
}

}  // namespace rv57
