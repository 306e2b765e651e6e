#pragma once
// The window font a language asks for: a face that can show the language, a private font
// file from the font folder when the preferred face is not installed, and the character set.
// Giving the face to the windows, skins and pages is the main window's part.

#include <QString>
#include <QStringList>

#include "lang/stringtable.h"

namespace rv57 {

// The face used when none of the tables' faces is installed.
inline constexpr char kFallbackFontFace[] = "Arial Unicode MS";

// The font file row 2 of `table` names in `fontFolder` (a backslash in the name is a folder
// separator), when row 2 is not empty and the file exists; else an empty text.
QString PrivateFontFile(const StringTable& table, const QString& fontFolder);

// The face for the window: row 3 of the active table when it is installed or when its private
// font file was added; else the first installed of row 4 of the active table, rows 3 and 4 of
// the system table (which may be null); else "Arial Unicode MS". Names compare exactly.
QString ChooseFontFace(const StringTable& active, const StringTable* system,
                       const QStringList& installedFamilies, bool privateFontAdded);

// Character set for the window font `windowFontFace`: the active table's, except that a
// fallback face on a system whose language is Traditional Chinese asks for Big5. Without an
// active table, the default character set.
FontCharset GetFontCharset(const StringTable* active, const StringTable* system,
                           const QString& windowFontFace);

// A font file added to the application's fonts while the program runs; removed again when
// replaced or destroyed.
class PrivateFont {
public:
    PrivateFont() = default;
    PrivateFont(const PrivateFont&) = delete;
    PrivateFont& operator=(const PrivateFont&) = delete;
    ~PrivateFont() { Remove(); }

    // Adds `file` (after removing any font added before); false when it cannot be added.
    bool Add(const QString& file);
    // Removes the added font; true when there was one (the font list changed).
    bool Remove();
    bool IsAdded() const { return id_ >= 0; }
    QString File() const { return file_; }
    QStringList Families() const { return families_; }

private:
    int id_ = -1;
    QString file_;
    QStringList families_;
};

struct FontChoice {
    QString face;  // empty: leave the window font as it is
    FontCharset charset = kDefaultCharset;
    bool fontListChanged = false;  // a private font was removed or added
};

// Chooses the window font for the active and system tables: drops the private font added before,
// adds the active table's font file from `fontFolder` when its preferred face is not among
// `installedFamilies`, and picks the face and character set. No active table: no face.
FontChoice ChooseWindowFont(const StringTable* active, const StringTable* system,
                            const QString& fontFolder, const QStringList& installedFamilies,
                            PrivateFont& privateFont);

// The same with the font families installed on this system.
FontChoice ChooseWindowFont(const StringTable* active, const StringTable* system,
                            const QString& fontFolder, PrivateFont& privateFont);

}  // namespace rv57
