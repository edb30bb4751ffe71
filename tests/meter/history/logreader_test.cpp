// The log reader on logs written by the engine's own entry writer.
#include "meter/history/logreader.h"

#include <gtest/gtest.h>

#include "meter/engine/sessionlog.h"

namespace {

using history::LocalTime;

// 10 March 2026 12:00:00 UTC; the tests run in UTC, so the log's local clock is UTC.
constexpr platform::CalendarTime kNoon = 1773144000;

std::string logOn(platform::CalendarTime t, const std::string* address = nullptr) {
    return meter::FormatLogOnEntry(t, address);
}
std::string logOff(platform::CalendarTime t, platform::CalendarTime logOnTime) {
    return meter::FormatLogOffEntry(t, std::to_string(logOnTime));
}

TEST(LogReader, ReadsTheEngineWrittenLog) {
    const std::string address = "10.64.0.5";
    const std::string log = logOn(kNoon) + logOff(kNoon + 3723, kNoon) +  // 1:02:03
                            logOn(kNoon + 7200, &address) + logOff(kNoon + 7260, kNoon + 7200) +
                            logOn(kNoon + 90000) +
                            meter::FormatLogOffEntry(kNoon + 90100, "0");  // invalid LOGON time
    const history::LogReading r = history::ReadSessionLog(log);
    ASSERT_EQ(r.sessions.size(), 3u);
    EXPECT_EQ(r.sessions[0].start, kNoon);
    EXPECT_EQ(r.sessions[0].end, kNoon + 3723);
    EXPECT_EQ(r.sessions[0].seconds, 3723);
    EXPECT_EQ(r.sessions[1].address, "10.64.0.5");
    EXPECT_EQ(r.sessions[1].seconds, 60);
    EXPECT_TRUE(r.sessions[2].invalidLogOn);
    EXPECT_EQ(r.sessions[2].seconds, 100);
    EXPECT_EQ(r.leftOut(), 0u);
    EXPECT_FALSE(r.openLogOn.has_value());
}

TEST(LogReader, HandEditsRecoveredSessionsAndGarbageAreCountedAndSkipped) {
    struct Case {
        const char* what;
        std::string log;
        std::size_t sessions, skipped, unmatched, unclosed;
        bool open;
    };
    const std::string good = logOn(kNoon) + logOff(kNoon + 600, kNoon);
    const std::string cut = logOn(kNoon + 1000).substr(0, 20);
    const std::vector<Case> cases = {
        {"recovered after a crash: the LOGOFF written at the next start",
         logOn(kNoon) + logOff(kNoon + 300 * 30, kNoon), 1, 0, 0, 0, false},
        {"a crash without recovery: LOGON, LOGON", logOn(kNoon - 5000) + good, 1, 0, 0, 1, false},
        {"a session still running", good + logOn(kNoon + 2000), 1, 0, 0, 0, true},
        {"LOGOFF without LOGON", logOff(kNoon + 600, kNoon) + good, 1, 0, 1, 0, false},
        {"a line cut in half", cut + "\n" + good, 1, 1, 0, 0, false},
        {"hand-written note", "called the provider\r\n" + good, 1, 1, 0, 0, false},
        {"no CR at all",
         "LOGON  -> Tue Mar 10 12:00:00 2026\nLOGOFF -> Tue Mar 10 12:10:00 2026  "
         "    (00:10:00)\n",
         1, 0, 0, 0, false},
        {"impossible date", "LOGON  -> Tue Apr 31 12:00:00 2026\r\r\n" + good, 1, 1, 0, 0, false},
        {"bad duration", good + "LOGOFF -> Tue Mar 10 13:00:00 2026      (00:61:00)\r\r\n", 1, 1, 0,
         0, false},
        {"binary noise", std::string("\x00\xFF\x13LOGON\x7F\n\n\x01\n", 13) + good, 1, 2, 0, 0,
         false},
        {"empty", "", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const history::LogReading r = history::ReadSessionLog(c.log);
        EXPECT_EQ(r.sessions.size(), c.sessions) << c.what;
        EXPECT_EQ(r.skippedLines, c.skipped) << c.what;
        EXPECT_EQ(r.unmatchedLogOffs, c.unmatched) << c.what;
        EXPECT_EQ(r.unclosedLogOns, c.unclosed) << c.what;
        EXPECT_EQ(r.openLogOn.has_value(), c.open) << c.what;
    }
}

TEST(LogReader, DateTextIsTheLocalClock) {
    EXPECT_EQ(history::ParseDateText(meter::FormatDateText(kNoon)), LocalTime{kNoon});
    EXPECT_EQ(history::ParseDateText("Thu Jan 01 00:00:00 1970"), LocalTime{0});
    EXPECT_EQ(history::ParseDateText("Sat Feb 29 23:59:59 2020"),
              LocalTime{history::DaysFromCivil(2020, 2, 29) * 86400 + 86399});
    for (const char* bad : {"Xyz Mar 10 12:00:00 2026", "Tue Mar 10 24:00:00 2026",
                            "Tue Feb 29 12:00:00 2026", "Tue Mar 10 12:00:00 26", ""}) {
        EXPECT_FALSE(history::ParseDateText(bad).has_value()) << bad;
    }
}

}  // namespace
