#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace verlib {

using ByteSpan = std::span<const std::uint8_t>;

// One node of a version resource (8-bit-text layout): a 16-bit total length, a
// 16-bit value length, a NUL-terminated key, padding to 4 bytes, the value, then the
// children, each starting on 4 bytes.
struct VersionNode {
    ByteSpan whole;  // the node's `length` bytes
    std::string_view key;
    const std::uint8_t* keyEnd = nullptr;  // the key's NUL
    ByteSpan value;
    ByteSpan children;
};

// Reads the node at the start of `bytes`. Nullopt when its length is below the
// smallest node or beyond `bytes`, its key has no NUL, or its value does not fit.
std::optional<VersionNode> readVersionNode(ByteSpan bytes);

// The node's child whose key equals `key` without regard to case (the first one);
// children that are malformed end the search.
std::optional<VersionNode> findChild(const VersionNode& parent, std::string_view key);

// Whether `bytes` starts with a well-formed root node "VS_VERSION_INFO"; the
// block is its first `length` bytes.
bool isVersionBlock(ByteSpan bytes);

// The value that query path `subBlock` names in `block` ("\" the fixed information,
// "\VarFileInfo\Translation", "\StringFileInfo\040904E4\FileVersion"; keys compared
// without regard to case, "\" separators, empty parts ignored). The whole search stays
// inside `block`. Strings (under "StringFileInfo") are found only when their value
// holds a NUL; the fixed information only when it is 52 bytes with its signature.
std::optional<VersionNode> queryVersionValue(ByteSpan block, std::string_view subBlock);

// The fixed file information of a version resource, as stored.
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};

inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::size_t kFixedInfoSize = 52;

std::optional<FixedFileInfo> readFixedInfo(ByteSpan block);

// The first entry of "\VarFileInfo\Translation": language, code page.
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};
std::optional<Translation> firstTranslation(ByteSpan block);

}  // namespace verlib
