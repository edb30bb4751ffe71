#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {
class ProfileBatch;
}

namespace meter {

struct MeterSettings;
struct UsageCounters;
struct HmsTime;
struct NumberKey;
struct TextKey;
struct TimeKeys;

// The settings file; the profile functions place it in the profile directory and
// match its name without regard to case.
inline constexpr const char* kSettingsFile = "Kronodex.ini";

// Stores a signed 16-bit or 32-bit number as decimal text. A failed write is
// reported on standard error by the profile layer; the values stay in memory and
// reach the file at the next write.
bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file = kSettingsFile);
bool WriteProfileLong(std::string_view section, std::string_view key, std::int64_t value,
                      std::string_view file = kSettingsFile);
// The same as part of a group of writes that reach the file together.
void WriteProfileInt16(platform::ProfileBatch& batch, std::string_view section,
                       std::string_view key, std::int16_t value);
void WriteProfileLong(platform::ProfileBatch& batch, std::string_view section, std::string_view key,
                      std::int64_t value);
void WriteProfileText(platform::ProfileBatch& batch, std::string_view section, std::string_view key,
                      const char* text);

// Reads a key as a 16-bit number. A value beyond the 16-bit range reads as the
// nearest end of it (99999999999999999999 as 32767), never wrapped to another sign.
std::int16_t ReadProfileInt16(std::string_view section, std::string_view key, int defaultValue);

// The same for an entry of meter/engine/settingkeys.h, which says where it is
// kept and what a missing key reads as; `fallback` replaces that default.
std::int16_t ReadProfileInt16(const NumberKey& key);
std::int16_t ReadProfileInt16(const NumberKey& key, int fallback);
// Writes to any entry, number or text, by its section and key.
template <typename Key>
bool WriteProfileInt16(const Key& key, std::int16_t value) {
    return WriteProfileInt16(key.section, key.key, value);
}
template <typename Key>
bool WriteProfileLong(const Key& key, std::int64_t value) {
    return WriteProfileLong(key.section, key.key, value);
}
template <typename Key>
void WriteProfileInt16(platform::ProfileBatch& batch, const Key& key, std::int16_t value) {
    WriteProfileInt16(batch, key.section, key.key, value);
}
template <typename Key>
void WriteProfileLong(platform::ProfileBatch& batch, const Key& key, std::int64_t value) {
    WriteProfileLong(batch, key.section, key.key, value);
}
template <typename Key>
void WriteProfileText(platform::ProfileBatch& batch, const Key& key, const char* text) {
    WriteProfileText(batch, key.section, key.key, text);
}
// A text entry, cut as the entry says.
std::string ReadProfileText(const TextKey& key);
std::string ReadProfileText(const TextKey& key, std::string_view fallback);
// A counter's three keys.
HmsTime ReadProfileTime(const TimeKeys& keys);
void WriteProfileTime(platform::ProfileBatch& batch, const TimeKeys& keys, const HmsTime& time);

// The options read at start-up before the billing check: the triggers, the
// detection and display flags, and the free-time bounds (derived values too).
// nRecentDay is read by the billing check. First removes what a save killed
// before its rename left behind.
void LoadStartupOptions(MeterSettings& settings);
// The same options, only read: touches no file.
void ReadStartupOptions(MeterSettings& settings);

// Writes everything the close saves, in its order, as one rewrite of the file.
// BackupTime is cleared only when no session is left without its LOGOFF
// (`sessionLoggedOff`), so that the next start still recovers one.
bool SaveAtClose(const MeterSettings& settings, const UsageCounters& counters,
                 bool sessionLoggedOff = true);

// The periodic backup as one rewrite: BackupTime, then the counter group. A
// session that is not marked in the settings (its LOGON could not be written)
// gets no BackupTime: without its LOGON time nothing could be recovered.
bool WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now,
                         bool sessionMarked = true);

// The nine counter keys of CumulTime and LeftTime, added to `batch`.
void WriteCounters(platform::ProfileBatch& batch, const UsageCounters& counters);

// The nine counter keys and then DebitMode, which says how to read the balance
// among them: a balance saved without it reads an overrun as time left.
void WriteCounterGroup(platform::ProfileBatch& batch, const UsageCounters& counters);

}  // namespace meter
