#include "meter/engine/settingsfile.h"

#include <algorithm>

#include "meter/engine/metersettings.h"
#include "meter/engine/usagecounters.h"
#include "platform/profile.h"

namespace meter {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::ProfileBatch;

bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

bool WriteProfileLong(std::string_view section, std::string_view key, std::int64_t value,
                      std::string_view file) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

void WriteProfileInt16(ProfileBatch& batch, std::string_view section, std::string_view key,
                       std::int16_t value) {
    batch.write(section, key, std::to_string(value).c_str());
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
    // The reader cuts bytes; a cut inside a character is taken back to its start.
    s.Trigger2 = CutAtCharacter(
        GetPrivateProfileString("Status", "Trigger2", "<None>", kTriggerSize + 1, kSettingsFile),
        kTriggerSize - 1);
    s.Trigger = CutAtCharacter(
        GetPrivateProfileString("Status", "Trigger", "<None>", kTriggerSize + 1, kSettingsFile),
        kTriggerSize - 1);
    s.SeekAddress = ReadProfileInt16("Status", "SeekAddress", 1);
    s.NoTimeLimit = ReadProfileInt16("Status", "NoTimeLimit", 0);
    s.FreeTime = ReadProfileInt16("Status", "FreeTime", 0);
    s.ShowPresent = ReadProfileInt16("Status", "ShowPresent", 0);
    s.FromTo = ReadProfileInt16("Status", "FromTo", 0);
    s.Daily = ReadProfileInt16("Status", "Daily", 0);
    s.CarrierDetect = ReadProfileInt16("Status", "CarrierDetect", 1);
    s.FromHour = ReadProfileInt16("Service", "FromHour", 0);
    s.FromMinute = ReadProfileInt16("Service", "FromMinute", 0);
    s.ToHour = ReadProfileInt16("Service", "ToHour", 0);
    s.ToMinute = ReadProfileInt16("Service", "ToMinute", 0);
    s.DailyHour = ReadProfileInt16("Service", "DailyHour", 0);
    s.DailyMinute = ReadProfileInt16("Service", "DailyMinute", 0);
    s.ComputeFreeMinutes();
}

void WriteCounters(ProfileBatch& batch, const UsageCounters& c) {
    WriteProfileInt16(batch, "CumulTime", "nHours", c.dailySession.hours);
    WriteProfileInt16(batch, "CumulTime", "nMinutes", c.dailySession.minutes);
    WriteProfileInt16(batch, "CumulTime", "nSeconds", c.dailySession.seconds);
    WriteProfileInt16(batch, "CumulTime", "nOrgHours", c.cumulativeTime.hours);
    WriteProfileInt16(batch, "CumulTime", "nOrgMinutes", c.cumulativeTime.minutes);
    WriteProfileInt16(batch, "CumulTime", "nOrgSeconds", c.cumulativeTime.seconds);
    WriteProfileInt16(batch, "LeftTime", "nLeftHours", c.monthlyBalance.hours);
    WriteProfileInt16(batch, "LeftTime", "nLeftMinutes", c.monthlyBalance.minutes);
    WriteProfileInt16(batch, "LeftTime", "nLeftSeconds", c.monthlyBalance.seconds);
}

bool WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now) {
    ProfileBatch batch(kSettingsFile);
    WriteProfileLong(batch, "LastLogON", "BackupTime", now);
    WriteCounters(batch, counters);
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
    WriteProfileInt16(batch, "Service", "FromHour", s.FromHour);
    WriteProfileInt16(batch, "Service", "FromMinute", s.FromMinute);
    WriteProfileInt16(batch, "Service", "ToHour", s.ToHour);
    WriteProfileInt16(batch, "Service", "ToMinute", s.ToMinute);
    WriteProfileInt16(batch, "Service", "DailyHour", s.DailyHour);
    WriteProfileInt16(batch, "Service", "DailyMinute", s.DailyMinute);
    WriteProfileLong(batch, "Special", "hwnd", 0);
    if (sessionLoggedOff) {
        WriteProfileLong(batch, "LastLogON", "BackupTime", 0);
    }
    return batch.commit();
}

}  // namespace meter
