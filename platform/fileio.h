#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string_view>

namespace platform {

// read(2), pread(2) and write(2) as callers that want the bytes, not the
// system's reasons to stop, use them: each call is made again when a signal
// interrupts it (EINTR) before it moved anything.

// One call: what read or pread returns, -1 with errno set when it fails.
ssize_t readSome(int fd, void* buffer, std::size_t size);
ssize_t preadSome(int fd, void* buffer, std::size_t size, off_t offset);

// How a whole transfer ended: the bytes moved, and the errno of the call that
// failed (0 when none did; errno is left set to it too).
struct Transfer {
    std::size_t bytes = 0;
    int error = 0;
    bool ok() const { return error == 0; }
};

// Reads until `size` bytes are in or the file ends (a short count with no error),
// or a call fails.
Transfer readAll(int fd, void* buffer, std::size_t size);
// The same from `offset` on, leaving the file offset alone.
Transfer preadAll(int fd, void* buffer, std::size_t size, off_t offset);
// Writes every byte of `bytes`, going on after short writes; a write that takes
// nothing fails with ENOSPC.
Transfer writeAll(int fd, std::string_view bytes);

// Syncs the folder that holds `file`, so that a name made, renamed or removed in
// it survives a power cut (a file's own fsync keeps its bytes, not its name).
// False when the folder cannot be opened or synced.
bool syncFolderOf(std::string_view file);

}  // namespace platform
