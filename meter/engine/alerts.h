#pragma once

#include <cstdint>
#include <string>

#include "meter/engine/settingkeys.h"
#include "platform/clock.h"

namespace meter {

class MeterModel;

// What the alerts watch, from [Alerts]: Enabled (1; 0 turns every alert off),
// LowBalanceMinutes (60: the balance falling below this many minutes; 0 off),
// Debit (1: debit beginning), FreeTimeEndingMinutes (5: the free window ending
// within this many minutes while a session runs; 0 off), Pace (0; 1: at most
// once a day, the day the allowance runs out at this pace, when that is before
// the period ends).
struct AlertSettings {
    bool enabled = settingkeys::AlertsEnabled.defaultValue != 0;
    int lowBalanceMinutes = settingkeys::LowBalanceMinutes.defaultValue;
    bool debit = settingkeys::AlertsDebit.defaultValue != 0;
    int freeTimeEndingMinutes = settingkeys::FreeTimeEndingMinutes.defaultValue;
    bool pace = settingkeys::PaceAlert.defaultValue != 0;
};

// [Alerts] as the settings file has it now (the file is parsed again only when it
// changed), so edits made while the meter runs count from the next check.
AlertSettings ReadAlertSettings();

// Where the alerts stand: each fires once per crossing and is armed again only
// once its condition has gone away (the balance back above the threshold after a
// month reset, debit cleared, the next free window).
struct AlertState {
    bool loaded = false;
    AlertSettings settings;
    bool lowBalanceArmed = false;
    bool debitArmed = false;
    std::int64_t freeEndWarned = -1;  // the window end already warned of (local minute)
    std::string paceWarnedDay;        // the local day the pace alert was given
};

// Checks the alerts standing at `state` after the model's counters moved at `now`
// (during a session), with [Alerts] as it is now. A condition that already holds
// at the first check is no crossing: a meter started in debit does not announce
// it again. The pace alert is no crossing but a forecast, given once a day.
void CheckAlerts(const MeterModel& model, AlertState& state, platform::CalendarTime now);

}  // namespace meter
