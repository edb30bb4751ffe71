// Each command of the meter's model decides when its change reaches the
// settings file: at once, in its own batch, or at the close.
#include "meter/engine/metermodel.h"

#include <gtest/gtest.h>

#include <functional>

#include "meter/engine/settingkeys.h"
#include "tests/meter/engine/meterfixture.h"

namespace {

// Runs a table of model commands, each on a freshly started meter, and reads one key of the
// settings file before the command, right after it and again after WM_QUERYENDSESSION. A command
// marked atOnce must have changed the file by the second reading; the others must leave the old
// text there until the close writes it.
class MeterModelTest : public metertest::MeterTest {};

TEST_F(MeterModelTest, EachCommandSavesAtItsOwnMoment) {
    struct Case {
        const char* command;
        std::function<void(meter::MeterModel&)> run;
        const char* section;
        const char* key;
        const char* saved;  // the key's text once saved
        bool atOnce;        // saved before the close (all are saved by then)
    };
    // applyUsedTime stands here twice because its last argument picks the moment: true writes the
    // hours at once, false leaves them to the close.
    const Case cases[] = {
        {"choosePort", [](meter::MeterModel& m) { m.choosePort(3); }, "Comm Port", "nComPort", "3",
         true},
        {"applyUsedTime, saved now",
         [](meter::MeterModel& m) {
             m.applyUsedTime(meter::HmsTime{7, 0, 0}, 35, true);
         },
         "CumulTime", "nOrgHours", "7", true},
        {"applyUsedTime, left to its caller",
         [](meter::MeterModel& m) {
             m.applyUsedTime(meter::HmsTime{7, 0, 0}, 35, false);
         },
         "CumulTime", "nOrgHours", "7", false},
        {"saveBillingStart",
         [](meter::MeterModel& m) {
             m.saveBillingStart({9, 2, 2026, 31, 40});
         },
         "Service", "iDayOfMonth", "9", true},
        {"chooseOption",
         [](meter::MeterModel& m) { m.chooseOption(meter::settingkeys::SeekAddress, false); },
         "Status", "SeekAddress", "0", false},
        {"chooseStayOnTop",
         [](meter::MeterModel& m) { m.chooseStayOnTop(meter::StayOnTopChoice::Never); }, "Status",
         "StayOnTop", "0", false},
        {"setBackupInterval", [](meter::MeterModel& m) { m.setBackupInterval(9); }, "Status",
         "Backup", "9", false},
        {"setFreeTimeModes",
         [](meter::MeterModel& m) {
             m.setFreeTimeModes({0, 1, 1, 0});
         },
         "Status", "FromTo", "1", false},
    };
    for (const Case& c : cases) {
        meter.reset();
        // These starting values differ from what the commands save: SeekAddress and StayOnTop go
        // from 1 to 0, Backup from 5 to 9.
        writeCurrentSettings("[Status]\nSeekAddress=1\nStayOnTop=1\nBackup=5\n");
        start();
        const std::string before = read(c.section, c.key);
        // If the file already held the saved text, both checks below would pass for a command that
        // writes nothing, so the test stops here.
        ASSERT_NE(before, c.saved) << c.command;
        c.run(meter->model());
        EXPECT_EQ(read(c.section, c.key), c.atOnce ? c.saved : before) << c.command;
        meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
        EXPECT_EQ(read(c.section, c.key), c.saved) << c.command << ", after the close";
    }
}

}  // namespace
