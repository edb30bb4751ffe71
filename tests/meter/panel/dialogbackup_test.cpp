// The backup options: the interval's arrows and their wrap.
#include <gtest/gtest.h>

#include "meter/engine/meter.h"
#include "meter/panel/dialogbackup.h"
#include "meter/resources/dialogbackupids.h"
#include "tests/meter/panel/panelfixture.h"

namespace ids = meter::resources::backupids;
using platform::RecordingDialog;

namespace paneltest {
namespace {

// Raising from 60 or more gives 0 and lowering from 0 or less gives 60; other values move by one.
// So 90 goes down to 89 but up to 0, and -3 goes up to -2 but down to 60. The ends of the 16-bit
// range follow the same rule, so 32767 raised gives 0 without an overflow.
TEST(StepBackupMinutes, WrapsBetweenZeroAndSixtyAndWalksBackFromOutOfRange) {
    struct Case {
        int minutes;
        bool raise;
        int want;
    };
    const Case cases[] = {{0, false, 60},  {60, true, 0},    {5, true, 6},       {5, false, 4},
                          {90, false, 89}, {90, true, 0},    {1000, false, 999}, {-3, false, 60},
                          {-3, true, -2},  {32767, true, 0}, {-32768, false, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(meter::StepBackupMinutes(static_cast<std::int16_t>(c.minutes), c.raise), c.want)
            << c.minutes << (c.raise ? " raised" : " lowered");
    }
}

TEST_F(PanelTest, BackupDialogShowsAndStepsTheIntervalInPlace) {
    startWith("[Status]\nBackup=1000\n");
    // The value from the file is kept as read, though it lies outside 0 to 60.
    ASSERT_EQ(meter->model().settings().Backup, 1000);
    dialogs.queueScript("DialogBackup", [&](RecordingDialog& d) {
        EXPECT_EQ(d.control(ids::kMinutes)->text, "1000");
        ASSERT_TRUE(d.lineDown(ids::kArrows));  // the lower arrow raises: 60 or more gives 0
        EXPECT_EQ(d.control(ids::kMinutes)->text, "00");
        EXPECT_EQ(meter->model().settings().Backup, 0);
        ASSERT_TRUE(d.lineUp(ids::kArrows));  // the upper arrow lowers: 0 gives 60
        EXPECT_EQ(d.control(ids::kMinutes)->text, "60");
        ASSERT_TRUE(d.lineUp(ids::kArrows));
        // The arrow has already changed the setting while the dialog is open, before OK.
        EXPECT_EQ(meter->model().settings().Backup, 59);
        d.pressEscape();
        EXPECT_FALSE(d.ended());
        ASSERT_TRUE(d.click(ids::kOk));
    });
    meter::RunDialogBackup(meter->model());
    const auto* run = dialogs.lastRun("DialogBackup");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->atInit.centred);
    // False because the click on OK ended the dialog, not the host after the script.
    EXPECT_FALSE(run->closedByHost);
    EXPECT_EQ(meter->model().settings().Backup, 59);
}

}  // namespace
}  // namespace paneltest
