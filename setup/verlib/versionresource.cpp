/*
 * Parses version resources held in memory and looks values up by path. readVersionNode checks one
 * node's lengths and cuts it into spans; findChild steps through siblings with it, and
 * queryVersionValue descends one level per path part. readFixedInfo and firstTranslation run such
 * a query with a set path and decode the bytes found. The nodes returned are views into the
 * caller's bytes, so the block must outlive them.
 */
#include "setup/verlib/versionresource.h"

#include <cstring>

namespace verlib {

namespace {

// Two 16-bit lengths stand before the key. The `+ 1` in the size checks is the key's NUL, so the
// smallest node has 5 bytes.
constexpr std::size_t kNodeHeader = 4;

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t alignUp(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

// Built byte by byte as little-endian, so `p` needs no alignment.
std::uint16_t word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t dword(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(word(p)) | static_cast<std::uint32_t>(word(p + 2)) << 16;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<VersionNode> readVersionNode(ByteSpan bytes) {
    if (bytes.size() < kNodeHeader + 1) {
        return std::nullopt;
    }
    const std::size_t length = word(bytes.data());
    const std::size_t valueLength = word(bytes.data() + 2);
    // The lower bound also keeps findChild moving: a node of length 0 would leave its offset
    // unchanged forever.
    if (length < kNodeHeader + 1 || length > bytes.size()) {
        return std::nullopt;
    }
    const ByteSpan whole = bytes.first(length);
    const auto* keyStart = whole.data() + kNodeHeader;
    // The search stops at the node's own end, so a key cannot run on into a sibling.
    const void* nul = std::memchr(keyStart, 0, length - kNodeHeader);
    if (nul == nullptr) {
        return std::nullopt;
    }
    VersionNode node;
    node.whole = whole;
    node.keyEnd = static_cast<const std::uint8_t*>(nul);
    node.key = std::string_view(reinterpret_cast<const char*>(keyStart),
                                static_cast<std::size_t>(node.keyEnd - keyStart));
    // For "VS_VERSION_INFO" the NUL is at 4 + 15 = 19, so the value starts at 20.
    const std::size_t valueStart =
        alignUp(static_cast<std::size_t>(node.keyEnd - whole.data()) + 1);
    // The start is tested first; otherwise the subtraction could wrap around.
    if (valueStart > length || valueLength > length - valueStart) {
        return std::nullopt;
    }
    node.value = whole.subspan(valueStart, valueLength);
    // Rounding can pass the node's end, where subspan would be undefined; such a node has no
    // children.
    const std::size_t childStart = alignUp(valueStart + valueLength);
    node.children = childStart < length ? whole.subspan(childStart) : ByteSpan();
    return node;
}

std::optional<VersionNode> findChild(const VersionNode& parent, std::string_view key) {
    std::size_t offset = 0;
    const ByteSpan children = parent.children;
    while (offset < children.size()) {
        const auto child = readVersionNode(children.subspan(offset));
        if (!child) {
            return std::nullopt;
        }
        if (equalsIgnoringCase(child->key, key)) {
            return child;
        }
        // A length leaves out the padding behind the node: after 30 bytes at offset 0 the next
        // child is at 32.
        offset = alignUp(offset + child->whole.size());
    }
    return std::nullopt;
}

bool isVersionBlock(ByteSpan bytes) {
    const auto root = readVersionNode(bytes);
    return root && root->key == "VS_VERSION_INFO";
}

std::optional<VersionNode> queryVersionValue(ByteSpan block, std::string_view subBlock) {
    auto node = readVersionNode(block);
    if (!node || node->key != "VS_VERSION_INFO") {
        return std::nullopt;
    }
    bool underStrings = false;
    int depth = 0;
    while (!subBlock.empty()) {
        const auto separator = subBlock.find('\\');
        const std::string_view part = subBlock.substr(0, separator);
        subBlock = separator == std::string_view::npos ? std::string_view()
                                                       : subBlock.substr(separator + 1);
        // The path "\" gives only empty parts, so depth stays 0 and the root is meant.
        if (part.empty()) {
            continue;
        }
        node = findChild(*node, part);
        if (!node) {
            return std::nullopt;
        }
        if (depth++ == 0) {
            underStrings = equalsIgnoringCase(part, "StringFileInfo");
        }
    }
    if (depth == 0) {
        // The root's value is the fixed information.
        if (node->value.size() < kFixedInfoSize || dword(node->value.data()) != kFixedSignature) {
            return std::nullopt;
        }
        node->value = node->value.first(kFixedInfoSize);
    } else if (underStrings && depth >= 3 && !node->value.empty() &&
               std::memchr(node->value.data(), 0, node->value.size()) == nullptr) {
        return std::nullopt;  // a string without its NUL would be read past its end
    }
    return node;
}

std::optional<FixedFileInfo> readFixedInfo(ByteSpan block) {
    const auto node = queryVersionValue(block, "\\");
    if (!node) {
        return std::nullopt;
    }
    std::uint32_t fields[13];
    // 13 fields of 4 bytes are the 52 that the query has guaranteed.
    for (int i = 0; i < 13; ++i) {
        fields[i] = dword(node->value.data() + 4 * i);
    }
    FixedFileInfo info;
    static_assert(sizeof info == sizeof fields);
    std::memcpy(&info, fields, sizeof info);
    return info;
}

std::optional<Translation> firstTranslation(ByteSpan block) {
    const auto node = queryVersionValue(block, "\\VarFileInfo\\Translation");
    // One entry takes 4 bytes; further entries are ignored.
    if (!node || node->value.size() < 4) {
        return std::nullopt;
    }
    return Translation{word(node->value.data()), word(node->value.data() + 2)};
}

}  // namespace verlib
