#include "setup/verlib/versionfile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/regularfile.h"
#include "setup/verlib/bytesource.h"
#include "setup/verlib/elfsection.h"
#include "setup/verlib/verpath.h"
#include "setup/verlib/versionresource.h"

namespace verlib {

namespace {
// The section may be padded (sanitizers add red zones); the block itself stays below 64 KiB.
constexpr std::size_t kMaxSection = 1 << 20;
}  // namespace

VersionFileRead readVersionResource(const std::string& path) {
    VersionFileRead result;
    const int fd = platform::openRegularFile(posixPath(path).c_str(), O_RDONLY);
    if (fd < 0) {
        result.openErrno = errno;
        return result;
    }
    auto section = readElfSection(ByteSource::fromFile(fd), kVersionSection, kMaxSection);
    ::close(fd);
    if (!section || !isVersionBlock(*section)) {
        return result;
    }
    // The section may carry padding behind the block; the root's length ends it.
    const auto root = readVersionNode(*section);
    section->resize(root->whole.size());
    result.block = std::move(section);
    return result;
}

}  // namespace verlib
