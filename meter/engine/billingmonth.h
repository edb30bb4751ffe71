#pragma once

namespace meter {

class Meter;

// The billing-period check of every start: loads the counters of a period still
// running, or renews the allowance (with its notice) when the period is over.
// Also decides whether the daily counter carries on, and reads DebitMode.
void CheckBillingPeriod(Meter& meter);

}  // namespace meter
