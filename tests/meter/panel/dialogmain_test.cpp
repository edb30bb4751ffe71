// The main display on the simulated platform.
#include <gtest/gtest.h>

#include <algorithm>

#include "meter/panel/dialogmain.h"
#include "tests/meter/panel/setupfixture.h"
#include "tests/support/modeledit.h"

using namespace setuptest;

namespace {

// Starts a meter on a settings file and installs the control panel. The tests act on the display
// from inside a script, since the dispatch returns after the dialog is over.
class DialogMainTest : public SetupTest {
protected:
    void SetUp() override {
        // The file has to exist before start(), and the meter before the panel is installed on it.
        writeCurrentSettings();
        start();
        meter::InstallControlPanel(*meter);
    }
    // Opens the display as a restore request of the readout does.
    void open(platform::RecordingDialogHost::Script script) {
        // Queued first, because the dispatch runs the dialog and its script to the end.
        dialogs.queueScript("DialogMain", std::move(script));
        meter->dispatch(meter::kOpenMainDisplay, 0, 0);
    }
    // Valid once a display has been opened; it gives the controls as they were at opening, not
    // after a script's clicks.
    const platform::DialogSnapshot& atInit() const { return dialogs.lastRun("DialogMain")->atInit; }
};

TEST_F(DialogMainTest, OpeningWithoutAConnectionShowsTheCounters) {
    // The fields are hours, minutes and seconds, so {0, 1, 2} reads 00:01:02.
    metertest::Edit(*meter).counters().presentSession = {0, 1, 2};
    metertest::Edit(*meter).counters().dailySession = {1, 2, 3};
    // Hours are not held to two digits: 123 is shown in full.
    metertest::Edit(*meter).counters().cumulativeTime = {123, 4, 5};
    metertest::Edit(*meter).counters().monthlyBalance = {2, 3, 4};
    metertest::Edit(*meter).settings().ShowPresent = 1;
    // The open display is the model's one listener; the count is back at 0 after it closes, so no
    // notice can reach a dialog that is gone.
    open([&](RecordingDialog&) { EXPECT_EQ(meter->model().listenerCount(), 1u); });
    const auto& at = atInit();
    EXPECT_EQ(at.caption, "Internet Tickwise\xC2\xA9");
    EXPECT_EQ(at.text(main::kPresent), "00:01:02");
    EXPECT_EQ(at.text(main::kDaily), "01:02:03");
    EXPECT_EQ(at.text(main::kCumulative), "123:04:05");
    EXPECT_EQ(at.text(main::kBalance), "02:03:04");
    EXPECT_EQ(at.text(main::kDebitSign), " ");  // the label, first of the two 125s
    EXPECT_EQ(at.text(main::kConnectionStatus), "Not Active");
    EXPECT_EQ(at.text(main::kHostName), "");
    EXPECT_EQ(at.text(main::kHostAddress), "Not Resolved");
    EXPECT_TRUE(at.find(main::kPresentRadio)->checked);
    EXPECT_FALSE(at.find(main::kDailyRadio)->checked);
    EXPECT_TRUE(at.centred);
    // The About button, the second control of id 125: our pictures, up and pressed.
    const auto about = std::find_if(at.controls.begin(), at.controls.end(), [](const auto& c) {
        // Found by its kind, because a lookup by id gives the label that shares it.
        return c.kind == platform::ControlKind::PictureButton;
    });
    ASSERT_NE(about, at.controls.end());
    EXPECT_EQ(about->id, main::kAbout);
    EXPECT_EQ(about->text, "1125");
    EXPECT_EQ(about->pressedPicture, "3125");
    EXPECT_EQ(meter->model().listenerCount(), 0u);
    EXPECT_EQ(dialogs.lastRun("DialogMain")->result, 0);
}

TEST_F(DialogMainTest, TheEngineWritesIntoItDuringASession) {
    setCarrier(true);
    metertest::Edit(*meter).settings().SeekAddress = 0;
    // Five seconds are left, so the eleven seconds run in the script carry the balance below zero.
    metertest::Edit(*meter).counters().monthlyBalance = {0, 0, 5};
    scheduler.advanceMs(2000);
    ASSERT_TRUE(meter->model().connected());
    open([&](RecordingDialog& d) {
        EXPECT_EQ(d.text(main::kConnectionStatus), "Active...");
        const std::string present = d.text(main::kPresent);
        scheduler.advanceMs(1000);  // the clock ticks every second while it is open
        EXPECT_NE(d.text(main::kPresent), present);
        scheduler.advanceMs(10000);
        EXPECT_EQ(d.text(main::kDebitSign), "-");
        // The sign has its own control. The digits are compared with the counter instead of a
        // fixed text, so the test does not depend on the exact seconds charged.
        EXPECT_EQ(d.text(main::kBalance),
                  meter::FormatHms(meter->model().counters().monthlyBalance));
        setCarrier(false);
        scheduler.advanceMs(1000);
        EXPECT_EQ(d.text(main::kConnectionStatus), "Not Active");
        EXPECT_TRUE(d.pressEnter());  // "M&inimize", the default button
        EXPECT_TRUE(d.ended());
    });
    // Enter on the default button ended it; a script that just returns leaves the closing to the
    // host.
    EXPECT_FALSE(dialogs.lastRun("DialogMain")->closedByHost);
}

// The detection's and the free time's news reach the display's own controls.
TEST_F(DialogMainTest, TheSeekAndFreeTimeShowInItsFields) {
    open([&](RecordingDialog& d) {
        // The notices are sent by hand, without a carrier, so this covers the way from the model
        // to the controls alone.
        meter->model().announceConnection(meter::ConnectionShown::CarrierOn);
        EXPECT_EQ(d.text(main::kConnectionStatus), "Carrier ON...");
        meter->model().announceAddressSought("pc.example");
        EXPECT_EQ(d.text(main::kHostName), "pc.example");
        EXPECT_EQ(d.text(main::kHostAddress), "Seeking...");
        meter->model().announceAddress("pc.example", "10.1.2.3");
        EXPECT_EQ(d.text(main::kHostAddress), "10.1.2.3");
        meter->model().announceConnection(meter::ConnectionShown::InternetActive);
        EXPECT_EQ(d.text(main::kConnectionStatus), "Internet Active");
        // These four are greyed while charging is not in force; the present session's time is not
        // among them.
        const int charged[] = {main::kCumulativeLabel, main::kBalanceLabel, main::kCumulative,
                               main::kBalance};
        // Off comes first, so the second pass proves that the controls come back.
        for (const bool inForce : {false, true}) {
            meter->model().announceCharging(inForce);
            for (const int id : charged) {
                EXPECT_EQ(d.isEnabled(id), inForce) << id;
            }
        }
        EXPECT_TRUE(d.isEnabled(main::kPresent));
        d.click(main::kMinimize);
    });
}

TEST_F(DialogMainTest, TheRadioButtonsChooseTheReadoutAndEscapeDoesNothing) {
    metertest::Edit(*meter).settings().ShowPresent = 1;
    const int paints = window.invalidations();
    open([&](RecordingDialog& d) {
        d.click(main::kDailyRadio);
        EXPECT_EQ(meter->model().settings().ShowPresent, 0);
        EXPECT_FALSE(d.control(main::kPresentRadio)->checked);
        EXPECT_GT(window.invalidations(), paints);
        d.click(main::kPresentRadio);
        EXPECT_EQ(meter->model().settings().ShowPresent, 1);
        d.pressEscape();
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(main::kDaily), "00:00:00") << "the display itself shows the same";
    });
    // Nothing in the script ends the display, as Escape is ignored, so the host closes it.
    EXPECT_TRUE(dialogs.lastRun("DialogMain")->closedByHost);
}

// "S&etup" opens the parameter setup on top; its Apply refreshes the display.
TEST_F(DialogMainTest, SetupRunsOnTopAndItsApplyRefreshesTheDisplay) {
    ASSERT_EQ(meter->model().settings().iHourPerMonth, 50);  // a file without an allowance
    metertest::Edit(*meter).counters().cumulativeTime = {55, 0, 0};
    // Scripts are queued by dialog name, so this one waits until the Setup button opens
    // DialogParam.
    dialogs.queueScript("DialogParam", [&](RecordingDialog& d) {
        EXPECT_NE(dialogs.openDialog("DialogMain"), nullptr);
        d.click(setup::kPreset);
        d.click(setup::kApply);
        d.pressEnter();
    });
    std::string balance, sign;
    open([&](RecordingDialog& d) {
        // The click returns after the setup has closed, so the reads that follow see what its
        // Apply left.
        ASSERT_TRUE(d.click(main::kSetup));
        balance = d.text(main::kBalance);
        sign = d.text(main::kDebitSign);
        EXPECT_EQ(meter->model().listenerCount(), 1u) << "the main display alone";
        d.click(main::kMinimize);
    });
    EXPECT_EQ(dialogs.names(), (std::vector<std::string>{"DialogMain", "DialogParam"}));
    EXPECT_EQ(balance, "05:00:00");  // 55 hours used of 50
    EXPECT_EQ(sign, "-");
    // The other buttons reach their dialogs' entry points and come back. (The
    // About picture button cannot be addressed by its id: the sign label has it.)
    open([&](RecordingDialog& d) {
        // No scripts are queued for these; what counts is that control returns and the display is
        // still open.
        for (const int id : {main::kReadLog, main::kStatistics, main::kStatus}) {
            EXPECT_TRUE(d.click(id)) << id;
            EXPECT_FALSE(d.ended()) << id;
        }
        d.click(main::kMinimize);
    });
}

TEST_F(DialogMainTest, RefreshOnlyReachesAnOpenDisplay) {
    meter::RefreshMainDisplay(meter->model());  // nothing open: nothing happens
    open([&](RecordingDialog& d) {
        setCarrier(true);
        metertest::Edit(*meter).settings().SeekAddress = 0;
        scheduler.advanceMs(2000);
        ASSERT_TRUE(meter->model().connected());
        // The clock does not advance between this edit and the check, so a tick cannot have put
        // the new time on the display.
        metertest::Edit(*meter).counters().dailySession = {9, 8, 7};
        meter::RefreshMainDisplay(meter->model());
        EXPECT_EQ(d.text(main::kDaily), "09:08:07");
        EXPECT_EQ(d.text(main::kConnectionStatus), "Active...");  // as the filling says it
        setCarrier(false);
        scheduler.advanceMs(1000);
    });
}

// A damaged settings file opens the display and the setup without harm.
using DamagedSettingsTest = SetupTest;

TEST_F(DamagedSettingsTest, OpensTheDisplayAndTheSetupWithValuesOutOfRange) {
    // The 300 characters of the trigger come back as 127 below, so the text is cut on its way to
    // the screen.
    writeCurrentSettings("[Status]\nBackup=1000\nTrigger=" + std::string(300, 'x') +
                         "\nFromHour=99\n[LeftTime]\nnLeftHours=40000\n");
    start();
    setKeys({"Service/iHourPerMonth=9999", "Service/iMonthIndex=40", "Service/iDayOfMonth=77",
             "Service/iYear=99999", "Comm Port/nComPort=17"});
    meter::InstallControlPanel(*meter);
    dialogs.queueScript("DialogMain", [&](RecordingDialog& d) { d.click(main::kSetup); });
    std::vector<std::string> shown;
    dialogs.queueScript("DialogParam", [&](RecordingDialog& d) {
        // Read before an arrow is used: month index 40 shows January, while day 77 and 9999 hours
        // appear unchanged.
        for (const int id : {setup::kMonth, setup::kDay, setup::kHoursPerMonth, setup::kTrigger}) {
            shown.push_back(d.text(id));
        }
        // One arrow brings a value back into range instead of moving it by a step: 9999 hours
        // become 500 and day 77 becomes 31.
        d.lineUp(setup::kHoursArrows);
        d.lineUp(setup::kDayArrows);
        shown.push_back(d.text(setup::kHoursPerMonth));
        shown.push_back(d.text(setup::kDay));
        d.close();
    });
    meter->dispatch(meter::kOpenMainDisplay, 0, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"January", "77", "9999", std::string(127, 'x'),
                                               "500", "31"}));
    EXPECT_EQ(dialogs.names(), (std::vector<std::string>{"DialogMain", "DialogParam"}));
}

}  // namespace
