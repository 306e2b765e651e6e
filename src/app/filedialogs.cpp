/*
 * Shows Qt's file dialogs for the program's open and save requests. Both go through Run, which
 * shares one remembered folder between them and answers an empty string when nothing was chosen.
 */
#include "app/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace rv57 {

QString QtNameFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts in pairs: "Data|*.a;*.b" becomes "Data (*.a *.b)", since Qt separates
    // patterns by spaces. A last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(
            parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

QString QtFileDialogs::Run(bool save, const QString& filter, const QString& defaultExtension,
                           const QString& fileName) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!folder_.isEmpty()) dialog.setDirectory(folder_);
    if (!filter.isEmpty()) dialog.setNameFilter(QtNameFilter(filter));
    QString suffix = defaultExtension;
    // Callers may give the extension as ".ext" or "ext".
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (save && !fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    // Only an accepted dialog moves the remembered folder; a cancelled one leaves it as it was.
    folder_ = QFileInfo(files.first()).absolutePath();
    return files.first();
}

QString QtFileDialogs::GetOpenFileName(const QString& filter, const QString& defaultExtension) {
    return Run(false, filter, defaultExtension, {});
}

QString QtFileDialogs::GetSaveFileName(const QString& filter, const QString& defaultExtension,
                                       const QString& fileName) {
    return Run(true, filter, defaultExtension, fileName);
}

}  // namespace rv57
