#pragma once

#include "platform/messages.h"

namespace meter {

// The main window's private message, its timers and its title.

enum MeterMessage : unsigned {
    kOpenMainDisplay = platform::WM_USER + 2,  // 1026: open the main display dialog
};

enum MeterTimer : unsigned { kClockTimer = 1, kDetectTimer = 2, kSeekTimer = 3 };

inline constexpr const char* kMeterTitle = "Internet Tickwise\xC2\xA9";

}  // namespace meter
