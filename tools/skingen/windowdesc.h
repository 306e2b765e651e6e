#pragma once
// The readable description of one skinned window (data/skins/*.skin): its skin file name, its
// size and outline, the decorative surfaces behind the controls, and every control with the look
// the generator draws for it. The grammar is described in the README's section on skins.

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace rv57::skingen {

struct Surface {
    QRect rect;
    QString style;  // header, card, well, divider, body, title
};

struct ControlDesc {
    QString look;  // button, drop, tab, label, check, radio, slider, spin, progress, swatch, field,
                   // list, anchor, picture, glyph:<name>, key, led, sidelight
    QString name;
    QRect rect;
    bool once = false;
    QString legend;   // keys: the legend drawn on the cap ("\n" splits lines, "@name" a symbol)
    bool lit = true;  // keys: the cap shows its LED colour
    int line = 0;     // line in the description, for messages
};

struct WindowDesc {
    QString sourceFile;  // the description's own path
    QString skinFile;    // relative name in the skin folder, backslashes as folder separators
    int width = 0, height = 0;
    int corners = 12;  // radius of the rounded outline; 0 keeps the window rectangular
    std::vector<Surface> surfaces;
    std::vector<ControlDesc> controls;
};

// Reads one description; on failure gives nothing and a message naming the file and line.
std::optional<WindowDesc> ReadWindowDesc(const QString& path, QString* error);

}  // namespace rv57::skingen
