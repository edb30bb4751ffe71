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

// What the start of a file says it is.
enum class SzddKind {
    Plain,       // no SZDD signature: an uncompressed file
    Compressed,  // a complete header this library expands
    Damaged,     // the signature, but the header is cut short or names another method
};

struct SzddProbe {
    SzddKind kind = SzddKind::Plain;
    SzddHeader header;  // for Compressed
};

// Reads the start of the file open at `fd` (without moving its offset). A file
// counts as signed when it begins with "SZDD" and every byte it has of the 8-byte
// magic matches, or holds the whole QBasic magic: such a file is never plain data.
SzddProbe probeSzdd(int fd);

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
