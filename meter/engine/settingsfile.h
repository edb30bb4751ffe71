#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace meter {

struct MeterSettings;
struct UsageCounters;

// The settings file; the profile functions place it in the profile directory.
inline constexpr const char* kSettingsFile = "Kronodex.ini";

// Stores a signed 16-bit or 32-bit number as decimal text. A failed write is
// ignored by the callers: the values stay in memory and reach the file at the
// next write.
bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file = kSettingsFile);
bool WriteProfileLong(std::string_view section, std::string_view key, std::int64_t value,
                      std::string_view file = kSettingsFile);

// Reads a key as a 16-bit number, wrapping like the 16-bit reader the file
// format comes from.
std::int16_t ReadProfileInt16(std::string_view section, std::string_view key, int defaultValue);

// The options read at start-up before the billing check: the triggers, the
// detection and display flags, and the free-time bounds (derived values too).
// nRecentDay is read by the billing check.
void LoadStartupOptions(MeterSettings& settings);

// Writes everything the close saves, in its order.
void SaveAtClose(const MeterSettings& settings, const UsageCounters& counters);

// The periodic backup: BackupTime, then the nine counter keys.
void WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now);

// The nine counter keys of CumulTime and LeftTime.
void WriteCounters(const UsageCounters& counters);

}  // namespace meter
