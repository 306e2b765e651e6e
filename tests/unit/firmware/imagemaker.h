/*
 * Builds repeatable firmware images and writes small text files for the tests. The order matters:
 * random bytes first, then the header over them, then Seal.
 */
#pragma once
// Firmware images for tests: a fixed pseudo-random application behind a valid header.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <random>

#include "common/savefile.h"
#include "firmware/firmwareimage.h"

namespace rv57::test {

inline fw::FirmwareImage MakeApplicationImage(std::uint16_t version, std::uint16_t end,
                                              unsigned seed = 57) {
    fw::FirmwareImage image;
    std::mt19937 random(seed);
    // The counter is 32 bits wide so that the loop ends for an end of 0xFFFF; a 16-bit one would
    // wrap to 0.
    for (std::uint32_t a = 0; a <= end; ++a) image.Data()[a] = static_cast<std::uint8_t>(random());
    EXPECT_TRUE(fw::WriteImageHeader(image.Data(), "Vamu-KB-QP4412C", version, end));
    image.Seal();
    return image;
}

inline QByteArray ToBytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

inline bool WriteText(const QString& path, const std::string& text) {
    return WriteFileAtomic(path, ToBytes(text)).IsOk();
}

}  // namespace rv57::test
