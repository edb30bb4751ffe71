#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace versioninfo {

// One string table of a version resource: its language, its code page and its
// key/value pairs in the order written.
struct StringTable {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    std::vector<std::pair<std::string, std::string>> strings;
};

// What a version description file gives: the fixed numbers and the string tables.
struct VersionDescription {
    std::uint64_t fileVersion = 0;  // four 16-bit parts, most significant first
    std::uint64_t productVersion = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::vector<StringTable> tables;  // also the translation list, in this order
};

// Parses a version description. Lines are "key=value" (blanks at both ends of keys
// and values dropped); empty lines and lines starting with ";" or "#" are comments.
// Section [Fixed] takes FileVersion and ProductVersion ("a.b.c.d", each 0-65535) and
// FileFlags, FileOS, FileType, FileSubtype (decimal or 0x-hexadecimal); every other
// section is named by eight hexadecimal digits (language, code page) and holds one
// string table. False, with `error` naming the line, for an unknown section or key,
// a bad number, a line without "=", a repeated table, or no table at all.
bool parseVersionDescription(std::string_view text, VersionDescription& description,
                             std::string& error);

}  // namespace versioninfo
