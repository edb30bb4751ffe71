#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace setup {

// Whether `text` holds a control character (below 0x20, or 0x7F), which no path
// Setup records or is given may hold: it cannot be written on a line of a
// manifest, shown or typed again.
inline bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// `text` with each control character shown as "?", for a message.
inline std::string VisiblePath(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (HasControlCharacter(std::string_view(&c, 1))) {
            c = '?';
        }
    }
    return shown;
}

}  // namespace setup
