// The version-reading functions of VER.DLL.
#include <algorithm>
#include <cstring>

#include "setup/verlib/languagenames.h"
#include "setup/verlib/verlib.h"
#include "setup/verlib/versionfile.h"
#include "setup/verlib/versionresource.h"

std::uint32_t GetFileVersionInfoSize(const char* fileName, std::uint32_t* handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    if (fileName == nullptr) {
        return 0;
    }
    // The block is read only to be measured; GetFileVersionInfo reads the file again. A file that
    // cannot be opened and one without a resource both end as 0 here.
    const auto read = verlib::readVersionResource(fileName);
    return read.block ? static_cast<std::uint32_t>(read.block->size()) : 0;
}

int GetFileVersionInfo(const char* fileName, std::uint32_t, std::uint32_t length, void* data) {
    // Below one node header there is nothing VerQueryValue could read safely.
    if (fileName == nullptr || data == nullptr || length < 4) {
        return 0;
    }
    const auto read = verlib::readVersionResource(fileName);
    if (!read.block) {
        return 0;
    }
    const std::size_t copied = std::min<std::size_t>(length, read.block->size());
    auto* out = static_cast<std::uint8_t*>(data);
    std::memcpy(out, read.block->data(), copied);
    // The root length is a little-endian 16-bit field at the start. A 900-byte block cut to 300
    // (0x012C) gets 0x2C and then 0x01 there.
    if (copied < read.block->size()) {
        // A cut block claims only what it holds, so VerQueryValue stays inside it.
        out[0] = static_cast<std::uint8_t>(copied);
        out[1] = static_cast<std::uint8_t>(copied >> 8);
    }
    return 1;
}

unsigned VerLanguageName(unsigned language, char* buffer, unsigned size) {
    // Only the low 16 bits of the identifier take part in the lookup.
    const std::string_view name = verlib::languageName(static_cast<std::uint16_t>(language));
    if (buffer == nullptr || size == 0) {
        return static_cast<unsigned>(name.size() + 1);  // the size needed
    }
    // The size of 0 was turned away above, so size - 1 cannot wrap, and it keeps one byte for the
    // NUL.
    const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    // "U.S. English" has 12 characters: a buffer of 20 returns 12, while one of 8 receives "U.S.
    // En" and returns 13, the size to retry with.
    return name.size() <= copied ? static_cast<unsigned>(copied)
                                 : static_cast<unsigned>(name.size() + 1);
}

// When an argument is null or the query finds nothing, the result is 0 and both outputs keep their
// old values.
int VerQueryValue(const void* block, const char* subBlock, void** buffer, unsigned* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // The block carries its own size, so the caller must pass one whose first two bytes are its
    // true root length; bytes 0x5C 0x03 give 0x035C, or 860.
    const std::size_t size = static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
    const auto node = verlib::queryVersionValue(verlib::ByteSpan(bytes, size), subBlock);
    if (!node) {
        return 0;
    }
    // An empty value points at a NUL of the block (the key's), never past it.
    const std::uint8_t* value = node->value.empty() ? node->keyEnd : node->value.data();
    *buffer = const_cast<std::uint8_t*>(value);
    *length = static_cast<unsigned>(node->value.size());
    return 1;
}
