#pragma once

#include <cstdint>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

// Message numbers of a window procedure. The values are the classic ones so that
// the private messages (WM_USER + n) keep their documented numbers (1026).
enum Message : unsigned {
    WM_CREATE = 0x0001,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUERYENDSESSION = 0x0011,
    WM_QUERYOPEN = 0x0013,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_INITMENU = 0x0116,
    WM_USER = 0x0400,
};

// Standard system-menu commands (WM_SYSCOMMAND wParam).
enum SystemCommand : unsigned {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
    SC_TASKLIST = 0xF130,
};

// Something that receives window messages: a window procedure.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual long dispatch(unsigned message, WParam wParam, LParam lParam) = 0;
};

// Posts messages to one target; they are delivered one at a time, in order,
// after the message being handled now has returned.
class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual void postMessage(unsigned message, WParam wParam, LParam lParam) = 0;
};

inline LParam makeLParam(unsigned low, unsigned high) {
    return static_cast<LParam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | (low & 0xFFFF));
}
inline unsigned highWord(LParam l) {
    return (static_cast<std::uint32_t>(l) >> 16) & 0xFFFF;
}
inline unsigned lowWord(LParam l) {
    return static_cast<std::uint32_t>(l) & 0xFFFF;
}

}  // namespace platform
