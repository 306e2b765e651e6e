#include "app/userguide.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace rv57 {

QString UserGuideFile(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral("../../share/doc/rv57/guide.html")));
    const QString buildTree = QDir::cleanPath(folder.filePath(QStringLiteral("doc/guide.html")));
    for (const QString& place : {installed, buildTree})
        if (QFileInfo(place).isFile()) return place;
    return installed;
}

DesktopOpener::DesktopOpener(QString program) : program_(std::move(program)) {}

DesktopOpener::~DesktopOpener() {
    // A process still running (xdg-open waiting for the browser it started) ends with the
    // opener; the document's program goes on. Nobody is told about it any more.
    for (QProcess* process : findChildren<QProcess*>()) process->disconnect(this);
}

void DesktopOpener::Open(const QUrl& url, std::function<void()> failed) {
    auto* process = new QProcess(this);
    process->setProgram(program_);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this,
            [process, failed](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status != QProcess::NormalExit || code != 0) failed();
            });
    connect(process, &QProcess::errorOccurred, this,
            [process, url, failed](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                process->deleteLater();
                // No xdg-open: whatever Qt knows of this desktop.
                if (!QDesktopServices::openUrl(url)) failed();
            });
    process->start();
}

}  // namespace rv57
