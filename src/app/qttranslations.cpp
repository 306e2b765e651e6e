/*
 * Keeps one Qt translator in step with the active string table. The table number is turned into a
 * locale, the matching qtbase translation is looked up in Qt's own folder, and the translator is
 * installed only if that load succeeds. A separate test compares table and desktop locale.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "lang/language.h"
#include "lang/stringtable.h"

namespace rv57 {

QLocale LocaleOfTable(int table) {
    switch (table) {
        case kSimplifiedChineseTable:
            return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
        case kTraditionalChineseTable:
            return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
        default:
            return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

bool SpeaksDesktopLanguage(int table, const QLocale& system) {
    // Every language without a table of its own reads English: the program then speaks
    // English, which is not that desktop's language.
    if (TableIndexForLocale(system) != table) return false;
    // A German desktop that falls back to the English table passes the first test, but its
    // language is not English, so the answer is false.
    return table != kEnglishTable || system.language() == QLocale::English;
}

QtTranslations::~QtTranslations() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

bool QtTranslations::Follow(int table) {
    // A failed load is remembered too: the same table answers false again without another search.
    if (translator_ && table == table_) return loaded_;
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    translator_ = std::make_unique<QTranslator>();
    table_ = table;
    // Qt speaks English by itself.
    loaded_ = table != kSimplifiedChineseTable && table != kTraditionalChineseTable;
    if (loaded_) return true;
    loaded_ = translator_->load(LocaleOfTable(table), QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded_) QCoreApplication::installTranslator(translator_.get());
    return loaded_;
}

}  // namespace rv57
