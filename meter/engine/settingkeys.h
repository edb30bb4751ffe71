#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "meter/engine/hmstime.h"
#include "meter/engine/metersettings.h"
#include "meter/engine/usagecounters.h"

namespace meter {

// A number kept as decimal text under [section] key; `defaultValue` is what it
// reads as when the file lacks it.
struct NumberKey {
    const char* section;
    const char* key;
    int defaultValue;
};

// A number key that fills a 16-bit field of `Holder` (MeterSettings or UsageCounters).
template <typename Holder>
struct NumberField : NumberKey {
    std::int16_t Holder::*field;
};

// A text kept under [section] key, read cut to `size` - 1 bytes.
struct TextKey {
    const char* section;
    const char* key;
    const char* defaultText;
    std::size_t size;
};

struct TextField : TextKey {
    std::string MeterSettings::*field;
};

// A counter kept as three keys of one section, and the counter it fills.
struct TimeKeys {
    struct Names {
        const char* hours;
        const char* minutes;
        const char* seconds;
    };
    const char* section;
    Names names;
    HmsTime defaultValue;
    HmsTime UsageCounters::*field;
};

// Every key of the settings file the meter reads or writes, named after the key.
// A use names its entry here and spells out no section, key or default of its
// own; a use that reads a missing key as another constant has an entry of its own.
namespace settingkeys {

// [Status]
inline constexpr TextField Trigger{{"Status", "Trigger", "<None>", kTriggerSize + 1},
                                   &MeterSettings::Trigger};
inline constexpr TextField Trigger2{{"Status", "Trigger2", "<None>", kTriggerSize + 1},
                                    &MeterSettings::Trigger2};
inline constexpr NumberField<MeterSettings> SeekAddress{{"Status", "SeekAddress", 1},
                                                        &MeterSettings::SeekAddress};
inline constexpr NumberField<MeterSettings> NoTimeLimit{{"Status", "NoTimeLimit", 0},
                                                        &MeterSettings::NoTimeLimit};
inline constexpr NumberField<MeterSettings> FreeTime{{"Status", "FreeTime", 0},
                                                     &MeterSettings::FreeTime};
inline constexpr NumberField<MeterSettings> ShowPresent{{"Status", "ShowPresent", 0},
                                                        &MeterSettings::ShowPresent};
inline constexpr NumberField<MeterSettings> FromTo{{"Status", "FromTo", 0}, &MeterSettings::FromTo};
inline constexpr NumberField<MeterSettings> Daily{{"Status", "Daily", 0}, &MeterSettings::Daily};
inline constexpr NumberField<MeterSettings> CarrierDetect{{"Status", "CarrierDetect", 1},
                                                          &MeterSettings::CarrierDetect};
inline constexpr NumberField<MeterSettings> StayOnTop{{"Status", "StayOnTop", 1},
                                                      &MeterSettings::StayOnTop};
inline constexpr NumberField<MeterSettings> Backup{{"Status", "Backup", 5}, &MeterSettings::Backup};
inline constexpr NumberField<MeterSettings> nRecentDay{{"Status", "nRecentDay", 0},
                                                       &MeterSettings::nRecentDay};

// [Service]: the free-time bounds
inline constexpr NumberField<MeterSettings> FromHour{{"Service", "FromHour", 0},
                                                     &MeterSettings::FromHour};
inline constexpr NumberField<MeterSettings> FromMinute{{"Service", "FromMinute", 0},
                                                       &MeterSettings::FromMinute};
inline constexpr NumberField<MeterSettings> ToHour{{"Service", "ToHour", 0},
                                                   &MeterSettings::ToHour};
inline constexpr NumberField<MeterSettings> ToMinute{{"Service", "ToMinute", 0},
                                                     &MeterSettings::ToMinute};
inline constexpr NumberField<MeterSettings> DailyHour{{"Service", "DailyHour", 0},
                                                      &MeterSettings::DailyHour};
inline constexpr NumberField<MeterSettings> DailyMinute{{"Service", "DailyMinute", 0},
                                                        &MeterSettings::DailyMinute};

// [Service]: the billing period and its allowance
inline constexpr NumberField<MeterSettings> iMonthIndex{{"Service", "iMonthIndex", 0},
                                                        &MeterSettings::iMonthIndex};
inline constexpr NumberField<MeterSettings> iDayOfMonth{{"Service", "iDayOfMonth", 1},
                                                        &MeterSettings::iDayOfMonth};
// The billing check reads a missing start day as 0: the period still counts from
// the 1st, but a reset starts the new one on the day it happens.
inline constexpr NumberField<MeterSettings> iDayOfMonthOrUnset{{"Service", "iDayOfMonth", 0},
                                                               &MeterSettings::iDayOfMonth};
inline constexpr NumberField<MeterSettings> iYear{{"Service", "iYear", 1995},
                                                  &MeterSettings::iYear};
inline constexpr NumberField<MeterSettings> iDaysInMonth{{"Service", "iDaysInMonth", 31},
                                                         &MeterSettings::iDaysInMonth};
inline constexpr NumberField<MeterSettings> iHourPerMonth{{"Service", "iHourPerMonth", 50},
                                                          &MeterSettings::iHourPerMonth};

// [CumulTime] and [LeftTime]: the counters
inline constexpr TimeKeys dailySession{
    "CumulTime", {"nHours", "nMinutes", "nSeconds"}, {0, 0, 0}, &UsageCounters::dailySession};
inline constexpr TimeKeys cumulativeTime{"CumulTime",
                                         {"nOrgHours", "nOrgMinutes", "nOrgSeconds"},
                                         {0, 0, 0},
                                         &UsageCounters::cumulativeTime};
inline constexpr TimeKeys monthlyBalance{"LeftTime",
                                         {"nLeftHours", "nLeftMinutes", "nLeftSeconds"},
                                         {35, 0, 0},
                                         &UsageCounters::monthlyBalance};
inline constexpr NumberField<UsageCounters> DebitMode{{"LeftTime", "DebitMode", 0},
                                                      &UsageCounters::DebitMode};

// [Comm Port]
inline constexpr NumberField<MeterSettings> nComPort{{"Comm Port", "nComPort", 99},
                                                     &MeterSettings::nComPort};

// Every row that fills a field of MeterSettings: a new MeterSettings holds their
// defaults.
inline constexpr const TextField* kSettingsTextRows[] = {&Trigger, &Trigger2};
inline constexpr const NumberField<MeterSettings>* kSettingsNumberRows[] = {
    &SeekAddress,   &NoTimeLimit,  &FreeTime,      &ShowPresent, &FromTo,      &Daily,
    &CarrierDetect, &StayOnTop,    &Backup,        &nRecentDay,  &FromHour,    &FromMinute,
    &ToHour,        &ToMinute,     &DailyHour,     &DailyMinute, &iMonthIndex, &iDayOfMonth,
    &iYear,         &iDaysInMonth, &iHourPerMonth, &nComPort,
};
// The devices COM1..COM4 stand for; without a key, the serial face's own (so no
// default here: the reader gives it).
inline constexpr TextKey Device[] = {{"Comm Port", "Device1", "", 256},
                                     {"Comm Port", "Device2", "", 256},
                                     {"Comm Port", "Device3", "", 256},
                                     {"Comm Port", "Device4", "", 256}};

// [LastLogON]: the running session's LOGON and the last backup of its counters,
// each a time in seconds; "0" (or missing) when there is none.
inline constexpr TextKey LastLogOnTime{"LastLogON", "Time", "0", 12};
inline constexpr TextKey BackupTime{"LastLogON", "BackupTime", "0", 12};
// The time of the session's LOGOFF while its entry could not be written yet (a
// full disk, the log no regular file): the next start writes it at this time.
inline constexpr TextKey LogOffTime{"LastLogON", "LogOffTime", "0", 12};

// [Special]: the running meter's process id; 0 once it has closed.
inline constexpr NumberKey hwnd{"Special", "hwnd", 0};

// [Alerts]: the desktop alerts (see AlertSettings). The original meter knows
// nothing of this section, so it keeps it as it is and never reads it.
inline constexpr NumberKey AlertsEnabled{"Alerts", "Enabled", 1};
inline constexpr NumberKey LowBalanceMinutes{"Alerts", "LowBalanceMinutes", 60};
inline constexpr NumberKey AlertsDebit{"Alerts", "Debit", 1};
inline constexpr NumberKey FreeTimeEndingMinutes{"Alerts", "FreeTimeEndingMinutes", 5};
inline constexpr NumberKey PaceAlert{"Alerts", "Pace", 0};
// The local day ("2026-03-15") the pace alert was last given: at most once a day.
inline constexpr TextKey PaceAlertDay{"Alerts", "PaceAlertDay", "", 16};

// The detection and display flags read at start-up after the triggers, in order.
inline constexpr const NumberField<MeterSettings>* kStartupFlags[] = {
    &SeekAddress, &NoTimeLimit, &FreeTime, &ShowPresent, &FromTo, &Daily, &CarrierDetect,
};

// The free-time bounds, read at start-up and saved at close in this order.
inline constexpr const NumberField<MeterSettings>* kFreeTimeBounds[] = {
    &FromHour, &FromMinute, &ToHour, &ToMinute, &DailyHour, &DailyMinute,
};

// One key the close saves after the counters: an option, a text option, or a
// counter's flag.
struct SavedAtClose {
    const NumberField<MeterSettings>* option = nullptr;
    const TextField* text = nullptr;
    const NumberField<UsageCounters>* counter = nullptr;
};
// What the close saves after the counters and before its own marks, in order.
// A new option the close saves is a row here (and in kStartupFlags, to be read).
inline constexpr SavedAtClose kSavedAtClose[] = {
    {&StayOnTop},     {&SeekAddress},      {nullptr, nullptr, &DebitMode},
    {&NoTimeLimit},   {&FromTo},           {&Daily},
    {&ShowPresent},   {nullptr, &Trigger}, {nullptr, &Trigger2},
    {&CarrierDetect}, {&FreeTime},         {&nRecentDay},
    {&Backup},        {&FromHour},         {&FromMinute},
    {&ToHour},        {&ToMinute},         {&DailyHour},
    {&DailyMinute},
};

}  // namespace settingkeys

}  // namespace meter
