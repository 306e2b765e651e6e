#include "update/acceptance.h"

#include <QFileInfo>

#include "common/savefile.h"
#include "device/classdevice.h"
#include "firmware/hexfile.h"

namespace rv57::fw {

namespace {
// Larger than any HEX file of a 64 KB image could honestly be.
constexpr qint64 kMaxHexFileSize = 4 * 1024 * 1024;
constexpr int kBootLoaderDownload = 3;

QString Hex4(int v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

Error Refusal(ImageRule rule, const QString& reason) {
    const ErrorKind kind = rule == ImageRule::Read ? ErrorKind::NotFound : ErrorKind::Invalid;
    return Error(kind, reason.toStdString()).WithCode(static_cast<int>(rule));
}
}  // namespace

Result<void> LoadFirmwareImage(FirmwareImage& image, const ImageSource& source) {
    const QString tail = source.path.right(3);
    if (source.path.isEmpty() || (tail != QLatin1String("hex") && tail != QLatin1String("HEX")))
        return Refusal(ImageRule::Extension,
                       QStringLiteral("the file name does not end in \"hex\" or \"HEX\""));
    if (source.lines == nullptr) {
        const auto text = ReadWholeFile(source.path, kMaxHexFileSize);
        if (!text)
            return Refusal(ImageRule::Read, QStringLiteral("cannot read %1").arg(source.path));
        const auto r = LoadHexText(
            std::string_view(text->constData(), static_cast<std::size_t>(text->size())), image);
        if (r.IsError()) return Refusal(ImageRule::Hex, QString::fromStdString(r.Err().Reason()));
        return Success();
    }
    if (source.bytes != nullptr) {
        image.Fill();
        if (source.size == 0 || source.size >= kImageSize)
            return Refusal(ImageRule::Size,
                           QStringLiteral("the image of %1 bytes does not fit").arg(source.size));
        std::copy_n(source.bytes, source.size, image.Data().begin());
        image.Seal();
        return Success();
    }
    const auto r = LoadHexLines(*source.lines, image);
    if (r.IsError()) return Refusal(ImageRule::Hex, QString::fromStdString(r.Err().Reason()));
    return Success();
}

Result<AcceptedImage> CheckFirmwareImage(const TClassDevice& device, FirmwareImage& image,
                                         const ImageSource& source) {
    if (Result<void> loaded = LoadFirmwareImage(image, source); loaded.IsError())
        return loaded.Err();
    AcceptedImage check;
    const QString name = QFileInfo(source.path).fileName();
    if (!device.ParseFirmwareFileName(name, check.version, check.checksum))
        return Refusal(ImageRule::Name, QStringLiteral("the file name \"%1\" does not follow %2")
                                            .arg(name, device.FirmwareFileMask()));
    if (check.checksum != image.ImageSum())
        return Refusal(
            ImageRule::Sum,
            check.checksum < 0
                ? QStringLiteral("the file name carries no image sum; the image sums to %1")
                      .arg(Hex4(image.ImageSum()))
                : QStringLiteral("the file name gives the image sum %1 but the image sums to %2")
                      .arg(Hex4(check.checksum), Hex4(image.ImageSum())));
    if (device.FirmwareUpdateMethod() == kBootLoaderDownload) {
        const ContentError e = CheckImageContent(image, device.FirmwareNamePrefix().toStdString(),
                                                 static_cast<std::uint16_t>(check.version));
        if (e != ContentError::None)
            return Refusal(ImageRule::Content, QString::fromLatin1(ContentErrorText(e)));
    }
    return check;
}

// The result points into the device, so it must not outlive it. The lines are set in both cases,
// which keeps the loader from reading a file; the built-in bytes are added only when no downloaded
// image is in use.
ImageSource DeviceImageSource(const TClassDevice& device) {
    ImageSource s;
    s.path = device.FirmwareFileName;
    s.lines = &device.FirmwareLines;
    if (!device.UseDownloadedImage) {
        s.bytes = device.BuiltInImage;
        s.size = device.BuiltInImageSize;
    }
    return s;
}

}  // namespace rv57::fw
