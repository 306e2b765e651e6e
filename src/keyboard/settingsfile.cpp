/*
 * Loads and saves the active profile and the active page as two integers in one INI section. Each
 * operation asks Path for the location first, and an empty path turns it into a no-op: Read
 * returns the defaults, the writers report success and Remove does nothing. Read can itself write,
 * since it fills in a missing or empty key of an existing file. The range checks sit in Read
 * alone; the writers store the numbers they are given.
 */
#include "keyboard/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>

#include "common/appservices.h"
#include "common/ini.h"
#include "device/classdevice.h"
#include "keyboard/configfolder.h"

namespace rv57 {

namespace {
constexpr char kIniName[] = "config_RV57.ini";
constexpr char kIniSection[] = "Setting";
constexpr char kIniActiveProfile[] = "ActiveProfile";
constexpr char kIniActivePage[] = "ActivePage";
}  // namespace

QString Rv57SettingsFile::Path() const {
    return InKeyboardConfigFolder(QString::fromLatin1(kIniName));
}

Rv57SettingsFile::Choice Rv57SettingsFile::Read() const {
    const QString path = Path();
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    const IniDocument doc = exists ? ReadIniFile(path) : IniDocument();
    auto read = [&](const char* key, int def) {
        if (!exists) return def;
        const auto text = doc.Value(kIniSection, key);
        if (!text || text->empty()) {
            // A failed write is only shown to the user. The default is returned either way, so
            // Read has no error result.
            if (const auto written = WriteIniValue(path, kIniSection, key, std::to_string(def));
                written.IsError())
                TellUser(QString::fromStdString(written.Err().Reason()));
            return def;
        }
        bool ok = false;
        const int v = QString::fromStdString(*text).toInt(&ok, 10);
        return ok ? v : def;
    };
    Choice c;
    c.activeProfile = read(kIniActiveProfile, 0);
    // An out-of-range number is corrected in the result only: a stored ActivePage of 7 reads as 2,
    // and the file keeps the 7.
    if (c.activeProfile < 0 || c.activeProfile >= kProfileCount) c.activeProfile = 0;
    c.activePage = read(kIniActivePage, kDefaultActivePage);
    if (c.activePage < 0 || c.activePage >= kPageCount) c.activePage = kDefaultActivePage;
    return c;
}

Result<void> Rv57SettingsFile::Write(const Choice& choice) const {
    const QString path = Path();
    if (path.isEmpty()) return Success();
    QDir().mkpath(KeyboardConfigFolder());
    return WriteIniValues(path, kIniSection,
                          {{kIniActiveProfile, std::to_string(choice.activeProfile)},
                           {kIniActivePage, std::to_string(choice.activePage)}});
}

Result<void> Rv57SettingsFile::WritePage(int page) const {
    const QString path = Path();
    if (path.isEmpty()) return Success();
    QDir().mkpath(KeyboardConfigFolder());
    return WriteIniValue(path, kIniSection, kIniActivePage, std::to_string(page));
}

void Rv57SettingsFile::Remove() const {
    const QString path = Path();
    if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace rv57
