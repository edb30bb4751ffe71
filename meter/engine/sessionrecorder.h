#pragma once

#include "platform/clock.h"

namespace meter {

// Where detection's LOGON and LOGOFF and the clock's retries go: the session
// log and its settings keys (meter/engine/sessionlog.h), written by the meter.
class SessionRecorder {
public:
    // Writes the entry of a session's start or end at `when`; false when it
    // could not be written (it is then owed, see SessionRecord).
    virtual bool WriteSessionEvent(platform::CalendarTime when, bool isLogOn) = 0;
    // Writes what the log still owes; whether nothing is owed any more.
    virtual bool WriteOwedEntries(platform::CalendarTime now) = 0;

protected:
    ~SessionRecorder() = default;
};

}  // namespace meter
