#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

// Letter case of plain ASCII only: names of files, sections, keys and commands
// compare the same whatever the locale.
inline char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// `text` without the characters of `blanks` at either end (blanks and tabs unless
// told otherwise).
inline std::string_view trimBlanks(std::string_view text, std::string_view blanks = " \t") {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return text.substr(text.size());  // empty, but still pointing into `text`
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

inline std::string upperCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upperAscii);
    return result;
}

}  // namespace platform
