#include "meter/history/report.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A session that overlaps the one logged before it (a recovered LOGOFF estimated
// past the next LOGON) counts from that one's end; what is left out is said.
TEST(Report, OverlappingTimeIsCountedOnce) {
    struct Case {
        const char* what;
        std::vector<LoggedSession> sessions;
        std::optional<LocalTime> running;  // the meter's session, logged on at
        std::int64_t connected;            // of 16 March, up to noon
        std::int64_t overlapping;
    };
    const LocalTime nine = date(2026, 3, 16, 9);
    const Case cases[] = {
        {"apart", {session(nine, 600), session(nine + 900, 600)}, {}, 1200, 0},
        {"the next begins 150 s before the end",
         {session(nine, 600), session(nine + 450, 600)},
         {},
         1050,
         150},
        {"the next lies wholly inside", {session(nine, 600), session(nine + 60, 60)}, {}, 600, 60},
        {"an entry out of order, wholly earlier",
         {session(nine, 600), session(nine - 3600, 600)},
         {},
         1200,
         0},
        {"the running session begins inside the one before",
         {session(nine, 600)},
         nine + 500,
         600 + (date(2026, 3, 16, 12) - (nine + 600)),
         100},
    };
    for (const Case& c : cases) {
        history::ReportSettings s = march();
        history::LogReading log;
        log.sessions = c.sessions;
        if (c.running) {
            s.meterLogOn = *c.running;
            s.countersSaved = *c.running;
            log.openLogOn = *c.running;
        }
        const history::Report r = history::BuildReport(s, log, date(2026, 3, 16, 12), 0);
        EXPECT_EQ(r.days[1].seconds, c.connected) << c.what;
        EXPECT_EQ(r.overlappingSeconds, c.overlapping) << c.what;
        const std::string json = history::FormatReportJson(r);
        EXPECT_NE(json.find("\"overlapping_seconds\": " + std::to_string(c.overlapping)),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(history::FormatReportText(r).find("overlap the one before") != std::string::npos,
                  c.overlapping > 0)
            << c.what;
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
    // The columns of the first version stay first, in their order.
    EXPECT_EQ(csv.substr(0, csv.find(",version,")),
              "kind,start,end,seconds,charged_seconds,sessions,allowance_seconds,used_seconds,"
              "balance_seconds,debit,forecast_runout,skipped_lines");
    EXPECT_NE(csv.find("\nperiod,2026-03-15,2026-04-14,3600,3600,1,108000,3600,104400,false,,2,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\nday,2026-03-15,2026-03-15,3600,3600,1,,,,,,,,,,,,,,,,,,\n"),
              std::string::npos)
        << csv;
}

// The value of "key": in the JSON, as text ("null" for none, strings unquoted).
std::string jsonValue(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) {
        return "<absent>";
    }
    const std::size_t from = at + key.size() + 4;
    std::string value = json.substr(from, json.find_first_of(",}\n", from) - from);
    if (value.size() >= 2 && value.front() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value == "null" ? "" : value;
}

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
        fields.push_back(line.substr(from, comma - from));
    }
    fields.push_back(line.substr(from));
    return fields;
}

// Every figure of the JSON is in the CSV's period row under the same name, with
// the same value; the running session's two figures have a column each.
TEST(Report, CsvCarriesTheFiguresOfTheJson) {
    history::ReportSettings s = march();
    s.cumulativeSeconds = 1800;
    s.balanceSeconds = 30 * 3600 - 1800;
    s.meterLogOn = date(2026, 3, 16, 11);
    s.countersSaved = date(2026, 3, 16, 11);
    history::LogReading log;
    log.sessions = {session(date(2026, 3, 15, 12), 1800)};
    log.openLogOn = date(2026, 3, 16, 11);
    log.unmatchedLogOffs = 1;
    const history::Report r = history::BuildReport(s, log, date(2026, 3, 16, 12), 0);
    const std::string json = history::FormatReportJson(r);
    const std::string csv = history::FormatReportCsv(r);
    const std::vector<std::string> names = csvFields(csv.substr(0, csv.find('\n')));
    const std::size_t row = csv.find("\nperiod,") + 1;
    const std::vector<std::string> values = csvFields(csv.substr(row, csv.find('\n', row) - row));
    ASSERT_EQ(names.size(), values.size());
    const auto csvValue = [&](const std::string& name) {
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? "<absent>"
                                 : values[static_cast<std::size_t>(it - names.begin())];
    };
    for (const char* key : {"version", "days", "days_left", "periods_back", "allowance_seconds",
                            "unlimited", "used_seconds", "balance_seconds", "debit",
                            "fair_share_seconds_per_day", "forecast_runout", "skipped_lines",
                            "unmatched_logoffs", "unclosed_logons", "future_sessions"}) {
        EXPECT_EQ(csvValue(key), jsonValue(json, key)) << key;
    }
    EXPECT_EQ(csvValue("seconds"), jsonValue(json, "connected_seconds"));
    EXPECT_EQ(csvValue("start"), jsonValue(json, "start"));  // the period's, the first "start"
    EXPECT_EQ(csvValue("running_start"), "2026-03-16T11:00:00");
    EXPECT_EQ(csvValue("running_seconds"), "3600");
    EXPECT_NE(json.find("\"running_session\": {\"start\": \"2026-03-16T11:00:00\", "
                        "\"seconds\": 3600}"),
              std::string::npos)
        << json;
}

// The end column of each word of `line` that is no blank.
std::vector<std::size_t> wordEnds(const std::string& line) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) {
            ends.push_back(i);
        }
    }
    return ends;
}

// Read back as a person reads it: each figure ends in the column where its
// heading ends.
TEST(Report, TableHeadingsStandOverTheirColumns) {
    history::ReportSettings s = march();
    history::LogReading log;
    log.sessions = {session(date(2026, 3, 16, 12), 123 * 3600 + 45 * 60),
                    session(date(2026, 2, 16, 12), 600)};
    const std::string text =
        history::FormatReportText(history::BuildReport(s, log, date(2026, 3, 25, 12), 0));
    for (const std::string heading : {"Per day ", "Earlier periods "}) {
        const std::size_t at = text.find("\n" + heading) + 1;
        ASSERT_NE(at, 0u) << heading;
        const std::string head = text.substr(at, text.find('\n', at) - at);
        const std::vector<std::size_t> columns = wordEnds(head);
        ASSERT_EQ(columns.size(), 5u) << head;  // two words of the label, then three
        std::size_t rows = 0;
        for (std::size_t from = text.find('\n', at) + 1; text.compare(from, 2, "  ") == 0;
             from = text.find('\n', from) + 1) {
            const std::string line = text.substr(from, text.find('\n', from) - from);
            const std::vector<std::size_t> ends = wordEnds(line);
            ASSERT_GE(ends.size(), 3u) << line;
            // connected, charged, sessions: the last three words of heading and row.
            for (std::size_t k = 1; k <= 3; ++k) {
                EXPECT_EQ(ends[ends.size() - k], columns[columns.size() - k]) << "\n"
                                                                              << head << "\n"
                                                                              << line;
            }
            ++rows;
        }
        EXPECT_GT(rows, 0u) << heading;
    }
}

// A session the meter runs now: counted up to now in the days, and in the used
// time from the moment the meter saved its counters (the LOGON, or a backup since),
// so that the used time and the days agree during the session and after it.
TEST(Report, TheRunningSessionIsCountedUpToNow) {
    history::ReportSettings s = march();
    s.rules = {true, true, 23 * 60, 7 * 60, false, 0};  // free from 23:00
    const LocalTime logOn = date(2026, 3, 16, 22, 0);
    const LocalTime now = date(2026, 3, 16, 23, 30);
    history::LogReading log;
    log.sessions = {session(date(2026, 3, 15, 12), 1200)};
    log.openLogOn = logOn;
    struct Case {
        const char* what;
        std::optional<LocalTime> meterLogOn;
        LocalTime countersSaved;
        std::int64_t counted;  // charged time the saved counters already hold
        bool running;
    };
    const std::vector<Case> cases = {
        {"no backup since the LOGON", logOn, logOn, 1200, true},
        {"a backup at 22:40", logOn, date(2026, 3, 16, 22, 40), 1200 + 2400, true},
        {"a backup in the free window", logOn, date(2026, 3, 16, 23, 10), 1200 + 3600, true},
        {"no meter holds its lock", std::nullopt, 0, 1200, false},
        {"the meter's LOGON is another one", logOn - 60, logOn - 60, 1200, false},
    };
    for (const Case& c : cases) {
        s.meterLogOn = c.meterLogOn;
        s.countersSaved = c.countersSaved;
        s.cumulativeSeconds = c.counted;
        s.balanceSeconds = 30 * 3600 - c.counted;
        const history::Report r = history::BuildReport(s, log, now, 0);
        ASSERT_EQ(r.running.has_value(), c.running) << c.what;
        EXPECT_EQ(r.unclosedLogOns, c.running ? 0u : 1u) << c.what;
        if (!c.running) {
            EXPECT_EQ(r.usedSeconds, 1200) << c.what;
            EXPECT_EQ(r.days[1].seconds, 0) << c.what;
            continue;
        }
        EXPECT_EQ(r.running->start, logOn) << c.what;
        EXPECT_EQ(r.running->seconds, 5400) << c.what;
        EXPECT_EQ(r.days[1].seconds, 5400) << c.what;
        EXPECT_EQ(r.days[1].charged, 3600) << c.what;  // 22:00-23:00
        EXPECT_EQ(r.days[1].sessions, 1) << c.what;
        EXPECT_EQ(r.usedSeconds, 1200 + 3600) << c.what;
        EXPECT_EQ(r.usedSeconds, r.period.charged) << c.what;
        EXPECT_EQ(r.balanceSeconds, 30 * 3600 - r.usedSeconds) << c.what;
    }

    // Running into debit: the balance goes below zero as the meter's does.
    s.meterLogOn = logOn;
    s.countersSaved = logOn;
    s.cumulativeSeconds = 30 * 3600 - 600;
    s.balanceSeconds = 600;
    const history::Report debit = history::BuildReport(s, log, now, 0);
    EXPECT_TRUE(debit.debit);
    EXPECT_EQ(debit.balanceSeconds, 600 - 3600);
    EXPECT_FALSE(debit.forecastRunOut.has_value());
}

// The edges of periods, free windows and balances, each where a comparison or a
// bound could be one off.
TEST(Report, EdgesOfPeriodsWindowsAndBalances) {
    {  // A session from the period's first second, the report made at that second.
        history::ReportSettings s = march();
        history::LogReading log;
        log.sessions = {session(date(2026, 3, 15) - 600, 600), session(date(2026, 3, 15), 0)};
        const history::Report r = history::BuildReport(s, log, date(2026, 3, 15), 0);
        EXPECT_FALSE(r.startsInFuture);
        EXPECT_EQ(history::FormatReportText(r).find("future"), std::string::npos);
        EXPECT_EQ(r.daysLeft, 31);
        EXPECT_EQ(r.days[0].sessions, 1);
        EXPECT_EQ(r.pastPeriods[0].sessions, 1);
        EXPECT_EQ(r.pastPeriods[0].seconds, 600);
        EXPECT_EQ(r.futureSessions, 0u);
    }
    {  // A free window from 10:00 to 10:00 frees nothing, as the meter counts it.
        history::ReportSettings s = march();
        s.rules = {true, true, 10 * 60, 10 * 60, false, 0};
        history::LogReading log;
        log.sessions = {session(date(2026, 3, 16, 9), 7200)};
        const history::Report r = history::BuildReport(s, log, date(2026, 3, 17), 0);
        EXPECT_EQ(r.days[1].charged, 7200);
    }
    {  // A billing day of 31 in a 31-day month, and the twelve periods before it.
        history::ReportSettings s = march();
        s.iDayOfMonth = 31;
        const history::Report r = history::BuildReport(s, {}, date(2026, 4, 1), 0);
        EXPECT_EQ(history::IsoDate(r.period.start), "2026-03-31");
        EXPECT_EQ(history::IsoDate(r.period.end - 1), "2026-04-30");
        EXPECT_EQ(r.periodDays, 31);
        ASSERT_EQ(r.pastPeriods.size(), 12u);
        EXPECT_EQ(history::IsoDate(r.pastPeriods[0].start), "2026-03-03");  // 31 February
        EXPECT_EQ(history::IsoDate(r.pastPeriods[0].end), "2026-03-31");
        EXPECT_EQ(history::IsoDate(r.pastPeriods[11].start), "2025-03-31");
        EXPECT_EQ(history::IsoDate(r.pastPeriods[11].end), "2025-05-01");  // 31 April
    }
    {  // At this pace the allowance of 31 hours runs out on the period's last day.
        history::ReportSettings s = march();
        s.iHourPerMonth = 31;
        s.cumulativeSeconds = 37200;  // 10 h 20 min in 10 days: 30 days to 31 hours
        s.balanceSeconds = 31 * 3600 - 37200;
        const history::Report r = history::BuildReport(s, {}, date(2026, 3, 25), 0);
        ASSERT_TRUE(r.forecastRunOut.has_value());
        EXPECT_EQ(history::IsoDate(*r.forecastRunOut), "2026-04-14");
        s.cumulativeSeconds = 36001;  // runs out in the last second of the period
        EXPECT_EQ(
            history::IsoDate(*history::BuildReport(s, {}, date(2026, 3, 25), 0).forecastRunOut),
            "2026-04-14");
        s.cumulativeSeconds = 36000;  // lasts exactly to the period's end
        EXPECT_FALSE(history::BuildReport(s, {}, date(2026, 3, 25), 0).forecastRunOut);
    }
    {  // An earlier period used exactly to its allowance; a balance of zero.
        history::ReportSettings s = march();
        history::LogReading log;
        log.sessions = {session(date(2026, 2, 20, 12), 30 * 3600)};
        const history::Report earlier = history::BuildReport(s, log, date(2026, 3, 20), 1);
        EXPECT_EQ(earlier.balanceSeconds, 0);
        EXPECT_FALSE(earlier.debit);
        EXPECT_NE(history::FormatReportText(earlier).find("  Balance     00:00:00\n"),
                  std::string::npos);
        s.cumulativeSeconds = 30 * 3600;
        s.balanceSeconds = 0;
        const history::Report spent = history::BuildReport(s, log, date(2026, 3, 20), 0);
        EXPECT_FALSE(spent.fairSharePerDay.has_value());
        EXPECT_NE(history::FormatReportJson(spent).find("\"fair_share_seconds_per_day\": null"),
                  std::string::npos);
    }
}

}  // namespace
