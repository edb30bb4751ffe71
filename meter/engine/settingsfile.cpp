#include "meter/engine/settingsfile.h"

#include <algorithm>

#include "meter/engine/metersettings.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/usagecounters.h"
#include "platform/profile.h"

namespace meter {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::ProfileBatch;

namespace {

// The saved counters in the order they are written.
constexpr const TimeKeys* kCounterKeys[] = {
    &settingkeys::dailySession,
    &settingkeys::cumulativeTime,
    &settingkeys::monthlyBalance,
};

// The entry supplies both the place in the file and, through its member pointer, the value to
// store, so the two can't be mismatched at a call.
void WriteField(ProfileBatch& batch, const NumberField<MeterSettings>& key,
                const MeterSettings& s) {
    WriteProfileInt16(batch, key, s.*key.field);
}

}  // namespace

MeterSettings::MeterSettings() {
    for (const TextField* row : settingkeys::kSettingsTextRows) {
        this->*row->field = row->defaultText;
    }
    for (const auto* row : settingkeys::kSettingsNumberRows) {
        this->*row->field = static_cast<std::int16_t>(row->defaultValue);
    }
    ComputeFreeMinutes();
    portIndex = nComPort - 1;
}

bool WriteProfileInt16(std::string_view section, std::string_view key, std::int16_t value,
                       std::string_view file) {
    return WriteProfileLong(section, key, value, file);
}

// The temporary string lives until the end of the full expression, so its c_str() pointer stays
// valid throughout the write call.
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

void WriteProfileText(ProfileBatch& batch, std::string_view section, std::string_view key,
                      const char* text) {
    batch.write(section, key, text);
}

std::int16_t ReadProfileInt16(std::string_view section, std::string_view key, int defaultValue) {
    // Clamping must come before the cast: 40000 becomes 32767 here, while a bare cast would turn
    // it into -25536. The limits are cast to int because std::clamp needs three arguments of one
    // type.
    return static_cast<std::int16_t>(
        std::clamp(GetPrivateProfileInt(section, key, defaultValue, kSettingsFile),
                   static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

std::int16_t ReadProfileInt16(const NumberKey& key) {
    return ReadProfileInt16(key, key.defaultValue);
}

std::int16_t ReadProfileInt16(const NumberKey& key, int fallback) {
    return ReadProfileInt16(key.section, key.key, fallback);
}

std::string ReadProfileText(const TextKey& key) {
    return ReadProfileText(key, key.defaultText);
}

std::string ReadProfileText(const TextKey& key, std::string_view fallback) {
    return GetPrivateProfileString(key.section, key.key, fallback, key.size, kSettingsFile);
}

// Each part falls back on its own: if only the minutes key is missing, the stored hours and
// seconds are still used with the default minutes.
HmsTime ReadProfileTime(const TimeKeys& keys) {
    return {ReadProfileInt16(keys.section, keys.names.hours, keys.defaultValue.hours),
            ReadProfileInt16(keys.section, keys.names.minutes, keys.defaultValue.minutes),
            ReadProfileInt16(keys.section, keys.names.seconds, keys.defaultValue.seconds)};
}

void WriteProfileTime(ProfileBatch& batch, const TimeKeys& keys, const HmsTime& time) {
    WriteProfileInt16(batch, keys.section, keys.names.hours, time.hours);
    WriteProfileInt16(batch, keys.section, keys.names.minutes, time.minutes);
    WriteProfileInt16(batch, keys.section, keys.names.seconds, time.seconds);
}

// The clean-up comes first, so the options are read only after it has dealt with the file's
// leftovers.
void LoadStartupOptions(MeterSettings& s) {
    platform::RemoveProfileLeftovers(kSettingsFile);
    ReadStartupOptions(s);
}

void ReadStartupOptions(MeterSettings& s) {
    // The reader cuts bytes; a cut inside a character is taken back to its start.
    for (const TextField* key : {&settingkeys::Trigger2, &settingkeys::Trigger}) {
        s.*key->field = CutAtCharacter(ReadProfileText(*key), kTriggerSize - 1);
    }
    for (const auto* key : settingkeys::kStartupFlags) {
        s.*key->field = ReadProfileInt16(*key);
    }
    for (const auto* key : settingkeys::kFreeTimeBounds) {
        s.*key->field = ReadProfileInt16(*key);
    }
    s.ComputeFreeMinutes();
}

void WriteCounters(ProfileBatch& batch, const UsageCounters& c) {
    // The arrow binds tighter than the member-pointer operator, so this selects the counter in `c`
    // that the table entry points to.
    for (const TimeKeys* keys : kCounterKeys) {
        WriteProfileTime(batch, *keys, c.*keys->field);
    }
}

void WriteCounterGroup(ProfileBatch& batch, const UsageCounters& c) {
    WriteCounters(batch, c);
    WriteProfileInt16(batch, settingkeys::DebitMode, c.DebitMode);
}

bool WritePeriodicBackup(const UsageCounters& counters, platform::CalendarTime now,
                         bool sessionMarked) {
    ProfileBatch batch(kSettingsFile);
    if (sessionMarked) {
        WriteProfileLong(batch, settingkeys::BackupTime, now);
    }
    WriteCounterGroup(batch, counters);
    return batch.commit();
}

bool SaveAtClose(const MeterSettings& s, const UsageCounters& c, bool sessionLoggedOff) {
    ProfileBatch batch(kSettingsFile);
    WriteCounters(batch, c);
    for (const settingkeys::SavedAtClose& key : settingkeys::kSavedAtClose) {
        if (key.option) {
            WriteField(batch, *key.option, s);
        } else if (key.text) {
            WriteProfileText(batch, *key.text, (s.*key.text->field).c_str());
        } else {
            WriteProfileInt16(batch, *key.counter, c.*key.counter->field);
        }
    }
    WriteProfileLong(batch, settingkeys::hwnd, 0);
    if (sessionLoggedOff) {
        WriteProfileLong(batch, settingkeys::BackupTime, 0);
    }
    return batch.commit();
}

}  // namespace meter
