/*
 * Puts a virtual clock and a settings text before a fresh meter, runs its billing check once and
 * looks at what came of it. The check either renews the period or loads the stored counters, and a
 * message box is taken as the sign of a renewal. Results are read from the model and, where they
 * must outlive the process, from the settings file. Month indexes in the settings count from 0,
 * while the period strings compared here count from 1.
 */
#include "meter/engine/billingmonth.h"

#include <gtest/gtest.h>

#include "tests/meter/engine/meterfixture.h"
#include "tests/support/timezone.h"

using metertest::Local;

namespace {

class BillingTest : public metertest::MeterTest {
protected:
    // Starts the meter's billing check at `now` on the given settings.
    void check(platform::CalendarTime now, const std::string& settingsText) {
        // The clock and the settings must be in place before the meter is built, so that it meets
        // no state of an earlier case. Boxes are cleared just before the check, because reset()
        // takes any box shown as a renewal and the tables call this again and again.
        clock.setCalendar(now);
        writeSettings(settingsText);
        meter = std::make_unique<meter::Meter>(services());
        boxes.clear();
        meter->model().checkBillingPeriod(clock.now());
    }
    bool reset() const { return !boxes.shown().empty(); }
    // Month index 2 comes out as 3, so Period(15, 2, 2026, 31) reads "15/3/2026 31d" when left
    // alone.
    std::string period() const {
        const auto& s = meter->model().settings();
        return std::to_string(s.iDayOfMonth) + "/" + std::to_string(s.iMonthIndex + 1) + "/" +
               std::to_string(s.iYear) + " " + std::to_string(s.iDaysInMonth) + "d";
    }
};

// Ends with a line break, so a test can append further sections. The 40 hours are the allowance a
// renewal has to restore.
std::string Period(int day, int monthIndex, int year, int days) {
    return "[Service]\niDayOfMonth=" + std::to_string(day) +
           "\niMonthIndex=" + std::to_string(monthIndex) + "\niYear=" + std::to_string(year) +
           "\niDaysInMonth=" + std::to_string(days) + "\niHourPerMonth=40\n";
}

// A period of 31 days from 15 March covers 30 full days up to 14 April and is over as 15 April
// begins. Renewal keeps the stored day and takes month and year from today: day 20 checked on 5
// April gives 20 April, which lies ahead and still counts as running.
TEST_F(BillingTest, PeriodRunsForItsDaysAtTheTimeOfDay) {
    struct Case {
        const char* name;
        std::string settings;
        platform::CalendarTime now;
        bool reset;
        std::string period;  // after the check
    };
    for (const char* zone : testsupport::kTableZones) {
        // Set before the table is built, so that the times in it and the check's own reckoning
        // fall under the same zone.
        testsupport::ScopedZone inZone(zone);
        // The February rows cover the century rule: 1996 and 2000 get 29 days, 1900 and 1995 get
        // 28.
        const Case cases[] = {
            {"30 days into a 31-day period", Period(15, 2, 2026, 31), Local(2026, 4, 14, 23, 59),
             false, "15/3/2026 31d"},
            {"31 days: over, renewed in April with 30 days", Period(15, 2, 2026, 31),
             Local(2026, 4, 15, 0, 0), true, "15/4/2026 30d"},
            {"stored day in the future month stays; period lies ahead", Period(20, 1, 2026, 28),
             Local(2026, 4, 5), true, "20/4/2026 30d"},
            {"a period ahead of today counts as running", Period(20, 3, 2026, 30),
             Local(2026, 4, 10), false, "20/4/2026 30d"},
            {"30 days after 20 April it is over", Period(20, 3, 2026, 30), Local(2026, 5, 20), true,
             "20/5/2026 31d"},
            {"February of a leap year", Period(1, 0, 1996, 31), Local(1996, 2, 10), true,
             "1/2/1996 29d"},
            {"February of 2000", Period(1, 0, 2000, 31), Local(2000, 2, 10), true, "1/2/2000 29d"},
            {"February of 1900", Period(1, 0, 1900, 31), Local(1900, 2, 10), true, "1/2/1900 28d"},
            {"February of 1995", Period(1, 0, 1995, 31), Local(1995, 2, 10), true, "1/2/1995 28d"},
            {"no settings file: day 1 of January 1995, renewed from today", "", Local(2026, 3, 10),
             true, "10/3/2026 31d"},
            {"a year from a damaged file", Period(1, 0, 30000, 31), Local(2026, 3, 10), false,
             "1/1/30000 31d"},
            // Whole days are counted on the local clock, whichever way it changed
            // between the period's first day and today.
            {"31 days across the northern spring change", Period(15, 2, 1996, 31),
             Local(1996, 4, 15, 12, 0), true, "15/4/1996 30d"},
            {"31 days across the southern spring change", Period(15, 8, 2026, 31),
             Local(2026, 10, 16, 12, 0), true, "15/10/2026 31d"},
            {"30 days across the northern autumn change", Period(15, 9, 2026, 31),
             Local(2026, 11, 14, 0, 0), false, "15/10/2026 31d"},
        };
        for (const auto& c : cases) {
            check(c.now, c.settings);
            EXPECT_EQ(reset(), c.reset) << c.name << " in " << zone;
            EXPECT_EQ(period(), c.period) << c.name << " in " << zone;
        }
    }
}

// Today is the 15th and nRecentDay is 15, so the 2 hours of the daily counter would carry on in a
// running period. Here they must go with the rest.
TEST_F(BillingTest, ResetRenewsTheAllowanceAndClearsDebit) {
    check(Local(2026, 4, 15),
          Period(15, 2, 2026, 31) +
              "[LeftTime]\nnLeftHours=3\nDebitMode=1\n[CumulTime]\nnOrgHours=37\n"
              "nHours=2\n[Status]\nnRecentDay=15\n");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("full allowance of 40 hours."), std::string::npos);
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{40, 0, 0}));
    EXPECT_EQ(meter->model().counters().cumulativeTime, meter::HmsTime{});
    EXPECT_EQ(meter->model().counters().dailySession, meter::HmsTime{});
    EXPECT_EQ(meter->model().counters().DebitMode, 0);
    // The file already holds the renewed values when the check returns; no close or backup has
    // run.
    EXPECT_EQ(read("LeftTime", "DebitMode"), "0");
    EXPECT_EQ(read("Service", "iMonthIndex"), "3");
    EXPECT_EQ(read("Service", "iDaysInMonth"), "30");
    EXPECT_EQ(meter->model().settings().nRecentDay, 15);
}

// The second meter finds the period of 15 April running and loads its counters instead of
// renewing. Had the reset written only the new period, the old 3 hours left and 37 hours used
// would come back, and the 2 daily hours too, the day number being the same.
TEST_F(BillingTest, ResetCountersSurviveACrashBeforeTheFirstSave) {
    check(Local(2026, 4, 15), Period(15, 2, 2026, 31) +
                                  "[LeftTime]\nnLeftHours=3\n[CumulTime]\nnOrgHours=37\nnHours=2\n"
                                  "[Status]\nnRecentDay=15\n");
    ASSERT_TRUE(reset());
    // Killed before any backup or close: the next start of the day reads the file alone.
    clock.setCalendar(Local(2026, 4, 15, 1));
    meter = std::make_unique<meter::Meter>(services());
    meter->model().checkBillingPeriod(clock.now());
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{40, 0, 0}));
    EXPECT_EQ(meter->model().counters().cumulativeTime, meter::HmsTime{});
    EXPECT_EQ(meter->model().counters().dailySession, meter::HmsTime{});
}

// An absent hour key gives 35, not the 40 of iHourPerMonth, while absent seconds give 0. A stored
// debit flag is kept, unlike after a renewal.
TEST_F(BillingTest, RunningPeriodLoadsTheCounters) {
    check(Local(2026, 3, 20),
          Period(15, 2, 2026, 31) +
              "[LeftTime]\nnLeftMinutes=7\nDebitMode=1\n[CumulTime]\nnOrgHours=3\n"
              "nOrgMinutes=4\nnOrgSeconds=5\n");
    EXPECT_FALSE(reset());
    // nLeftHours absent: 35 hours.
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{35, 7, 0}));
    EXPECT_EQ(meter->model().counters().cumulativeTime, (meter::HmsTime{3, 4, 5}));
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
}

TEST_F(BillingTest, DailyCounterCarriesOnOnlyOnTheSameDayOfTheMonth) {
    const std::string daily =
        "[CumulTime]\nnHours=1\nnMinutes=2\nnSeconds=3\n[Status]\nnRecentDay=10\n";
    struct Case {
        platform::CalendarTime now;
        // Matches the month of `now`, so each period is still running. A renewal would clear the
        // daily counter and hide the comparison of days.
        int periodMonthIndex;
        meter::HmsTime expected;
    };
    const Case cases[] = {
        {Local(2026, 3, 10, 18), 2, {1, 2, 3}},  // same day
        {Local(2026, 4, 10, 9), 3, {1, 2, 3}},   // a month later, same day number
        {Local(2026, 3, 11, 0, 1), 2, {}},       // the next day
    };
    for (const auto& [now, periodMonthIndex, expected] : cases) {
        check(now, Period(1, periodMonthIndex, 2026, 31) + daily);
        EXPECT_EQ(meter->model().counters().dailySession, expected) << platform::CalendarTime(now);
    }
}

}  // namespace
