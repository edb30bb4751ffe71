#pragma once

#include "platform/messages.h"

namespace platform {

// Timers with ids and a message queue for one window procedure. WM_TIMER with
// wParam = id reaches the target once per period until the timer is killed.
// Timers keep firing inside nested modal loops (dialogs).
class TimerHost : public MessagePoster {
public:
    virtual void setTarget(MessageTarget* target) = 0;
    // Starts timer `id`, or restarts it with a new period. False when no timer
    // could be had.
    virtual bool setTimer(unsigned id, unsigned periodMs) = 0;
    virtual void killTimer(unsigned id) = 0;
    virtual bool timerActive(unsigned id) const = 0;
    // Ends the message loop; `exitCode` becomes the program's status.
    virtual void postQuit(int exitCode) = 0;
};

}  // namespace platform
