#include "setup/lzlib/szddexpander.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <mspack.h>

#include "platform/fileio.h"

namespace lzlib {

namespace {

constexpr std::array<unsigned char, 8> kSzddMagic = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::array<unsigned char, 8> kQbasicMagic = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};

// One side of an expansion as libmspack sees it. libmspack hands the "file name"
// given to it back to open(), so the name is a pointer to one of these.
struct StreamFile {
    static constexpr std::size_t kBufferSize = 64 * 1024;

    int fd = -1;
    off_t position = 0;   // input: next byte pread reads
    long long limit = 0;  // output: most bytes that may be written
    long long written = 0;
    bool overflow = false;  // output: the data went beyond the limit
    int writeErrno = 0;
    bool readFailed = false;
    // libmspack writes SZDD output a byte at a time: collect it and write in blocks.
    // Fixed storage, so the callbacks (called from C) never allocate or throw.
    std::unique_ptr<char[]> pending;
    std::size_t pendingBytes = 0;
    // Input: libmspack asks for small pieces; they are read in blocks into
    // `pending`, which holds the bytes from `bufferStart` on.
    off_t bufferStart = 0;
};

StreamFile* asStream(mspack_file* file) {
    return reinterpret_cast<StreamFile*>(file);
}

mspack_file* streamOpen(mspack_system*, const char* name, int) {
    return reinterpret_cast<mspack_file*>(const_cast<char*>(name));
}

void streamClose(mspack_file*) {}

int streamRead(mspack_file* file, void* buffer, int bytes) {
    StreamFile* s = asStream(file);
    if (s->pending && bytes >= 0 && static_cast<std::size_t>(bytes) <= StreamFile::kBufferSize) {
        const auto inBuffer = [s] {
            return s->position >= s->bufferStart &&
                   s->position < s->bufferStart + static_cast<off_t>(s->pendingBytes);
        };
        if (!inBuffer()) {
            const ssize_t got =
                platform::preadSome(s->fd, s->pending.get(), StreamFile::kBufferSize, s->position);
            if (got < 0) {
                s->readFailed = true;
                return -1;
            }
            s->bufferStart = s->position;
            s->pendingBytes = static_cast<std::size_t>(got);
        }
        if (!inBuffer()) {
            return 0;  // the end of the file
        }
        const auto offset = static_cast<std::size_t>(s->position - s->bufferStart);
        const std::size_t take =
            std::min(static_cast<std::size_t>(bytes), s->pendingBytes - offset);
        std::memcpy(buffer, s->pending.get() + offset, take);
        s->position += static_cast<off_t>(take);
        return static_cast<int>(take);
    }
    const ssize_t got =
        platform::preadSome(s->fd, buffer, static_cast<std::size_t>(bytes), s->position);
    if (got < 0) {
        s->readFailed = true;
        return -1;
    }
    s->position += got;
    return static_cast<int>(got);
}

// Writes what has been collected; false (with writeErrno set) when the target refuses.
bool flushPending(StreamFile* s) {
    const platform::Transfer written =
        platform::writeAll(s->fd, std::string_view(s->pending.get(), s->pendingBytes));
    if (!written.ok()) {
        s->writeErrno = written.error;  // ENOSPC for a write that took nothing
        return false;
    }
    s->pendingBytes = 0;
    return true;
}

// Any other write: bounds, the copy loop and the flushes. Kept out of line so that
// the one-byte call below needs no stack frame.
[[gnu::noinline]] int streamWriteMany(StreamFile* s, void* buffer, int bytes) {
    if (bytes < 0 || s->written + bytes > s->limit) {
        s->overflow = true;  // never write past the declared length
        return -1;
    }
    const char* data = static_cast<const char*>(buffer);
    std::size_t left = static_cast<std::size_t>(bytes);
    while (left > 0) {
        const std::size_t take = std::min(left, StreamFile::kBufferSize - s->pendingBytes);
        std::memcpy(s->pending.get() + s->pendingBytes, data, take);
        s->pendingBytes += take;
        data += take;
        left -= take;
        if (s->pendingBytes == StreamFile::kBufferSize && !flushPending(s)) {
            return -1;
        }
    }
    s->written += bytes;
    return bytes;
}

int streamWrite(mspack_file* file, void* buffer, int bytes) {
    StreamFile* s = asStream(file);
    // The expander's common call, one byte with room for it: a store and a count.
    if (bytes == 1 && s->written < s->limit && s->pendingBytes < StreamFile::kBufferSize - 1) {
        s->pending[s->pendingBytes++] = *static_cast<const char*>(buffer);
        ++s->written;
        return 1;
    }
    return streamWriteMany(s, buffer, bytes);
}

int streamSeek(mspack_file* file, off_t offset, int mode) {
    StreamFile* s = asStream(file);
    off_t base = 0;
    if (mode == MSPACK_SYS_SEEK_CUR) {
        base = s->position;
    } else if (mode == MSPACK_SYS_SEEK_END) {
        struct stat st {};
        if (::fstat(s->fd, &st) != 0) {
            return -1;
        }
        base = st.st_size;
    }
    if (offset < 0 && -offset > base) {
        return -1;
    }
    s->position = base + offset;
    return 0;
}

off_t streamTell(mspack_file* file) {
    return asStream(file)->position;
}

void streamMessage(mspack_file*, const char*, ...) {}

void* streamAlloc(mspack_system*, std::size_t bytes) {
    return std::malloc(bytes);
}

void streamFree(void* pointer) {
    std::free(pointer);
}

void streamCopy(void* source, void* target, std::size_t bytes) {
    std::memmove(target, source, bytes);
}

mspack_system streamSystem = {streamOpen, streamClose, streamRead,    streamWrite,
                              streamSeek, streamTell,  streamMessage, streamAlloc,
                              streamFree, streamCopy,  nullptr};

bool libraryUsable() {
    static const bool usable = [] {
        int result = MSPACK_ERR_OK;
        MSPACK_SYS_SELFTEST(result);
        return result == MSPACK_ERR_OK;
    }();
    return usable;
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

SzddProbe probeSzdd(int fd) {
    unsigned char head[14] = {};
    // What came before a failure or the end of the file is judged as it is.
    const std::size_t have = platform::preadAll(fd, head, sizeof head, 0).bytes;
    SzddProbe probe;
    const std::size_t magicHave = std::min(have, kSzddMagic.size());
    if (have >= 4 && std::memcmp(head, kSzddMagic.data(), magicHave) == 0) {
        // A cut header or an unknown method: compressed data that cannot be
        // expanded, which a raw copy would install as junk.
        if (have < sizeof head || head[8] != 'A') {
            probe.kind = SzddKind::Damaged;
            return probe;
        }
        probe.kind = SzddKind::Compressed;
        probe.header = SzddHeader{false, littleEndian32(head + 10)};
        return probe;
    }
    if (have >= kQbasicMagic.size() &&
        std::memcmp(head, kQbasicMagic.data(), kQbasicMagic.size()) == 0) {
        if (have < 12) {
            probe.kind = SzddKind::Damaged;
            return probe;
        }
        probe.kind = SzddKind::Compressed;
        probe.header = SzddHeader{true, littleEndian32(head + 8)};
    }
    return probe;
}

ExpandResult expandSzdd(int sourceFd, int targetFd) {
    ExpandResult result;
    const SzddProbe probe = probeSzdd(sourceFd);
    const SzddHeader* header = probe.kind == SzddKind::Compressed ? &probe.header : nullptr;
    if (header == nullptr) {
        result.error = ExpandError::BadData;
        return result;
    }
    if (!libraryUsable()) {
        result.error = ExpandError::NoMemory;
        return result;
    }
    msszdd_decompressor* decompressor = mspack_create_szdd_decompressor(&streamSystem);
    if (decompressor == nullptr) {
        result.error = ExpandError::NoMemory;
        return result;
    }
    StreamFile input;
    input.fd = sourceFd;
    input.pending.reset(new (std::nothrow) char[StreamFile::kBufferSize]);
    StreamFile output;
    output.fd = targetFd;
    output.limit = header->length;
    output.pending.reset(new (std::nothrow) char[StreamFile::kBufferSize]);
    if (!input.pending || !output.pending) {
        mspack_destroy_szdd_decompressor(decompressor);
        result.error = ExpandError::NoMemory;
        return result;
    }

    msszddd_header* opened = decompressor->open(decompressor, reinterpret_cast<char*>(&input));
    int status = MSPACK_ERR_DATAFORMAT;
    if (opened != nullptr) {
        status = decompressor->extract(decompressor, opened, reinterpret_cast<char*>(&output));
        decompressor->close(decompressor, opened);
        if (status == MSPACK_ERR_OK && !output.overflow) {
            flushPending(&output);
        }
    } else {
        status = decompressor->last_error(decompressor);
    }
    mspack_destroy_szdd_decompressor(decompressor);

    result.written = output.written;
    if (output.writeErrno != 0) {
        result.error = ExpandError::Write;
        result.writeErrno = output.writeErrno;
    } else if (input.readFailed) {
        result.error = ExpandError::Read;
    } else if (status == MSPACK_ERR_NOMEMORY) {
        result.error = ExpandError::NoMemory;
    } else if (status != MSPACK_ERR_OK || output.overflow || output.written != header->length) {
        result.error = ExpandError::BadData;
    }
    return result;
}

}  // namespace lzlib
