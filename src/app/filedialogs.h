#pragma once
// Qt's open and save dialogs behind the program's file-dialog interface (declared with the
// macro store, which uses it too); tests script that interface instead.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "keyfunc/macrostore.h"

namespace rv57 {

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // The folder a dialog opens in when it has none of its own yet; later dialogs open where
    // the last one was left.
    void SetInitialFolder(const QString& folder) {
        if (folder_.isEmpty()) folder_ = folder;
    }
    QString GetOpenFileName(const QString& filter, const QString& defaultExtension) override;
    QString GetSaveFileName(const QString& filter, const QString& defaultExtension,
                            const QString& fileName) override;

private:
    QString Run(bool save, const QString& filter, const QString& defaultExtension,
                const QString& fileName);
    QPointer<QWidget> parent_;
    QString folder_;
};

// "Description|*.ext" (the program's filter form) as a Qt name filter "Description (*.ext)".
QString QtNameFilter(const QString& filter);

}  // namespace rv57
