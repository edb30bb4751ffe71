#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"

namespace meter {

class MeterModel;
class SessionClock;
struct MeterSettings;
struct UsageCounters;
struct MonthTable;

// The billing-period check of every start: loads the counters of a period still
// running, or renews the allowance (with its notice) when the period is over.
// Also decides whether the daily counter carries on, and reads DebitMode.
void CheckBillingPeriod(MeterModel& model, SessionClock& clock);

// The same on the state it changes, with `notice` showing the renewal's message.
// The meter's model runs it.
using NoticeShower = std::function<void(const std::string& caption, const std::string& text)>;
void CheckBillingPeriod(MeterSettings& settings, UsageCounters& counters, MonthTable& months,
                        platform::CalendarTime now, const NoticeShower& notice);

}  // namespace meter
