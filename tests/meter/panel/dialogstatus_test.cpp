// The Status box's texts, and what Status and About do to Stay On Top and the
// help window while they are open.
#include <gtest/gtest.h>

#include <map>

#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/panel/dialogstatus.h"
#include "meter/resources/dialogstatusids.h"
#include "platform/messages.h"
#include "tests/meter/panel/panelfixture.h"
#include "tests/support/modeledit.h"

namespace ids = meter::resources::statusids;
using platform::RecordingDialog;

namespace paneltest {
namespace {

// Collects the id and text pairs from StatusTexts so a test can look one up by id. The map sorts
// by id and would keep only the last text of a repeated id, so the order has to be checked on
// StatusTexts itself.
std::map<int, std::string> Texts(const meter::MeterModel& m) {
    std::map<int, std::string> texts;
    for (const auto& [id, text] : meter::StatusTexts(m)) {
        texts[id] = text;
    }
    return texts;
}

// All cases run in sequence on one meter that is never restarted, so a setting made by one case
// still holds in the next. Some cases depend on that, so check what later ones inherit before
// moving, adding or removing any.
TEST_F(PanelTest, StatusTextsFollowTheSettings) {
    startWith();
    struct Case {
        // Changes the model just before the text is read. The topmost flag of the current run is
        // passed apart from the settings because the Stay On Top text depends on both.
        std::function<void(meter::MeterSettings& s, int& topmost)> set;
        int id;
        std::string want;
    };
    const Case cases[] = {
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.Backup = 0; },
         ids::kTimedBackup, "None"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.Backup = 5; },
         ids::kTimedBackup, "5 minute(s)"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.Backup = 1000; },
         ids::kTimedBackup, "1000 minute(s)"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             // The flag wins over the hour count: the 35 set here must not show up in the text.
             s.NoTimeLimit = 1, s.iHourPerMonth = 35;
         },
         ids::kAllowance, "Unlimited"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             // Clearing the flag also serves the next two cases, which set only the hours and
             // would otherwise still read "Unlimited".
             s.NoTimeLimit = 0, s.iHourPerMonth = 35;
         },
         ids::kAllowance, "35 hours"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.iHourPerMonth = 7; },
         ids::kAllowance, "07 hours"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.iHourPerMonth = 9999; },
         ids::kAllowance, "9999 hours"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.nComPort = 2; },
         ids::kModem, "Com2"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.nComPort = 4; },
         ids::kModem, "Com4"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.nComPort = 5; },
         ids::kModem, "None"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.nComPort = 99; },
         ids::kModem, "None"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.nComPort = 100; },
         ids::kModem, "None"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             // The kept setting and the flag of this run together choose the text: 1 and 1 give
             // "Always", 0 and 1 "Session Only", 0 and 0 "Never".
             s.StayOnTop = 1, topmost = 1;
         },
         ids::kStayOnTop, "Always"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             s.StayOnTop = 0, topmost = 1;
         },
         ids::kStayOnTop, "Session Only"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             s.StayOnTop = 0, topmost = 0;
         },
         ids::kStayOnTop, "Never"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.SeekAddress = 1; },
         ids::kSeekAddress, "Yes"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.SeekAddress = 0; },
         ids::kSeekAddress, "No"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.CarrierDetect = 0; },
         ids::kCarrierDetect, "No"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.ShowPresent = 1; },
         ids::kSessionDisplay, "Present"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.ShowPresent = 0; },
         ids::kSessionDisplay, "Daily"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             s.Trigger = "Connected To Internet";
         },
         ids::kApplication, "Connected To Internet"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             // A span across midnight, with its start later than its end, is shown as entered.
             // Hours and minutes are padded to two digits, so 7 becomes "07" and 0 becomes "00".
             s.FromTo = 1, s.FromHour = 23, s.FromMinute = 0, s.ToHour = 7, s.ToMinute = 15;
         },
         ids::kFromTo, "23:00 / 07:15 hrs"},
        // The free-time lines follow their own flags whatever FreeTime holds.
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             // The hours are not set here: 23:00 and 07:15 are left over from the case before, so
             // this one must stay after it.
             s.FreeTime = 0, s.FromTo = 1;
         },
         ids::kFromTo, "23:00 / 07:15 hrs"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.FromTo = 0; }, ids::kFromTo,
         "None"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) {
             s.Daily = 1, s.DailyHour = 2, s.DailyMinute = 0;
         },
         ids::kDaily, "02:00 hours"},
        {[](meter::MeterSettings& s, [[maybe_unused]] int& topmost) { s.Daily = 0; }, ids::kDaily,
         "None"},
    };
    for (const auto& c : cases) {
        {
            // The edit lives only in this inner block and is gone before the texts are read from
            // the model.
            auto edit = metertest::Edit(*meter);
            c.set(edit.settings(), edit.topmostNow());
        }
        // A line missing from the box makes at() throw, so it fails the test instead of passing as
        // an empty text.
        EXPECT_EQ(Texts(meter->model()).at(c.id), c.want) << "id " << c.id;
    }
    // The fill order.
    std::vector<int> order;
    // Walks the returned sequence directly, since the map from Texts would put 139 first.
    for (const auto& [id, text] : meter::StatusTexts(meter->model())) {
        order.push_back(id);
    }
    // Comparing the whole list also catches a line that is missing, added or repeated.
    EXPECT_EQ(order, (std::vector<int>{606, 604, 605, 610, 602, 601, 600, 603, 139, 611}));
}

// Status and About treat Stay On Top and the help alike.
struct ReadOnlyBox {
    // The name under which a script is queued for the box; it has to match the dialog that run
    // opens, or the script's checks would not take place.
    const char* name;
    int (*run)(meter::MeterModel&);
};
// Three tests loop over this table, so a box added here has to meet the expectations of all of
// them.
const ReadOnlyBox kBoxes[] = {{"DialogStatus", meter::RunDialogStatus},
                              {"AboutDialog", meter::RunAboutDialog}};

TEST_F(PanelTest, StayOnTopIsSuspendedWhileOpenAndComesBackAsItWas) {
    startWith("[Status]\nStayOnTop=0\n");
    for (const auto& box : kBoxes) {
        // Session Only: on top for this run, not kept.
        metertest::Edit(*meter).settings().StayOnTop = 0;
        metertest::Edit(*meter).topmostNow() = 1;
        window.setTopmost(true);
        // The script runs inside box.run below, while the box is open, so its checks see the
        // suspended state and those after the call see the restored one.
        dialogs.queueScript(box.name, [&](RecordingDialog& d) {
            EXPECT_EQ(d.state().focus, 1);
            EXPECT_EQ(meter->model().topmostNow(), 0);
            EXPECT_EQ(meter->model().settings().StayOnTop, 0);
            EXPECT_FALSE(window.isTopmost());
            ASSERT_TRUE(d.click(platform::IDOK));
        });
        box.run(meter->model());
        EXPECT_EQ(meter->model().topmostNow(), 1) << box.name;
        EXPECT_EQ(meter->model().settings().StayOnTop, 0) << box.name;
        EXPECT_TRUE(window.isTopmost()) << box.name;
        // Tells a true restore from one that also turned the setting on, which would read
        // "Always".
        EXPECT_EQ(Texts(meter->model()).at(ids::kStayOnTop), "Session Only");
        EXPECT_EQ(meter->model().suspendedStayOnTop(), -1);

        // Never: nothing to suspend, nothing made topmost afterwards.
        metertest::Edit(*meter).topmostNow() = 0;
        window.setTopmost(false);
        box.run(meter->model());
        EXPECT_FALSE(window.isTopmost()) << box.name;
        EXPECT_EQ(meter->model().topmostNow(), 0);
    }
}

// While a box is open the model holds StayOnTop as 0, though the user chose 1. Ending the program
// at that moment must still write the chosen 1 to the settings file.
TEST_F(PanelTest, ClosingTheMeterWhileOpenSavesStayOnTopAsChosen) {
    for (const auto& box : kBoxes) {
        for (const unsigned message : {platform::WM_QUERYENDSESSION, platform::WM_CLOSE}) {
            // Each of the four pairs of box and message needs a meter of its own, because the
            // script closes it.
            startWith("[Status]\nStayOnTop=1\n");
            ASSERT_EQ(meter->model().settings().StayOnTop, 1);
            if (message == platform::WM_CLOSE) {
                // Queued before the box runs, because the question comes up during the dispatch
                // inside the script.
                boxes.queueAnswer(platform::IDYES);  // "Close anyway?"
            }
            dialogs.queueScript(box.name, [&](RecordingDialog&) {
                // Makes sure the suspension is in force; without it, a saved "1" would prove
                // nothing. A failed ASSERT leaves only the script, and the closed() check below
                // then fails too.
                ASSERT_EQ(meter->model().settings().StayOnTop, 0);
                meter->dispatch(message, 0, 0);
            });
            box.run(meter->model());
            EXPECT_TRUE(meter->closed()) << box.name;
            // Read back from the settings file, not the model; a key that was never written comes
            // back as "<absent>" and fails as well.
            EXPECT_EQ(saved("Status", "StayOnTop"), "1") << box.name << " message " << message;
            meter.reset();
        }
    }
}

TEST_F(PanelTest, HelpOpensAtItsContentsAndClosesWithTheDialog) {
    startWith();
    for (const auto& box : kBoxes) {
        // The help window's counts run on across both boxes, so the test compares differences
        // instead of totals.
        const int shownBefore = help.contentsShown();
        dialogs.queueScript(box.name, [&](RecordingDialog& d) {
            ASSERT_TRUE(d.click(998));
            EXPECT_TRUE(help.isOpen());
            d.pressEscape();  // does nothing
            EXPECT_FALSE(d.ended());
            d.close();
        });
        EXPECT_EQ(box.run(meter->model()), 0);
        EXPECT_EQ(help.contentsShown(), shownBefore + 1) << box.name;
        EXPECT_FALSE(help.isOpen()) << box.name;
        // Closed even when it was never opened.
        const int closesBefore = help.closeRequests();
        box.run(meter->model());
        EXPECT_EQ(help.closeRequests(), closesBefore + 1) << box.name;
    }
}

TEST_F(PanelTest, StatusShowsTheSettingsAndAnOverlongTrigger) {
    startWith("[Status]\nBackup=1000\n");
    // Set in the model after the start, so the 300 characters do not pass through the settings
    // file.
    metertest::Edit(*meter).settings().Trigger = std::string(300, 'x');
    meter::RunDialogStatus(meter->model());
    const auto& init = dialogs.lastRun("DialogStatus")->atInit;
    EXPECT_TRUE(init.centred);
    EXPECT_EQ(init.caption, "Kronodex\xC2\xA9 Status");
    EXPECT_EQ(init.text(ids::kTimedBackup), "1000 minute(s)");
    EXPECT_EQ(init.text(ids::kApplication), std::string(300, 'x'));
    EXPECT_EQ(init.text(ids::kModem), "Com1");
}

}  // namespace
}  // namespace paneltest
