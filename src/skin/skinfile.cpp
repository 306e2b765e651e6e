/*
 * Turns a skin description file into a plain structure: control lines become rectangles on the
 * picture, and picture names become paths and 24-bit RGB images. LoadSkinDescription drives the
 * work. It loads the Normal picture first, because that settles the scale used for the other
 * pictures and the size against which controls are placed. A twice-size picture is marked only by
 * its device pixel ratio, which the size helpers and SkinPixel read back, so coordinates stay in
 * skin pixels throughout. The state pictures are only named at load time; SkinPicture decodes them
 * on first use and replays its recorded patches after each decode.
 */
#include "skin/skinfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "skin/bmpmask.h"
#include "skin/bmprle.h"
#include "skin/skinpixels.h"

namespace rv57 {
namespace {

// Compares the characters directly, so the answer does not depend on the locale, and bytes above
// 127 are never digits whether char is signed or not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One decimal integer as a "%d" conversion reads it; nothing when no digits follow or the
// number does not fit in 32 bits.
std::optional<int> ScanInt(std::string_view s, std::size_t& pos) {
    // Works on a copy of the position: `pos` moves only when a whole number was read, so after a
    // failure it still points where the scan began.
    std::size_t p = pos;
    while (p < s.size() && IsBlank(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p >= s.size() || !IsDigit(s[p])) return std::nullopt;
    long long v = 0;
    while (p < s.size() && IsDigit(s[p])) {
        v = v * 10 + (s[p++] - '0');
        // Stops before a long run of digits can overflow `v`. The limit is one above INT_MAX so
        // that "-2147483648" gets through; the same digits without the minus are refused by the
        // range test after the sign is applied.
        if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    pos = p;
    return static_cast<int>(v);
}

// Saturates instead of wrapping: a left edge of 2147483647 plus an offset of 10 stays 2147483647.
std::int32_t Clamp32(long long v) {
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool IsJpegName(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

// The picture format a skin file name asks for: JPEG, PNG (the compact form the default skins
// are shipped in), or BMP for every other name.
const char* SkinPictureFormat(const QString& path) {
    if (IsJpegName(path)) return "JPEG";
    if (IsSkinPngName(path)) return "PNG";
    return "BMP";
}

}  // namespace

// Fills the result as it goes, so each early return hands back the fields read so far.
// "Play,ONCE,10,20,30,40" gives the name "Play", the kind text "ONCE," with its comma, x 10, y 20,
// width 30, height 40 and fieldsRead 6; a to d keep their defaults.
SkinLineScan ScanSkinLine(std::string_view s) {
    SkinLineScan r;
    std::size_t pos = 0;
    // Name: everything up to the first comma, at least one character.
    const std::size_t comma = s.find(',');
    const std::size_t nameEnd = comma == std::string_view::npos ? s.size() : comma;
    if (nameEnd == 0) return r;
    if (nameEnd > kSkinMaxText) {
        r.tooLong = true;
        return r;
    }
    r.name.assign(s.substr(0, nameEnd));
    r.fieldsRead = 1;
    pos = nameEnd;
    if (pos >= s.size() || s[pos] != ',') return r;
    ++pos;
    // Kind text: everything up to the first digit, at least one character.
    std::size_t kindEnd = pos;
    while (kindEnd < s.size() && !IsDigit(s[kindEnd])) ++kindEnd;
    if (kindEnd == pos) return r;
    if (kindEnd - pos > kSkinMaxText) {
        r.tooLong = true;
        return r;
    }
    r.kindText.assign(s.substr(pos, kindEnd - pos));
    r.fieldsRead = 2;
    pos = kindEnd;
    int* fields[] = {&r.x, &r.y, &r.width, &r.height, &r.a, &r.b, &r.c, &r.d};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // The first number follows the kind text directly, which has already taken the comma
        // before it. Later numbers need a comma at once: blanks may follow it but not precede it,
        // so "10 ,20" ends the scan after 10.
        if (i > 0) {
            if (pos >= s.size() || s[pos] != ',') return r;
            ++pos;
        }
        auto v = ScanInt(s, pos);
        if (!v) return r;
        *fields[i] = *v;
        ++r.fieldsRead;
    }
    return r;
}

std::vector<SkinControlEntry> ReadSkinControls(const IniDocument& ini, int imageWidth,
                                               int imageHeight, int offsetX, int offsetY) {
    std::vector<SkinControlEntry> out;
    for (const std::string& key : ini.Keys("BUTTONPOS")) {
        const auto value = ini.Value("BUTTONPOS", key);
        if (!value || value->empty()) continue;
        const SkinLineScan scan = ScanSkinLine(*value);
        // Width and height stay 0 when the scan stops before them, so this test also drops lines
        // with fewer than six fields.
        if (scan.tooLong || scan.name.empty() || scan.width <= 0 || scan.height <= 0) continue;
        // 64-bit arithmetic: hostile numbers near the 32-bit limits must not wrap.
        const long long left = static_cast<long long>(scan.x) + offsetX;
        const long long top = static_cast<long long>(scan.y) + offsetY;
        long long right = left + scan.width, bottom = top + scan.height;
        // A control that reaches the picture's edge ends one pixel before it: on a picture 100
        // wide, x 90 with width 10 gives right 99, not 100. Left and top are not limited, so a
        // control that starts beyond the picture gets an inverted rectangle, which IsEmpty reports
        // as empty.
        if (right >= imageWidth) right = imageWidth - 1;
        if (bottom >= imageHeight) bottom = imageHeight - 1;
        SkinControlEntry c;
        c.name = scan.name;
        c.kindText = scan.kindText;
        c.rect = {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
        c.captionRect = c.rect;
        if (scan.a != kSkinFieldAbsent) {
            // With c and d both negative, as they are when not given, a and b are slants;
            // otherwise a and b place a caption box of size c by d.
            if (scan.c < 0 && scan.d < 0) {
                c.slantLeft = scan.a;
                // A lone a serves for both sides, and its sign picks the edge that moves: 6 moves
                // only the caption's left edge 6 to the right, -6 moves only its right edge 6 to
                // the left.
                c.slantRight = scan.b == kSkinFieldAbsent ? scan.a : scan.b;
                if (c.slantLeft > 0)
                    c.captionRect.Left = Clamp32(static_cast<long long>(c.rect.Left) + c.slantLeft);
                if (c.slantRight < 0)
                    c.captionRect.Right =
                        Clamp32(static_cast<long long>(c.rect.Right) + c.slantRight);
            } else {
                const long long a = scan.a, b = scan.b, cw = scan.c, dh = scan.d;
                // The box is taken for each axis on its own, and only if it lies inside the
                // control; otherwise that axis keeps the control's extent. For a control from 10
                // to 50, a 15 with c 20 gives 15 to 35, while a 40 with c 20 would end at 60 and
                // is ignored.
                if (cw > 0 && a >= c.rect.Left && a + cw <= c.rect.Right) {
                    c.captionRect.Left = static_cast<std::int32_t>(a);
                    c.captionRect.Right = static_cast<std::int32_t>(a + cw);
                }
                if (dh > 0 && b >= c.rect.Top && b + dh <= c.rect.Bottom) {
                    c.captionRect.Top = static_cast<std::int32_t>(b);
                    c.captionRect.Bottom = static_cast<std::int32_t>(b + dh);
                }
            }
        }
        // Relies on ScanSkinLine leaving the comma before the first number in the kind text;
        // without it a kind text ending in ONCE would not match.
        c.once = scan.kindText.find("ONCE,") != std::string::npos;
        out.push_back(std::move(c));
    }
    return out;
}

QString JoinSkinPath(const QString& folder, const QString& name) {
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString base = folder;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + rel;
}

// Looks for "/" only, so the path must have been through JoinSkinPath, which turns backslashes
// round.
QString SkinPathFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

namespace {

// The BMP file at `path`, mapped, through DecodeSkinBmp.
QImage ReadSkinBmpFile(const QString& path, int cropWidth, int cropHeight, bool& handled) {
    handled = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    if (size <= 0) return {};
    QByteArray read;
    // The mapping lives only as long as `file`, and the fallback bytes as long as `read`; both
    // outlast the decode, which copies the pixels into an image of its own.
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr) {
        read = file.readAll();
        mapped = reinterpret_cast<const uchar*>(read.constData());
    }
    return DecodeSkinBmp(std::span<const std::uint8_t>(mapped, static_cast<std::size_t>(size)),
                         cropWidth, cropHeight, handled);
}

}  // namespace

QImage DecodeSkinBmp(std::span<const std::uint8_t> data, int cropWidth, int cropHeight,
                     bool& handled) {
    handled = false;
    const Result<BmpLayout> checked = ReadBmpLayout(data);
    // Leaving `handled` false here makes LoadSkinImage go on to Qt's reader. Once it is set below,
    // a null result is final.
    if (checked.IsError() || (checked.Value().bitCount != 24 && checked.Value().bitCount != 8))
        return {};
    const BmpLayout* layout = &checked.Value();
    handled = true;
    // The crop is applied before the picture is allocated, so pixels outside the kept part take no
    // memory.
    const int w = cropWidth > 0 && cropWidth < layout->width ? cropWidth : layout->width;
    const int h = cropHeight > 0 && cropHeight < layout->height ? cropHeight : layout->height;
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) return {};
    if (layout->bitCount == 24) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = layout->Row(data, y);
            uchar* out = image.scanLine(y);
            // The file keeps blue, green, red; the picture red, green, blue.
            for (int x = 0; x < w; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        return image;
    }
    // Palette as the picture's bytes; indexes past it are black, as the system's drawing does.
    std::array<std::array<uchar, 3>, 256> rgb{};
    for (std::size_t i = 0; i < layout->palette.size() && i < rgb.size(); ++i) {
        const std::uint32_t c = layout->palette[i];
        rgb[i] = {uchar(c >> 16), uchar(c >> 8), uchar(c)};
    }
    if (!layout->rle) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = layout->Row(data, y);
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x, out += 3) std::memcpy(out, rgb[in[x]].data(), 3);
        }
        return image;
    }
    // Runs straight into the kept part of the picture.
    struct Sink {
        QImage& image;
        const std::array<std::array<uchar, 3>, 256>& rgb;
        int w, h;
        // The part of n pixels from (x, y) that is kept: how many, and where they go.
        int Kept(int y, int x, int n) const { return y < h && x < w ? std::min(n, w - x) : 0; }
        void Fill(int y, int x, int n, std::uint8_t index) {
            n = Kept(y, x, n);
            if (n == 0) return;
            uchar* out = image.scanLine(y) + std::size_t(x) * 3;
            const uchar* c = rgb[index].data();
            // When the three channels are equal, every byte of the run is the same and one memset
            // can write it.
            if (c[0] == c[1] && c[1] == c[2]) {
                std::memset(out, c[0], std::size_t(n) * 3);
                return;
            }
            for (int i = 0; i < n; ++i, out += 3) std::memcpy(out, c, 3);
        }
        void Copy(int y, int x, const std::uint8_t* indexes, int n) {
            n = Kept(y, x, n);
            if (n == 0) return;
            uchar* out = image.scanLine(y) + std::size_t(x) * 3;
            for (int i = 0; i < n; ++i, out += 3) std::memcpy(out, rgb[indexes[i]].data(), 3);
        }
    } sink{image, rgb, w, h};
    // A decoding error drops the whole picture, including the rows already written.
    if (DecodeRle8(data, *layout, sink) != MaskReadError::None) return {};
    return image;
}

bool IsSkinPngName(const QString& path) {
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

QImage LoadSkinImage(const QString& path, int cropWidth, int cropHeight) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    const char* format = SkinPictureFormat(path);
    if (std::strcmp(format, "BMP") == 0) {
        bool handled = false;
        QImage bmp = ReadSkinBmpFile(path, cropWidth, cropHeight, handled);
        // A BMP that was recognised but refused returns null here and is not tried again with Qt's
        // reader.
        if (handled) return bmp;
    }
    QImageReader reader(path, format);
    reader.setDecideFormatFromContent(false);
    if (IsJpegName(path)) reader.setQuality(0);  // speed over quality
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    if (image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(QImage::Format_RGB888);
    const int w = cropWidth > 0 && cropWidth < image.width() ? cropWidth : image.width();
    const int h = cropHeight > 0 && cropHeight < image.height() ? cropHeight : image.height();
    // These formats are decoded whole and cut afterwards, unlike a BMP handled above, which is cut
    // while it is decoded.
    if (w != image.width() || h != image.height()) image = image.copy(0, 0, w, h);
    return image;
}

QString TwiceSizeFolder(const QString& skinsFolder) {
    // Cleaning removes a trailing "/", which would otherwise put "@2x" inside the folder instead
    // of at the end of its name.
    QString folder = QDir::cleanPath(skinsFolder);
    return folder + QStringLiteral("@2x/");
}

QString TwiceSizePath(const QString& skinsFolder, const QString& path) {
    // The "/" at the end of the root keeps a neighbour such as "skinsold/a.bmp" from counting as
    // inside "skins". Cleaning the path resolves "..", so "skins/../a.bmp" is found to lie
    // outside.
    const QString root = QDir::cleanPath(skinsFolder) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(root)) return {};
    return TwiceSizeFolder(skinsFolder) + clean.mid(root.size());
}

QImage AtScale(const QImage& picture, int scale) {
    if (picture.isNull() || PictureScale(picture) == scale) return picture;
    // Goes through the size in skin pixels, so it works both ways: an 80 x 20 picture of scale 2
    // is 40 x 10 skin pixels and becomes 40 x 10 at scale 1. The fast transformation repeats or
    // drops pixels without blending, so no new colours appear.
    const int w = SkinWidth(picture) * scale, h = SkinHeight(picture) * scale;
    if (w <= 0 || h <= 0) return {};
    QImage out = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (out.format() != QImage::Format_RGB888) out = out.convertToFormat(QImage::Format_RGB888);
    // PictureScale reads this ratio; without it a doubled picture would count as twice as wide and
    // high in skin pixels.
    out.setDevicePixelRatio(scale);
    return out;
}

QImage LoadSkinImageAt(const QString& path, const QString& skinsFolder, int scale, int cropWidth,
                       int cropHeight) {
    if (scale != kTwiceSize) return LoadSkinImage(path, cropWidth, cropHeight);
    const QString twice = TwiceSizePath(skinsFolder, path);
    if (!twice.isEmpty()) {
        // The crop is given in skin pixels and doubles with the picture; 0 stays 0, which means no
        // crop.
        QImage image = LoadSkinImage(twice, cropWidth * kTwiceSize, cropHeight * kTwiceSize);
        // A picture of odd size cannot be one of twice the size.
        if (!image.isNull() && image.width() % 2 == 0 && image.height() % 2 == 0) {
            image.setDevicePixelRatio(kTwiceSize);
            return image;
        }
    }
    return AtScale(LoadSkinImage(path, cropWidth, cropHeight), kTwiceSize);
}

void SkinPicture::Decode() const {
    // Set before loading and whatever the outcome, so an unreadable file is not tried again each
    // time Image is called.
    decoded_ = true;
    if (!path_.isEmpty())
        image_ = LoadSkinImageAt(path_, skinsFolder_, scale_, cropWidth_, cropHeight_);
    // Patches are replayed in the order they were recorded, so where two overlap the later one
    // wins.
    if (!image_.isNull())
        for (const PendingPatch& p : patches_) CopyPixels(image_, p.source, p.rect, p.dx, p.dy);
}

void SkinPicture::Patch(QImage source, const SkinRect& r, long long dx, long long dy) {
    if (decoded_ && !image_.isNull()) CopyPixels(image_, source, r, dx, dy);
    // Without a file there is nothing to decode again, so the patch is not kept.
    if (path_.isEmpty()) return;
    // Kept for the decodes after a Release. A patch that overwrites all of an earlier one
    // replaces it, so a control whose pictures change keeps one patch.
    const bool whole = source.rect().contains(
        QRect(static_cast<int>(r.Left + dx), static_cast<int>(r.Top + dy), r.Width(), r.Height()));
    // Earlier patches may go only if the source covers the whole shifted rectangle; otherwise
    // their pixels could still show where this one has none. For r from (10, 10) to (30, 20) with
    // dx and dy -10, the source must hold 20 x 10 pixels from (0, 0).
    if (whole)
        std::erase_if(patches_, [&r](const PendingPatch& p) {
            return p.rect.Left >= r.Left && p.rect.Top >= r.Top && p.rect.Right <= r.Right &&
                   p.rect.Bottom <= r.Bottom;
        });
    // Added after the erase: a rectangle contains itself, so the new patch would otherwise be
    // removed with the old ones.
    patches_.push_back({std::move(source), r, dx, dy});
}

void SkinPicture::Release() {
    if (path_.isEmpty() || !decoded_) return;
    image_ = QImage();
    decoded_ = false;
}

std::uint32_t SkinPixel(const QImage& image, int x, int y) {
    const int scale = PictureScale(image);
    if (image.isNull() || x < 0 || y < 0 || x >= SkinWidth(image) || y >= SkinHeight(image))
        return 0;
    // The bounds were checked in skin pixels; only now does the position become one in real
    // pixels, so (3, 4) at scale 2 reads pixel (6, 8).
    x *= scale;
    y *= scale;
    if (image.format() == QImage::Format_RGB888) {
        const uchar* p = image.constScanLine(y) + 3 * x;
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    return image.pixel(x, y) & 0xFFFFFFu;
}

std::uint32_t ArrowKeyColor(const QImage& arrow, int index) {
    if (arrow.isNull()) return 0;
    const int w = SkinWidth(arrow), h = SkinHeight(arrow);
    // Each direction has two neighbouring indexes, normal and disabled, so halving gives the
    // direction: 4 and 5 both give 2, left.
    switch (index / 2) {
        case 0:
            return SkinPixel(arrow, 0, h / 2);  // up: left edge, middle row
        case 1:
            return SkinPixel(arrow, w - 1, h / 2);  // down: right edge, middle row
        case 2:
            return SkinPixel(arrow, w / 2, 0);  // left: top edge, middle column
        default:
            return SkinPixel(arrow, w / 2, h - 1);  // right: bottom edge, middle column
    }
}

std::optional<SkinDescription> LoadSkinDescription(const QString& skinsFolder,
                                                   const QString& fileName, int cropWidth,
                                                   int cropHeight, int scale) {
    SkinDescription d;
    d.file = JoinSkinPath(skinsFolder, fileName);
    if (!QFileInfo(d.file).isFile()) return std::nullopt;
    const IniDocument ini = ReadIniFile(d.file);
    const QString folder = SkinPathFolder(d.file);
    // Names are relative to the folder of the description file, not to the skins folder, and are
    // read in the system's local 8-bit encoding. A missing or empty entry gives an empty path.
    const auto named = [&](const char* key) -> QString {
        const std::string v = ini.ReadString("SCREEN", key, "");
        if (v.empty()) return {};
        return JoinSkinPath(folder, QString::fromLocal8Bit(v.data(), qsizetype(v.size())));
    };
    // Twice the size only where the window's own picture has a twice-size one: a skin without
    // them is shown as it is, and the window system doubles it.
    const QString normal = named("Normal");
    if (normal.isEmpty()) return std::nullopt;
    d.scale = 1;
    if (scale == kTwiceSize) {
        const QString twice = TwiceSizePath(skinsFolder, normal);
        if (!twice.isEmpty() && QFileInfo(twice).isFile()) {
            d.normal = LoadSkinImageAt(normal, skinsFolder, kTwiceSize, cropWidth, cropHeight);
            // LoadSkinImageAt may also answer with the normal picture doubled, when the twice-size
            // file exists but cannot be used; that carries ratio 2 as well, so the skin's scale is
            // 2 then too.
            if (!d.normal.isNull() && PictureScale(d.normal) == kTwiceSize) d.scale = kTwiceSize;
        }
    }
    if (d.scale == 1) d.normal = LoadSkinImage(normal, cropWidth, cropHeight);
    if (d.normal.isNull()) return std::nullopt;
    // Reads d.scale at the time of the call, so it must not be used before the scale is settled
    // above.
    auto picture = [&](const char* key) -> SkinPicture {
        const QString path = named(key);
        if (path.isEmpty()) return {};
        return SkinPicture(path, cropWidth, cropHeight, skinsFolder, d.scale);
    };
    if (const std::string mask = ini.ReadString("SCREEN", "Mask", ""); !mask.empty())
        d.maskFile =
            JoinSkinPath(folder, QString::fromLocal8Bit(mask.data(), qsizetype(mask.size())));
    d.over = picture("Over");
    d.down = picture("Down");
    d.disabled = picture("Disable");
    d.hidden = picture("Hide");
    d.colorMask = picture("ColorMask");
    d.offsetX = ini.ReadInteger("SCREEN", "OffsetX", 0);
    d.offsetY = ini.ReadInteger("SCREEN", "OffsetY", 0);
    for (int i = 0; i < 8; ++i) {
        // The arrows come from the skins folder itself, wherever the description lies, and are not
        // cropped. A missing one stays null and gets key colour 0.
        d.arrows[std::size_t(i)] = LoadSkinImageAt(
            JoinSkinPath(skinsFolder, QString::fromLatin1(kArrowFiles[std::size_t(i)])),
            skinsFolder, d.scale);
        d.arrowKeyColors[std::size_t(i)] = ArrowKeyColor(d.arrows[std::size_t(i)], i);
    }
    // Sizes are passed in skin pixels, so the control rectangles come out the same at either
    // scale.
    d.controls =
        ReadSkinControls(ini, SkinWidth(d.normal), SkinHeight(d.normal), d.offsetX, d.offsetY);
    for (SkinControlEntry& c : d.controls) {
        // The difference is taken in 64 bits because clamped edges can lie almost the whole 32-bit
        // range apart. Edges 10 and 31 give 10 + 21 / 2 = 20.
        const long long cx = c.rect.Left + (static_cast<long long>(c.rect.Right) - c.rect.Left) / 2;
        const long long cy = c.rect.Top + (static_cast<long long>(c.rect.Bottom) - c.rect.Top) / 2;
        c.backColor = cx >= INT_MIN && cx <= INT_MAX && cy >= INT_MIN && cy <= INT_MAX
                          ? SkinPixel(d.normal, static_cast<int>(cx), static_cast<int>(cy))
                          : 0;
    }
    return d;
}

}  // namespace rv57
