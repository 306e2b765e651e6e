/*
 * Picks a face and character set for the active language, loading a font file when the preferred
 * face is not installed. ChooseWindowFont drops the old private font, checks the preferred face,
 * adds the file if needed, then has ChooseFontFace settle the face, from which GetFontCharset
 * derives the character set. The caller's PrivateFont carries the state between calls and has to
 * live as long as the face is in use.
 */
#include "lang/languagefont.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace rv57 {

QString PrivateFontFile(const StringTable& table, const QString& fontFolder) {
    QString name = table.Row(kRowFontFile);
    if (name.isEmpty()) return {};
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir(fontFolder).filePath(name);
    return QFileInfo(path).isFile() ? path : QString();
}

QString ChooseFontFace(const StringTable& active, const StringTable* system,
                       const QStringList& installedFamilies, bool privateFontAdded) {
    const QString preferred = active.Row(kRowFontFace);
    auto installed = [&installedFamilies](const QString& face) {
        return !face.isEmpty() && installedFamilies.contains(face, Qt::CaseSensitive);
    };
    // The family list was taken before the private font was added and may lack its face, so the
    // flag counts as well.
    if (privateFontAdded || installed(preferred)) return preferred;

    // An empty table takes the place of a null system table: its rows read as empty text, which
    // installed() refuses, so the loop needs no null test.
    const StringTable empty;
    const StringTable& sys = system != nullptr ? *system : empty;
    for (const QString& face :
         {active.Row(kRowSecondFontFace), sys.Row(kRowFontFace), sys.Row(kRowSecondFontFace)}) {
        if (installed(face)) return face;
    }
    return QString::fromLatin1(kFallbackFontFace);
}

FontCharset GetFontCharset(const StringTable* active, const StringTable* system,
                           const QString& windowFontFace) {
    if (active == nullptr) return kDefaultCharset;
    // With English active on a Traditional Chinese system, a face found only in the system table's
    // rows asks for Big5, while the last-resort face keeps the active table's set.
    const bool fallbackFace = windowFontFace != active->Row(kRowFontFace) &&
                              windowFontFace != QLatin1String(kFallbackFontFace);
    if (fallbackFace && system != nullptr && system->Index() == kTraditionalChineseTable)
        return kBig5Charset;
    return active->Charset();
}

bool PrivateFont::Add(const QString& file) {
    // Removed first, so a file that cannot be loaded leaves no private font rather than the
    // previous one.
    Remove();
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0) return false;
    id_ = id;
    file_ = file;
    families_ = QFontDatabase::applicationFontFamilies(id);
    return true;
}

bool PrivateFont::Remove() {
    if (id_ < 0) return false;
    QFontDatabase::removeApplicationFont(id_);
    id_ = -1;
    file_.clear();
    families_.clear();
    return true;
}

FontChoice ChooseWindowFont(const StringTable* active, const StringTable* system,
                            const QString& fontFolder, const QStringList& installedFamilies,
                            PrivateFont& privateFont) {
    FontChoice choice;
    // Done before the null test, so a call without an active table still unloads the old font and
    // reports the change.
    choice.fontListChanged = privateFont.Remove();
    if (active == nullptr) return choice;

    bool added = false;
    const QString preferred = active->Row(kRowFontFace);
    if (preferred.isEmpty() || !installedFamilies.contains(preferred, Qt::CaseSensitive)) {
        const QString file = PrivateFontFile(*active, fontFolder);
        added = !file.isEmpty() && privateFont.Add(file);
        choice.fontListChanged = choice.fontListChanged || added;
    }
    choice.face = ChooseFontFace(*active, system, installedFamilies, added);
    choice.charset = GetFontCharset(active, system, choice.face);
    return choice;
}

FontChoice ChooseWindowFont(const StringTable* active, const StringTable* system,
                            const QString& fontFolder, PrivateFont& privateFont) {
    // The font added before goes first, so that its faces do not count as installed.
    const bool removed = privateFont.Remove();
    FontChoice choice =
        ChooseWindowFont(active, system, fontFolder, QFontDatabase::families(), privateFont);
    // The inner call finds nothing left to remove, so the removal made above has to be merged in.
    choice.fontListChanged = choice.fontListChanged || removed;
    return choice;
}

}  // namespace rv57
