#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "setup/verlib/bytesource.h"

namespace verlib {

// Finds the section named `name` in the ELF file behind `source` (32- or 64-bit,
// little-endian) through its section header table and returns the section's bytes.
// Nullopt when the source is no such ELF file, has no such section, the section is
// larger than `maxSize` or any offset or size in the headers points outside the
// source (every one is checked before it is used).
std::optional<std::vector<std::uint8_t>> readElfSection(const ByteSource& source,
                                                        std::string_view name, std::size_t maxSize);

}  // namespace verlib
