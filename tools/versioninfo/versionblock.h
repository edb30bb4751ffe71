#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/versioninfo/versiondescription.h"

namespace versioninfo {

// Builds the VS_VERSIONINFO block of `description` in the 8-bit-text layout: each node
// is a 16-bit total length, a 16-bit value length, a NUL-terminated key, padding to
// 4 bytes, the value, padding, then the children, each starting on 4 bytes. The root
// "VS_VERSION_INFO" holds the 52-byte fixed information, then "StringFileInfo" with
// one table per language (key "%04X%04X") and "VarFileInfo" with "Translation" (pairs
// of 16-bit language and code page). String values are stored with their NUL; an
// empty value has length 0. Nullopt when the block would pass 65,535 bytes.
std::optional<std::vector<std::uint8_t>> buildVersionBlock(const VersionDescription& description);

}  // namespace versioninfo
