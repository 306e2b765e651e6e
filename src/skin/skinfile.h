#pragma once
// Skin description files and the pictures they name, read without any window: the scanner of
// one control line, the control list of a "BUTTONPOS" section, image loading, and a loader that
// gathers a whole skin into a plain structure (used by TSkin, by rv57-skinview and by skin
// checkers).

#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini.h"

namespace rv57 {

// A rectangle in picture pixels, right and bottom exclusive.
struct SkinRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const SkinRect&) const = default;
};

// The same rectangle as Qt holds it (an inverted one as empty).
inline QRect ToQRect(const SkinRect& r) {
    return QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// "Missing" values of the optional fields of a control line.
inline constexpr int kSkinFieldAbsent = -32768;
// Longest name or kind text a control line may carry; longer lines are skipped.
inline constexpr std::size_t kSkinMaxText = 259;

// The result of scanning one control line: how many of its ten fields were read, and the fields
// (fields not read keep their "missing" values).
struct SkinLineScan {
    int fieldsRead = 0;
    std::string name;
    std::string kindText;
    int x = 0, y = 0, width = 0, height = 0;
    int a = kSkinFieldAbsent, b = kSkinFieldAbsent, c = -1, d = -1;
    bool tooLong = false;  // the name or kind text exceeded kSkinMaxText
};

// Scans "name,kind-text x,y,w,h[,a,b[,c,d]]" field by field, stopping at the first character
// that does not fit: the name runs to the first comma, the kind text from after that comma to
// the first decimal digit, and each number may be preceded by blanks and a sign. A number that
// does not fit in 32 bits ends the scan at that field.
SkinLineScan ScanSkinLine(std::string_view value);

// One control as the description file gives it, already placed on the picture.
struct SkinControlEntry {
    std::string name;
    std::string kindText;
    SkinRect rect;         // control rectangle (offsets added, right/bottom edge rule applied)
    SkinRect captionRect;  // caption rectangle after the layout of the optional fields
    int slantLeft = 0, slantRight = 0;
    bool once = false;  // the kind text holds "ONCE,"
    // Normal pixel at the centre of the control rectangle (0 when that lies off the picture);
    // filled by LoadSkinDescription.
    std::uint32_t backColor = 0;
};

// Builds the control list of a description from its "BUTTONPOS" section, in file order, for a
// Normal picture of `imageWidth` x `imageHeight`. Lines that do not give a control are skipped.
std::vector<SkinControlEntry> ReadSkinControls(const IniDocument& ini, int imageWidth,
                                               int imageHeight, int offsetX, int offsetY);

// Joins a folder and a relative name from a skin file; backslashes in the name are folder
// separators. The folder is used as given plus a "/" when it lacks one.
QString JoinSkinPath(const QString& folder, const QString& name);
// The folder part (ending in "/") of a joined path.
QString SkinPathFolder(const QString& path);

// A BMP skin picture of 24 bits, or of 8 bits uncompressed or run-length, held as 24-bit RGB
// and cut to `cropWidth` x `cropHeight` when those are smaller and positive. `handled` says
// whether the data was a BMP of those forms; a null picture with `handled` set is refused data.
QImage DecodeSkinBmp(std::span<const std::uint8_t> data, int cropWidth, int cropHeight,
                     bool& handled);

// Whether a skin picture's name ends in ".png" (any case): a PNG picture.
bool IsSkinPngName(const QString& path);

// Loads a skin picture: JPEG when the name ends in ".jpg" or ".jpeg", PNG when it ends in ".png"
// (any case), BMP otherwise; held as 24-bit RGB. A missing file or an empty picture gives a null
// image. A crop width or height greater than 0 and smaller than the picture's keeps the top left
// part.
QImage LoadSkinImage(const QString& path, int cropWidth = 0, int cropHeight = 0);

// Skin pictures of twice the size for screens of a device pixel ratio of 1.5 or more: the same
// names in the folder beside the skin folder whose name ends in "@2x" (skins@2x/ for skins/).
// Every coordinate of a skin stays in skin pixels; a picture of scale 2 carries a device pixel
// ratio of 2, so that its size in skin pixels is half its size in pixels.
inline constexpr int kTwiceSize = 2;
// Pixels per skin pixel of a picture: 1, or 2 for a picture of twice the size.
inline int PictureScale(const QImage& picture) {
    return picture.devicePixelRatio() >= 1.5 ? kTwiceSize : 1;
}
// The size of a picture in skin pixels.
inline int SkinWidth(const QImage& picture) {
    return picture.width() / PictureScale(picture);
}
inline int SkinHeight(const QImage& picture) {
    return picture.height() / PictureScale(picture);
}
// The folder of the twice-size pictures of `skinsFolder` (with a "/" at its end).
QString TwiceSizeFolder(const QString& skinsFolder);
// The twice-size picture of `path` (a picture inside `skinsFolder`); empty when `path` lies
// outside it.
QString TwiceSizePath(const QString& skinsFolder, const QString& path);
// Loads `path` for a skin of `scale`: at scale 2 its twice-size picture, else the picture
// itself doubled pixel for pixel (a picture of another skin folder, a user's picture); crops in
// skin pixels.
QImage LoadSkinImageAt(const QString& path, const QString& skinsFolder, int scale,
                       int cropWidth = 0, int cropHeight = 0);
// `picture` at `scale` (doubled pixel for pixel, or halved, when its own differs).
QImage AtScale(const QImage& picture, int scale);

// A skin picture decoded when it is first asked for: the pictures of the states a control may
// never be in (over, down, disabled, hidden) cost nothing until one is.
class SkinPicture {
public:
    SkinPicture() = default;
    // The picture `path` names (none when empty), cropped as LoadSkinImage crops, at `scale`
    // (LoadSkinImageAt).
    SkinPicture(QString path, int cropWidth, int cropHeight, QString skinsFolder = {},
                int scale = 1)
        : path_(std::move(path)),
          skinsFolder_(std::move(skinsFolder)),
          cropWidth_(cropWidth),
          cropHeight_(cropHeight),
          scale_(scale) {}

    // The picture, decoded now if it was not; null when absent or unreadable.
    const QImage& Image() const {
        if (!decoded_) Decode();
        return image_;
    }
    QImage& Image() {
        if (!decoded_) Decode();
        return image_;
    }
    bool Decoded() const { return decoded_; }
    // A picture is named (it may still turn out unreadable when decoded).
    bool Named() const { return !path_.isEmpty() || !image_.isNull(); }
    // Copies the pixels of `r` from `source` into the picture, source pixel (x + dx, y + dy):
    // at once when it is decoded, else once it is, and again whenever it is decoded anew.
    void Patch(QImage source, const SkinRect& r, long long dx, long long dy);
    // Gives the decoded pixels back; the next use decodes the file again, with its patches.
    // A picture without a file keeps its pixels, which nothing could make again.
    void Release();

private:
    void Decode() const;

    struct PendingPatch {
        QImage source;
        SkinRect rect;
        long long dx, dy;
    };
    QString path_, skinsFolder_;
    int cropWidth_ = 0, cropHeight_ = 0, scale_ = 1;
    mutable bool decoded_ = false;
    mutable QImage image_;
    mutable std::vector<PendingPatch> patches_;
};

// Colour of the pixel at skin pixel (x, y) as 0xRRGGBB (the top left one of a twice-size
// picture's four); 0 outside the image.
std::uint32_t SkinPixel(const QImage& image, int x, int y);

// The eight arrow pictures of the skin folder, in the order up, up disabled, down, down
// disabled, left, left disabled, right, right disabled.
inline constexpr std::array<const char*, 8> kArrowFiles = {
    "scroll_arrow_up.bmp",       "scroll_arrow_up_dis.bmp",   "scroll_arrow_down.bmp",
    "scroll_arrow_down_dis.bmp", "scroll_arrow_left.bmp",     "scroll_arrow_left_dis.bmp",
    "scroll_arrow_right.bmp",    "scroll_arrow_right_dis.bmp"};
// The key colour of arrow picture `index` (0..7): the pixel on its outer edge; 0 when null.
std::uint32_t ArrowKeyColor(const QImage& arrow, int index);

// A whole skin description with its pictures.
struct SkinDescription {
    QString file;                                         // full name of the description file
    QImage normal;                                        // decoded at once
    SkinPicture over, down, disabled, hidden, colorMask;  // decoded when first used
    QString maskFile;  // full name of the Mask file, empty when none is named
    int scale = 1;     // of every picture: 2 when the Normal picture has a twice-size one
    int offsetX = 0, offsetY = 0;
    std::array<QImage, 8> arrows;
    std::array<std::uint32_t, 8> arrowKeyColors{};
    std::vector<SkinControlEntry> controls;
};

// Loads `fileName` (relative to `skinsFolder`) and everything it names. Nothing when the file
// or its Normal picture is missing. At `scale` 2 the pictures are the twice-size ones, when the
// Normal picture has one (the Mask stays in skin pixels).
std::optional<SkinDescription> LoadSkinDescription(const QString& skinsFolder,
                                                   const QString& fileName, int cropWidth = 0,
                                                   int cropHeight = 0, int scale = 1);

}  // namespace rv57
