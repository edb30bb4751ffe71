#pragma once

#include <cstdint>
#include <string_view>

namespace setup {

// Removes spaces and tabs at both ends of the NUL-terminated `text` in place: the
// characters behind the leading blanks move to the start of its storage and the
// trailing blanks are cut off. Returns `text`. A null pointer is returned as is.
char* TrimBlanks(char* text);

// The part of `text` without the spaces and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// Reads an unsigned 16-bit number from the start of `text`: decimal digits up to the
// first non-digit, each step value * 10 + digit modulo 65,536. No sign; no digit
// at all (or an empty text) gives 0.
std::uint16_t ParseNumber(std::string_view text);

// True when the first character of `text` is "Y" or "y".
bool IsYes(std::string_view text);

}  // namespace setup

namespace setup {

// Whether `value` fits a NUL-terminated text field of `size` bytes.
inline bool FitsField(std::string_view value, std::size_t size) {
    return value.size() < size;
}

// `value` cut to what a text field of `size` bytes holds (size - 1 characters).
inline std::string_view CutToField(std::string_view value, std::size_t size) {
    return value.substr(0, size == 0 ? 0 : size - 1);
}

}  // namespace setup
