#include "meter/engine/settingsfile.h"

#include <algorithm>

#include "meter/engine/metersettings.h"
#include "meter/engine/usagecounters.h"
#include "platform/profile.h"

namespace meter {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::ProfileBatch;

namespace {

// A 16-bit setting: where it is stored, the member it fills and its value
// when the file lacks it.
struct SettingKey {
    const char* section;
    const char* key;
    std::int16_t MeterSettings::*member;
    int defaultValue;
};

// The detection and display flags read at start-up.
constexpr SettingKey kStartupFlags[] = {
    {"Status", "SeekAddress", &MeterSettings::SeekAddress, 1},
    {"Status", "NoTimeLimit", &MeterSettings::NoTimeLimit, 0},
    {"Status", "FreeTime", &MeterSettings::FreeTime, 0},
    {"Status", "ShowPresent", &MeterSettings::ShowPresent, 0},
    {"Status", "FromTo", &MeterSettings::FromTo, 0},
    {"Status", "Daily", &MeterSettings::Daily, 0},
    {"Status", "CarrierDetect", &MeterSettings::CarrierDetect, 1},
};

// The free-time bounds, read at start-up and saved at close in this order.
constexpr SettingKey kFreeTimeBounds[] = {
    {"Service", "FromHour", &MeterSettings::FromHour, 0},
    {"Service", "FromMinute", &MeterSettings::FromMinute, 0},
    {"Service", "ToHour", &MeterSettings::ToHour, 0},
    {"Service", "ToMinute", &MeterSettings::ToMinute, 0},
    {"Service", "DailyHour", &MeterSettings::DailyHour, 0},
    {"Service", "DailyMinute", &MeterSettings::DailyMinute, 0},
};

// The saved counters, each as three keys, in the order they are written.
struct CounterKeys {
    const char* section;
    const char* hours;
    const char* minutes;
    const char* seconds;
    HmsTime UsageCounters::*member;
};

constexpr CounterKeys kCounterKeys[] = {
    {"CumulTime", "nHours", "nMinutes", "nSeconds", &UsageCounters::dailySession},
    {"CumulTime", "nOrgHours", "nOrgMinutes", "nOrgSeconds", &UsageCounters::cumulativeTime},
    {"LeftTime", "nLeftHours", "nLeftMinutes", "nLeftSeconds", &UsageCounters::monthlyBalance},
};

}  // namespace

bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file) {
    return WriteProfileLong(section, key, value, file);
}

bool WriteProfileLong(std::string_view section, std::string_view key, std::int64_t value,
                      std::string_view file) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

void WriteProfileInt16(ProfileBatch& batch, std::string_view section, std::string_view key,
                       std::int16_t value) {
    WriteProfileLong(batch, section, key, value);
}

void WriteProfileLong(ProfileBatch& batch, std::string_view section, std::string_view key,
                      std::int64_t value) {
    batch.write(section, key, std::to_string(value).c_str());
}

std::int16_t ReadProfileInt16(std::string_view section, std::string_view key, int defaultValue) {
    return static_cast<std::int16_t>(
        std::clamp(GetPrivateProfileInt(section, key, defaultValue, kSettingsFile),
                   static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

void LoadStartupOptions(MeterSettings& s) {
    platform::RemoveProfileLeftovers(kSettingsFile);
    ReadStartupOptions(s);
}

void ReadStartupOptions(MeterSettings& s) {
    // The reader cuts bytes; a cut inside a character is taken back to its start.
    s.Trigger2 = CutAtCharacter(
        GetPrivateProfileString("Status", "Trigger2", "<None>", kTriggerSize + 1, kSettingsFile),
        kTriggerSize - 1);
    s.Trigger = CutAtCharacter(
        GetPrivateProfileString("Status", "Trigger", "<None>", kTriggerSize + 1, kSettingsFile),
        kTriggerSize - 1);
    for (const SettingKey& key : kStartupFlags) {
        s.*key.member = ReadProfileInt16(key.section, key.key, key.defaultValue);
    }
    for (const SettingKey& key : kFreeTimeBounds) {
        s.*key.member = ReadProfileInt16(key.section, key.key, key.defaultValue);
    }
    s.ComputeFreeMinutes();
}

void WriteCounters(ProfileBatch& batch, const UsageCounters& c) {
    for (const CounterKeys& keys : kCounterKeys) {
        const HmsTime& time = c.*keys.member;
        WriteProfileInt16(batch, keys.section, keys.hours, time.hours);
        WriteProfileInt16(batch, keys.section, keys.minutes, time.minutes);
        WriteProfileInt16(batch, keys.section, keys.seconds, time.seconds);
    }
}

void WriteCounterGroup(ProfileBatch& batch, const UsageCounters& c) {
    WriteCounters(batch, c);
    WriteProfileInt16(batch, "LeftTime", "DebitMode", c.DebitMode);
}

bool WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now) {
    ProfileBatch batch(kSettingsFile);
    WriteProfileLong(batch, "LastLogON", "BackupTime", now);
    WriteCounterGroup(batch, counters);
    return batch.commit();
}

bool SaveAtClose(const MeterSettings& s, const UsageCounters& c, bool sessionLoggedOff) {
    ProfileBatch batch(kSettingsFile);
    WriteCounters(batch, c);
    WriteProfileInt16(batch, "Status", "StayOnTop", s.StayOnTop);
    WriteProfileInt16(batch, "Status", "SeekAddress", s.SeekAddress);
    WriteProfileInt16(batch, "LeftTime", "DebitMode", c.DebitMode);
    WriteProfileInt16(batch, "Status", "NoTimeLimit", s.NoTimeLimit);
    WriteProfileInt16(batch, "Status", "FromTo", s.FromTo);
    WriteProfileInt16(batch, "Status", "Daily", s.Daily);
    WriteProfileInt16(batch, "Status", "ShowPresent", s.ShowPresent);
    batch.write("Status", "Trigger", s.Trigger.c_str());
    batch.write("Status", "Trigger2", s.Trigger2.c_str());
    WriteProfileInt16(batch, "Status", "CarrierDetect", s.CarrierDetect);
    WriteProfileInt16(batch, "Status", "FreeTime", s.FreeTime);
    WriteProfileInt16(batch, "Status", "nRecentDay", s.nRecentDay);
    WriteProfileInt16(batch, "Status", "Backup", s.Backup);
    for (const SettingKey& key : kFreeTimeBounds) {
        WriteProfileInt16(batch, key.section, key.key, s.*key.member);
    }
    WriteProfileLong(batch, "Special", "hwnd", 0);
    if (sessionLoggedOff) {
        WriteProfileLong(batch, "LastLogON", "BackupTime", 0);
    }
    return batch.commit();
}

}  // namespace meter
