#include "keyboard/vendornode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/hiddescriptor.h"
#include "keyboard/protocol.h"

namespace rv57 {

namespace {

// Far above any descriptor the kernel passes on (the parser refuses those beyond its own limit);
// it only bounds what is read.
constexpr std::size_t kReadLimit = 64 * 1024;

// `path` with every link and ".." resolved; the reason when it cannot be.
Result<std::string> RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr)
        return Error(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Failed,
                     path + ": " + std::strerror(errno));
    return std::string(buffer);
}

Result<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path) {
    // Not blocking: a regular file is read at once, anything else is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Error(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Failed,
                     path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Error(ErrorKind::Invalid, path + ": not a file");
    }
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            close(fd);
            return Error(ErrorKind::Failed, path + ": " + std::strerror(error));
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > kReadLimit) {
            close(fd);
            return Error(ErrorKind::TooLarge, path + ": too long for a report descriptor");
        }
    }
    close(fd);
    return bytes;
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
    const auto bytes = ReadSmallFile(real.Value());
    if (bytes.IsError()) return bytes.Err();
    const Result<HidDescriptorInfo> parsed = ParseReportDescriptor(bytes.Value());
    if (parsed.IsError()) return false;
    for (const HidCollectionInfo& collection : parsed.Value().collections)
        if (collection.usagePage == kRv57UsagePage) return true;
    return false;
}

}  // namespace rv57
