#pragma once
// Which string table is active: the stored language setting, the table that matches the
// system's language, and the setting's file ("config_main.ini" of the configuration folder).

#include <QLocale>
#include <QString>

#include "common/appservices.h"
#include "common/result.h"
#include "lang/stringtable.h"

namespace rv57 {

inline constexpr char kMainConfigFile[] = "config_main.ini";
inline constexpr char kLanguageSection[] = "Setting";
inline constexpr char kLanguageKey[] = "Language";

// The table index for a system locale: Chinese of Taiwan, Hong Kong, Macau and Singapore
// reads Traditional, other Chinese Simplified, every other language English.
int TableIndexForLocale(const QLocale& locale);

// The built-in table of the system's language.
const StringTable* SystemTableFor(const QLocale& systemLocale);

// The table a language setting picks: 0, 1, 2 name one; any other value (-1 follows the
// system) picks `systemTable` when it is usable, else English.
const StringTable* ActiveTableFor(int languageSetting, const StringTable* systemTable);

// "EN" when forced or without a table; else the code of the table by its index.
QString GetLanguageCode(const StringTable* active, bool forceEnglish);

// "Language" of section "Setting" in "config_main.ini" of `configFolder`; -1 when the file,
// the key or a number is missing.
int LoadLanguageSetting(const QString& configFolder);

// Writes the setting as a decimal number, keeping the rest of the file (created when
// missing); the error names the file and says why it could not be written.
Result<void> SaveLanguageSetting(const QString& configFolder, int setting);

// The operations below work on the application state, or on any record with its fields
// `languageSetting`, `activeTable` and `systemTable` (LanguageState below).

// Sets systemTable from the system's locale and activeTable from the setting.
template <class State>
void ChooseActiveTable(State& state, const QLocale& systemLocale = QLocale::system()) {
    state.systemTable = SystemTableFor(systemLocale);
    state.activeTable = ActiveTableFor(state.languageSetting, state.systemTable);
}

// The setting side of a language pick from the menu (`index` is the item's tag): nothing
// when it is already the setting; else stores it, chooses the active table again and saves
// the setting to "config_main.ini" in `configFolder`. True when the setting changed: the
// caller then applies the font and the texts and shows the current page again. When the file
// cannot be written the user is told, and the choice holds until the program ends.
template <class State>
bool ChangeLanguage(State& state, int index, const QString& configFolder,
                    const QLocale& systemLocale = QLocale::system()) {
    if (index == state.languageSetting) return false;
    state.languageSetting = index;
    ChooseActiveTable(state, systemLocale);
    if (const auto saved = SaveLanguageSetting(configFolder, index); saved.IsError())
        TellUser(QString::fromStdString(saved.Err().Reason()));
    return true;
}

// The language fields on their own, for tools and tests.
struct LanguageState {
    int languageSetting = -1;  // -1 follows the system; other values than 0, 1, 2 likewise
    const StringTable* activeTable = nullptr;  // the table GetText reads
    const StringTable* systemTable = nullptr;  // the table of the system's language

    QString GetText(int id) const { return rv57::GetText(activeTable, id); }
};

}  // namespace rv57
