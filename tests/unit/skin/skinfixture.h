/*
 * Gives the skin tests input they can shape freely. A SkinFolder owns one temporary directory,
 * which goes away with the object, so it must outlive the loading done from it. Its writing
 * methods take names relative to that directory and create missing subfolders, and Path() is what
 * a test hands to the loader. MakeBmp instead builds a file in memory byte by byte, which fixes
 * depth, palette and row order exactly and lets a test overwrite header fields afterwards.
 */
#pragma once
// Small skins made by the tests themselves: pictures written as BMP files into a temporary
// folder, description files written as text, and a BMP writer of any depth for Mask files.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include "../../support/qtapp.h"
#include "common/bytes.h"

namespace rv57::test {

inline QImage Solid(int w, int h, std::uint32_t rgb) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor::fromRgb(rgb));
    return img;
}

// Drops the alpha byte, which is 0xFF for an opaque picture, so the result compares directly with
// a 0xRRGGBB number.
inline std::uint32_t Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFFu;
}

class SkinFolder {
public:
    // Ends in a slash because callers append the relative name directly.
    QString Path() const { return dir_.path() + QLatin1Char('/'); }

    void Write(const QString& name, const QByteArray& data) const {
        const QString full = Path() + name;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(data);
    }
    void Image(const QString& name, const QImage& img) const {
        const QString full = Path() + name;
        QDir().mkpath(QFileInfo(full).path());
        // The name decides the format: anything not ending in ".jpg" is written as BMP, whatever
        // its extension says.
        img.convertToFormat(QImage::Format_RGB888)
            .save(full, name.endsWith(QLatin1String(".jpg")) ? "JPEG" : "BMP");
    }
    void Ini(const QString& name, const QByteArray& text) const { Write(name, text); }

private:
    QTemporaryDir dir_;
};

// A BMP file of `bpp` bits (8 with a palette of `palette` colours 0xRRGGBB, 16, 24, 32) whose
// pixel (x, y) is raw(x, y): a palette index, a 16-bit word, 0xRRGGBB, or a 32-bit word.
inline QByteArray MakeBmp(int w, int h, int bpp, const std::function<std::uint32_t(int, int)>& raw,
                          const std::vector<std::uint32_t>& palette = {}, bool topDown = false) {
    // Rows are padded to whole 32-bit words: 6 pixels of 24 bits are 144 bits, (144 + 31) / 32 is
    // 5, so a row takes 20 bytes.
    const int stride = ((w * bpp + 31) / 32) * 4;
    const int paletteBytes = bpp == 8 ? int(palette.size()) * 4 : 0;
    const int offset = 14 + 40 + paletteBytes;
    QByteArray out(offset + stride * h, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    p[0] = 'B', p[1] = 'M';
    StoreLE<std::uint32_t>(p + 2, std::uint32_t(out.size()));
    StoreLE<std::uint32_t>(p + 10, std::uint32_t(offset));
    StoreLE<std::uint32_t>(p + 14, 40);
    StoreLE<std::int32_t>(p + 18, w);
    StoreLE<std::int32_t>(p + 22, topDown ? -h : h);
    StoreLE<std::uint16_t>(p + 26, 1);
    StoreLE<std::uint16_t>(p + 28, std::uint16_t(bpp));
    StoreLE<std::uint32_t>(p + 46, bpp == 8 ? std::uint32_t(palette.size()) : 0);
    for (std::size_t i = 0; bpp == 8 && i < palette.size(); ++i) {
        std::uint8_t* e = p + 54 + 4 * i;
        e[0] = std::uint8_t(palette[i]), e[1] = std::uint8_t(palette[i] >> 8),
        e[2] = std::uint8_t(palette[i] >> 16);
    }
    for (int y = 0; y < h; ++y) {
        // BMP rows normally run bottom up, so with h = 3 row 0 is stored last, at position 2; a
        // negative height in the header marks the topDown order.
        std::uint8_t* row = p + offset + std::size_t(topDown ? y : h - 1 - y) * std::size_t(stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = raw(x, y);
            switch (bpp) {
                case 8:
                    row[x] = std::uint8_t(v);
                    break;
                case 16:
                    StoreLE<std::uint16_t>(row + 2 * x, std::uint16_t(v));
                    break;
                case 24:
                    row[3 * x] = std::uint8_t(v), row[3 * x + 1] = std::uint8_t(v >> 8),
                            row[3 * x + 2] = std::uint8_t(v >> 16);
                    break;
                default:
                    StoreLE<std::uint32_t>(row + 4 * x, v);
                    break;
            }
        }
    }
    return out;
}

}  // namespace rv57::test
