#include "app/desktopidentity.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace rv57 {

void SetDesktopIdentity(const QString& programFolder) {
    // Whatever name the executable was started by (a link, a copy), the windows belong to the
    // menu entry.
    QGuiApplication::setApplicationName(QString::fromLatin1(kDesktopEntryName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
    const QString icon = programFolder + QStringLiteral("Icon.ico");
    if (QFileInfo(icon).isFile()) QGuiApplication::setWindowIcon(QIcon(icon));
}

}  // namespace rv57
