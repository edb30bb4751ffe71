/*
 * Serialises a VersionDescription from the leaves up: strings go into tables, tables into
 * "StringFileInfo", and that with "VarFileInfo" into the root. node() copies finished children
 * into their parent, so every size is known by the time a length is written. Integers are stored
 * low byte first. A single `tooLarge` flag is passed through all node() calls and is checked once
 * at the end.
 */
#include "tools/versioninfo/versionblock.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace versioninfo {

namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::uint32_t kFlagsMask = 0x3F;

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits, low byte first: 0x04E4 becomes E4 04.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Pads relative to the start of `out`. This still holds in the whole block because node() places
// each child at a multiple of 4 within its parent.
void pad(Bytes& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// One node; lengths above 65,535 are caught by the caller through `tooLarge`.
Bytes node(std::string_view key, const Bytes& value, const std::vector<Bytes>& children,
           bool& tooLarge) {
    Bytes out;
    // Holds the place of the total length, which is filled in once the node is complete.
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(value.size()));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
    pad(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding before a child counts towards this node's length, not the previous child's.
        // Nothing is padded after the last child, so a node's length may be no multiple of 4.
        pad(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The flag is only ever set, never cleared, so one oversized node is enough to reject the
    // block. The lengths written into such a node are cut to 16 bits.
    if (out.size() > 0xFFFF || value.size() > 0xFFFF) {
        tooLarge = true;
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

Bytes fixedInfo(const VersionDescription& d) {
    Bytes out;
    put32(out, kFixedSignature);
    put32(out, kFixedStructVersion);
    put32(out, static_cast<std::uint32_t>(d.fileVersion >> 32));
    put32(out, static_cast<std::uint32_t>(d.fileVersion));
    put32(out, static_cast<std::uint32_t>(d.productVersion >> 32));
    put32(out, static_cast<std::uint32_t>(d.productVersion));
    put32(out, kFlagsMask);
    put32(out, d.fileFlags);
    put32(out, d.fileOs);
    put32(out, d.fileType);
    put32(out, d.fileSubtype);
    put32(out, 0);  // file date, most significant half
    put32(out, 0);
    return out;
}

// Both fields are 16 bits wide, so each prints as exactly four digits and the nine bytes hold the
// key and its NUL. Language 0x0409 with code page 0x04E4 gives "040904E4".
std::string tableKey(const StringTable& table) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", table.language, table.codePage);
    return key;
}

}  // namespace

std::optional<Bytes> buildVersionBlock(const VersionDescription& description) {
    bool tooLarge = false;
    std::vector<Bytes> tables;
    Bytes translations;
    for (const StringTable& table : description.tables) {
        std::vector<Bytes> strings;
        for (const auto& [key, value] : table.strings) {
            // The NUL counts towards the value length, so "1.0" is stored with length 4.
            Bytes text(value.begin(), value.end());
            if (!text.empty()) {
                text.push_back(0);
            }
            strings.push_back(node(key, text, {}, tooLarge));
        }
        tables.push_back(node(tableKey(table), {}, strings, tooLarge));
        // Adds four bytes per table, in the same order as the tables themselves.
        put16(translations, table.language);
        put16(translations, table.codePage);
    }
    const Bytes stringFileInfo = node("StringFileInfo", {}, tables, tooLarge);
    const Bytes translation = node("Translation", translations, {}, tooLarge);
    const Bytes varFileInfo = node("VarFileInfo", {}, {translation}, tooLarge);
    Bytes root =
        node("VS_VERSION_INFO", fixedInfo(description), {stringFileInfo, varFileInfo}, tooLarge);
    if (tooLarge) {
        return std::nullopt;
    }
    return root;
}

}  // namespace versioninfo
