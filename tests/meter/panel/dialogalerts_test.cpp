// The desktop alerts' dialog: what it shows of [Alerts], each change written at
// once, the greying, and the steps of its thresholds.
#include <gtest/gtest.h>

#include "meter/engine/alerts.h"
#include "meter/engine/meter.h"
#include "meter/panel/dialogalerts.h"
#include "meter/resources/dialogalertsids.h"
#include "tests/meter/panel/panelfixture.h"

namespace ids = meter::resources::alertsids;
using platform::RecordingDialog;

namespace paneltest {
namespace {

// The fourth argument is the upper limit, and the step is also the lowest value: 5 lowered by 5
// stays 5, and -4 raised by 1 gives 1. A value off the grid goes to the next multiple in the
// direction of the arrow, so 62 becomes 65 or 60. One beyond the limit comes back to it, as 9999
// lowered gives 600.
TEST(StepAlertMinutes, StaysWithinItsRangeAndStepsOntoTheGrid) {
    struct Case {
        int minutes;
        bool raise;
        int step;
        int want;
    };
    const Case cases[] = {
        {60, true, 5, 65}, {60, false, 5, 55}, {5, false, 5, 5},      {600, true, 5, 600},
        {62, true, 5, 65}, {62, false, 5, 60}, {9999, false, 5, 600}, {1, false, 1, 1},
        {60, true, 1, 60}, {-4, true, 1, 1},
    };
    for (const auto& c : cases) {
        // The limit follows from the step: 600 for steps of 5, 60 for steps of 1.
        EXPECT_EQ(meter::StepAlertMinutes(c.minutes, c.raise, c.step, c.step == 5 ? 600 : 60),
                  c.want)
            << c.minutes << (c.raise ? " raised" : " lowered") << " by " << c.step;
    }
}

TEST_F(PanelTest, AlertsDialogShowsTheFileAndWritesEachChangeAtOnce) {
    // Enabled and Pace are left out, so the checks below also cover their defaults, on and off.
    startWith("[Alerts]\nLowBalanceMinutes=30\nDebit=0\nFreeTimeEndingMinutes=0\n");
    dialogs.queueScript("DialogAlerts", [&](RecordingDialog& d) {
        EXPECT_TRUE(d.control(ids::kEnabled)->checked);
        EXPECT_TRUE(d.control(ids::kLowBalance)->checked);
        EXPECT_EQ(d.control(ids::kLowMinutes)->text, "30");
        EXPECT_FALSE(d.control(ids::kDebit)->checked);
        EXPECT_FALSE(d.control(ids::kFreeEnding)->checked);
        EXPECT_EQ(d.control(ids::kFreeMinutes)->text, "5") << "an off threshold at its default";
        EXPECT_FALSE(d.control(ids::kFreeMinutes)->enabled);
        EXPECT_FALSE(d.control(ids::kPace)->checked);

        ASSERT_TRUE(d.lineDown(ids::kLowArrows));
        EXPECT_EQ(d.control(ids::kLowMinutes)->text, "35");
        EXPECT_EQ(saved("Alerts", "LowBalanceMinutes"), "35") << "written at the arrow";
        ASSERT_TRUE(d.click(ids::kDebit));
        EXPECT_EQ(saved("Alerts", "Debit"), "1");
        // Ticking the box writes the minutes on the screen, 5, over the 0 that meant off.
        ASSERT_TRUE(d.click(ids::kFreeEnding));
        EXPECT_EQ(saved("Alerts", "FreeTimeEndingMinutes"), "5");
        EXPECT_TRUE(d.control(ids::kFreeMinutes)->enabled);
        ASSERT_TRUE(d.click(ids::kPace));
        EXPECT_EQ(saved("Alerts", "Pace"), "1");
        ASSERT_TRUE(d.click(ids::kLowBalance));  // off: 0, the minutes kept on screen
        EXPECT_EQ(saved("Alerts", "LowBalanceMinutes"), "0");
        EXPECT_FALSE(d.control(ids::kLowMinutes)->enabled);
        EXPECT_EQ(d.control(ids::kLowMinutes)->text, "35");

        // The main switch greys even the parts that are ticked. The low balance minutes are not in
        // the list, as they were greyed before.
        ASSERT_TRUE(d.click(ids::kEnabled));
        EXPECT_EQ(saved("Alerts", "Enabled"), "0");
        for (const int id : {ids::kLowBalance, ids::kDebit, ids::kFreeEnding, ids::kPace,
                             ids::kFreeMinutes, ids::kFreeArrows}) {
            EXPECT_FALSE(d.control(id)->enabled) << id;
        }
        // Escape must leave the dialog open; OK ends it.
        d.pressEscape();
        EXPECT_FALSE(d.ended());
        ASSERT_TRUE(d.click(ids::kOk));
    });
    meter::RunDialogAlerts(meter->model());
    const auto* run = dialogs.lastRun("DialogAlerts");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->atInit.centred);
    // What the meter's next check reads.
    const meter::AlertSettings a = meter::ReadAlertSettings();
    // Turning the alerts off as a whole keeps the separate choices: debit and pace stay on and the
    // free time threshold stays 5.
    EXPECT_FALSE(a.enabled);
    EXPECT_EQ(a.lowBalanceMinutes, 0);
    EXPECT_TRUE(a.debit);
    EXPECT_EQ(a.freeTimeEndingMinutes, 5);
    EXPECT_TRUE(a.pace);
}

}  // namespace
}  // namespace paneltest
