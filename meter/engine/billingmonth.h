#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"

namespace meter {

struct MeterSettings;
struct UsageCounters;
struct MonthTable;

// The billing-period check of every start, on the state it changes: loads the
// counters of a period still running, or renews the allowance (with its notice,
// shown by `notice`) when the period is over. Also decides whether the daily
// counter carries on, and reads DebitMode. The meter's model runs it
// (MeterModel::checkBillingPeriod).
using NoticeShower = std::function<void(const std::string& caption, const std::string& text)>;
void CheckBillingPeriod(MeterSettings& settings, UsageCounters& counters, MonthTable& months,
                        platform::CalendarTime now, const NoticeShower& notice);

}  // namespace meter
