/*
 * Decides which built-in string table is used, from the stored setting and the system locale, and
 * reads and writes that setting in the main configuration file. Nothing is cached here: callers
 * keep the setting and the table pointers, and each load or save goes to the file.
 */
#include "lang/language.h"

#include <QDir>
#include <string>

#include "common/ini.h"

namespace rv57 {
namespace {

QString MainConfigPath(const QString& configFolder) {
    return QDir(configFolder).filePath(QString::fromLatin1(kMainConfigFile));
}

}  // namespace

int TableIndexForLocale(const QLocale& locale) {
    // Territory only matters for Chinese; a Chinese locale of a territory not listed below falls
    // to Simplified.
    if (locale.language() != QLocale::Chinese) return kEnglishTable;
    switch (locale.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macao:
        case QLocale::Singapore:
            return kTraditionalChineseTable;
        default:
            return kSimplifiedChineseTable;
    }
}

const StringTable* SystemTableFor(const QLocale& systemLocale) {
    return BuiltInTable(TableIndexForLocale(systemLocale));
}

const StringTable* ActiveTableFor(int languageSetting, const StringTable* systemTable) {
    // The range check keeps -1 and stray numbers from the file away from BuiltInTable, which would
    // answer them with null.
    if (languageSetting >= 0 && languageSetting < kStringTableCount)
        return BuiltInTable(languageSetting);
    if (systemTable != nullptr && systemTable->Usable()) return systemTable;
    return BuiltInTable(kEnglishTable);
}

QString GetLanguageCode(const StringTable* active, bool forceEnglish) {
    if (forceEnglish) return LanguageCode(kEnglishTable);
    return LanguageCode(StringTableIndex(active));
}

int LoadLanguageSetting(const QString& configFolder) {
    return ReadIniFile(MainConfigPath(configFolder))
        .ReadInteger(kLanguageSection, kLanguageKey, -1);
}

Result<void> SaveLanguageSetting(const QString& configFolder, int setting) {
    return WriteIniValue(MainConfigPath(configFolder), kLanguageSection, kLanguageKey,
                         std::to_string(setting));
}

}  // namespace rv57
