/*
 * Pins the session log's entries byte for byte, along with the time arithmetic and month table
 * behind the counters. Each test passes plain values to functions and compares the result, so no
 * meter, file or running clock is involved and the order of tests does not matter. A LOGOFF entry
 * works out its duration from the LOGON time handed over as text, so unusable text has to give a
 * fixed remark instead of a number.
 */
#include "meter/engine/sessionlog.h"

#include <gtest/gtest.h>

#include "meter/engine/hmstime.h"
#include "meter/engine/monthtable.h"
#include "tests/meter/engine/meterfixture.h"

using namespace meter;
using metertest::Local;

namespace {

// Computed before any test runs, in the time zone of that moment; the expected texts hold while
// that zone stays in force.
const platform::CalendarTime kLogOn = Local(1995, 12, 3, 19, 59, 12);

TEST(DateText, IsTheFixedTwentyFourCharacterForm) {
    EXPECT_EQ(FormatDateText(kLogOn), "Sun Dec 03 19:59:12 1995");
    EXPECT_EQ(FormatDateText(Local(2040, 2, 29, 0, 0, 5)), "Wed Feb 29 00:00:05 2040");
    EXPECT_EQ(FormatDateText(Local(2026, 1, 5, 9, 3, 0)).size(), 24u);
}

TEST(LogEntry, OneHourSessionBytes) {
    const std::string logOn = FormatLogOnEntry(kLogOn, nullptr);
    EXPECT_EQ(logOn, "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n");
    EXPECT_EQ(logOn.size(), 37u);
    const std::string logOff = FormatLogOffEntry(kLogOn + 3600, std::to_string(kLogOn));
    EXPECT_EQ(logOff, "LOGOFF -> Sun Dec 03 20:59:12 1995      (01:00:00)\r\n\r\r\n");
    EXPECT_EQ(logOff.size(), 55u);
}

TEST(LogEntry, LogOnWithAddress) {
    const std::string ip = "192.168.1.5";
    EXPECT_EQ(FormatLogOnEntry(kLogOn, &ip),
              "LOGON  -> Sun Dec 03 19:59:12 1995  <192.168.1.5>\r\r\n");
}

TEST(LogEntry, LogOffDurations) {
    // Hours are not wrapped at 24 or cut to two digits, and a LOGOFF in the same second as its
    // LOGON is a valid session of zero length.
    struct Case {
        std::string logOnTime;
        platform::CalendarTime when;
        std::string tail;
    };
    const std::string start = std::to_string(kLogOn);
    const Case cases[] = {
        {start, kLogOn + 10 * 3600 + 5 * 60 + 7, "      (10:05:07)"},
        {start, kLogOn + 30 * 3600, "      (30:00:00)"},
        {start, kLogOn + 150 * 3600 + 59, "      (150:00:59)"},
        {start, kLogOn, "      (00:00:00)"},
        {"0", kLogOn, "  (Invalid LogOn!)"},  // no LOGON since the start
        {"", kLogOn, "  (Invalid LogOn!)"},
        {"12", kLogOn, "  (Invalid LogOn!)"},  // two characters or fewer
        {"garbage", kLogOn, "  (Invalid LogOn!)"},
        {"8180x0752", kLogOn, "  (Invalid LogOn!)"},
        {std::to_string(kLogOn + 60), kLogOn, "  (Invalid LogOn!)"},  // after the LOGOFF
        // Past 2038 the duration still comes out right.
        {std::to_string(Local(2040, 1, 1, 0, 0, 0)), Local(2040, 1, 1, 2, 0, 1),
         "      (02:00:01)"},
    };
    for (const auto& c : cases) {
        const std::string entry = FormatLogOffEntry(c.when, c.logOnTime);
        EXPECT_EQ(entry, "LOGOFF -> " + FormatDateText(c.when) + c.tail + "\r\n\r\r\n")
            << c.logOnTime;
    }
}

TEST(HmsTime, UpCountCarries) {
    HmsTime t{0, 59, 50};
    int reached = 0;
    EXPECT_EQ(UpCount(t, 15, &reached), 1);
    // On the hour the minute reached is reported as 60, not 0, although the field itself wraps to
    // 0.
    EXPECT_EQ(reached, 60);
    EXPECT_EQ(t, (HmsTime{1, 0, 5}));
    EXPECT_EQ(UpCount(t, 125, &reached), 2);  // both minutes at once
    EXPECT_EQ(t, (HmsTime{1, 2, 10}));
    EXPECT_EQ(FormatHms(HmsTime{150, 0, 7}), "150:00:07");
    EXPECT_EQ(FormatHm(-3, 5), "-03:05");
}

TEST(MonthTable, LeapYears) {
    MonthTable table;
    // 1900 and 2100 divide by 100 but not by 400, so they are common years; 2000 divides by 400.
    const std::pair<int, int> cases[] = {
        {1900, 28}, {1995, 28}, {1996, 29}, {2000, 29}, {2100, 28}};
    for (const auto& [year, days] : cases) {
        table.SetYear(year);
        EXPECT_EQ(table[1].days, days) << year;
    }
    EXPECT_STREQ(table[11].name, "December");
    // The index falls back to the first month and is not reduced modulo 12, which would give July.
    EXPECT_STREQ(table[42].name, "January");  // an out-of-range index from a damaged file
}

}  // namespace
