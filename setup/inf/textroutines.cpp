/*
 * Trims blanks and reads numbers and yes/no answers from text; the in-place trim finds its range
 * through the view overload and then only moves bytes.
 */
#include "setup/inf/textroutines.h"

#include <algorithm>
#include <cstring>

#include "platform/asciitext.h"

namespace setup {

char* TrimBlanks(char* text) {
    if (text == nullptr) {
        return text;
    }
    const std::string_view trimmed = TrimBlanks(std::string_view(text));
    // memmove: the kept characters may overlap their new place.
    std::memmove(text, trimmed.data(), trimmed.size());
    text[trimmed.size()] = '\0';
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    return platform::trimBlanks(text);
}

std::uint16_t ParseNumber(std::string_view text) {
    std::uint16_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // The cast wraps after each digit: "65537" goes from 6553 to 65537, which is kept as 1.
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
    }
    return value;
}

bool IsYes(std::string_view text) {
    return !text.empty() && (text[0] == 'Y' || text[0] == 'y');
}

}  // namespace setup
