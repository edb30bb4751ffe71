// The free-time options: the three modes, the two kinds of free time and the
// quarter-hour arrows.
#include <gtest/gtest.h>

#include "meter/engine/meter.h"
#include "meter/panel/dialogoption2.h"
#include "meter/resources/dialogoption2ids.h"
#include "tests/meter/panel/panelfixture.h"
#include "tests/support/modeledit.h"

namespace ids = meter::resources::option2ids;
using platform::RecordingDialog;

namespace paneltest {
namespace {

// One press of a quarter-hour arrow: a time, the direction and the time expected. The fields are
// int and are narrowed to 16 bits for the call.
struct QuarterStep {
    int hour, minute;
    bool up;
    int wantHour, wantMinute;
};

// A raise adds 15 minutes; a sum above 45 becomes 0 of the next hour, so 10:40 gives 55 and then
// 11:00, while 10:20 gives 10:35. A lowering below 0 becomes 45 of the hour before, so 10:10 gives
// 9:45. Hours beyond 23 go to 0 and those below 0 go to 23, whatever their distance: 300:00 raised
// is 0:15. The extreme 16-bit values check that the sums do not overflow.
TEST(StepQuarterHour, WrapsAtMidnightAndCarriesOffQuarterMinutes) {
    const QuarterStep cases[] = {
        {23, 45, true, 0, 0},    {0, 0, false, 23, 45},      {10, 30, true, 10, 45},
        {22, 45, true, 23, 0},   {23, 0, true, 23, 15},      {23, 30, true, 23, 45},
        {10, 45, true, 11, 0},   {10, 0, false, 9, 45},      {10, 40, true, 11, 0},
        {10, 10, false, 9, 45},  {10, 20, true, 10, 35},     {300, 0, true, 0, 15},
        {-5, 0, false, 23, 45},  {7, 32767, true, 8, 0},     {7, -32768, false, 6, 45},
        {32767, 45, true, 0, 0}, {-32768, 0, false, 23, 45},
    };
    for (const auto& c : cases) {
        // The step changes both numbers in place, so each case works on copies and the messages
        // can still print the start.
        std::int16_t hour = static_cast<std::int16_t>(c.hour);
        std::int16_t minute = static_cast<std::int16_t>(c.minute);
        meter::StepQuarterHour(hour, minute, c.up);
        EXPECT_EQ(hour, c.wantHour) << c.hour << ":" << c.minute << (c.up ? " up" : " down");
        EXPECT_EQ(minute, c.wantMinute) << c.hour << ":" << c.minute << (c.up ? " up" : " down");
    }
}

// Runs the free-time dialog under a script and gives the live settings, so that a check can follow
// right after a click.
class FreeTimeDialog : public PanelTest {
protected:
    // Runs the dialog with `act` while it is open.
    void run(const std::function<void(RecordingDialog&)>& act) {
        // The script has to be queued before the dialog runs, since RunDialogOption2 returns after
        // it has closed.
        dialogs.queueScript("DialogOption2", act);
        meter::RunDialogOption2(meter->model());
        ASSERT_NE(dialogs.lastRun("DialogOption2"), nullptr);
    }
    const meter::MeterSettings& s() const { return meter->model().settings(); }
};

TEST_F(FreeTimeDialog, OpeningInNormalModeClearsBothKindsAndGreysTheirControls) {
    startWith();
    // Both kinds are on while FreeTime is left as it started, in normal mode, a mixture the dialog
    // has to settle at opening.
    metertest::Edit(*meter).settings().FromTo = 1;
    metertest::Edit(*meter).settings().Daily = 1;
    metertest::Edit(*meter).settings().FromHour = 23;
    metertest::Edit(*meter).settings().ToHour = 7;
    metertest::Edit(*meter).settings().DailyHour = 1;
    metertest::Edit(*meter).settings().DailyMinute = 30;
    run([](RecordingDialog&) {});
    const auto& init = dialogs.lastRun("DialogOption2")->atInit;
    EXPECT_TRUE(init.centred);
    EXPECT_TRUE(init.find(ids::kNormal)->checked);
    EXPECT_FALSE(init.find(ids::kUnlimited)->checked);
    for (const int id : {ids::kFromTo, ids::kDaily, ids::kFromLabel, ids::kToLabel,
                         ids::kDailyLabel, ids::kFromHour, ids::kFromArrows, ids::kDailyArrows}) {
        EXPECT_FALSE(init.find(id)->enabled) << id;
    }
    // The times are kept and shown though their fields are greyed.
    EXPECT_EQ(init.text(ids::kFromHour), "23");
    EXPECT_EQ(init.text(ids::kFromMinute), "00");
    EXPECT_EQ(init.text(ids::kToHour), "07");
    EXPECT_EQ(init.text(ids::kDailyHour), "01");
    EXPECT_EQ(init.text(ids::kDailyMinute), "30");
    // Clearing the kinds reaches the settings too, without a click.
    EXPECT_EQ(s().FromTo, 0);
    EXPECT_EQ(s().Daily, 0);
    // The start and end are also held as minutes of the day: 23 * 60 = 1380 and 7 * 60 = 420.
    EXPECT_EQ(s().freeFromMinute, 23 * 60);
    EXPECT_EQ(s().freeToMinute, 7 * 60);
}

TEST_F(FreeTimeDialog, OpeningInFreeTimeModeShowsTheKindsInForce) {
    startWith();
    metertest::Edit(*meter).settings().FreeTime = 1;
    metertest::Edit(*meter).settings().FromTo = 1;
    metertest::Edit(*meter).settings().Daily = 0;
    run([](RecordingDialog&) {});
    const auto& init = dialogs.lastRun("DialogOption2")->atInit;
    EXPECT_TRUE(init.find(ids::kFreeTime)->checked);
    EXPECT_TRUE(init.find(ids::kFromTo)->checked);
    EXPECT_TRUE(init.find(ids::kFromTo)->enabled);
    EXPECT_TRUE(init.find(ids::kFromHour)->enabled);
    // In this mode both boxes can be ticked, but the times of a kind are enabled by its own box,
    // so the daily hour stays grey.
    EXPECT_TRUE(init.find(ids::kDaily)->enabled);
    EXPECT_FALSE(init.find(ids::kDaily)->checked);
    EXPECT_FALSE(init.find(ids::kDailyHour)->enabled);
    EXPECT_EQ(s().FromTo, 1);
    EXPECT_EQ(s().Daily, 0);
}

TEST_F(FreeTimeDialog, TheModesStayExclusiveAndNormalOrUnlimitedClearBothKinds) {
    startWith();
    metertest::Edit(*meter).settings().FreeTime = 1;
    metertest::Edit(*meter).settings().FromTo = 1;
    metertest::Edit(*meter).settings().Daily = 1;
    run([&](RecordingDialog& d) {
        ASSERT_TRUE(d.click(ids::kUnlimited));
        // Of() takes the flags from the settings at this moment, so it has to be called after the
        // click.
        EXPECT_EQ(meter::FreeTimeModes::Of(s()).NoTimeLimit, 1);
        EXPECT_EQ(s().FreeTime, 0);
        EXPECT_EQ(s().FromTo, 0);
        EXPECT_EQ(s().Daily, 0);
        EXPECT_FALSE(d.control(ids::kFromTo)->checked);
        EXPECT_FALSE(d.control(ids::kDaily)->enabled);
        EXPECT_FALSE(d.control(ids::kFromArrows)->enabled);

        // Free Time afterwards starts with both kinds off.
        ASSERT_TRUE(d.click(ids::kFreeTime));
        EXPECT_EQ(s().NoTimeLimit, 0);
        EXPECT_EQ(s().FreeTime, 1);
        // The earlier FromTo of 1 was lost with the change to unlimited and does not come back.
        EXPECT_EQ(s().FromTo, 0);
        EXPECT_TRUE(d.control(ids::kFromTo)->enabled);
        EXPECT_FALSE(d.control(ids::kFromHour)->enabled);
        ASSERT_TRUE(d.click(ids::kDaily));
        EXPECT_EQ(s().Daily, 1);
        EXPECT_TRUE(d.control(ids::kDailyArrows)->enabled);
        EXPECT_TRUE(d.control(ids::kDailyLabel)->enabled);

        ASSERT_TRUE(d.click(ids::kNormal));
        EXPECT_EQ(s().NoTimeLimit, 0);
        EXPECT_EQ(s().FreeTime, 0);
        EXPECT_EQ(s().Daily, 0);
        EXPECT_FALSE(d.control(ids::kDaily)->checked);
        EXPECT_FALSE(d.control(ids::kDailyArrows)->enabled);
        d.pressEscape();
        EXPECT_FALSE(d.ended());
        ASSERT_TRUE(d.click(ids::kOk));
        EXPECT_TRUE(d.ended());
    });
    EXPECT_FALSE(dialogs.lastRun("DialogOption2")->closedByHost);
}

TEST_F(FreeTimeDialog, ArrowsStepEachTimeAndTheDailyUpperArrowLowers) {
    startWith();
    metertest::Edit(*meter).settings().FreeTime = 1;
    metertest::Edit(*meter).settings().FromTo = 1;
    metertest::Edit(*meter).settings().Daily = 1;
    metertest::Edit(*meter).settings().FromHour = 23;
    metertest::Edit(*meter).settings().FromMinute = 45;
    metertest::Edit(*meter).settings().ToHour = 0;
    metertest::Edit(*meter).settings().ToMinute = 0;
    metertest::Edit(*meter).settings().DailyHour = 1;
    metertest::Edit(*meter).settings().DailyMinute = 0;
    run([&](RecordingDialog& d) {
        // 23:45 plus 15 minutes passes midnight to 00:00, minute 0 of the day.
        ASSERT_TRUE(d.lineDown(ids::kFromArrows));  // right arrow raises
        EXPECT_EQ(d.control(ids::kFromHour)->text, "00");
        EXPECT_EQ(d.control(ids::kFromMinute)->text, "00");
        EXPECT_EQ(s().freeFromMinute, 0);
        // 00:00 less 15 minutes goes back to 23:45, which is 23 * 60 + 45 = 1425.
        ASSERT_TRUE(d.lineUp(ids::kToArrows));  // left arrow lowers
        EXPECT_EQ(d.control(ids::kToHour)->text, "23");
        EXPECT_EQ(d.control(ids::kToMinute)->text, "45");
        EXPECT_EQ(s().freeToMinute, 23 * 60 + 45);
        // The daily allowance is a length of time: 1:00 lowered is 0:45, held as 45 minutes.
        ASSERT_TRUE(d.lineUp(ids::kDailyArrows));  // upper arrow lowers
        EXPECT_EQ(d.control(ids::kDailyHour)->text, "00");
        EXPECT_EQ(d.control(ids::kDailyMinute)->text, "45");
        EXPECT_EQ(s().dailyFreeMinutes, 45);
        // Two raises take 45 to 60 and then to 75 minutes, shown as 01:15.
        ASSERT_TRUE(d.lineDown(ids::kDailyArrows));
        ASSERT_TRUE(d.lineDown(ids::kDailyArrows));
        EXPECT_EQ(s().dailyFreeMinutes, 75);
        EXPECT_EQ(d.control(ids::kDailyHour)->text, "01");
        EXPECT_EQ(d.control(ids::kDailyMinute)->text, "15");
    });
    // The script does not press OK, so the steps were stored as they were made.
    EXPECT_EQ(s().FromHour, 0);
    EXPECT_EQ(s().ToMinute, 45);
}

TEST_F(FreeTimeDialog, TheCloseCommandClosesLikeOk) {
    startWith();
    run([](RecordingDialog& d) { d.close(); });
    const auto* run = dialogs.lastRun("DialogOption2");
    // The close command ends the dialog itself; with an empty script the host would have closed
    // it.
    EXPECT_FALSE(run->closedByHost);
    EXPECT_EQ(run->result, 0);
}

TEST(FreeTimeModes, PutsBackEveryFlagTheDialogSwitches) {
    meter::MeterSettings settings;
    settings.NoTimeLimit = 0;
    settings.FreeTime = 1;
    settings.FromTo = 1;
    settings.Daily = 0;
    // A copy of the four flags, which must not follow the changes made below.
    const auto before = meter::FreeTimeModes::Of(settings);
    // Each flag is turned over, so one that RestoreInto left out would keep its wrong value and
    // fail.
    settings.NoTimeLimit = 1;
    settings.FreeTime = 0;
    settings.FromTo = 0;
    settings.Daily = 1;
    before.RestoreInto(settings);
    EXPECT_EQ(settings.NoTimeLimit, 0);
    EXPECT_EQ(settings.FreeTime, 1);
    EXPECT_EQ(settings.FromTo, 1);
    EXPECT_EQ(settings.Daily, 0);
}

}  // namespace
}  // namespace paneltest
