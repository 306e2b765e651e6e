#include "keyboard/vendornode.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "common/savefile.h"
#include "device/hiddescriptor.h"
#include "keyboard/protocol.h"

namespace rv57 {

namespace {

// Far above any descriptor the kernel passes on (the parser refuses those beyond its own limit);
// it only bounds what is read.
constexpr qint64 kReadLimit = 64 * 1024;

// `path` with every link and ".." resolved; the reason when it cannot be.
Result<std::string> RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr)
        return Error(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Failed,
                     path + ": " + std::strerror(errno));
    return std::string(buffer);
}

}  // namespace

Result<bool> IsRv57VendorNode(const std::string& sysfsRoot, const std::string& nodePath) {
    if (nodePath.empty() || nodePath.front() != '/')
        return Error(ErrorKind::Refused, "not an absolute path: " + nodePath);
    const Result<std::string> root = RealPath(sysfsRoot);
    if (root.IsError()) return root.Err();
    const std::string wanted = nodePath + "/device/report_descriptor";
    const Result<std::string> real = RealPath(wanted);
    if (real.IsError()) return real.Err();
    // Resolved first, so that neither ".." nor a link leads out of sysfs.
    const std::string below = root.Value() == "/" ? root.Value() : root.Value() + "/";
    if (real.Value().compare(0, below.size(), below) != 0)
        return Error(ErrorKind::Refused, wanted + " lies outside " + sysfsRoot);
    // A regular file only, read without blocking: anything else is refused.
    const Result<QByteArray> bytes =
        ReadRegularFile(QFile::decodeName(real.Value().c_str()), kReadLimit);
    if (bytes.IsError()) return bytes.Err();
    const Result<HidDescriptorInfo> parsed = ParseReportDescriptor(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.Value().constData()),
        static_cast<std::size_t>(bytes.Value().size())));
    if (parsed.IsError()) return false;
    for (const HidCollectionInfo& collection : parsed.Value().collections)
        if (collection.usagePage == kRv57UsagePage) return true;
    return false;
}

}  // namespace rv57
