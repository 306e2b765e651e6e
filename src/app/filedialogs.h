#pragma once
// Qt's open and save dialogs behind the program's file-dialog interface (declared with the
// macro store, which uses it too); tests script that interface, or drive these dialogs.
// Each purpose (profiles, macros, firmware, programs) opens where its last dialog was left,
// kept in section "Folders" of "config_main.ini" from one run to the next.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

#include "keyfunc/macrostore.h"

namespace rv57 {

class QtFileDialogs : public FileDialogs {
public:
    // `settingsFile`: the INI file that keeps the folders (none: they last for the run).
    explicit QtFileDialogs(QWidget* parent = nullptr, QString settingsFile = {});
    // Whether the desktop's own dialogs may be used: only while the program speaks the
    // desktop's language. Otherwise Qt's dialogs are shown, which speak the program's.
    void SetDesktopDialogs(bool allowed) { desktopDialogs_ = allowed; }
    QString GetOpenFileName(FilePurpose purpose, const QString& filter,
                            const QString& defaultExtension) override;
    QString GetSaveFileName(FilePurpose purpose, const QString& filter,
                            const QString& defaultExtension, const QString& fileName) override;

    // The folder a dialog of `purpose` opens in: the one kept for it while it still exists,
    // else the user's documents folder (the home folder for programs, or when there is no
    // documents folder).
    QString StartFolder(FilePurpose purpose) const;

private:
    QString Run(FilePurpose purpose, bool save, const QString& filter,
                const QString& defaultExtension, const QString& fileName);
    void Remember(FilePurpose purpose, const QString& folder);

    QPointer<QWidget> parent_;
    QString settingsFile_;
    std::array<QString, 4> folders_;  // by purpose, as last left
    bool desktopDialogs_ = true;
};

// "Description|*.ext" (the program's filter form) as a Qt name filter "Description (*.ext)".
QString QtNameFilter(const QString& filter);

}  // namespace rv57
