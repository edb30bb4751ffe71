#pragma once

#include <cstdint>
#include <optional>

namespace lzlib {

// The header of an SZDD file: the normal form ("SZDD" + 4 magic bytes, method 'A',
// the missing character, a 32-bit length) or the QBasic form ("SZ " + 5 magic bytes,
// a 32-bit length).
struct SzddHeader {
    bool qbasic = false;
    std::uint32_t length = 0;  // bytes the expansion must produce
};

// Reads the header at the start of the file open at `fd` (without moving its
// offset). Nullopt when the file does not start with a complete SZDD header.
std::optional<SzddHeader> readSzddHeader(int fd);

enum class ExpandError { None, BadData, Read, Write, NoMemory };

struct ExpandResult {
    ExpandError error = ExpandError::None;
    long long written = 0;
    int writeErrno = 0;  // errno of a failed write
};

// Expands the SZDD file open at `sourceFd` (read from offset 0 with pread) into
// `targetFd` at its current offset. Never writes more than the header's length;
// BadData when the file is no valid SZDD file or expands to another length.
ExpandResult expandSzdd(int sourceFd, int targetFd);

}  // namespace lzlib
