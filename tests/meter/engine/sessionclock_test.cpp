// The session clock told as stories in virtual time.
#include "meter/engine/sessionclock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "meter/engine/sessionlog.h"
#include "platform/profile.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"
#include "tests/support/timezone.h"

using meter::HmsTime;
using metertest::Local;

namespace {

// Drives the session clock in two ways. startSession() runs a whole meter on virtual time, where
// carrier changes bring LOGON and LOGOFF and the clock normally ticks every 15 seconds. prepare()
// builds a meter without starting it, so that a test can set counters through Edit and call
// AdvanceCounters() itself. Results are read from the model, the settings file, the window or
// heard, a listener that prepare() registers and that session tests add themselves when they need
// it.
class ClockTest : public metertest::MeterTest {
protected:
    // The readout is repainted as the program assembles it, so its repaints are seen.
    // A running meter whose session is logged on one second after start: the
    // carrier line alone decides (no trigger window, no address seek).
    void startSession(std::initializer_list<std::string> keys = {}) {
        writeCurrentSettings("[Status]\nSeekAddress=0\n");
        // The extra keys go in after the base settings and before start(), so that they are in
        // place when the meter starts.
        setKeys(keys);
        setCarrier(true);
        start();
        scheduler.advanceSeconds(1);
        ASSERT_TRUE(meter->model().connected());
    }
    // The counters with time set directly, for AdvanceCounters alone.
    void prepare(platform::CalendarTime now) {
        clock.setCalendar(now);
        meter = std::make_unique<meter::Meter>(services());
        // Ten hours are far more than the 75 minutes that the longest test built on prepare()
        // charges, so the balance stays out of debit unless a test sets its own.
        metertest::Edit(*meter).counters().monthlyBalance = {10, 0, 0};
        meter->model().addListener(heard);
    }
    // The counters a listening display last heard of, as it shows them.
    std::string shown(meter::HmsTime meter::UsageCounters::*counter) const {
        // Before the first notification there are no counters to read; the placeholder text makes
        // a comparison fail legibly instead of dereferencing nothing.
        return heard.counters ? meter::FormatHms((*heard.counters).*counter) : "<nothing heard>";
    }
    metertest::HeardState heard;
};

// The LOGOFF counts the seconds since the last 15-second tick as a last tick:
// the counters charge the 100 s the log records.
TEST_F(ClockTest, HundredSecondSessionCountsUpToItsLogOff) {
    startSession();
    // The ticks up to 12:01:30 have counted 89 s, and the LOGOFF at 12:01:41 adds the remaining 11
    // s. Without that last part the counters would fall behind the 00:01:40 in the log.
    scheduler.advanceSeconds(99);
    setCarrier(false);
    scheduler.advanceSeconds(1);
    ASSERT_FALSE(meter->model().connected());
    const int counted = meter::TotalSeconds(meter->model().counters().dailySession);
    EXPECT_EQ(counted, 100);
    EXPECT_NE(log().find("(00:01:40)"), std::string::npos);
    EXPECT_EQ(meter::TotalSeconds(meter->model().counters().cumulativeTime), counted);
    EXPECT_EQ(meter->model().counters().monthlyBalance, (HmsTime{34, 58, 20}));  // 35 h less 100 s
}

// The second interval, 7, does not divide 60. After 56 its expected backups come at 67 and 74,
// which is 7 and 14 minutes into the second hour, not at 63 and 70. With 5 the full hour is itself
// a backup minute.
TEST_F(ClockTest, BackupsFallOnMultiplesOfTheInterval) {
    for (const int backup : {5, 7}) {
        prepare(Local(2026, 3, 10, 8));
        metertest::Edit(*meter).settings().Backup = static_cast<std::int16_t>(backup);
        std::vector<int> minutes;
        const auto backupTime = [] {
            return platform::GetPrivateProfileString("LastLogON", "BackupTime", "0", 12,
                                                     "Kronodex.ini");
        };
        std::string last = backupTime();
        for (int tick = 0; tick < 4 * 75; ++tick) {  // 75 minutes of 15-second ticks
            // The clock moves on before each tick, so two backups cannot carry the same BackupTime
            // and each one shows up as a changed text below.
            clock.advanceMs(15000);
            meter->sessionClock().AdvanceCounters(15, clock.now());
            const std::string now = backupTime();
            if (now != last) {
                minutes.push_back(meter->model().counters().presentSession.hours * 60 +
                                  meter->model().counters().presentSession.minutes);
                last = now;
            }
        }
        const std::vector<int> expected =
            backup == 5
                ? std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75}
                : std::vector<int>{7, 14, 21, 28, 35, 42, 49, 56, 67, 74};
        EXPECT_EQ(minutes, expected) << "Backup " << backup;
    }
}

TEST_F(ClockTest, BackupWritesTheCountersWithThisTickInTheDailyOnly) {
    prepare(Local(2026, 3, 10, 8));
    // The 15 s tick takes the present session from 0:04:50 to 0:05:05, past the fifth minute, and
    // that makes a backup due.
    metertest::Edit(*meter).counters().presentSession = {0, 4, 50};
    metertest::Edit(*meter).counters().dailySession = {1, 4, 50};
    metertest::Edit(*meter).counters().cumulativeTime = {2, 0, 0};
    meter->sessionClock().AdvanceCounters(15, clock.now());
    EXPECT_EQ(read("LastLogON", "BackupTime"), std::to_string(clock.now()));
    // The daily counter is saved as 1:05:05, with the tick in it, while the cumulative time is
    // saved as 2:00:00 and the balance as 10 hours, both from before the tick. The backup
    // therefore falls between these steps of AdvanceCounters(); moving it would change which
    // counters include the tick.
    EXPECT_EQ(read("CumulTime", "nMinutes"), "5");
    EXPECT_EQ(read("CumulTime", "nSeconds"), "5");
    EXPECT_EQ(read("CumulTime", "nOrgSeconds"), "0");
    EXPECT_EQ(read("LeftTime", "nLeftHours"), "10");
    // In memory the tick has reached the cumulative time as well, so the model is 15 s ahead of
    // what the backup saved.
    EXPECT_EQ(meter->model().counters().cumulativeTime, (HmsTime{2, 0, 15}));
}

// A tick is free when the window holds its end or when the daily counter, with the tick added, is
// still below the quota; either is enough, but only with FreeTime on. The window includes its
// first minute and excludes its last bound, and it may run across midnight. For the quota of 60
// minutes, 0:59:30 plus 15 s gives 0:59:45 and is free, while 0:59:50 gives 1:00:05 and is
// charged.
TEST_F(ClockTest, FreeWindowsAndTheDailyQuota) {
    struct Case {
        const char* name;
        int fromH, toH;
        bool fromTo, daily;
        int dailyMinutes;
        platform::CalendarTime at;
        HmsTime dailyBefore;
        bool free;
        int freeTime = 1;
    };
    for (const char* zone : testsupport::kTableZones) {
        testsupport::ScopedZone inZone(zone);
        // The table is built inside the zone loop because Local() turns an hour of the day into a
        // moment by the zone in force; built outside, the hours would be wrong in the other zones.
        const Case cases[] = {
            {"23:00, the first minute of 23-07",
             23,
             7,
             true,
             false,
             0,
             Local(2026, 3, 10, 23, 0),
             {},
             true},
            {"23:30 inside 23-07", 23, 7, true, false, 0, Local(2026, 3, 10, 23, 30), {}, true},
            {"06:59 inside 23-07", 23, 7, true, false, 0, Local(2026, 3, 10, 6, 59), {}, true},
            {"07:00 outside 23-07", 23, 7, true, false, 0, Local(2026, 3, 10, 7, 0), {}, false},
            {"22:59 outside 23-07", 23, 7, true, false, 0, Local(2026, 3, 10, 22, 59), {}, false},
            {"equal bounds give none",
             10,
             10,
             true,
             false,
             0,
             Local(2026, 3, 10, 10, 0),
             {},
             false},
            {"inside 10-12", 10, 12, true, false, 0, Local(2026, 3, 10, 11, 0), {}, true},
            {"window off", 23, 7, false, false, 0, Local(2026, 3, 10, 23, 30), {}, false},
            {"quota: below an hour",
             0,
             0,
             false,
             true,
             60,
             Local(2026, 3, 10, 12),
             {0, 59, 30},
             true},
            {"quota: the tick reaching the hour is charged",
             0,
             0,
             false,
             true,
             60,
             Local(2026, 3, 10, 12),
             {0, 59, 50},
             false},
            {"quota after the window",
             23,
             7,
             true,
             true,
             60,
             Local(2026, 3, 10, 12),
             {0, 10, 0},
             true},
            {"free-time mode off: the window counts for nothing",
             23,
             7,
             true,
             false,
             0,
             Local(2026, 3, 10, 23, 30),
             {},
             false,
             0},
            {"free-time mode off: the quota counts for nothing",
             0,
             0,
             false,
             true,
             60,
             Local(2026, 3, 10, 12),
             {0, 10, 0},
             false,
             0},
        };
        for (const auto& c : cases) {
            prepare(c.at);
            {
                auto edit = metertest::Edit(*meter);
                auto& s = edit.settings();
                s.FreeTime = static_cast<std::int16_t>(c.freeTime);
                s.FromTo = c.fromTo;
                s.Daily = c.daily;
                s.FromHour = static_cast<std::int16_t>(c.fromH);
                s.ToHour = static_cast<std::int16_t>(c.toH);
                s.DailyMinute = static_cast<std::int16_t>(c.dailyMinutes);
                // This follows the assignments of the hours and the quota, since minutes computed
                // earlier would come from the old values.
                s.ComputeFreeMinutes();
                edit.counters().dailySession = c.dailyBefore;
            }
            meter->sessionClock().AdvanceCounters(15, c.at);
            EXPECT_EQ(meter->sessionClock().freeNow(), c.free) << c.name << " in " << zone;
            // A free tick leaves the cumulative time at zero, but the present session below counts
            // its 15 s in either case.
            EXPECT_EQ(meter::TotalSeconds(meter->model().counters().cumulativeTime),
                      c.free ? 0 : 15)
                << c.name << " in " << zone;
            EXPECT_EQ(meter::TotalSeconds(meter->model().counters().presentSession), 15)
                << c.name << " in " << zone;
        }
    }
}

TEST_F(ClockTest, FreeWindowBeginningMidSessionGreysTheChargedFieldsUntilItEnds) {
    // The window runs from 12:01 to 13:00 and the LOGON comes at 12:00:01, so the session begins
    // charged, turns free and is charged again.
    startSession({"Status/FreeTime=1", "Status/FromTo=1", "Service/FromHour=12",
                  "Service/FromMinute=1", "Service/ToHour=13"});
    meter->model().addListener(heard);
    const auto cumulative = &meter::UsageCounters::cumulativeTime;
    scheduler.advanceSeconds(14);  // 12:00:15, charged
    EXPECT_TRUE(heard.charged);
    EXPECT_EQ(shown(cumulative), "00:00:14");
    scheduler.advanceSeconds(45);  // 12:01:00, the window's first minute
    EXPECT_FALSE(heard.charged);
    EXPECT_EQ(shown(cumulative), "00:00:44");  // the tick that ends at 12:01 is free
    scheduler.advanceSeconds(59 * 60);         // 13:00:00, the window's end
    // The moment a tick ends decides for the whole of it. The one ending at 13:00:00 is charged in
    // full although its 15 s lay inside the window, which takes the cumulative time from 44 to 59
    // s.
    EXPECT_TRUE(heard.charged);
    EXPECT_EQ(shown(cumulative), "00:00:59");
}

TEST_F(ClockTest, AllowanceRunsOutIntoDebit) {
    startSession({"LeftTime/nLeftHours=0", "LeftTime/nLeftSeconds=19"});
    meter->model().addListener(heard);
    scheduler.advanceSeconds(14);  // the first tick counts 14 s: 00:00:05 left
    ASSERT_EQ(meter->model().counters().monthlyBalance, (HmsTime{0, 0, 5}));
    scheduler.advanceSeconds(15);
    // The tick takes 15 s from the 5 s left. The balance holds no negative time: it becomes the
    // overrun of 10 s, and DebitMode tells that it now means time owed.
    EXPECT_EQ(meter->model().counters().monthlyBalance, (HmsTime{0, 0, 10}));
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
    ASSERT_TRUE(heard.counters);
    EXPECT_EQ(heard.counters->DebitMode, 1);
    EXPECT_EQ(shown(&meter::UsageCounters::monthlyBalance), "00:00:10");
    EXPECT_EQ(window.paint()[1].textColor, (platform::Rgb{255, 0, 0}));
    // In debit the balance grows with each charged tick, here from 10 to 25 s.
    scheduler.advanceSeconds(15);
    EXPECT_EQ(meter->model().counters().monthlyBalance, (HmsTime{0, 0, 25}));
}

TEST_F(ClockTest, BalanceRunningOutExactly) {
    prepare(Local(2026, 3, 10));
    // A balance that reaches exactly zero already switches to debit; it does not wait for the
    // first second of overrun.
    metertest::Edit(*meter).counters().monthlyBalance = {0, 0, 15};
    meter->sessionClock().AdvanceCounters(15, clock.now());
    EXPECT_EQ(meter->model().counters().monthlyBalance, HmsTime{});
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
    metertest::Edit(*meter).counters().monthlyBalance = {1, 0, 5};
    // DebitMode has to be cleared along with the new balance, or the tick would be added to it and
    // give 1:00:20. Subtracting 15 s from 1:00:05 borrows from both minutes and hours.
    metertest::Edit(*meter).counters().DebitMode = 0;
    meter->sessionClock().AdvanceCounters(15, clock.now());
    EXPECT_EQ(meter->model().counters().monthlyBalance, (HmsTime{0, 59, 50}));
}

TEST_F(ClockTest, LongTickCarriesSeveralMinutesAtOnce) {
    startSession();
    const HmsTime before = meter->model().counters().monthlyBalance;
    scheduler.killTimer(meter::kClockTimer);  // the timer held up
    // Only the clock moves here, and no tick runs until WM_TIMER is dispatched by hand. That
    // single tick has to add 125 s, so the seconds carry two minutes at once, to 0:02:05.
    clock.advanceMs(125000);
    meter->dispatch(platform::WM_TIMER, meter::kClockTimer, 0);
    EXPECT_EQ(meter->model().counters().presentSession, (HmsTime{0, 2, 5}));
    EXPECT_EQ(meter->model().counters().dailySession, (HmsTime{0, 2, 5}));
    EXPECT_EQ(meter->model().counters().cumulativeTime, (HmsTime{0, 2, 5}));
    EXPECT_EQ(
        meter::TotalSeconds(before) - meter::TotalSeconds(meter->model().counters().monthlyBalance),
        125);
}

TEST_F(ClockTest, TimeHeldUpForHoursIsCountedNotWrapped) {
    startSession();
    scheduler.killTimer(meter::kClockTimer);
    clock.advanceMs(40000 * 1000LL);  // longer than a 16-bit count of seconds
    meter->dispatch(platform::WM_TIMER, meter::kClockTimer, 0);
    // The 40000 s are 11:06:40. Held in a signed 16-bit number they would wrap to -25536.
    EXPECT_EQ(meter::TotalSeconds(meter->model().counters().presentSession), 40000);
}

TEST_F(ClockTest, SettingTheWallClockIsNeverCounted) {
    startSession();
    // This brings the session to a tick at 12:00:15, so that each 15 s advance in the loop holds
    // exactly one full tick.
    scheduler.advanceSeconds(14);
    const auto& counters = meter->model().counters();
    for (const std::int64_t jump : {86400LL, 20LL * 365 * 86400, -3600LL}) {
        // The counters are reached by reference and change with the ticks, so their totals are
        // copied out before the clock is moved.
        const std::int32_t present = meter::TotalSeconds(counters.presentSession);
        const std::int32_t cumulative = meter::TotalSeconds(counters.cumulativeTime);
        const std::int32_t balance = meter::TotalSeconds(counters.monthlyBalance);
        // Only the calendar jumps, and each jump starts from where the one before left it. The
        // daily counter is not compared, because a jump to another day may start it again.
        clock.setCalendar(clock.now() + jump);
        scheduler.advanceSeconds(15);
        EXPECT_EQ(meter::TotalSeconds(counters.presentSession) - present, 15) << jump;
        EXPECT_EQ(meter::TotalSeconds(counters.cumulativeTime) - cumulative, 15) << jump;
        EXPECT_EQ(balance - meter::TotalSeconds(counters.monthlyBalance), 15) << jump;
    }
}

TEST_F(ClockTest, CountersStopAtTheirLargestValueAndSaySoOnce) {
    prepare(Local(2026, 3, 10));
    {
        auto edit = metertest::Edit(*meter);
        auto& c = edit.counters();
        // The daily counter is 9 s short of the largest value and the cumulative time is already
        // there, so the first 15 s tick would carry both past it. The hours are at the top of a
        // signed 16-bit number and have no room for a carry.
        c.dailySession = {32767, 59, 50};
        c.cumulativeTime = {32767, 59, 59};
        c.monthlyBalance = {32767, 59, 0};
        // In debit the balance grows instead of shrinking. Two ticks take it from 32767:59:00 to
        // 32767:59:30, still below the limit, which shows that stopping one counter does not hold
        // up the others.
        c.DebitMode = 1;
    }
    testing::internal::CaptureStderr();
    meter->sessionClock().AdvanceCounters(15, clock.now());
    meter->sessionClock().AdvanceCounters(15, clock.now());
    const std::string said = testing::internal::GetCapturedStderr();
    const auto& c = meter->model().counters();
    EXPECT_EQ(c.dailySession, meter::kLargestHms);
    EXPECT_EQ(c.cumulativeTime, meter::kLargestHms);
    EXPECT_EQ(c.monthlyBalance, (HmsTime{32767, 59, 30}));
    EXPECT_EQ(c.presentSession, (HmsTime{0, 0, 30}));
    // Two counters at their limit over two ticks still give a single line, so a meter left at the
    // limit does not repeat itself at each tick.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("32767:59:59"), std::string::npos) << said;
}

TEST_F(ClockTest, MainDisplayOpenMovesTheCountersEverySecond) {
    startSession();
    meter->runMainDisplay = [&](meter::MeterModel& m) {
        // The listener is present only while the display callback runs and is removed before it
        // returns. Each second must be heard by itself; with ticks of 15 s alone nothing would
        // change within these three.
        m.addListener(heard);
        for (int i = 1; i <= 3; ++i) {
            scheduler.advanceSeconds(1);
            EXPECT_EQ(shown(&meter::UsageCounters::presentSession), "00:00:0" + std::to_string(i));
        }
        m.removeListener(heard);
    };
    window.open();
    scheduler.runPending();
}

TEST_F(ClockTest, TitleShowsTheChosenCounterInTaskBarMode) {
    // The day has two hours from an earlier run; the session starts at zero.
    for (const auto& [showPresent, first] : {std::pair{1, "00:00"}, std::pair{0, "02:00"}}) {
        // nRecentDay matches the clock's date, the 10th, so the two hours count as today's and are
        // not cleared. Of the 20 s left, the first tick takes 14 and the second overruns by 9 s:
        // both show as 00:00, and only the minus sign tells debit from time left.
        writeCurrentSettings(
            "[Status]\nSeekAddress=0\nnRecentDay=10\nShowPresent=" + std::to_string(showPresent) +
            "\n[CumulTime]\nnHours=2\n[LeftTime]\nnLeftHours=0\n"
            "nLeftSeconds=20\n");
        setCarrier(true);
        start(true);
        scheduler.advanceSeconds(1);
        // The count is taken after the LOGON, so that repaints caused by starting and connecting
        // do not enter the comparison.
        const int paintsBefore = window.invalidations();
        scheduler.advanceSeconds(14);
        EXPECT_EQ(window.title(), std::string(first) + " / 00:00 <Internet Active>");
        scheduler.advanceSeconds(15);
        EXPECT_EQ(window.title(), std::string(first) + " / - 00:00 <Internet Active>");
        EXPECT_EQ(window.invalidations(), paintsBefore);  // the readout is not repainted
    }
}

TEST_F(ClockTest, SecondSessionOfARunStartsItsPresentCounterAtZero) {
    startSession();
    scheduler.advanceSeconds(29);  // ticks at 15 and 30 s: 29 s counted
    setCarrier(false);             // the LOGOFF a second later counts that second too
    scheduler.advanceSeconds(1);
    ASSERT_FALSE(meter->model().connected());
    setCarrier(true);
    scheduler.advanceSeconds(1);  // the second LOGON at 32 s
    ASSERT_TRUE(meter->model().connected());
    scheduler.advanceSeconds(13);  // the tick at 45 s
    // Counting starts at the second LOGON, 13 s before this tick, and not at the last tick or the
    // LOGOFF. The daily counter keeps the 30 s of the first session and reaches 43.
    EXPECT_EQ(meter->model().counters().presentSession, (HmsTime{0, 0, 13}));
    EXPECT_EQ(meter->model().counters().dailySession, (HmsTime{0, 0, 43}));
}

// A session across midnight: the first tick of the new local day starts the
// daily counter again with the part of the tick after midnight, and the daily
// free quota is the new day's. Also on the days the clocks change, and where
// they change at midnight itself (the day then begins at 01:00).
TEST_F(ClockTest, DailyCounterTurnsOverAtTheFirstTickOfALocalDay) {
    struct Case {
        const char* zone;
        int month, day;   // of 2026: the day before the one that begins
        int hoursToNoon;  // from the new day's first second to its 12:00
    };
    const Case cases[] = {
        {"UTC", 3, 9, 12},
        {"Europe/Berlin", 3, 28, 11},    // the 29th loses an hour at 02:00
        {"Europe/Berlin", 10, 24, 13},   // the 25th gains one at 03:00
        {"America/New_York", 3, 7, 11},  // the 8th loses an hour at 02:00
        {"America/Havana", 3, 7, 11},    // the 8th begins at 01:00
        {"Australia/Sydney", 4, 4, 13},  // the 5th gains one at 03:00
    };
    for (const Case& c : cases) {
        testsupport::ScopedZone inZone(c.zone);
        const std::string where = std::string(c.zone) + " " + std::to_string(c.day + 1);
        clock.setCalendar(Local(2026, c.month, c.day, 23, 59, 0));
        writeSettings("[Service]\niMonthIndex=" + std::to_string(c.month - 1) +
                      "\niDayOfMonth=1\niYear=2026\niDaysInMonth=31\n[Comm Port]\nnComPort=1\n"
                      "[Status]\nSeekAddress=0\nBackup=0\nFreeTime=1\nDaily=1\nnRecentDay=" +
                      std::to_string(c.day) + "\n[CumulTime]\nnHours=2\n");
        // The quota is one hour and the day already has two, so ticks before midnight are charged.
        // Once the daily counter starts again, the same quota makes them free.
        setKeys({"Service/DailyHour=1"});
        setCarrier(true);
        scheduler.startNewRun();
        start();
        ASSERT_EQ(meter->model().counters().dailySession, (HmsTime{2, 0, 0})) << where;
        scheduler.advanceSeconds(45);  // LOGON at 23:59:01; ticks charged up to 23:59:45
        ASSERT_TRUE(meter->model().connected()) << where;
        EXPECT_EQ(meter->model().counters().cumulativeTime, (HmsTime{0, 0, 44})) << where;
        scheduler.advanceSeconds(15);  // the tick that ends on the new day's first second
        EXPECT_EQ(meter->model().counters().dailySession, HmsTime{}) << where;
        EXPECT_EQ(meter->model().settings().nRecentDay, c.day + 1) << where;
        EXPECT_EQ(meter->model().counters().cumulativeTime, (HmsTime{0, 0, 44}))
            << where << ": the new day's quota makes the tick free";
        // The present session belongs to the connection and not to the day, so it runs on over
        // midnight: 44 s plus the tick of 15.
        EXPECT_EQ(meter->model().counters().presentSession, (HmsTime{0, 0, 59})) << where;
        scheduler.advanceSeconds(c.hoursToNoon * 3600);
        std::tm t{};
        platform::toLocalTime(clock.now(), t);
        // Checks the table's own hours: the advance must land on local noon although the day may
        // be an hour shorter or longer.
        EXPECT_EQ(t.tm_hour * 60 + t.tm_min, 12 * 60) << where;
        // The daily counter must equal all the time since the day began, for instance 13 hours in
        // Berlin on October 25. A second turnover, say at the repeated hour, would leave less.
        EXPECT_EQ(meter->model().counters().dailySession,
                  (HmsTime{static_cast<std::int16_t>(c.hoursToNoon), 0, 0}))
            << where << ": one turnover only";
        // The meter goes while its zone is still in force and before the next case rewrites the
        // clock and the settings.
        meter.reset();
    }
}

// Idle at midnight: the daily counter turns over all the same, the readout
// shows it, and the close saves the new day with it.
TEST_F(ClockTest, DailyCounterTurnsOverWithTheMeterIdleAtMidnight) {
    clock.setCalendar(Local(2026, 3, 9, 23, 59, 30));
    writeCurrentSettings("[Status]\nnRecentDay=9\n[CumulTime]\nnHours=3\nnMinutes=4\n");
    // No carrier is set, so no LOGON comes and the ticks here have only the date to follow.
    start();
    ASSERT_EQ(window.paint()[0].text, "03:04");
    scheduler.advanceSeconds(15);  // 23:59:45
    EXPECT_EQ(meter->model().counters().dailySession, (HmsTime{3, 4, 0}));
    scheduler.advanceSeconds(15);  // 00:00:00
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(meter->model().counters().dailySession, HmsTime{});
    EXPECT_EQ(window.paint()[0].text, "00:00");
    meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(read("Status", "nRecentDay"), "10");
    EXPECT_EQ(read("CumulTime", "nHours"), "0");
}

// The backup that follows the balance running out saves DebitMode with the
// overrun, so that the next start does not read the overrun as time left.
TEST_F(ClockTest, BackupAfterTheAllowanceRanOutSavesDebitModeWithTheOverrun) {
    startSession({"Status/Backup=1", "LeftTime/nLeftHours=0", "LeftTime/nLeftSeconds=30"});
    scheduler.advanceSeconds(135);  // backups at the ticks of 75 and 135 s
    // The 30 s allowance ran out at the tick of 45 s, so both backups fall in debit.
    ASSERT_EQ(meter->model().counters().DebitMode, 1);
    EXPECT_EQ(read("LeftTime", "DebitMode"), "1");
    // The backup at 135 s saves the balance from before its own tick: 119 s less the 30 s
    // allowance is an overrun of 1:29. The earlier backup would also show 29 here, from 59 s less
    // 30; the 1:59 of cumulative time below tells the two apart.
    EXPECT_EQ(read("LeftTime", "nLeftSeconds"), "29");  // 119 s counted by the tick of 120 s
    EXPECT_EQ(read("CumulTime", "nOrgMinutes"), "1");
    EXPECT_EQ(read("CumulTime", "nOrgSeconds"), "59");
}

TEST_F(ClockTest, EveryTickReachesTheListeners) {
    writeCurrentSettings();
    start();
    meter->model().addListener(heard);
    scheduler.advanceSeconds(15);
    ASSERT_TRUE(heard.clockTick);
    // The listener gets the moment of the tick itself, 15 s after the start at 12:00:00.
    EXPECT_EQ(meter::FormatDateText(*heard.clockTick), "Tue Mar 10 12:00:15 2026");
    EXPECT_GT(window.invalidations(), 0);
}

}  // namespace
