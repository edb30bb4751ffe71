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
    // Puts `count` bytes; false (the bytes within the limit put) as put() would.
    bool write(const unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (written_ == limit_) {
                overflow_ = true;
                return false;
            }
            const std::size_t n =
                std::min({count, kBlockSize - held_, static_cast<std::size_t>(limit_ - written_)});
            std::memcpy(block_.get() + held_, bytes, n);
            held_ += n;
            written_ += static_cast<long long>(n);
            bytes += n;
            count -= n;
            if (held_ == kBlockSize && !flush()) {
                return false;
            }
        }
        return true;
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

// The output so far, held with the 4096 bytes before it: the LZSS window is the
// last 4096 bytes written (blanks before the first), so a match copies from the
// output itself, with no window of its own to keep.
class History {
public:
    explicit History(BlockWriter& out) : out_(out) {
        std::fill(buffer_.get(), buffer_.get() + kWindowSize, static_cast<unsigned char>(' '));
    }
    bool allocated() const { return buffer_ != nullptr; }
    // Room for a whole group (8 matches of 18 bytes); false when a write failed.
    bool makeRoom() {
        if (at_ + 8 * 18 <= kWindowSize + kBlockSize) {
            return true;
        }
        return flush();
    }
    bool flush() {
        const bool written = out_.write(buffer_.get() + kWindowSize, at_ - kWindowSize);
        std::memmove(buffer_.get(), buffer_.get() + at_ - kWindowSize, kWindowSize);
        at_ = kWindowSize;
        return written;
    }
    void literal(unsigned char byte) { buffer_[at_++] = byte; }
    // Copies `length` bytes from `distance` back (1 to 4096).
    void match(std::size_t distance, std::size_t length) {
        unsigned char* to = buffer_.get() + at_;
        const unsigned char* from = to - distance;
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                to[i] = from[i];  // the copy repeats what it has just written
            }
        }
        at_ += length;
    }

private:
    BlockWriter& out_;
    std::unique_ptr<unsigned char[]> buffer_{
        new (std::nothrow) unsigned char[kWindowSize + kBlockSize]};
    std::size_t at_ = kWindowSize;
};

// Decodes until the input ends; false when the output stopped it (past the limit,
// or a write failed). `pos` is the window position the first byte is written at;
// a match names a window position, which is this far back in the output.
bool decodeLzss(BlockReader& in, BlockWriter& out, std::size_t start) {
    constexpr std::size_t kMask = kWindowSize - 1;
    History history(out);
    if (!history.allocated()) {
        return false;
    }
    std::size_t pos = start;
    const auto matchAt = [&](unsigned low, unsigned high) {
        const std::size_t from = low | ((high & 0xF0u) << 4);
        const std::size_t back = (pos - from) & kMask;
        const std::size_t length = (high & 0x0Fu) + 3;
        history.match(back == 0 ? kWindowSize : back, length);
        pos = (pos + length) & kMask;
    };
    for (;;) {
        if (!history.makeRoom()) {
            return false;
        }
        if (in.available() >= 17) {
            // A whole group in the block: no check per byte.
            const unsigned char* group = in.peek();
            std::size_t used = 1;
            for (int bit = 0; bit < 8; ++bit) {
                if (group[0] & (1u << bit)) {
                    history.literal(group[used++]);
                    pos = (pos + 1) & kMask;
                } else {
                    matchAt(group[used], group[used + 1]);
                    used += 2;
                }
            }
            in.skip(used);
            continue;
        }
        const int flags = in.next();
        if (flags < 0) {
            return history.flush();
        }
        for (int bit = 0; bit < 8; ++bit) {
            const int low = in.next();
            if (low < 0) {
                return history.flush();
            }
            if (flags & (1 << bit)) {
                history.literal(static_cast<unsigned char>(low));
                pos = (pos + 1) & kMask;
                continue;
            }
            const int high = in.next();
            if (high < 0) {
                return history.flush();
            }
            matchAt(static_cast<unsigned>(low), static_cast<unsigned>(high));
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
