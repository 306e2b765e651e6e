// rv57-skingen: writes the default skin folder from the window descriptions in data/skins.
//
//   rv57-skingen DESCRIPTIONS SKINS PROGRAMDIR [ICONTHEME]
//
// DESCRIPTIONS holds one *.skin file per window; SKINS receives every description file and
// picture (with the model's subfolder), and the folder beside it named SKINS@2x the same
// pictures drawn at twice the size (the Masks and descriptions only in SKINS: coordinates stay
// those of the descriptions); PROGRAMDIR receives the two tray icons; ICONTHEME, when given,
// receives the program's icon for the desktop's icon theme (SIZExSIZE/apps/rv57.png).

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "common/bytes.h"
#include "common/savefile.h"
#include "paint.h"
#include "skin/bmprle.h"
#include "windowdesc.h"

namespace rv57::skingen {
namespace {

// ICONDIR and ICONDIRENTRY of an .ico file; every image is stored as PNG data.
struct IconDir : Record<6> {
    using Reserved = Field<std::uint16_t, 0>;
    using Type = Field<std::uint16_t, 2>;  // 1 = icon
    using Count = Field<std::uint16_t, 4>;
};
// IconFile appends exactly kSize bytes per record, so a field added or moved without changing the
// size must stop the build.
static_assert(IconDir::Count::end == IconDir::kSize);

// One entry for each picture, giving its size and where its data lies, counted from the start of
// the file. IconFile fills these in after encoding, when the byte lengths are known.
struct IconDirEntry : Record<16> {
    using Width = Field<std::uint8_t, 0>;  // 0 means 256
    using Height = Field<std::uint8_t, 1>;
    using ColourCount = Field<std::uint8_t, 2>;
    using Reserved = Field<std::uint8_t, 3>;
    using Planes = Field<std::uint16_t, 4>;
    using BitCount = Field<std::uint16_t, 6>;
    using BytesInRes = Field<std::uint32_t, 8>;
    using ImageOffset = Field<std::uint32_t, 12>;
};
static_assert(IconDirEntry::ImageOffset::end == IconDirEntry::kSize);

// The buffer writes straight into the byte array, so the encoded picture is in memory and can be
// measured before it goes into a file.
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The picture as an 8-bit picture of at most 256 colours, for a run-length BMP a tenth the size
// of the 24-bit one that still decodes at copying speed. A picture of more colours keeps its 256
// most frequent ones; each other colour, only ever a few edge pixels of smoothed shapes and
// letters, becomes the nearest kept one.
QImage WithPalette(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, long long> count;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++count[line[x]];
    }
    std::vector<std::pair<long long, QRgb>> byFrequency;
    for (const auto& [colour, n] : count) byFrequency.emplace_back(-n, colour);
    std::sort(byFrequency.begin(), byFrequency.end());  // most frequent first, then by value
    if (byFrequency.size() > 256) byFrequency.resize(256);
    QList<QRgb> table;
    std::unordered_map<QRgb, int> index;
    for (const auto& [n, colour] : byFrequency) {
        index.emplace(colour, int(table.size()));
        table.push_back(colour);
    }
    const auto nearest = [&](QRgb c) {
        int best = 0;
        long long bestDistance = -1;
        for (int i = 0; i < table.size(); ++i) {
            const long long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]),
                            db = qBlue(c) - qBlue(table[i]);
            const long long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
        }
        return best;
    };
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            auto it = index.find(line[x]);
            if (it == index.end()) it = index.emplace(line[x], nearest(line[x])).first;
            out[x] = uchar(it->second);
        }
    }
    return indexed;
}

// Lays the file out as directory, then the entries, then the PNG data. The pictures are encoded
// first because an entry needs the length of its own picture and of those before it.
QByteArray IconFile(bool unplugged) {
    const std::array<int, 4> sizes = {16, 32, 48, 256};
    std::vector<QByteArray> images;
    for (int s : sizes) images.push_back(Encode(PaintAppIcon(s, unplugged), "PNG"));
    IconDir dir;
    dir.Set<IconDir::Type>(1);
    dir.Set<IconDir::Count>(static_cast<std::uint16_t>(sizes.size()));
    QByteArray out(reinterpret_cast<const char*>(dir.data()), IconDir::kSize);
    // The first picture starts after the directory and the four entries: 6 + 4 * 16 = 70.
    std::uint32_t offset =
        static_cast<std::uint32_t>(IconDir::kSize + IconDirEntry::kSize * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        IconDirEntry e;
        // The width field is one byte: 256 & 0xFF becomes 0, which the format reads as 256, while
        // 16, 32 and 48 stay as they are.
        e.Set<IconDirEntry::Width>(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        e.Set<IconDirEntry::Height>(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        e.Set<IconDirEntry::Planes>(1);
        e.Set<IconDirEntry::BitCount>(32);
        e.Set<IconDirEntry::BytesInRes>(static_cast<std::uint32_t>(images[i].size()));
        e.Set<IconDirEntry::ImageOffset>(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
        out.append(reinterpret_cast<const char*>(e.data()), IconDirEntry::kSize);
    }
    // Same order as the entries, otherwise the offsets would point at the wrong pictures.
    for (const QByteArray& img : images) out.append(img);
    return out;
}

class Writer {
public:
    // `twiceSize`: the pictures of twice the size, written without descriptions, Masks or icons.
    Writer(QString skins, QString program, bool twiceSize = false)
        : skins_(std::move(skins)), program_(std::move(program)), twiceSize_(twiceSize) {}
    bool TwiceSize() const { return twiceSize_; }

    // 8-bit run-length BMP of at most 256 colours: the window pictures, large and flat.
    bool CompactPicture(const QString& relative, const QImage& image) {
        const QImage indexed = WithPalette(image);
        const int w = indexed.width(), h = indexed.height();
        std::vector<std::uint8_t> indexes(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(indexes.data() + std::size_t(y) * std::size_t(w), indexed.constScanLine(y),
                        std::size_t(w));
        std::vector<std::uint32_t> colours;
        for (QRgb c : indexed.colorTable()) colours.push_back(c & 0xFFFFFFu);
        return File(JoinPath(skins_, relative), EncodeRle8Bmp(w, h, indexes, colours));
    }
    // 24-bit BMP, or 8-bit PNG when the name ends in ".png".
    bool Picture(const QString& relative, const QImage& image) {
        if (relative.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            return File(JoinPath(skins_, relative), Encode(WithPalette(image), "PNG"));
        return File(JoinPath(skins_, relative), Encode(image, "BMP"));
    }
    bool File(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (WriteFileAtomic(path, data).IsOk()) return true;
        std::fprintf(stderr, "rv57-skingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    const QString& Skins() const { return skins_; }
    const QString& Program() const { return program_; }

    // Descriptions may name files with backslashes; they become slashes so that a subfolder is
    // really a folder on every platform. The name is taken by value because it is changed here.
    static QString JoinPath(const QString& folder, QString relative) {
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return folder + QLatin1Char('/') + relative;
    }

private:
    QString skins_, program_;
    bool twiceSize_ = false;
};

// Kind text of a control line: any text without digits, ending in a comma; "ONCE," marks the
// controls that must not be triggered while their own event runs.
QString KindText(const ControlDesc& c) {
    // The mark replaces the look name altogether, so the look of such a control does not reach the
    // description file.
    if (c.once) return QStringLiteral("ONCE,");
    QString kind;
    for (QChar ch : c.look)
        if (!ch.isDigit()) kind += ch;
    // The comma belongs to the kind, because WriteWindow puts the left edge directly behind it:
    // the look "key" gives "key,".
    return kind + QLatin1Char(',');
}

// Check boxes and radio buttons keep their caption beside the box; swatches inside the frame,
// and so do fields: the edit or panel laid over a field covers its inside, not its frame.
QString CaptionFields(const ControlDesc& c) {
    // The result starts with a comma so that it can follow the height in the control's line. A
    // check box at left 10 and 100 wide gets a caption from 30 that is 80 wide.
    const QRect& r = c.rect;
    if (c.look == QLatin1String("check") || c.look == QLatin1String("radio"))
        return QStringLiteral(",%1,%2,%3,%4")
            .arg(r.left() + 20)
            .arg(r.top())
            .arg(r.width() - 20)
            .arg(r.height());
    // A drop-down keeps its caption clear of the chevron at its right end.
    if (c.look == QLatin1String("drop") && r.width() > 40)
        return QStringLiteral(",%1,%2,%3,%4")
            .arg(r.left())
            .arg(r.top())
            .arg(r.width() - 20)
            .arg(r.height());
    // For a swatch these are the same three pixels that PaintControl leaves as its frame; both
    // sides count, hence the 6 taken off width and height.
    if (c.look == QLatin1String("swatch") || c.look == QLatin1String("field"))
        return QStringLiteral(",%1,%2,%3,%4")
            .arg(r.left() + 3)
            .arg(r.top() + 3)
            .arg(r.width() - 6)
            .arg(r.height() - 6);
    // Other looks add nothing, and their line ends after the height.
    return {};
}

bool WriteWindow(Writer& w, const WindowDesc& d) {
    const WindowPictures pics = PaintWindow(d);
    QString folder = d.skinFile;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString sub = folder.contains(QLatin1Char('/'))
                            ? folder.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/')
                            : QString();
    const QString base = QFileInfo(folder).completeBaseName();
    static const std::array<const char*, kLookCount> kKeys = {"Normal", "Over", "Down", "Disable",
                                                              "Hide"};
    static const std::array<const char*, kLookCount> kSuffix = {"normal", "over", "down", "disable",
                                                                "hide"};
    QByteArray ini;
    ini += "; Written by rv57-skingen from " + QFileInfo(d.sourceFile).fileName().toUtf8() +
           "; edit that file instead.\r\n";
    ini += "[SCREEN]\r\n";
    auto picture = [&](const char* key, const QString& name, const QImage& img) {
        if (!w.CompactPicture(sub + name, img)) return false;
        ini += QByteArray(key) + "=" + name.toUtf8() + "\r\n";
        return true;
    };
    for (int i = 0; i < kLookCount; ++i)
        if (!picture(kKeys[std::size_t(i)],
                     QStringLiteral("%1_%2.bmp").arg(base, QLatin1String(kSuffix[std::size_t(i)])),
                     pics.states[std::size_t(i)]))
            return false;
    // The Mask is read in skin pixels whatever the pictures' size.
    if (!w.TwiceSize() && !picture("Mask", base + QStringLiteral("_mask.bmp"), pics.mask))
        return false;
    if (!pics.colorMask.isNull() &&
        !picture("ColorMask", base + QStringLiteral("_colormask.bmp"), pics.colorMask))
        return false;
    ini += "OffsetX=0\r\nOffsetY=0\r\n\r\n[BUTTONPOS]\r\n";
    int n = 0;
    for (const ControlDesc& c : d.controls) {
        const QRect& r = c.rect;
        ini += QStringLiteral("C%1=%2,%3%4,%5,%6,%7%8\r\n")
                   .arg(++n, 3, 10, QLatin1Char('0'))
                   .arg(c.name, KindText(c))
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(CaptionFields(c))
                   .toUtf8();
    }
    if (w.TwiceSize()) return true;
    return w.File(Writer::JoinPath(w.Skins(), d.skinFile), ini);
}

// The size a picture must have to fill the named control, from whichever window has it.
QSize ControlSize(const std::vector<WindowDesc>& windows, const QString& name, QSize fallback) {
    // The first match wins, in the order the description files were read, which is by file name.
    // The fallback applies when no window has the control.
    for (const WindowDesc& d : windows)
        for (const ControlDesc& c : d.controls)
            if (c.name == name) return c.rect.size();
    return fallback;
}

bool WriteExtras(Writer& w, const std::vector<WindowDesc>& windows) {
    bool ok = true;
    static const std::array<const char*, 8> kArrows = {
        "scroll_arrow_up.bmp",       "scroll_arrow_up_dis.bmp",   "scroll_arrow_down.bmp",
        "scroll_arrow_down_dis.bmp", "scroll_arrow_left.bmp",     "scroll_arrow_left_dis.bmp",
        "scroll_arrow_right.bmp",    "scroll_arrow_right_dis.bmp"};
    for (int i = 0; i < 8; ++i)
        ok = w.Picture(QLatin1String(kArrows[std::size_t(i)]), PaintArrow(i)) && ok;
    ok = w.Picture(QStringLiteral("ScrollBar.bmp"), PaintScrollBar()) && ok;
    const QSize device = ControlSize(windows, QStringLiteral("Device Image"), QSize(170, 64));
    ok = w.Picture(QStringLiteral("RV57/Device_Image.bmp"),
                   PaintDeviceImage(device.width(), device.height())) &&
         ok;
    const QSize tool = ControlSize(windows, QStringLiteral("Update Tool"), QSize(40, 30));
    static const std::array<const char*, 3> kStates = {"normal", "over", "down"};
    for (int s = 0; s < 3; ++s) {
        ok = w.Picture(QStringLiteral("Main_UpdateToolButton_%1.bmp")
                           .arg(QLatin1String(kStates[std::size_t(s)])),
                       PaintUpdateTool(tool.width(), tool.height(), false, s)) &&
             ok;
        ok = w.Picture(QStringLiteral("Main_UpdateToolButton-1_%1.bmp")
                           .arg(QLatin1String(kStates[std::size_t(s)])),
                       PaintUpdateTool(tool.width(), tool.height(), true, s)) &&
             ok;
    }
    const QSize repeat = ControlSize(windows, QStringLiteral("Edit_Times"), QSize(56, 22));
    const QSize delay = ControlSize(windows, QStringLiteral("Edit_Fixed_Delay"), QSize(56, 22));
    ok = w.Picture(QStringLiteral("Macro_RepeatEdit.bmp"),
                   PaintNumberField(repeat.width(), repeat.height())) &&
         ok;
    ok = w.Picture(QStringLiteral("Macro_DelayEdit.bmp"),
                   PaintNumberField(delay.width(), delay.height())) &&
         ok;
    if (w.TwiceSize()) return ok;
    ok = w.File(w.Program() + QStringLiteral("/Icon.ico"), IconFile(false)) && ok;
    ok = w.File(w.Program() + QStringLiteral("/IconUnplug.ico"), IconFile(true)) && ok;
    return ok;
}

// The sizes desktops look for in the hicolor theme.
bool WriteThemeIcons(const QString& theme) {
    bool ok = true;
    for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral("%1/%2x%2/apps/rv57.png").arg(theme).arg(s);
        ok = QDir().mkpath(QFileInfo(file).path()) &&
             WriteFileAtomic(file, Encode(PaintAppIcon(s, false), "PNG")).IsOk() && ok;
    }
    if (!ok)
        std::fprintf(stderr, "rv57-skingen: cannot write the theme icons under %s\n",
                     qPrintable(theme));
    return ok;
}

int Run(const QStringList& args) {
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr, "usage: rv57-skingen DESCRIPTIONS SKINS PROGRAMDIR [ICONTHEME]\n");
        return 2;
    }
    const QDir descriptions(args[1]);
    const QStringList files =
        descriptions.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "rv57-skingen: no *.skin files in %s\n", qPrintable(args[1]));
        return 1;
    }
    std::vector<WindowDesc> windows;
    std::map<QString, QString> seen;
    for (const QString& f : files) {
        QString error;
        auto d = ReadWindowDesc(descriptions.filePath(f), &error);
        if (!d) {
            std::fprintf(stderr, "rv57-skingen: %s\n", qPrintable(error));
            return 1;
        }
        const QString key = d->skinFile.toLower();
        if (seen.count(key)) {
            std::fprintf(stderr, "rv57-skingen: %s and %s both describe %s\n",
                         qPrintable(seen[key]), qPrintable(f), qPrintable(d->skinFile));
            return 1;
        }
        seen[key] = f;
        windows.push_back(std::move(*d));
    }
    const QString skins = QDir(args[2]).absolutePath(), program = QDir(args[3]).absolutePath();
    bool ok = true;
    for (const int scale : {1, 2}) {
        SetPaintScale(scale);
        Writer w(scale == 1 ? skins : skins + QStringLiteral("@2x"), program, scale != 1);
        for (const WindowDesc& d : windows) ok = WriteWindow(w, d) && ok;
        ok = WriteExtras(w, windows) && ok;
    }
    SetPaintScale(1);
    if (args.size() == 5) ok = WriteThemeIcons(QDir(args[4]).absolutePath()) && ok;
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace rv57::skingen

int main(int argc, char** argv) {
    // Text is drawn with the platform's fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is built, so the variable has to be set before it.
    // The object has to exist before text is drawn.
    QGuiApplication app(argc, argv);
    return rv57::skingen::Run(app.arguments());
}
