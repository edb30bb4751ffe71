#pragma once

#include <array>
#include <cstdint>

namespace meter {

struct MonthInfo {
    char name[12];
    std::int16_t days;
};

// January to December; February's days follow the year last chosen.
struct MonthTable {
    std::array<MonthInfo, 12> months{{{"January", 31},
                                      {"February", 28},
                                      {"March", 31},
                                      {"April", 30},
                                      {"May", 31},
                                      {"June", 30},
                                      {"July", 31},
                                      {"August", 31},
                                      {"September", 30},
                                      {"October", 31},
                                      {"November", 30},
                                      {"December", 31}}};

    // Sets February's length by the Gregorian leap-year rule.
    void SetYear(int year) { months[1].days = IsLeapYear(year) ? 29 : 28; }
    // The month of `index`, or of index 0 for an index outside 0..11.
    const MonthInfo& operator[](int index) const {
        return months[(index >= 0 && index < 12) ? static_cast<std::size_t>(index) : 0];
    }
    static bool IsLeapYear(int year) {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }
};

}  // namespace meter
