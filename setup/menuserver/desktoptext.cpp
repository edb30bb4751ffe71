/*
 * Turns display texts, paths and program names into values that fit on one line of a desktop
 * entry, and turns names into short ASCII ids. Display text is repaired where needed, while paths
 * and programs are refused, because an altered path would name a different file. For the entry
 * values, backslash escaping comes last, after any quoting, since a reader of the entry undoes
 * that layer first. The functions share no state.
 */
#include "setup/menuserver/desktoptext.h"

#include <cstdint>
#include <cstdio>

namespace setup {

namespace {

// Takes one sequence at a time: the lead byte tells how many continuation bytes follow and
// supplies the top bits of the code point. Empty text passes.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xe0) == 0xc0) {
            extra = 1;
            code = byte & 0x1f;
        } else if ((byte & 0xf0) == 0xe0) {
            extra = 2;
            code = byte & 0x0f;
        } else if ((byte & 0xf8) == 0xf0) {
            extra = 3;
            code = byte & 0x07;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text before the loop reads it: a lead at
        // index 2 of a 4-byte text with extra 2 gives 4 >= 4, a cut sequence.
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // No overlong forms, surrogates or values past Unicode.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) ||
            (extra == 3 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// A Latin-1 byte equals its code point, so two bytes are enough: 0xe9 becomes 0xc3 0xa9.
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xc0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return out;
}

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

std::string escapeStringValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

bool faithful(std::string_view text) {
    if (!isUtf8(text)) {
        return false;
    }
    for (const char c : text) {
        if (isControl(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string DesktopDisplayText(std::string_view text) {
    std::string utf8 = isUtf8(text) ? std::string(text) : latin1ToUtf8(text);
    // Works bytewise without splitting a character, because the bytes of a multibyte UTF-8
    // sequence are 0x80 or above.
    for (char& c : utf8) {
        if (isControl(c)) {
            c = ' ';
        }
    }
    return escapeStringValue(utf8);
}

std::optional<std::string> DesktopPathValue(std::string_view path) {
    if (!faithful(path)) {
        return std::nullopt;
    }
    return escapeStringValue(path);
}

std::optional<std::string> DesktopExecValue(std::string_view program) {
    if (!faithful(program)) {
        return std::nullopt;
    }
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = false;
    for (const char c : program) {
        quote = quote || reserved.find(c) != std::string_view::npos;
    }
    // First of two escaping layers: /opt/a$b becomes "/opt/a\$b" with its quotes here, then
    // "/opt/a\\$b" as a string value.
    std::string argument;
    for (const char c : program) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            argument += '\\';
        }
        argument += c;
        if (c == '%') {
            argument += '%';
        }
    }
    if (quote) {
        argument = "\"" + argument + "\"";
    }
    return escapeStringValue(argument);
}

// Each run of other characters shrinks to one dash, and dashes at either end are dropped:
// "Kronodex  Tools!" gives "kronodex-tools" plus a dash and eight hex digits. The readable part
// stops at 32 characters, but the hash still covers the whole text.
std::string DesktopIdPart(std::string_view text) {
    std::string id;
    for (const char c : text) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool keep = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (keep) {
            id += lower;
        } else if (!id.empty() && id.back() != '-') {
            id += '-';
        }
        if (id.size() >= 32) {
            break;
        }
    }
    while (!id.empty() && id.back() == '-') {
        id.pop_back();
    }
    // FNV-1a of the exact bytes.
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "%08x", hash);
    return id.empty() ? std::string(suffix) : id + "-" + suffix;
}

}  // namespace setup
