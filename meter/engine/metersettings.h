#pragma once

#include <cstdint>
#include <string>

namespace meter {

// The options, each named after its key in the settings file.
struct MeterSettings {
    std::string Trigger = "<None>";   // at most 31 characters
    std::string Trigger2 = "<None>";  // at most 31 characters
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
