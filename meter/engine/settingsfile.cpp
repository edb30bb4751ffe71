#include "meter/engine/settingsfile.h"

#include "meter/engine/metersettings.h"
#include "meter/engine/usagecounters.h"
#include "platform/profile.h"

namespace meter {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;

bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

bool WriteProfileLong(std::string_view section, std::string_view key, std::int64_t value,
                      std::string_view file) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

std::int16_t ReadProfileInt16(std::string_view section, std::string_view key, int defaultValue) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        GetPrivateProfileInt(section, key, defaultValue, kSettingsFile)));
}

void LoadStartupOptions(MeterSettings& s) {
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

void WriteCounters(const UsageCounters& c) {
    WriteProfileInt16("CumulTime", "nHours", c.dailySession.hours);
    WriteProfileInt16("CumulTime", "nMinutes", c.dailySession.minutes);
    WriteProfileInt16("CumulTime", "nSeconds", c.dailySession.seconds);
    WriteProfileInt16("CumulTime", "nOrgHours", c.cumulativeTime.hours);
    WriteProfileInt16("CumulTime", "nOrgMinutes", c.cumulativeTime.minutes);
    WriteProfileInt16("CumulTime", "nOrgSeconds", c.cumulativeTime.seconds);
    WriteProfileInt16("LeftTime", "nLeftHours", c.monthlyBalance.hours);
    WriteProfileInt16("LeftTime", "nLeftMinutes", c.monthlyBalance.minutes);
    WriteProfileInt16("LeftTime", "nLeftSeconds", c.monthlyBalance.seconds);
}

void WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now) {
    WriteProfileLong("LastLogON", "BackupTime", now);
    WriteCounters(counters);
}

void SaveAtClose(const MeterSettings& s, const UsageCounters& c) {
    WriteCounters(c);
    WriteProfileInt16("Status", "StayOnTop", s.StayOnTop);
    WriteProfileInt16("Status", "SeekAddress", s.SeekAddress);
    WriteProfileInt16("LeftTime", "DebitMode", c.DebitMode);
    WriteProfileInt16("Status", "NoTimeLimit", s.NoTimeLimit);
    WriteProfileInt16("Status", "FromTo", s.FromTo);
    WriteProfileInt16("Status", "Daily", s.Daily);
    WriteProfileInt16("Status", "ShowPresent", s.ShowPresent);
    platform::WritePrivateProfileString("Status", "Trigger", s.Trigger.c_str(), kSettingsFile);
    platform::WritePrivateProfileString("Status", "Trigger2", s.Trigger2.c_str(), kSettingsFile);
    WriteProfileInt16("Status", "CarrierDetect", s.CarrierDetect);
    WriteProfileInt16("Status", "FreeTime", s.FreeTime);
    WriteProfileInt16("Status", "nRecentDay", s.nRecentDay);
    WriteProfileInt16("Status", "Backup", s.Backup);
    WriteProfileInt16("Service", "FromHour", s.FromHour);
    WriteProfileInt16("Service", "FromMinute", s.FromMinute);
    WriteProfileInt16("Service", "ToHour", s.ToHour);
    WriteProfileInt16("Service", "ToMinute", s.ToMinute);
    WriteProfileInt16("Service", "DailyHour", s.DailyHour);
    WriteProfileInt16("Service", "DailyMinute", s.DailyMinute);
    WriteProfileLong("Special", "hwnd", 0);
    WriteProfileLong("LastLogON", "BackupTime", 0);
}

}  // namespace meter
