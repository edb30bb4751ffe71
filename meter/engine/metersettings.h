#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace meter {

// Bytes a trigger title may hold with its terminating zero: as many as the
// window titles the parameter setup lists (the settings file of old held 31
// characters; every such file reads the same).
inline constexpr std::size_t kTriggerSize = 128;

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
inline std::string CutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(text.substr(0, cut));
}

// The options, each named after its key in the settings file. A new one starts
// with the defaults of its keys' rows (meter/engine/settingkeys.h): what a missing
// key reads as.
struct MeterSettings {
    MeterSettings();

    std::string Trigger;   // at most kTriggerSize - 1 bytes
    std::string Trigger2;  // at most kTriggerSize - 1 bytes
    std::int16_t SeekAddress;
    std::int16_t NoTimeLimit;
    std::int16_t FreeTime;
    std::int16_t ShowPresent;
    std::int16_t FromTo;
    std::int16_t Daily;
    std::int16_t CarrierDetect;
    std::int16_t StayOnTop;
    std::int16_t Backup;
    std::int16_t FromHour;
    std::int16_t FromMinute;
    std::int16_t ToHour;
    std::int16_t ToMinute;
    std::int16_t DailyHour;
    std::int16_t DailyMinute;
    std::int16_t nRecentDay;
    std::int16_t iMonthIndex;
    std::int16_t iDayOfMonth;
    std::int16_t iYear;
    std::int16_t iDaysInMonth;
    std::int16_t iHourPerMonth;
    std::int16_t nComPort;

    // Derived values; whoever changes the fields above recomputes them.
    int freeFromMinute = 0;
    int freeToMinute = 0;
    int dailyFreeMinutes = 0;
    int portIndex = 0;

    void ComputeFreeMinutes() {
        freeFromMinute = FromHour * 60 + FromMinute;
        freeToMinute = ToHour * 60 + ToMinute;
        dailyFreeMinutes = DailyHour * 60 + DailyMinute;
    }
};

}  // namespace meter
