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
// The LOGON time goes in as decimal text, and the duration is the difference: kNoon + 3723 against
// kNoon is 01:02:03. Cases without a valid LOGON time pass "0" to the writer directly.
std::string logOff(platform::CalendarTime t, platform::CalendarTime logOnTime) {
    return meter::FormatLogOffEntry(t, std::to_string(logOnTime));
}

TEST(LogReader, ReadsTheEngineWrittenLog) {
    const std::string address = "10.64.0.5";
    const std::string log = logOn(kNoon) + logOff(kNoon + 3723, kNoon) +  // 1:02:03
                            logOn(kNoon + 7200, &address) + logOff(kNoon + 7260, kNoon + 7200) +
                            logOn(kNoon + 90000) +
                            meter::FormatLogOffEntry(kNoon + 90100, "0") +  // invalid LOGON time
                            // Recovered: the LOGOFF's duration runs from the LOGON time
                            // the settings held, not from the LOGON line.
                            logOn(kNoon + 100000) + logOff(kNoon + 107190, kNoon + 100020) +
                            logOn(kNoon + 110000) + meter::FormatLogOffEntry(kNoon + 110000, "0");
    const history::LogReading r = history::ReadSessionLog(log);
    ASSERT_EQ(r.sessions.size(), 5u);
    EXPECT_EQ(r.sessions[0].start, kNoon);
    EXPECT_EQ(r.sessions[0].end, kNoon + 3723);
    EXPECT_EQ(r.sessions[0].seconds, 3723);
    EXPECT_EQ(r.sessions[1].address, "10.64.0.5");
    EXPECT_EQ(r.sessions[1].seconds, 60);
    EXPECT_TRUE(r.sessions[2].invalidLogOn);
    // This LOGOFF carries no duration, so the length is the distance between the two lines: 90100
    // - 90000 = 100.
    EXPECT_EQ(r.sessions[2].seconds, 100);
    EXPECT_EQ(r.sessions[3].start, kNoon + 100020);  // 01:59:30 before the LOGOFF
    // 107190 - 100020 = 7170; counted from the LOGON line at 100000 it would be 7190.
    EXPECT_EQ(r.sessions[3].seconds, 7170);
    EXPECT_TRUE(r.sessions[4].invalidLogOn);  // a LOGOFF in the LOGON's second
    EXPECT_EQ(r.sessions[4].seconds, 0);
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
    // One intact session of 600 seconds, put beside the damage to show that reading goes on around
    // it.
    const std::string good = logOn(kNoon) + logOff(kNoon + 600, kNoon);
    // Twenty characters end after the day of the month, before the clock time and the line end, so
    // the next entry lands on the same line unless the case adds its own \n.
    const std::string cut = logOn(kNoon + 1000).substr(0, 20);
    const std::string address = "10.64.0.5";
    const std::string later = logOn(kNoon + 2000, &address) + logOff(kNoon + 2600, kNoon + 2000);
    // Closes a LOGON at kNoon + 300. Its first 45 characters end inside the duration, at "(00:1",
    // so the entry counts as skipped and that LOGON as unclosed.
    const std::string cutLogOff = logOff(kNoon + 900, kNoon + 300);
    // The noise needs its length of 13 because it starts with a zero byte; it holds two unreadable
    // lines and an empty one, which is not counted, hence 2 skipped. In the last case the LOGOFF
    // lies a second before its LOGON: the pair gives no session and counts as one unmatched
    // LOGOFF, while the LOGON is neither unclosed nor open.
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
        // A line cut short without its line end, and the next entry written after it.
        {"an edit saved without its last line end", "EDIT" + good, 1, 1, 0, 0, false},
        {"a LOGON cut short before the next LOGON", cut + later, 1, 1, 0, 0, false},
        {"a LOGOFF cut short before the next LOGON",
         good + logOn(kNoon + 300) + cutLogOff.substr(0, 45) + later, 2, 1, 0, 1, false},
        {"a LOGON with its address cut short", logOn(kNoon + 1000, &address).substr(0, 44) + later,
         1, 1, 0, 0, false},
        {"an entry indented by blanks", "   " + good, 1, 0, 0, 0, false},
        {"a LOGOFF without duration before its LOGON",
         logOn(kNoon) + meter::FormatLogOffEntry(kNoon - 1, "0"), 0, 0, 1, 0, false},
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

// The meter's log read in pieces of any size, as the report streams it, gives what
// the whole gives: the same sessions, and the same counts of what was left out,
// also for an entry at the end of a line longer than the reader keeps.
TEST(LogReader, StreamedInPiecesReadsAsTheWhole) {
    const std::string address = "10.64.0.5";
    // Three whole sessions, at + 0, + 2000 and + 4000, with three skipped pieces between them: the
    // noise, the LOGON cut to 20 characters and the run of x. The 9000 blanks count as nothing,
    // like the indent in the test above, and the LOGON after them stays open.
    const std::string log = logOn(kNoon) + logOff(kNoon + 600, kNoon) + "noise\r\n" +
                            logOn(kNoon + 1000).substr(0, 20) + logOn(kNoon + 2000, &address) +
                            logOff(kNoon + 2600, kNoon + 2000) + std::string(20000, 'x') +
                            logOn(kNoon + 4000) + logOff(kNoon + 4100, kNoon + 4000) +
                            std::string(9000, ' ') + logOn(kNoon + 5000);
    const history::LogReading whole = history::ReadSessionLog(log);
    ASSERT_EQ(whole.sessions.size(), 3u);
    EXPECT_EQ(whole.skippedLines, 3u);
    EXPECT_EQ(whole.openLogOn, LocalTime{kNoon + 5000});
    // A piece of 1 splits the entries at every character, 7 and 64 break them at shifting places,
    // and 4096 takes the first entries together.
    for (const std::size_t piece : {1u, 7u, 64u, 4096u}) {
        std::vector<history::LoggedSession> sessions;
        // Sessions arrive through the callback, the counts from finish(). The lambda holds
        // `sessions` by reference, so the vector must outlive the parser's calls.
        history::LogParser parser([&](const history::LoggedSession& s) { sessions.push_back(s); });
        for (std::size_t at = 0; at < log.size(); at += piece) {
            parser.feed(std::string_view(log).substr(at, piece));
        }
        // Whether the LOGON at + 5000 is still open cannot be known until the input ends.
        const history::LogCounts counts = parser.finish();
        ASSERT_EQ(sessions.size(), whole.sessions.size()) << piece;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            EXPECT_EQ(sessions[i].start, whole.sessions[i].start) << piece;
            EXPECT_EQ(sessions[i].end, whole.sessions[i].end) << piece;
            EXPECT_EQ(sessions[i].address, whole.sessions[i].address) << piece;
        }
        EXPECT_EQ(counts.skippedLines, whole.skippedLines) << piece;
        EXPECT_EQ(counts.unclosedLogOns, whole.unclosedLogOns) << piece;
        EXPECT_EQ(counts.openLogOn, whole.openLogOn) << piece;
    }
}

TEST(LogReader, DateTextIsTheLocalClock) {
    EXPECT_EQ(history::ParseDateText(meter::FormatDateText(kNoon)), LocalTime{kNoon});
    // Zero is a valid time, so a failed parse has to be an empty optional and not 0.
    EXPECT_EQ(history::ParseDateText("Thu Jan 01 00:00:00 1970"), LocalTime{0});
    // A leap day at its last second: 23 * 3600 + 59 * 60 + 59 = 86399.
    EXPECT_EQ(history::ParseDateText("Sat Feb 29 23:59:59 2020"),
              LocalTime{history::DaysFromCivil(2020, 2, 29) * 86400 + 86399});
    // In turn: an unknown weekday name, hour 24, 29 February in a year without one, a two-digit
    // year and no text at all.
    for (const char* bad : {"Xyz Mar 10 12:00:00 2026", "Tue Mar 10 24:00:00 2026",
                            "Tue Feb 29 12:00:00 2026", "Tue Mar 10 12:00:00 26", ""}) {
        EXPECT_FALSE(history::ParseDateText(bad).has_value()) << bad;
    }
}

}  // namespace
