/*
 * Hands text to a caller through a sized buffer. Passing a null buffer with a length asks for the
 * size: "abc" sets it to 4 and returns false.
 */
#include "setup/verlib/textbuffer.h"

#include <cstring>

namespace verlib {

bool putText(char* buffer, unsigned* length, std::string_view text) {
    if (length == nullptr) {
        return false;
    }
    const unsigned needed = static_cast<unsigned>(text.size() + 1);
    if (buffer == nullptr || *length < needed) {
        if (buffer != nullptr && *length > 0) {
            buffer[0] = '\0';
        }
        *length = needed;
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *length = needed;
    return true;
}

}  // namespace verlib
