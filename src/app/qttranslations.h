#pragma once
// Qt's own texts (the file dialogs' labels and buttons, standard buttons) in the program's
// language rather than only the desktop's: the translations the system ships for Qt are loaded
// for the active string table and replaced when the language changes.

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace rv57 {

class QtTranslations {
public:
    QtTranslations() = default;
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Qt's texts for string table `table`; English needs none. False when the system has no
    // translation of Qt for that language: Qt's texts are then English.
    bool Follow(int table);

private:
    std::unique_ptr<QTranslator> translator_;
    int table_ = -1;
    bool loaded_ = false;
};

// The locale whose Qt translation goes with string table `table`.
QLocale LocaleOfTable(int table);

// Whether the program speaks the desktop's language when it shows table `table` on a desktop
// in `system`: only then may the desktop's own dialogs stand in for Qt's.
bool SpeaksDesktopLanguage(int table, const QLocale& system);

}  // namespace rv57
