#pragma once

#include "platform/messagebox.h"

namespace meter {

// Longest text a message box of the meter shows, in bytes.
inline constexpr int kMaxMessageText = 255;

// Formats `format` printf-style and shows the text in a message box without an
// owner, with the exclamation icon and an OK button. A longer text is cut to
// kMaxMessageText bytes, at a character boundary so UTF-8 stays valid.
void ShowMessage(platform::MessageBoxes& boxes, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace meter
