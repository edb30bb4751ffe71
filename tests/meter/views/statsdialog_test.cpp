// The usage statistics: the figures as a function of the date and the engine's
// state, and the dialog that shows them.
#include <gtest/gtest.h>

#include "meter/resources/statsdialogids.h"
#include "meter/views/statsdialog.h"
#include "meter/views/usagefigures.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"

namespace {

using namespace meter::resources::stats;
using metertest::Local;

// Checks the usage arithmetic on its own first, then the same figures as texts and gauge settings
// in a recorded dialog. Table rows go through UsageInputs into ComputeUsageFigures, while the
// StatsView tests take the longer way: settings text, a started meter, RunStatsDialog, and the run
// that the dialog host recorded. Both ways fix the present moment at 20 Mar 2026, 15:30, and the
// expected day counts hold for that date alone.
struct FiguresCase {
    const char* name;
    int startMonth, startDay, startYear;  // the billing start (month 1..12)
    int periodDays, allowance, remaining;
    bool debit;
    std::int64_t daysRemaining, daysPercent, hoursShown, hoursPercent;
};

// "Today" is Fri 20 Mar 2026, 15:30 local time.
const FiguresCase kFigures[] = {
    {"FirstDay", 3, 20, 2026, 31, 35, 13, false, 31, 100, 13, 37},
    {"NineteenDaysIn", 3, 1, 2026, 31, 35, 13, false, 12, 38, 13, 37},
    {"LastDay", 2, 18, 2026, 31, 35, 1, false, 1, 3, 1, 2},
    {"StartTwoDaysAhead", 3, 22, 2026, 31, 35, 35, false, 33, 106, 35, 100},
    {"Debit", 3, 1, 2026, 31, 35, 3, true, 12, 38, -3, -8},
    {"Unlimited", 3, 1, 2026, 31, 744, 700, false, 12, 38, 700, 94},
    {"ZeroPeriod", 3, 1, 2026, 0, 35, 13, false, -19, 0, 13, 37},
    {"ZeroAllowance", 3, 1, 2026, 31, 0, 0, false, 12, 38, 0, 0},
    {"DefaultStart1995", 1, 1, 1995, 31, 50, 50, false, 31 - 11401, -36677, 50, 100},
    {"DayBeyondMonthEnd", 2, 31, 2026, 31, 35, 13, false, 14, 45, 13, 37},  // = 3 March
};

class UsageFiguresTable : public testing::TestWithParam<FiguresCase> {};

// Days remaining is the period less the calendar days since the start: NineteenDaysIn gives 31 -
// 19 = 12, and 12 * 100 / 31 = 38.7 is expected as 38. Fractions are dropped towards zero, so
// Debit's -3 * 100 / 35 = -8.57 becomes -8, not -9. A period or allowance of 0 must give 0
// percent.
TEST_P(UsageFiguresTable, ComputesDaysHoursAndPercentages) {
    const FiguresCase& c = GetParam();
    meter::UsageInputs in;
    in.now = Local(2026, 3, 20, 15, 30, 0);
    // The table counts months from 1 but UsageInputs from 0, so March goes in as 2. The day is
    // passed on unchecked: 31 February must roll over to 3 March, 17 days ago, which leaves 31 -
    // 17 = 14.
    in.startMonth = c.startMonth - 1;
    in.startDay = c.startDay;
    in.startYear = c.startYear;
    in.periodDays = c.periodDays;
    in.allowanceHours = c.allowance;
    in.remainingHours = c.remaining;
    in.debit = c.debit;
    const meter::UsageFigures f = meter::ComputeUsageFigures(in);
    EXPECT_EQ(f.daysRemaining, c.daysRemaining);
    EXPECT_EQ(f.daysPercent, c.daysPercent);
    EXPECT_EQ(f.hoursShown, c.hoursShown);
    EXPECT_EQ(f.hoursPercent, c.hoursPercent);
    // The colour depends on the debit flag alone, so the table needs no column for it.
    EXPECT_EQ(f.barColour, c.debit ? meter::kBarRed : meter::kBarBlue);
}

// GoogleTest builds the test names from these strings, so a new row needs a unique name of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Dates, UsageFiguresTable, testing::ValuesIn(kFigures),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(UsageText, FormatsRemainingTotalAndPercent) {
    EXPECT_EQ(meter::FormatUsageText(12, 31, 38), "12/31   (38%)");
    EXPECT_EQ(meter::FormatUsageText(-3, 35, -8), "-3/35   (-8%)");
}

// A Windows colour keeps red in its lowest byte and the gauge wants it in the highest, so the
// outer bytes swap and green stays: 0x336699 becomes 0x996633.
TEST(GaugeColour, TurnsAWindowsColourIntoRedGreenBlue) {
    EXPECT_EQ(meter::GaugeColourOf(meter::kBarRed), 0xFF0000);
    EXPECT_EQ(meter::GaugeColourOf(meter::kBarBlue), 0x0000FF);
    EXPECT_EQ(meter::GaugeColourOf(0x00336699), 0x996633);
}

class StatsView : public metertest::MeterTest {
protected:
    // Opens the statistics over a meter started on `settings` at 20 Mar 2026.
    const platform::RecordingDialogHost::Run& open(const std::string& settings,
                                                   const std::function<void()>& adjust = {}) {
        // The clock and the settings file must be in place before start(), so that the meter
        // starts on the test's date and settings.
        clock.setCalendar(Local(2026, 3, 20, 15, 30, 0));
        // The port section follows directly, so `settings` has to end with a newline or its last
        // entry would run into the header.
        writeSettings(settings + "[Comm Port]\nnComPort=1\n");
        start();
        // Runs on the started meter but before the dialog opens, so a test can make the engine's
        // state differ from the file.
        if (adjust) {
            adjust();
        }
        meter::RunStatsDialog(meter->model());
        return *dialogs.lastRun("StatsDialog");
    }
};

TEST_F(StatsView, ShowsBothTextsAndTheBlueGaugeWithTheDaysGaugeHidden) {
    // iMonthIndex counts from 0, so 2 with day 1 is 1 March, the table's NineteenDaysIn case.
    const auto& run = open(
        "[Service]\niMonthIndex=2\niDayOfMonth=1\niYear=2026\niDaysInMonth=31\n"
        "iHourPerMonth=35\n[LeftTime]\nnLeftHours=13\nnLeftMinutes=59\nDebitMode=0\n");
    const auto& s = run.atInit;
    EXPECT_EQ(s.caption, "Internet Usage Statistics");
    EXPECT_EQ(s.text(kDaysText), "12/31   (38%)");
    EXPECT_EQ(s.text(kHoursText), "13/35   (37%)");  // 13 h 59 min: whole hours only
    EXPECT_EQ(s.find(kHoursGauge)->properties.at("max"), 35);
    EXPECT_EQ(s.find(kHoursGauge)->properties.at("value"), 13);
    EXPECT_EQ(s.find(kHoursGauge)->properties.at("barcolor"), 0x0000FF);
    // The days gauge is hidden yet still gets its range and value, so both are checked as well.
    EXPECT_FALSE(s.find(kDaysGauge)->visible);
    EXPECT_EQ(s.find(kDaysGauge)->properties.at("max"), 31);
    EXPECT_EQ(s.find(kDaysGauge)->properties.at("value"), 12);
    EXPECT_TRUE(s.centred);
    EXPECT_EQ(run.result, 0);
}

TEST_F(StatsView, DebitShowsTheExcessNegativeWithARedBarOfTheExcess) {
    const auto& run = open(
        "[Service]\niMonthIndex=2\niDayOfMonth=1\niYear=2026\niDaysInMonth=31\n"
        "iHourPerMonth=35\n[LeftTime]\nnLeftHours=3\nDebitMode=1\n");
    EXPECT_EQ(run.atInit.text(kHoursText), "-3/35   (-8%)");
    // The minus sign belongs to the text; the gauge gets the excess as a positive 3 and shows the
    // debit by its colour.
    EXPECT_EQ(run.atInit.find(kHoursGauge)->properties.at("value"), 3);
    EXPECT_EQ(run.atInit.find(kHoursGauge)->properties.at("barcolor"), 0xFF0000);
}

TEST_F(StatsView, EscapeDoesNotCloseItAndOkDoes) {
    // Queued before open(), because RunStatsDialog has finished with the dialog by the time open()
    // returns its run.
    dialogs.queueScript("StatsDialog", [](platform::RecordingDialog& d) {
        EXPECT_TRUE(d.pressEscape());
        EXPECT_FALSE(d.ended());
        EXPECT_TRUE(d.click(kOk));
        EXPECT_TRUE(d.ended());
    });
    const auto& run = open("[Service]\niMonthIndex=2\niYear=2026\n");
    EXPECT_FALSE(run.closedByHost);
}

TEST_F(StatsView, StartDateComesFromTheFileAndZeroDivisorsShowZero) {
    // A damaged file: a billing start in the future, a period and an allowance
    // of 0; the engine's own copies of the start date are not used.
    const auto& run = open(
        "[Service]\niMonthIndex=5\niDayOfMonth=1\niYear=2030\niDaysInMonth=0\n"
        "iHourPerMonth=0\n",
        [&] {
            // The zeros are set in the running engine too, so both divisors are 0 when the dialog
            // opens. The year 1995 is a decoy: a start taken from the engine would give a large
            // negative day count instead of 1534.
            metertest::Edit(*meter).settings().iDaysInMonth = 0;
            metertest::Edit(*meter).settings().iHourPerMonth = 0;
            metertest::Edit(*meter).settings().iYear = 1995;
        });
    // Only the part from the bracket on is compared, as the file gives no hours left for this test
    // to rely on.
    EXPECT_EQ(run.atInit.text(kHoursText).substr(run.atInit.text(kHoursText).find('(')), "(0%)");
    const std::string days = run.atInit.text(kDaysText);
    EXPECT_EQ(days.substr(days.find('/')), "/0   (0%)");
    // Month index 5 is June: 1461 days to 20 March 2030 and 73 more to 1 June make 1534, added to
    // a period of 0.
    EXPECT_EQ(days.substr(0, days.find('/')), std::to_string(1534));  // days until June 2030
    EXPECT_FALSE(meter->closed());
}

}  // namespace
