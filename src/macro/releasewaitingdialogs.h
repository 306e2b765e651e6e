#pragma once
// The file dialogs as the key function form hands them on: after each one, the form waits until
// the left button is up, so that the release of the dialog's closing click does not reach the
// skin control below.

#include "keyfunc/macrostore.h"

namespace rv57 {

class ReleaseWaitingDialogs : public FileDialogs {
public:
    explicit ReleaseWaitingDialogs(FileDialogs& dialogs) : dialogs_(dialogs) {}
    QString GetOpenFileName(FilePurpose purpose, const QString& filter,
                            const QString& defaultExtension) override;
    QString GetSaveFileName(FilePurpose purpose, const QString& filter,
                            const QString& defaultExtension, const QString& fileName) override;

private:
    FileDialogs& dialogs_;
};

}  // namespace rv57
