#include "app/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <string>

#include "common/ini.h"

namespace rv57 {

namespace {

constexpr char kFolderSection[] = "Folders";
constexpr std::array<const char*, 4> kFolderKeys{"Profiles", "Macros", "Firmware", "Programs"};

std::size_t Slot(FilePurpose purpose) {
    return static_cast<std::size_t>(purpose);
}

// An INI value is one line with no blanks around it: a folder that cannot be written back as
// it is stays unremembered rather than being stored as some other folder.
bool StorableFolder(const QString& folder) {
    return !folder.isEmpty() && !folder.contains(QLatin1Char('\n')) &&
           !folder.contains(QLatin1Char('\r')) && folder.trimmed() == folder &&
           static_cast<std::size_t>(folder.toUtf8().size()) <= IniDocument::kMaxValue;
}

}  // namespace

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

QtFileDialogs::QtFileDialogs(QWidget* parent, QString settingsFile)
    : parent_(parent), settingsFile_(std::move(settingsFile)) {
    if (settingsFile_.isEmpty()) return;
    const IniDocument doc = ReadIniFile(settingsFile_);
    for (std::size_t i = 0; i < kFolderKeys.size(); ++i)
        folders_[i] = QString::fromStdString(doc.ReadString(kFolderSection, kFolderKeys[i], ""));
}

QString QtFileDialogs::StartFolder(FilePurpose purpose) const {
    const QString& kept = folders_[Slot(purpose)];
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    // Programs live anywhere under home; the user's own files start in their documents.
    if (purpose != FilePurpose::Programs) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    }
    return QDir::homePath();
}

void QtFileDialogs::Remember(FilePurpose purpose, const QString& folder) {
    if (!StorableFolder(folder) || folders_[Slot(purpose)] == folder) return;
    folders_[Slot(purpose)] = folder;
    if (settingsFile_.isEmpty()) return;
    // Where a dialog was left is a convenience: a file that cannot be written keeps the folder
    // for this run only, and the file is not worth a message.
    (void)WriteIniValue(settingsFile_, kFolderSection, kFolderKeys[Slot(purpose)],
                        folder.toStdString());
}

QString QtFileDialogs::Run(FilePurpose purpose, bool save, const QString& filter,
                           const QString& defaultExtension, const QString& fileName) {
    QFileDialog dialog(parent_);
    if (!desktopDialogs_) dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDirectory(StartFolder(purpose));
    if (!filter.isEmpty()) dialog.setNameFilter(QtNameFilter(filter));
    QString suffix = defaultExtension;
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (save && !fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    Remember(purpose, QFileInfo(files.first()).absolutePath());
    return files.first();
}

QString QtFileDialogs::GetOpenFileName(FilePurpose purpose, const QString& filter,
                                       const QString& defaultExtension) {
    return Run(purpose, false, filter, defaultExtension, {});
}

QString QtFileDialogs::GetSaveFileName(FilePurpose purpose, const QString& filter,
                                       const QString& defaultExtension, const QString& fileName) {
    return Run(purpose, true, filter, defaultExtension, fileName);
}

}  // namespace rv57
