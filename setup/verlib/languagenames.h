#pragma once

#include <cstdint>
#include <string_view>

namespace verlib {

// The name of a version-resource language identifier (0x0409 "U.S. English");
// "Language Neutral" for 0 and "Unknown language" for an identifier not in the table.
std::string_view languageName(std::uint16_t language);

}  // namespace verlib
