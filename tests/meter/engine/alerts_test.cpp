// Desktop alerts told as stories on virtual time.
#include "meter/engine/alerts.h"

#include <gtest/gtest.h>

#include "platform/simulated/recordingnotifications.h"
#include "tests/meter/engine/meterfixture.h"

namespace {

class AlertsTest : public metertest::MeterTest {
protected:
    // A session from the first second, the balance at `left`.
    void startSession(const std::string& left, const std::string& more = "",
                      std::initializer_list<std::string> keys = {}) {
        writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n" + more + "[LeftTime]\n" +
                             left);
        setKeys(keys);
        start();
        meter->services().alerts = &notifier;
        scheduler.advanceSeconds(1);
        ASSERT_TRUE(meter->model().connected());
    }
    std::vector<std::string> summaries() const {
        std::vector<std::string> out;
        for (const auto& a : notifier.shown()) {
            out.push_back(a.summary);
        }
        return out;
    }
    platform::RecordingNotifications notifier;
};

TEST_F(AlertsTest, LowBalanceOnceAsItCrossesThenDebitOnce) {
    startSession("nLeftHours=1\nnLeftMinutes=0\nnLeftSeconds=20\n");
    scheduler.advanceSeconds(15);  // 1:00:05 left
    EXPECT_TRUE(notifier.shown().empty());
    scheduler.advanceSeconds(15);  // 0:59:50: below one hour
    ASSERT_EQ(summaries(), std::vector<std::string>{"Kronodex\xC2\xA9: balance low"});
    EXPECT_NE(notifier.shown()[0].body.find("00:59:5"), std::string::npos);
    scheduler.advanceSeconds(3600);  // on into debit
    EXPECT_EQ(summaries(), (std::vector<std::string>{"Kronodex\xC2\xA9: balance low",
                                                     "Kronodex\xC2\xA9: allowance used up"}));
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
    // Debit is pressing; a low balance is not yet.
    EXPECT_EQ(notifier.shown()[0].urgency, platform::Urgency::Normal);
    EXPECT_EQ(notifier.shown()[1].urgency, platform::Urgency::Critical);
}

// One tick from two minutes left, over the one-minute threshold: into the low
// balance, to exactly 00:00:00 (which is debit), or past it.
TEST_F(AlertsTest, OneTickAcrossTheThresholdSaysWhereItLanded) {
    const std::string low = "Kronodex\xC2\xA9: balance low";
    const std::string debit = "Kronodex\xC2\xA9: allowance used up";
    const std::pair<int, std::vector<std::string>> cases[] = {
        {115, {low}},
        {120, {debit}},
        {130, {debit}},
    };
    for (const auto& [elapsed, said] : cases) {
        const std::size_t before = notifier.shown().size();
        startSession("nLeftHours=0\nnLeftMinutes=2\n", "[Alerts]\nLowBalanceMinutes=1\n");
        scheduler.killTimer(meter::kClockTimer);  // one tick, held up
        clock.advanceMs(elapsed * 1000);
        meter->dispatch(platform::WM_TIMER, meter::kClockTimer, 0);
        EXPECT_EQ(meter->model().counters().DebitMode, elapsed >= 120 ? 1 : 0) << elapsed;
        const std::vector<std::string> all = summaries();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  said)
            << elapsed << " s";
    }
}

struct QuietCase {
    const char* what;
    const char* left;
    const char* more;
};

class QuietAlerts : public AlertsTest, public testing::WithParamInterface<QuietCase> {};

// The two switched-off cases start at 1:00:10 and do pass below one hour within these 120 seconds,
// so only their settings keep them quiet. The other two start on the far side already.
TEST_P(QuietAlerts, NoCrossingNoAlert) {
    startSession(GetParam().left, GetParam().more);
    scheduler.advanceSeconds(120);
    EXPECT_TRUE(notifier.shown().empty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietAlerts,
    testing::Values(QuietCase{"AlreadyBelow", "nLeftHours=0\nnLeftMinutes=30\n", ""},
                    QuietCase{"AlreadyInDebit", "nLeftHours=0\nnLeftMinutes=5\nDebitMode=1\n", ""},
                    QuietCase{"TurnedOff", "nLeftHours=1\nnLeftSeconds=10\n",
                              "[Alerts]\nEnabled=0\n"},
                    QuietCase{"ThresholdZero", "nLeftHours=1\nnLeftSeconds=10\n",
                              "[Alerts]\nLowBalanceMinutes=0\n"}),
    [](const auto& tested) { return std::string(tested.param.what); });

TEST_F(AlertsTest, FreeTimeEndingWithinFiveMinutesOncePerWindow) {
    // Set before the session starts, ten minutes ahead of the end of a free period that runs over
    // midnight, from 23 to 7. Twenty hours of balance keep the low-balance alert out of the way.
    clock.setCalendar(metertest::Local(2026, 3, 10, 6, 50, 0));
    startSession("nLeftHours=20\n", "FreeTime=1\nFromTo=1\n",
                 {"Service/FromHour=23", "Service/ToHour=7"});
    scheduler.advanceSeconds(4 * 60);  // 06:54: six minutes left
    EXPECT_TRUE(notifier.shown().empty());
    scheduler.advanceSeconds(2 * 60);  // 06:56
    ASSERT_EQ(summaries(), std::vector<std::string>{"Kronodex\xC2\xA9: free time ends soon"});
    scheduler.advanceSeconds(10 * 60);  // charged time now; no repeat
    EXPECT_EQ(notifier.shown().size(), 1u);
}

// [Alerts] edited while the meter runs (by the alerts dialog or by hand) counts
// from the next tick: the meter and `report --alert`, which reads the file, agree.
TEST_F(AlertsTest, AlertsEditedWhileTheMeterRunsCountFromTheNextTick) {
    const std::string low = "Kronodex\xC2\xA9: balance low";
    startSession("nLeftHours=0\nnLeftMinutes=30\n", "[Alerts]\nLowBalanceMinutes=0\n");
    scheduler.advanceSeconds(30);
    EXPECT_TRUE(notifier.shown().empty());
    setKeys({"Alerts/LowBalanceMinutes=45"});  // now above the balance
    scheduler.advanceSeconds(15);
    EXPECT_EQ(summaries(), std::vector<std::string>{low});
    setKeys({"Alerts/Enabled=0"});
    scheduler.advanceSeconds(31 * 60);  // into debit, unannounced
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
    EXPECT_EQ(summaries(), std::vector<std::string>{low});
}

// The pace alert: the report's forecast day, at most once a local day, also
// across a restart; off unless asked for.
TEST_F(AlertsTest, PaceAlertSaysTheRunOutDayOnceADay) {
    const std::string pace = "Kronodex\xC2\xA9: allowance runs out early";
    // 25 of 50 hours used in 9.5 days of a 31-day period that began on 1 March.
    startSession("nLeftHours=25\n", "", {"CumulTime/nOrgHours=25", "Alerts/Pace=1"});
    ASSERT_EQ(summaries(), std::vector<std::string>{pace});
    EXPECT_EQ(notifier.shown()[0].body, "At this pace the allowance runs out on 2026-03-20.");
    scheduler.advanceSeconds(3600);
    EXPECT_EQ(notifier.shown().size(), 1u);

    meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
    scheduler.startNewRun();
    start();
    meter->services().alerts = &notifier;
    scheduler.advanceSeconds(600);
    ASSERT_TRUE(meter->model().connected());
    EXPECT_EQ(notifier.shown().size(), 1u) << "again after a restart on the same day";

    scheduler.advanceSeconds(
        static_cast<int>(metertest::Local(2026, 3, 11, 0, 0, 30) - clock.now()));
    EXPECT_EQ(summaries(), (std::vector<std::string>{pace, pace})) << "the next day";
    scheduler.advanceSeconds(3600);
    EXPECT_EQ(notifier.shown().size(), 2u);
}

}  // namespace
