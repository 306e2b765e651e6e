/*
 * Forwards both file dialog calls to the wrapped object and holds each answer back until the
 * primary button is up or ten seconds have passed.
 */
#include "macro/releasewaitingdialogs.h"

#include "common/wait.h"
#include "skin/skinruntime.h"

namespace rv57 {

namespace {

// A button held down longer than this is left to the skin.
constexpr int kReleaseWaitMs = 10000;

// The result of the wait is dropped, so a time-out counts as a release.
void WaitForRelease() {
    WaitUntil([] { return !CurrentSkinInput().PrimaryButtonDown(); }, kReleaseWaitMs);
}

}  // namespace

QString ReleaseWaitingDialogs::GetOpenFileName(FilePurpose purpose, const QString& filter,
                                               const QString& defaultExtension) {
    // The path is kept in a local because the wait must follow the dialog and precede the return.
    QString path = dialogs_.GetOpenFileName(purpose, filter, defaultExtension);
    WaitForRelease();
    return path;
}

QString ReleaseWaitingDialogs::GetSaveFileName(FilePurpose purpose, const QString& filter,
                                               const QString& defaultExtension,
                                               const QString& fileName) {
    QString path = dialogs_.GetSaveFileName(purpose, filter, defaultExtension, fileName);
    WaitForRelease();
    return path;
}

}  // namespace rv57
