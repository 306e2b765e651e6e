// rv57-skinview: composes a skinned window as the engine shows it and writes it as a PNG, for
// skin authors and reviews. Pixels outside the window's outline are transparent.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdio>

#include "lang/stringtable.h"
#include "skin/bmpmask.h"
#include "skin/errortext.h"
#include "skin/skin.h"
#include "skin/skinfile.h"
#include "skincaptions/captionlist.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: rv57-skinview SKINFOLDER SKINFILE OUT.png [--hover NAME] [--press NAME] "
                 "[--disable NAME] [--check NAME] [--captions LIST --lang en|zh-cn|zh-tw]\n");
    return 2;
}

int Fail(const QString& reason) {
    std::fprintf(stderr, "rv57-skinview: %s\n", reason.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return Usage();
    const QString &folder = args[1], &file = args[2], &out = args[3];
    struct Action {
        QString option, name;
    };
    std::vector<Action> actions;
    QString captionList, language = QStringLiteral("en");
    for (qsizetype i = 4; i < args.size(); i += 2) {
        const QString& opt = args[i];
        if (opt == QLatin1String("--captions") || opt == QLatin1String("--lang")) {
            if (i + 1 >= args.size()) return Usage();
            (opt == QLatin1String("--lang") ? language : captionList) = args[i + 1];
            continue;
        }
        if (opt != QLatin1String("--hover") && opt != QLatin1String("--press") &&
            opt != QLatin1String("--disable") && opt != QLatin1String("--check"))
            return Usage();
        if (i + 1 >= args.size()) return Usage();
        actions.push_back({opt, args[i + 1]});
    }

    rv57::PlainAppServices services(folder, QString());
    rv57::SetServices(&services);
    QWidget owner;
    auto skin = rv57::TSkin::CreateSkin(folder, file, &owner, nullptr, 0, 0);
    if (!skin) {
        const QString path = rv57::JoinSkinPath(folder, file);
        if (!QFileInfo(path).isFile())
            return Fail(QStringLiteral("no skin description file %1").arg(path));
        return Fail(QStringLiteral("the Normal picture of %1 is missing or unreadable").arg(path));
    }
    // Captions first: a label's set-up also sets its enabled state, which the actions may change.
    if (!captionList.isEmpty()) {
        const int tableIndex = rv57::captions::TableOfCode(language);
        const rv57::StringTable* table = rv57::BuiltInTable(tableIndex);
        if (!table || !table->Usable())
            return Fail(QStringLiteral("no string table for the language \"%1\"").arg(language));
        QFile list(captionList);
        if (!list.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(captionList));
        const rv57::Result<std::vector<rv57::captions::Window>> parsed =
            rv57::captions::ParseCaptionList(QString::fromUtf8(list.readAll()));
        if (parsed.IsError())
            return Fail(rv57::ErrorText(parsed.Err().In(captionList.toStdString())));
        skin->SetSkinFont(rv57::captions::CaptionFontFace(*table), table->Charset(), false);
        QString wanted = file;
        wanted.replace(QLatin1Char('/'), QLatin1Char('\\'));
        for (const rv57::captions::Window& w : parsed.Value()) {
            if (w.file.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            for (const rv57::captions::Entry& e : w.entries) {
                if (!skin->FindButton(e.name))
                    return Fail(QStringLiteral("the skin has no control named \"%1\"")
                                    .arg(QString::fromStdString(e.name)));
                skin->SetButtonLabel(e.name, rv57::captions::CaptionText(e, table), e.align, e.size,
                                     e.color, e.bold ? rv57::kFontBold : std::uint8_t{0}, false,
                                     e.wrap, false);
            }
        }
    }
    for (const Action& a : actions) {
        const std::string name = a.name.toStdString();
        rv57::TSkinButton* b = skin->FindButton(name);
        if (!b) return Fail(QStringLiteral("the skin has no control named \"%1\"").arg(a.name));
        if (a.option == QLatin1String("--hover")) {
            b->HitArea.Hover = true;
        } else if (a.option == QLatin1String("--press")) {
            b->HitArea.Hover = b->HitArea.Pressed = true;
        } else if (a.option == QLatin1String("--disable")) {
            b->Enabled = false;
        } else {
            skin->SetButtonChecked(name, true);
        }
    }
    skin->RedrawButton({}, false);

    QImage picture = skin->WorkImage.convertToFormat(QImage::Format_ARGB32);
    if (!skin->MaskFile.isEmpty()) {
        const rv57::Result<rv57::MaskBitmap> mask = rv57::ReadMaskFile(skin->MaskFile);
        if (mask.IsOk()) {
            QImage shaped(picture.size(), QImage::Format_ARGB32);
            shaped.fill(Qt::transparent);
            QPainter p(&shaped);
            p.setClipRegion(rv57::MaskRegion(mask.Value(), 0xFFFFFF));
            p.drawImage(0, 0, picture);
            p.end();
            picture = shaped;
        }
    }
    if (!picture.save(out, "PNG")) return Fail(QStringLiteral("cannot write %1").arg(out));
    rv57::SetServices(nullptr);
    return 0;
}
