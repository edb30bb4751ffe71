#include "meter/engine/showmessage.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace meter {

namespace {

// Length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t cutAtCharacter(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) {
        return length;
    }
    std::size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace

void ShowMessage(platform::MessageBoxes& boxes, const char* caption, const char* format, ...) {
    char text[kMaxMessageText + 2] = {};
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::size_t length = wanted < 0 ? 0 : static_cast<std::size_t>(wanted);
    if (length > sizeof text - 1) {
        length = sizeof text - 1;
    }
    length = cutAtCharacter(text, length, kMaxMessageText);
    boxes.show(false, std::string_view(text, length), caption,
               platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace meter
