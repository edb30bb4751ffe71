#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/asciitext.h"

namespace platform {

namespace {
constexpr std::string_view kTemplateTail = ".XXXXXX";
}

AtomicFile::AtomicFile(const std::filesystem::path& target, mode_t mode) : target_(target) {
    const auto dir = target.parent_path();
    temp_ = (dir / ("." + target.filename().string())).string() + std::string(kTemplateTail);
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        temp_.clear();
        return;
    }
    if (::fchmod(fd_, mode) != 0) {
        fail();
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

bool AtomicFile::fail() {
    if (error_ == 0) {
        error_ = errno ? errno : EIO;
    }
    return false;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return fail();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    if (::fsync(fd_) != 0) {
        return fail();
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        return fail();
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        return fail();
    }
    committed_ = true;
    const auto dir = target_.parent_path();
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool AtomicFile::isTemporaryOf(std::string_view name, std::string_view target) {
    const std::size_t length = 1 + target.size() + kTemplateTail.size();
    return name.size() == length && name.front() == '.' &&
           equalsIgnoringCase(name.substr(1, target.size()), target) &&
           name[1 + target.size()] == '.';
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                           mode_t mode, int* error) {
    AtomicFile file(target, mode);
    const bool done = file.write(content) && file.commit();
    if (error) {
        *error = file.error();
    }
    return done;
}

}  // namespace platform
