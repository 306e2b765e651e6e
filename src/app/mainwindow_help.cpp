// The main window's help: "?" opens the user guide, the header's link the web address; when the
// desktop has nothing to open them with, a message says where the guide is.

#include <QFileInfo>
#include <QUrl>

#include "app/mainwindow.h"
#include "app/userguide.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"

namespace rv57 {

namespace {

// `problem`, and where the guide is (or would be, when it is not installed).
void ShowGuidePlace(const QString& problem, const QString& guide) {
    const QString where =
        QFileInfo(guide).isFile()
            ? QStringLiteral("The user guide is %1.").arg(guide)
            : QStringLiteral(
                  "The user guide is not installed (its place is %1); \"man rv57\" "
                  "describes the program.")
                  .arg(guide);
    ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile), problem, QString(), where);
}

}  // namespace

void TForm1::SetDocumentOpener(std::unique_ptr<DocumentOpener> opener) {
    opener_ = std::move(opener);
}

void TForm1::OpenUserGuide() {
    const QString guide = UserGuideFile(St().programFolder);
    if (!QFileInfo(guide).isFile()) {
        ShowGuidePlace(QStringLiteral("The user guide cannot be opened."), guide);
        return;
    }
    if (!opener_) opener_ = std::make_unique<DesktopOpener>();
    opener_->Open(QUrl::fromLocalFile(guide), [guide] {
        ShowGuidePlace(QStringLiteral("Nothing on this desktop opens the user guide."), guide);
    });
}

void TForm1::OpenWebAddress() {
    if (St().webAddress.isEmpty()) return;
    if (!opener_) opener_ = std::make_unique<DesktopOpener>();
    const QString guide = UserGuideFile(St().programFolder);
    opener_->Open(QUrl(St().webAddress), [guide] {
        ShowGuidePlace(QStringLiteral("Nothing on this desktop opens web addresses."), guide);
    });
}

}  // namespace rv57
