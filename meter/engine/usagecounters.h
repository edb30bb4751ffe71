#pragma once

#include <cstdint>

#include "meter/engine/hmstime.h"

namespace meter {

// The time counters the meter keeps and saves.
struct UsageCounters {
    HmsTime presentSession;  // the session logged on now; zeroed at each LOGON
    HmsTime dailySession;    // connected time of the current day, free time included
    HmsTime cumulativeTime;  // charged time of the billing period
    HmsTime monthlyBalance;  // allowance left; in debit mode the time used beyond it
    std::int16_t DebitMode = 0;
};

}  // namespace meter
