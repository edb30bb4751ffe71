#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/asciitext.h"
#include "platform/fileio.h"

namespace platform {

namespace {
constexpr std::string_view kTemplateTail = ".XXXXXX";

bool notSupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}
}  // namespace

FileVersion FileVersion::of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

FileVersion FileVersion::at(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return of(st);
    }
    // A file that is there but cannot be looked at is like no version read.
    FileVersion unknown;
    unknown.exists = errno != ENOENT && errno != ENOTDIR;
    return unknown;
}

bool FileVersion::operator==(const FileVersion& o) const {
    if (exists != o.exists) {
        return false;
    }
    return !exists ||
           (device == o.device && inode == o.inode && size == o.size &&
            modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec);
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
    if (!writeAll(fd_, bytes).ok()) {
        return fail();  // errno says why: ENOSPC for a write that took nothing
    }
    return true;
}

bool AtomicFile::sync() {
    return ::fsync(fd_) == 0 || fail();
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

// After the content is in place: the file as placed, and the directory synced so
// that the rename itself survives a power cut.
void AtomicFile::finish() {
    committed_ = true;
    ::fstat(fd_, &placed_);
    ::close(fd_);
    fd_ = -1;
    syncFolderOf(target_.string());
}

bool AtomicFile::commit() {
    if (fd_ < 0 || error_ != 0 || !sync()) {
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        return fail();
    }
    finish();
    return true;
}

AtomicFile::Outcome AtomicFile::commitOver(const FileVersion& expected) {
    if (fd_ < 0 || error_ != 0 || !sync()) {
        return Outcome::Failed;
    }
    if (FileVersion::at(target_) != expected) {
        discard();
        return Outcome::TargetChanged;
    }
    const char* temp = temp_.c_str();
    const char* target = target_.c_str();
    // A new file goes in only where there is still none; an existing one is
    // exchanged, so that the file taken away can be looked at.
    const unsigned flags = expected.exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, flags) != 0) {
        if (errno == EEXIST || errno == ENOENT) {
            discard();  // created or removed since the check
            return Outcome::TargetChanged;
        }
        // A file system without these renames has only the check above.
        if (!notSupported(errno) || ::rename(temp, target) != 0) {
            fail();
            return Outcome::Failed;
        }
        finish();
        return Outcome::Replaced;
    }
    if (!expected.exists || FileVersion::at(temp_) == expected) {
        if (expected.exists) {
            ::unlink(temp);  // the version replaced
        }
        finish();
        return Outcome::Replaced;
    }
    // Another program saved in the instant between the check and the exchange:
    // its file is back in place before anyone builds on this content.
    struct stat ours {};
    ::fstat(fd_, &ours);
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) != 0) {
        ::rename(temp, target);
    } else if (FileVersion::at(temp_) != FileVersion::of(ours)) {
        // And yet another replaced this content while it was in place: that save
        // is the newest, so it is the one that stays.
        ::rename(temp, target);
    }
    discard();
    return Outcome::TargetChanged;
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
