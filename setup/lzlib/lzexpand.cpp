/*
 * Opens, copies and closes files through an int handle that is either a plain descriptor or, from
 * kLzHandleBias up, an entry in LzHandleTable. LZOpenFile decides which by probing files opened
 * for reading; CopyLZFile then expands the data or copies the bytes as they are, and LZClose
 * releases either kind. Failures to open or copy come back as LZERROR codes in place of the handle
 * or the byte count.
 */
#include "setup/lzlib/lzexpand.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fileio.h"
#include "platform/regularfile.h"
#include "setup/lzlib/lzhandletable.h"
#include "setup/lzlib/szddexpander.h"

namespace {

using lzlib::LzHandleTable;

std::string posixPath(const char* name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void report(OFSTRUCT* reOpen, const std::string& path, int error) {
    if (reOpen == nullptr) {
        return;
    }
    std::memset(reOpen, 0, sizeof *reOpen);
    reOpen->cBytes = static_cast<std::uint8_t>(sizeof *reOpen);
    reOpen->fFixedDisk = 1;
    reOpen->nErrCode = static_cast<std::uint16_t>(error);
    // One byte is held back, so the zero fill above still ends a path that had to be cut.
    const std::size_t length = std::min(path.size(), sizeof reOpen->szPathName - 1);
    std::memcpy(reOpen->szPathName, path.data(), length);
}

int openFlags(std::uint16_t style) {
    const int access = style & 3;
    int flags = 0;
    // Creating needs write access, so OF_CREATE with read access opens write-only. O_TRUNC empties
    // a file that already exists.
    if (style & OF_CREATE) {
        flags |= O_CREAT | O_TRUNC | (access == OF_READWRITE ? O_RDWR : O_WRONLY);
    } else {
        flags |= access == OF_READWRITE ? O_RDWR : access == OF_WRITE ? O_WRONLY : O_RDONLY;
    }
    return flags;
}

// Starts at the source's current position and returns the number of bytes copied. On failure, what
// was already written stays in the target.
long copyPlain(int source, int target) {
    char buffer[64 * 1024];
    long total = 0;
    for (;;) {
        const ssize_t got = platform::readSome(source, buffer, sizeof buffer);
        if (got < 0) {
            return LZERROR_READ;
        }
        if (got == 0) {
            return total;
        }
        if (!platform::writeAll(target, std::string_view(buffer, static_cast<std::size_t>(got)))
                 .ok()) {
            return LZERROR_WRITE;
        }
        total += got;
    }
}

bool isWritableDescriptor(int fd) {
    if (fd < 0 || LzHandleTable::isCompressedHandle(fd)) {
        return false;
    }
    // fcntl fails for a number that is not an open descriptor, so that is refused along with
    // read-only ones.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

// Neither this call nor LZDone sets up or tears down anything, so the two need not be paired.
int LZStart() {
    return 1;
}

void LZDone() {}

int LZOpenFile(const char* fileName, OFSTRUCT* reOpen, std::uint16_t style) {
    if (fileName == nullptr) {
        return LZERROR_BADINHANDLE;
    }
    const std::string path = posixPath(fileName);
    constexpr std::uint16_t kOffered = 3 | OF_CREATE | 0x0070;  // access, create, sharing
    // Sharing bits are accepted but do not change the open flags. Access value 3 names no mode.
    if ((style & ~kOffered) != 0 || (style & 3) == 3) {
        report(reOpen, path, EINVAL);
        return LZERROR_BADVALUE;
    }
    // Regular files only, opened without blocking: a FIFO or a device must not hang
    // the copy (and is no file to install or to install from).
    const int fd = platform::openRegularFile(path.c_str(), openFlags(style));
    if (fd < 0) {
        report(reOpen, path, errno);
        return LZERROR_BADINHANDLE;
    }
    report(reOpen, path, 0);
    // A signed file whose header is damaged gets a compressed-file handle too: its
    // copy then fails as unreadable instead of installing the raw bytes.
    if ((style & (3 | OF_CREATE)) != OF_READ ||
        lzlib::probeSzdd(fd).kind == lzlib::SzddKind::Plain) {
        return fd;
    }
    // From here the table entry stands for the descriptor, and LZClose closes it. When no entry
    // can be had, it is closed here instead.
    const auto handle = LzHandleTable::instance().add(fd);
    if (!handle) {
        ::close(fd);
        return LZERROR_GLOBALLOC;
    }
    return *handle;
}

long CopyLZFile(int source, int target) {
    if (!isWritableDescriptor(target)) {
        return LZERROR_BADOUTHANDLE;
    }
    // Descriptors never reach the compressed handles' range: a value there that
    // names no table entry (the first one past the table, say) is no handle.
    if (source < 0 || (source >= kLzHandleBias && !LzHandleTable::isCompressedHandle(source))) {
        return LZERROR_BADINHANDLE;
    }
    if (!LzHandleTable::isCompressedHandle(source)) {
        return copyPlain(source, target);
    }
    // A number in the range may name an entry that is not in use, such as a handle already closed.
    const auto fd = LzHandleTable::instance().find(source);
    if (!fd) {
        return LZERROR_BADINHANDLE;
    }
    const lzlib::ExpandResult result = lzlib::expandSzdd(*fd, target);
    switch (result.error) {
        case lzlib::ExpandError::None:
            return static_cast<long>(result.written);
        case lzlib::ExpandError::Write:
            // Set again because later calls may have changed errno since the write failed.
            errno = result.writeErrno;
            return LZERROR_WRITE;
        case lzlib::ExpandError::NoMemory:
            return LZERROR_GLOBALLOC;
        case lzlib::ExpandError::Read:
        case lzlib::ExpandError::BadData:
            break;
    }
    return LZERROR_READ;
}

// A compressed handle gives up its table entry and then the descriptor behind it; an entry not in
// use leaves nothing to close. Negative values, such as an error from LZOpenFile, are ignored.
void LZClose(int handle) {
    if (LzHandleTable::isCompressedHandle(handle)) {
        if (const auto fd = LzHandleTable::instance().remove(handle)) {
            ::close(*fd);
        }
        return;
    }
    if (handle >= 0 && handle < kLzHandleBias) {
        ::close(handle);
    }
}
