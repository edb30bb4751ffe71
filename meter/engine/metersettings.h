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

// The options, each named after its key in the settings file.
struct MeterSettings {
    std::string Trigger = "<None>";   // at most kTriggerSize - 1 bytes
    std::string Trigger2 = "<None>";  // at most kTriggerSize - 1 bytes
    std::int16_t SeekAddress = 1;
    std::int16_t NoTimeLimit = 0;
    std::int16_t FreeTime = 0;
    std::int16_t ShowPresent = 0;
    std::int16_t FromTo = 0;
    std::int16_t Daily = 0;
    std::int16_t CarrierDetect = 1;
    std::int16_t StayOnTop = 1;
    std::int16_t Backup = 5;
    std::int16_t FromHour = 0;
    std::int16_t FromMinute = 0;
    std::int16_t ToHour = 0;
    std::int16_t ToMinute = 0;
    std::int16_t DailyHour = 0;
    std::int16_t DailyMinute = 0;
    std::int16_t nRecentDay = 0;
    std::int16_t iMonthIndex = 0;
    std::int16_t iDayOfMonth = 1;
    std::int16_t iYear = 1995;
    std::int16_t iDaysInMonth = 31;
    std::int16_t iHourPerMonth = 50;
    std::int16_t nComPort = 99;

    // Derived values; whoever changes the fields above recomputes them.
    int freeFromMinute = 0;
    int freeToMinute = 0;
    int dailyFreeMinutes = 0;
    int portIndex = 98;

    void ComputeFreeMinutes() {
        freeFromMinute = FromHour * 60 + FromMinute;
        freeToMinute = ToHour * 60 + ToMinute;
        dailyFreeMinutes = DailyHour * 60 + DailyMinute;
    }
};

}  // namespace meter
