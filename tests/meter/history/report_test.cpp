#include "meter/history/report.h"

#include <gtest/gtest.h>

namespace {

using history::LocalTime;
using history::LoggedSession;

constexpr LocalTime kDay = 86400;

LocalTime date(int year, int month, int day, int hour = 0, int minute = 0) {
    return history::DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60;
}

LoggedSession session(LocalTime start, std::int64_t seconds) {
    return LoggedSession{start, start + seconds, seconds, "", false};
}

// A 30-hour allowance from 15 March 2026, 31 days.
history::ReportSettings march() {
    history::ReportSettings s;
    s.iDayOfMonth = 15;
    s.iMonthIndex = 2;
    s.iYear = 2026;
    s.iDaysInMonth = 31;
    s.iHourPerMonth = 30;
    s.balanceSeconds = 30 * 3600;
    return s;
}

TEST(Report, ForecastAtTheEdges) {
    struct Case {
        const char* what;
        std::int64_t used;
        bool debit, unlimited;
        LocalTime now;
        std::string runOut;  // "" for none
    };
    const std::vector<Case> cases = {
        {"no usage yet", 0, false, false, date(2026, 3, 20), ""},
        // Two hours on the first day: the pace of one whole day, 15 days to 30 hours.
        {"first day of the period", 2 * 3600, false, false, date(2026, 3, 15, 18), "2026-03-30"},
        {"on pace to run out", 15 * 3600, false, false, date(2026, 3, 20), "2026-03-25"},
        {"outlasts the period", 3600, false, false, date(2026, 3, 25), ""},
        {"already in debit", 31 * 3600, true, false, date(2026, 3, 25), ""},
        {"unlimited", 100 * 3600, false, true, date(2026, 3, 25), ""},
        {"period starts in the future", 3600, false, false, date(2026, 3, 1), ""},
    };
    for (const Case& c : cases) {
        history::ReportSettings s = march();
        s.cumulativeSeconds = c.used;
        s.debit = c.debit;
        s.unlimited = c.unlimited;
        s.balanceSeconds = c.debit ? c.used - 30 * 3600 : 30 * 3600 - c.used;
        const history::Report r = history::BuildReport(s, {}, c.now, 0);
        EXPECT_EQ(r.forecastRunOut ? history::IsoDate(*r.forecastRunOut) : "", c.runOut) << c.what;
        EXPECT_EQ(r.balanceSeconds, 30 * 3600 - c.used) << c.what;
    }
}

TEST(Report, DaysAndPeriodsHonourTheFreeTimeInForce) {
    history::ReportSettings s = march();
    history::LogReading log;
    log.sessions = {
        session(date(2026, 3, 16, 22, 30), 3600),  // 22:30-23:30, free from 23:00
        session(date(2026, 3, 17, 10), 1800),      // within the daily quota of 20 minutes? no: 10
        session(date(2026, 3, 17, 23, 50), 1200),  // across midnight, wholly free
        session(date(2026, 2, 20, 12), 7200),      // the period before
        session(date(2026, 5, 1, 12), 60),         // in the future: left out
    };
    s.rules = {true, true, 23 * 60, 7 * 60, true, 10};
    const history::Report r = history::BuildReport(s, log, date(2026, 3, 18, 12), 0);
    ASSERT_EQ(r.days.size(), 31u);
    EXPECT_EQ(history::IsoDate(r.days[0].day), "2026-03-15");
    const history::DayUsage& d16 = r.days[1];
    EXPECT_EQ(d16.seconds, 3600);
    EXPECT_EQ(d16.charged, 1200);  // 22:30-23:00 less the first 10 minutes of the day
    EXPECT_EQ(d16.sessions, 1);
    const history::DayUsage& d17 = r.days[2];
    EXPECT_EQ(d17.seconds, 1800 + 600);
    EXPECT_EQ(d17.charged, 1200);  // 10:00-10:30 less 10 minutes; 23:50 on is free
    EXPECT_EQ(d17.sessions, 2);
    EXPECT_EQ(r.days[3].seconds, 600);  // the part after midnight
    EXPECT_EQ(r.days[3].sessions, 0);
    EXPECT_EQ(r.futureSessions, 1u);
    ASSERT_FALSE(r.pastPeriods.empty());
    EXPECT_EQ(history::IsoDate(r.pastPeriods[0].start), "2026-02-15");
    EXPECT_EQ(r.pastPeriods[0].charged, 7200 - 600);

    const history::Report earlier = history::BuildReport(s, log, date(2026, 3, 18, 12), 1);
    EXPECT_EQ(history::IsoDate(earlier.period.start), "2026-02-15");
    EXPECT_EQ(history::IsoDate(earlier.period.end - 1), "2026-03-14");
    EXPECT_EQ(earlier.usedSeconds, 7200 - 600);
    EXPECT_FALSE(earlier.forecastRunOut.has_value());

    s.rules.freeTime = false;  // the mode off: the window and quota keys do nothing
    EXPECT_EQ(history::BuildReport(s, log, date(2026, 3, 18, 12), 0).days[1].charged, 3600);
}

TEST(Report, JsonCarriesTheFiguresScriptsNeed) {
    history::ReportSettings s = march();
    s.cumulativeSeconds = 3600;
    s.balanceSeconds = 29 * 3600;
    history::LogReading log;
    log.sessions = {session(date(2026, 3, 15, 12), 3600)};
    log.skippedLines = 2;
    const std::string json =
        history::FormatReportJson(history::BuildReport(s, log, date(2026, 3, 16, 12), 0));
    for (const char* part :
         {"\"period\": {\"start\": \"2026-03-15\", \"end\": \"2026-04-14\"",
          "\"allowance_seconds\": 108000", "\"used_seconds\": 3600", "\"balance_seconds\": 104400",
          "\"debit\": false", "\"forecast_runout\": null",
          "{\"date\": \"2026-03-15\", \"seconds\": 3600, \"charged_seconds\": 3600, \"sessions\": "
          "1}",
          "\"skipped_lines\": 2"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
    const std::string csv =
        history::FormatReportCsv(history::BuildReport(s, log, date(2026, 3, 16, 12), 0));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "kind,start,end,seconds,charged_seconds,sessions,allowance_seconds,used_seconds,"
              "balance_seconds,debit,forecast_runout,skipped_lines");
    EXPECT_NE(csv.find("\nperiod,2026-03-15,2026-04-14,3600,3600,1,108000,3600,104400,false,,2\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\nday,2026-03-15,2026-03-15,3600,3600,1,,,,,,\n"), std::string::npos);
}

}  // namespace
