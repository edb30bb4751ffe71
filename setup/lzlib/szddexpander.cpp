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

#include "platform/fileio.h"

namespace lzlib {

namespace {

constexpr std::array<unsigned char, 8> kSzddMagic = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::array<unsigned char, 8> kQbasicMagic = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};

// SZDD data is LZSS over a 4096-byte window that starts filled with blanks: a
// flag byte, then eight items, lowest bit first. A set bit is one literal byte;
// a clear bit two bytes that copy 3 to 18 bytes from a window position (12 bits).
// The data ends where the file does, also inside a group.
constexpr std::size_t kWindowSize = 4096;
constexpr std::size_t kBlockSize = 64 * 1024;

// The input, read from a fixed offset on in blocks with pread.
class BlockReader {
public:
    BlockReader(int fd, off_t from) : fd_(fd), position_(from) {}
    bool allocated() const { return block_ != nullptr; }
    // The next byte, or -1 at the end of the file; `failed()` tells a read error.
    int next() {
        if (at_ == filled_ && !refill()) {
            return -1;
        }
        return block_[at_++];
    }
    bool failed() const { return failed_; }
    // The bytes of the block not yet taken, for a caller that takes several at once.
    std::size_t available() const { return filled_ - at_; }
    const unsigned char* peek() const { return block_.get() + at_; }
    void skip(std::size_t count) { at_ += count; }

private:
    bool refill() {
        const ssize_t got = platform::preadSome(fd_, block_.get(), kBlockSize, position_);
        if (got <= 0) {
            failed_ = got < 0;
            return false;
        }
        position_ += got;
        at_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
    }

    int fd_;
    off_t position_;
    std::unique_ptr<unsigned char[]> block_{new (std::nothrow) unsigned char[kBlockSize]};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    bool failed_ = false;
};

// The output, collected and written in blocks, never beyond `limit` bytes.
class BlockWriter {
public:
    BlockWriter(int fd, long long limit) : fd_(fd), limit_(limit) {}
    bool allocated() const { return block_ != nullptr; }
    // False once the data would go past the limit or the target refused a write.
    bool put(unsigned char byte) {
        if (written_ == limit_) {
            overflow_ = true;
            return false;
        }
        block_[held_++] = byte;
        ++written_;
        return held_ < kBlockSize || flush();
    }
    bool flush() {
        const platform::Transfer done =
            platform::writeAll(fd_, std::string_view(block_.get(), held_));
        held_ = 0;
        if (!done.ok()) {
            writeErrno_ = done.error;  // ENOSPC for a write that took nothing
            return false;
        }
        return true;
    }
    // Room for bytes put straight into the block (within the limit), and the
    // place they go; `commit` counts them in.
    std::size_t room() const {
        return static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(kBlockSize - held_), limit_ - written_));
    }
    unsigned char* tail() { return reinterpret_cast<unsigned char*>(block_.get()) + held_; }
    bool commit(std::size_t count) {
        held_ += count;
        written_ += static_cast<long long>(count);
        return held_ < kBlockSize || flush();
    }
    long long written() const { return written_; }
    bool overflow() const { return overflow_; }
    int writeErrno() const { return writeErrno_; }

private:
    int fd_;
    long long limit_;
    std::unique_ptr<char[]> block_{new (std::nothrow) char[kBlockSize]};
    std::size_t held_ = 0;
    long long written_ = 0;
    bool overflow_ = false;
    int writeErrno_ = 0;
};

// Decodes until the input ends; false when the output stopped it (past the limit,
// or a write failed).
// One group of eight items decoded straight from the input block into the
// output block, when both hold room for a whole group (17 bytes in, 144 out):
// the common case, without a check per byte.
std::size_t decodeWholeGroup(const unsigned char* in, unsigned char* out,
                             std::array<unsigned char, kWindowSize>& window, std::size_t& pos,
                             std::size_t& used) {
    constexpr std::size_t kMask = kWindowSize - 1;
    const unsigned flags = in[0];
    used = 1;
    std::size_t made = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1u << bit)) {
            const unsigned char literal = in[used++];
            window[pos] = literal;
            out[made++] = literal;
            pos = (pos + 1) & kMask;
            continue;
        }
        const unsigned low = in[used], high = in[used + 1];
        used += 2;
        std::size_t from = low | ((high & 0xF0u) << 4);
        const unsigned length = (high & 0x0Fu) + 3;
        if (from + length <= kWindowSize && pos + length <= kWindowSize) {
            // Neither end wraps: byte by byte still (the copy may overlap itself),
            // without the masks.
            unsigned char* to = window.data() + pos;
            const unsigned char* source = window.data() + from;
            for (unsigned i = 0; i < length; ++i) {
                to[i] = source[i];
                out[made + i] = to[i];
            }
            made += length;
            pos = (pos + length) & kMask;
            continue;
        }
        for (unsigned left = length; left > 0; --left) {
            const unsigned char byte = window[from];
            window[pos] = byte;
            out[made++] = byte;
            pos = (pos + 1) & kMask;
            from = (from + 1) & kMask;
        }
    }
    return made;
}

bool decodeLzss(BlockReader& in, BlockWriter& out, std::size_t start) {
    std::array<unsigned char, kWindowSize> window;
    window.fill(' ');
    std::size_t pos = start;
    for (;;) {
        if (in.available() >= 17 && out.room() >= 8 * 18) {
            std::size_t used = 0;
            const std::size_t made = decodeWholeGroup(in.peek(), out.tail(), window, pos, used);
            in.skip(used);
            if (!out.commit(made)) {
                return false;
            }
            continue;
        }
        const int flags = in.next();
        if (flags < 0) {
            return true;
        }
        for (int bit = 0; bit < 8; ++bit) {
            if (flags & (1 << bit)) {
                const int literal = in.next();
                if (literal < 0) {
                    return true;
                }
                window[pos] = static_cast<unsigned char>(literal);
                if (!out.put(window[pos])) {
                    return false;
                }
                pos = (pos + 1) & (kWindowSize - 1);
                continue;
            }
            const int low = in.next();
            if (low < 0) {
                return true;
            }
            const int high = in.next();
            if (high < 0) {
                return true;
            }
            std::size_t from = static_cast<std::size_t>(low | ((high & 0xF0) << 4));
            for (int length = (high & 0x0F) + 3; length > 0; --length) {
                window[pos] = window[from];
                if (!out.put(window[pos])) {
                    return false;
                }
                pos = (pos + 1) & (kWindowSize - 1);
                from = (from + 1) & (kWindowSize - 1);
            }
        }
    }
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
    if (probe.kind != SzddKind::Compressed) {
        result.error = ExpandError::BadData;
        return result;
    }
    const SzddHeader& header = probe.header;
    // The data follows the header: 14 bytes, or 12 in the QBasic form, whose window
    // also starts two bytes earlier.
    BlockReader input(sourceFd, header.qbasic ? 12 : 14);
    BlockWriter output(targetFd, header.length);
    if (!input.allocated() || !output.allocated()) {
        result.error = ExpandError::NoMemory;
        return result;
    }
    const bool decoded = decodeLzss(input, output, kWindowSize - (header.qbasic ? 18 : 16));
    if (decoded) {
        output.flush();
    }
    result.written = output.written();
    if (output.writeErrno() != 0) {
        result.error = ExpandError::Write;
        result.writeErrno = output.writeErrno();
    } else if (input.failed()) {
        result.error = ExpandError::Read;
    } else if (output.overflow() || output.written() != header.length) {
        result.error = ExpandError::BadData;
    }
    return result;
}

}  // namespace lzlib
