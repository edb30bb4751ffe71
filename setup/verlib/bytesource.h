#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace verlib {

// Bytes read by offset from an open file or from memory; every read is checked
// against the size, so a reader built on it cannot run past the end.
class ByteSource {
public:
    // The file open at `fd` (not owned), as large as it is now.
    static ByteSource fromFile(int fd);
    static ByteSource fromMemory(std::span<const std::uint8_t> bytes);

    std::uint64_t size() const { return size_; }
    // Fills `buffer` with `length` bytes at `offset`; false when they are not all there.
    bool read(std::uint64_t offset, void* buffer, std::size_t length) const;

private:
    ByteSource() = default;

    int fd_ = -1;
    std::span<const std::uint8_t> memory_;
    std::uint64_t size_ = 0;
};

}  // namespace verlib
