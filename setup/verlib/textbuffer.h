#pragma once

#include <string_view>

namespace verlib {

// Writes `text` into the caller's buffer of `*length` bytes (NUL included) and sets
// `*length` to the bytes used. When it does not fit, the buffer receives "" (if it has
// room for that), `*length` the size needed, and the result is false.
bool putText(char* buffer, unsigned* length, std::string_view text);

}  // namespace verlib
