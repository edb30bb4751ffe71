// The parameter setup on the simulated platform.
#include <gtest/gtest.h>

#include "meter/engine/settingsfile.h"
#include "meter/resources/dialogoption2ids.h"
#include "platform/simulated/simulatednetworkinterfaces.h"
#include "tests/meter/panel/setupfixture.h"
#include "tests/support/modeledit.h"

using namespace setuptest;
using platform::IDCANCEL_BOX;
using platform::IDNO;
using platform::IDYES;
using platform::ScriptedSerialPorts;

namespace {

// Each test starts from a running meter with a 35 hour allowance and a modem answering on COM1. A
// test changes the file with setKeys or the model through Edit, hands runSetup a script of what
// the user does in the dialog, and then compares the model, the file and the message boxes.
class DialogParamTest : public SetupTest {
protected:
    // The file and the port are prepared before start(). A test that needs another starting file
    // writes it and calls start() again.
    void SetUp() override {
        writeCurrentSettings();
        setKeys({"Service/iHourPerMonth=35"});
        serial.setPort(1, ScriptedSerialPorts::answering("OK\r\n"));
        start();
    }
    // The [section]'s lines of the settings file, in their order.
    std::string section(const std::string& name) const {
        // Returns the heading and the lines under it as one string, so a comparison also checks
        // the order of the keys. A missing section gives an empty string.
        const std::string text = settings();
        const auto begin = text.find("[" + name + "]");
        if (begin == std::string::npos) {
            return {};
        }
        // The search finds the newline in front of the next heading, and the + 1 keeps that
        // newline in the result. In "[A]\nx=1\n[B]" begin is 0 and end is 7, so 8 characters come
        // back: "[A]\nx=1\n". The last section has no heading after it and runs to the end of the
        // text.
        const auto end = text.find("\n[", begin);
        return text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    }
};

TEST_F(DialogParamTest, OpeningShowsTheEngineStateAndTheWorkingValues) {
    // These are the working values, and they go to the file. What the engine holds, such as the
    // trigger and the time used, is set in the model below, so the test can tell which source each
    // control is filled from.
    setKeys({"Service/iMonthIndex=11", "Service/iDayOfMonth=31", "Service/iYear=2025",
             "Service/iHourPerMonth=40"});
    windows.open("Dialer");
    // A window without a title is open too, and the expected list has no entry for it.
    windows.open("");
    windows.open("Terminal");
    metertest::Edit(*meter).settings().Trigger = "Dialer";
    metertest::Edit(*meter).settings().CarrierDetect = 0;
    metertest::Edit(*meter).counters().cumulativeTime = {22, 45, 3};
    serial.setPort(3, ScriptedSerialPorts::busy());
    // On top now but not kept for later starts: this pair must come up as the session-only radio
    // button.
    metertest::Edit(*meter).topmostNow() = 1;
    metertest::Edit(*meter).settings().StayOnTop = 0;
    // The dialog listens to the model while it is open. The count is 1 here and must be 0 again
    // after closing, or the model would go on notifying a dialog that has gone.
    runSetup([&](RecordingDialog&) { EXPECT_EQ(meter->model().listenerCount(), 1u); });
    // The controls as they stood at opening, kept so that they can be examined after the dialog
    // has closed.
    const auto& at = lastSetup().atInit;
    // "Dialer" is there twice: entry 0 is the trigger in force, and the later one is the open
    // window of that title. Entry 1 is "<None>", then come the open windows, the separator and the
    // built-in titles. Other tests choose entries by these positions.
    EXPECT_EQ(at.find(setup::kTrigger)->items,
              (std::vector<std::string>{"Dialer", "<None>", "Dialer", "Terminal",
                                        "--Hard Coded Selection Follows --", "Trumpet Winsock",
                                        "Connected To Internet", "Connected To Varnex"}));
    EXPECT_EQ(at.find(setup::kTrigger)->selection, 0);
    // The time used is locked at opening, and Apply with it. The Preset button unlocks them, as
    // the Apply tests show.
    for (const int id :
         {setup::kUsedHours, setup::kUsedMinutes, setup::kUsedSeconds, setup::kApply}) {
        EXPECT_FALSE(at.find(id)->enabled) << id;
    }
    EXPECT_EQ(at.text(setup::kUsedHours), "22");
    EXPECT_EQ(at.text(setup::kUsedMinutes), "45");
    EXPECT_EQ(at.text(setup::kUsedSeconds), "3");
    EXPECT_TRUE(at.find(setup::kTestModem)->enabled);
    EXPECT_TRUE(at.find(setup::kSeekAddress)->checked);
    EXPECT_FALSE(at.find(setup::kCarrierDetect)->checked);
    EXPECT_TRUE(at.find(setup::kSessionOnly)->checked);
    EXPECT_TRUE(at.find(setup::kHoursArrows)->enabled);
    EXPECT_EQ(at.text(setup::kMonth), "December");
    EXPECT_EQ(at.text(setup::kDay), "31");
    EXPECT_EQ(at.text(setup::kYear), "2025");
    EXPECT_EQ(at.text(setup::kHoursPerMonth), "40");
    // The clock line shows the session clock in 2026 although the working year is 2025, and its
    // text ends in a newline.
    EXPECT_EQ(at.text(setup::kClockLine), "Tue Mar 10 12:00:00 2026\n");
    // The sweep: COM1 present, COM3 held by another program, the others absent.
    EXPECT_TRUE(at.find(setup::kCom1)->enabled);
    EXPECT_FALSE(at.find(setup::kCom2)->enabled);
    // A port that another program holds counts as present, so it can still be chosen.
    EXPECT_TRUE(at.find(setup::kCom3)->enabled);
    EXPECT_FALSE(at.find(setup::kCom4)->enabled);
    EXPECT_TRUE(at.find(setup::kCom1)->checked);
    EXPECT_TRUE(at.centred);
    // Opening also brings the model's month length into line with the month shown: December gives
    // 31.
    EXPECT_EQ(meter->model().settings().iDaysInMonth, 31);
    EXPECT_EQ(meter->model().listenerCount(), 0u);
}

TEST_F(DialogParamTest, ClockLineFollowsTheSessionClockOnlyWhileOpen) {
    runSetup([&](RecordingDialog& d) {
        scheduler.advanceSeconds(15);  // one tick of the clock
        EXPECT_EQ(d.text(setup::kClockLine), "Tue Mar 10 12:00:15 2026\n");
    });
    EXPECT_EQ(meter->model().listenerCount(), 0u);
}

TEST_F(DialogParamTest, DefaultsAndAStateWithoutPortOrConnection) {
    setKeys({"Service/iHourPerMonth=", "Comm Port/nComPort="});
    // A null value deletes the key, so the dialog finds no allowance in the file at all. The meter
    // was started with 35 and still holds it.
    platform::WritePrivateProfileString("Service", "iHourPerMonth", nullptr, "Kronodex.ini");
    // A session runs, detected without carrier, trigger or seek.
    metertest::Edit(*meter).settings().CarrierDetect = 0;
    metertest::Edit(*meter).settings().Trigger = "<None>";
    metertest::Edit(*meter).settings().SeekAddress = 0;
    scheduler.advanceMs(1000);
    ASSERT_TRUE(meter->model().connected());
    // No radio button stands for port 99, so none of the four may be checked. It is set after the
    // connection is up.
    metertest::Edit(*meter).settings().nComPort = 99;
    metertest::Edit(*meter).settings().NoTimeLimit = 1;
    runSetup([](RecordingDialog&) {});
    const auto& at = lastSetup().atInit;
    // Unlimited is on here too, yet opening leaves the figure at 35. The hours of the whole month
    // come in with a month step or on return from the free-time dialog.
    EXPECT_EQ(at.text(setup::kHoursPerMonth), "35");  // the allowance the meter counts
    // Port 99 is not what disables the button: TestModemReportsEachOutcome presses it with the
    // same port number, without a session.
    EXPECT_FALSE(at.find(setup::kTestModem)->enabled);
    EXPECT_FALSE(at.find(setup::kHoursArrows)->enabled);
    // The loop relies on the four port ids being consecutive.
    for (int id = setup::kCom1; id <= setup::kCom4; ++id) {
        EXPECT_FALSE(at.find(id)->checked) << id;
    }
}

// A fresh settings file: the month reset renews the meter's allowance without
// writing it; the dialog shows that allowance and saves it, not another.
TEST_F(DialogParamTest, AFreshFileShowsAndSavesTheAllowanceTheMeterCounts) {
    // start() runs a second time so that the meter comes up from the empty file instead of the one
    // SetUp wrote.
    writeSettings("");
    start();
    // The test means something only while the key is still missing after the start; had the start
    // written it, the dialog could simply read it back.
    ASSERT_EQ(key("Service", "iHourPerMonth"), "(absent)");
    const std::int16_t counted = meter->model().settings().iHourPerMonth;
    boxes.queueAnswer(IDYES);
    std::string shown;
    runSetup([&](RecordingDialog& d) {
        shown = d.text(setup::kHoursPerMonth);
        // The allowance itself is not touched. The day step is there to make Enter ask whether to
        // save, and the Yes must then write the allowance as well.
        d.lineDown(setup::kDayArrows);
        d.pressEnter();  // Yes
        EXPECT_TRUE(d.ended());
    });
    EXPECT_EQ(shown, std::to_string(counted));
    EXPECT_EQ(key("Service", "iHourPerMonth"), std::to_string(counted));
    EXPECT_EQ(meter->model().settings().iHourPerMonth, counted);
    // Nothing has been used yet, so the balance left is the full allowance.
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{counted, 0, 0}));
}

// One run of the dialog: the arrows control is pressed once for each entry of steps, and the field
// named by shown is read after each press. expected therefore needs as many entries as steps.
struct ArrowCase {
    const char* name;
    std::vector<std::string> keys;  // Service keys before opening
    int arrows;
    std::vector<bool> steps;  // true: the left (lowering) arrow
    int shown;
    std::vector<std::string> expected;
};

TEST_F(DialogParamTest, ArrowsStepAndWrap) {
    // Hours move by 5 from 5 upwards and by 1 below that, and wrap between 1 and 500: 10, 5, 4, 3,
    // 2, 1, 500, 495 going down. A remainder is kept, so 37 goes to 42 and not to 40. Months and
    // days wrap, days at the length of the month shown (April 1 steps down to 30). Years do not
    // wrap but stop at 1970 and 9999.
    const ArrowCase cases[] = {
        {"month up wraps December to January",
         {"iMonthIndex=11"},
         setup::kMonthArrows,
         {false},
         setup::kMonth,
         {"January"}},
        {"month up from November gives December",
         {"iMonthIndex=10"},
         setup::kMonthArrows,
         {false},
         setup::kMonth,
         {"December"}},
        {"month down wraps January to December",
         {"iMonthIndex=0"},
         setup::kMonthArrows,
         {true, true},
         setup::kMonth,
         {"December", "November"}},
        {"day up wraps after 31",
         {"iMonthIndex=0", "iDayOfMonth=30"},
         setup::kDayArrows,
         {false, false},
         setup::kDay,
         {"31", "1"}},
        {"day down wraps to 30 in April",
         {"iMonthIndex=3", "iDayOfMonth=1"},
         setup::kDayArrows,
         {true},
         setup::kDay,
         {"30"}},
        {"hours down from 35",
         {"iHourPerMonth=35"},
         setup::kHoursArrows,
         {true, true, true, true, true, true, true, true, true, true, true, true},
         setup::kHoursPerMonth,
         {"30", "25", "20", "15", "10", "5", "4", "3", "2", "1", "500", "495"}},
        {"hours up from 35 and around 500",
         {"iHourPerMonth=495"},
         setup::kHoursArrows,
         {false, false, false, false},
         setup::kHoursPerMonth,
         {"500", "1", "2", "3"}},
        {"hours 5 up gives 10",
         {"iHourPerMonth=5"},
         setup::kHoursArrows,
         {false, false},
         setup::kHoursPerMonth,
         {"10", "15"}},
        {"hours 4 up gives 5, 5 down gives 4",
         {"iHourPerMonth=4"},
         setup::kHoursArrows,
         {false, true},
         setup::kHoursPerMonth,
         {"5", "4"}},
        {"hours keep a remainder in steps of 5",
         {"iHourPerMonth=37"},
         setup::kHoursArrows,
         {false, true, true},
         setup::kHoursPerMonth,
         {"42", "37", "32"}},
        {"year steps by one",
         {"iYear=2024"},
         setup::kYearArrows,
         {false, true, true},
         setup::kYear,
         {"2025", "2024", "2023"}},
        {"year stops at the calendar's ends",
         {"iYear=1971"},
         setup::kYearArrows,
         {true, true},
         setup::kYear,
         {"1970", "1970"}},
        {"year stops at 9999", {"iYear=9999"}, setup::kYearArrows, {false}, setup::kYear, {"9999"}},
    };
    for (const ArrowCase& c : cases) {
        // Puts the whole file back first, so that keys set for one case do not reach the next.
        writeCurrentSettings();
        for (const auto& k : c.keys) {
            setKeys({"Service/" + k});
        }
        std::vector<std::string> shown;
        runSetup([&](RecordingDialog& d) {
            for (const bool down : c.steps) {
                // The names run against the values: lineUp is the left arrow and lowers, lineDown
                // raises. Both return false when the control is disabled. A failed ASSERT leaves
                // only the lambda, and the shorter list then fails the comparison below as well.
                ASSERT_TRUE(down ? d.lineUp(c.arrows) : d.lineDown(c.arrows));
                shown.push_back(d.text(c.shown));
            }
            d.close();  // the window's Close asks nothing
        });
        EXPECT_EQ(shown, c.expected) << c.name;
    }
    // Nearly all the cases changed a value, and closing the window still raised no question in the
    // whole run.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DialogParamTest, YearStepsSetFebruaryAndClosingPutsItBackForTheEngineYear) {
    setKeys({"Service/iMonthIndex=1", "Service/iDayOfMonth=28", "Service/iYear=2023"});
    // The engine's year differs from the working year on purpose: February has 28 days in 2026 but
    // 29 in the 2024 the dialog steps to.
    metertest::Edit(*meter).settings().iYear = 2026;
    std::vector<std::string> days;
    runSetup([&](RecordingDialog& d) {
        d.lineDown(setup::kYearArrows);  // 2024, a leap year
        // The day opens at 28. With 2024 in force the next step gives 29, and the one after wraps
        // to 1; under 2023 the first step would already have wrapped.
        d.lineDown(setup::kDayArrows);
        days.push_back(d.text(setup::kDay));
        d.lineDown(setup::kDayArrows);
        days.push_back(d.text(setup::kDay));
        d.close();
    });
    EXPECT_EQ(days, (std::vector<std::string>{"29", "1"}));
    // The dialog changes the same month table the engine uses, so closing without saving has to
    // set February again for the engine's year. Otherwise the 29 days of 2024 would stay behind.
    EXPECT_EQ(meter->model().months()[1].days, 28);  // the engine's 2026
}

TEST_F(DialogParamTest, UnlimitedLocksTheAllowanceToEveryHourOfTheMonth) {
    metertest::Edit(*meter).settings().NoTimeLimit = 1;
    setKeys({"Service/iMonthIndex=3"});
    std::string hours;
    runSetup([&](RecordingDialog& d) {
        EXPECT_FALSE(d.lineUp(setup::kHoursArrows));  // disabled
        // The month arrows still work under Unlimited and carry the allowance along: May has 31
        // days, and 24 x 31 = 744.
        d.lineDown(setup::kMonthArrows);              // May
        hours = d.text(setup::kHoursPerMonth);
        d.close();
    });
    EXPECT_EQ(hours, "744");
}

TEST_F(DialogParamTest, SwitchingUnlimitedInTheFreeTimeDialogSetsTheAllowance) {
    setKeys({"Service/iMonthIndex=1"});
    // Gives February 29 days in the month table, so that the allowance below shows whether the
    // table or a fixed 28 days is used.
    meter->model().setMonthTableYear(2024);
    struct Step {
        std::int16_t unlimited;
        const char* hours;
        bool arrows;
    };
    std::vector<Step> seen;
    runSetup([&](RecordingDialog& d) {
        // Stands in for the free-time dialog: the click on its button runs this function, which
        // changes the model as a user's choice there would. The setup dialog has to notice the
        // change when it returns.
        freeTimeDialog = [](meter::MeterModel& m) {
            metertest::Edit(m).settings().NoTimeLimit = 1;
        };
        d.click(setup::kFreeTime);
        seen.push_back(
            {meter->model().settings().NoTimeLimit, "", d.control(setup::kHoursArrows)->enabled});
        EXPECT_EQ(d.text(setup::kHoursPerMonth), "696");  // 24 x 29
        freeTimeDialog = [](meter::MeterModel& m) {
            metertest::Edit(m).settings().NoTimeLimit = 0;
        };
        d.click(setup::kFreeTime);
        // Leaving Unlimited brings back 35, the figure from the file, and not the 696 shown a
        // moment ago.
        EXPECT_EQ(d.text(setup::kHoursPerMonth), "35");
        EXPECT_TRUE(d.control(setup::kHoursArrows)->enabled);
        d.close();
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].arrows);
}

// The combination that starts a session on an address alone asks first.
TEST_F(DialogParamTest, RiskyCombinationIsAskedOnEachOfItsControls) {
    // seek, carrier and trigger are the state before the dialog opens, and the After fields are
    // the state once it has closed. An answer of 0 means that no question is expected.
    struct Case {
        const char* name;
        std::int16_t seek, carrier;
        const char* trigger;
        int control;
        int answer;
        std::int16_t seekAfter, carrierAfter;
        const char* triggerAfter;
    };
    // The question belongs to Seek on, Carrier off and trigger "<None>" together. The first six
    // cases complete that combination from each of the three controls, once with Yes and once with
    // No. In the last three a trigger or the carrier still stands in the way, so the change goes
    // through unasked.
    const Case cases[] = {
        {"check Seek, Yes", 0, 0, "<None>", setup::kSeekAddress, IDYES, 1, 0, "<None>"},
        {"check Seek, No", 0, 0, "<None>", setup::kSeekAddress, IDNO, 0, 0, "<None>"},
        {"uncheck Carrier, Yes", 1, 1, "<None>", setup::kCarrierDetect, IDYES, 1, 0, "<None>"},
        {"uncheck Carrier, No", 1, 1, "<None>", setup::kCarrierDetect, IDNO, 1, 1, "<None>"},
        {"choose <None>, Yes", 1, 0, "Dialer", setup::kTrigger, IDYES, 1, 0, "<None>"},
        {"choose <None>, No", 1, 0, "Dialer", setup::kTrigger, IDNO, 1, 0, "Dialer"},
        {"check Seek with a trigger", 0, 0, "Dialer", setup::kSeekAddress, 0, 1, 0, "Dialer"},
        {"uncheck Carrier with a trigger", 1, 1, "Dialer", setup::kCarrierDetect, 0, 1, 0,
         "Dialer"},
        {"choose <None> with carrier", 1, 1, "Dialer", setup::kTrigger, 0, 1, 1, "<None>"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        {
            auto edit = metertest::Edit(*meter);
            auto& s = edit.settings();
            s.SeekAddress = c.seek;
            s.CarrierDetect = c.carrier;
            s.Trigger = c.trigger;
        }
        if (c.answer) {
            boxes.queueAnswer(c.answer);
        }
        // The beeps are counted on across the cases, so the check below compares against the
        // number taken here.
        const int beeps = boxes.beeps();
        bool checkedAfter = false;
        int selectionAfter = -1;
        runSetup([&](RecordingDialog& d) {
            if (c.control == setup::kTrigger) {
                // Entry 0 is the trigger in force, here "Dialer", and entry 1 is "<None>".
                d.choose(setup::kTrigger, 1);  // "<None>"
                selectionAfter = d.control(setup::kTrigger)->selection;
            } else {
                d.click(c.control);
                checkedAfter = d.control(c.control)->checked;
            }
            // Enter closes without a save question. A second box would break the count below, so
            // these three settings take effect without going through the save step.
            d.pressEnter();
        });
        const auto& s = meter->model().settings();
        EXPECT_EQ(s.SeekAddress, c.seekAfter) << c.name;
        EXPECT_EQ(s.CarrierDetect, c.carrierAfter) << c.name;
        EXPECT_EQ(s.Trigger, c.triggerAfter) << c.name;
        if (c.control == setup::kSeekAddress) {
            // After a No the control must go back together with the setting, or the dialog would
            // show a state that is not in force.
            EXPECT_EQ(checkedAfter, c.seekAfter == 1) << c.name;
        } else if (c.control == setup::kCarrierDetect) {
            EXPECT_EQ(checkedAfter, c.carrierAfter == 1) << c.name;
        } else {
            // A refused choice puts the list back to entry 0, the old trigger; an accepted one
            // stays on entry 1.
            EXPECT_EQ(selectionAfter, std::string(c.triggerAfter) == "<None>" ? 1 : 0) << c.name;
        }
        ASSERT_EQ(boxes.shown().size(), c.answer ? 1u : 0u) << c.name;
        if (c.answer) {
            const auto& box = boxes.shown().front();
            EXPECT_EQ(box.text,
                      "This combination may result in instability.  Kronodex\xC2\xA9 will start "
                      "upon obtaining an IP Address but will not stop until closed. Do you "
                      "still want to continue?");
            EXPECT_EQ(box.caption, "Kronodex\xC2\xA9 Message");
            EXPECT_EQ(box.style, platform::MB_YESNO | platform::MB_ICONHAND);
            EXPECT_EQ(boxes.beeps(), beeps + 1) << c.name;
        }
    }
}

TEST_F(DialogParamTest, PresentNetworkInterfacesFollowTheBuiltInTitles) {
    platform::SimulatedNetworkInterfaces interfaces;
    // The loopback interface must stay out of the list. The other two are offered although neither
    // has an address yet.
    interfaces.interfaces = {{"lo", true, true, true, false, {{127, 0, 0, 1}}},
                             {"usb0", true, true, false, false, {}},
                             {"wwan0", false, false, false, true, {}}};
    meter->services().interfaces = &interfaces;
    runSetup([](RecordingDialog&) {});
    const auto items = lastSetup().atInit.find(setup::kTrigger)->items;
    // The comparison steps back three entries from the end, which needs a list at least that long.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(items.end() - 3, items.end()),
        (std::vector<std::string>{"Connected To Varnex", "<interface usb0>", "<interface wwan0>"}));
}

TEST_F(DialogParamTest, ChoosingATriggerSetsTheSecondTitle) {
    // A title that matches the pattern well enough yields its last word, and the others yield
    // "<None>". It is no plain prefix test: "Connect To Net" has only its first 7 characters in
    // common with "Connected To Varnex" and still gives "Net".
    const std::pair<const char*, const char*> cases[] = {
        {"Connected To Internet", "Internet"},
        {"Connected To Varnex", "Varnex"},
        {"Trumpet Winsock", "<None>"},
        {"Connected", "<None>"},         // 9 characters of the pattern: too few
        {"Connected Varnex", "Varnex"},  // exactly 10, shared with "Connected To Varnex"
        {"Connect To Net", "Net"},
    };
    for (const auto& [title, second] : cases) {
        EXPECT_EQ(meter::SecondTrigger(title), second) << title;
    }
    windows.open("Connected To Varnex");
    runSetup([&](RecordingDialog& d) {
        // Entry 2 is the first open window, after the trigger in force and "<None>". With a single
        // window open, entry 3 is the separator that the second run chooses.
        d.choose(setup::kTrigger, 2);
        d.pressEnter();
    });
    EXPECT_EQ(meter->model().settings().Trigger, "Connected To Varnex");
    EXPECT_EQ(meter->model().settings().Trigger2, "Varnex");
    // The separator names no window: choosing it keeps the trigger.
    runSetup([&](RecordingDialog& d) {
        d.choose(setup::kTrigger, 3);
        // The list jumps back to entry 0, the trigger in force.
        EXPECT_EQ(d.control(setup::kTrigger)->selection, 0);
    });
    EXPECT_EQ(meter->model().settings().Trigger, "Connected To Varnex");
}

// Titles are kept whole up to 127 bytes; a longer one would be stored cut and
// never match its window, so it is refused.
TEST_F(DialogParamTest, LongTriggerTitlesAreKeptWholeOrRefused) {
    // 125 letters and one character of 2 bytes make 127 bytes, the longest title accepted. The
    // other title has 127 letters and the same character, 129 bytes. The length is counted in
    // bytes, not in characters.
    const std::string fits = std::string(125, 'a') + "\xC3\xA9";  // 127 bytes
    const std::string tooLong = std::string(127, 'b') + "\xC3\xA9";
    windows.open(fits);
    windows.open(tooLong);
    runSetup([&](RecordingDialog& d) {
        d.choose(setup::kTrigger, 2);
        EXPECT_TRUE(boxes.shown().empty());
        d.choose(setup::kTrigger, 3);
        // Entry 2 and not 0, because the first choice was already stored when the second was
        // refused.
        EXPECT_EQ(d.control(setup::kTrigger)->selection, 2);  // back to the stored one
        d.pressEnter();
    });
    EXPECT_EQ(meter->model().settings().Trigger, fits);
    EXPECT_NE(lastBox().find("too long"), std::string::npos);
    // It survives the close and the next start.
    meter::SaveAtClose(meter->model().settings(), meter->model().counters());
    meter::MeterSettings loaded;
    meter::LoadStartupOptions(loaded);
    EXPECT_EQ(loaded.Trigger, fits);
}

TEST_F(DialogParamTest, ATriggerCutInTheFileIsCutAtACharacter) {
    std::string title;
    // Ends at exactly 300 bytes, 100 characters of 3 bytes each.
    while (title.size() < 300) {
        title += "\xE2\x82\xAC";  // the euro sign, 3 bytes
    }
    setKeys({"Status/Trigger=" + title});
    meter::MeterSettings loaded;
    meter::LoadStartupOptions(loaded);
    // The limit of 127 bytes falls inside the 43rd character. Cutting there would leave its first
    // byte alone and make the text invalid UTF-8, so the cut moves back to 42 x 3 = 126.
    EXPECT_EQ(loaded.Trigger.size(), 126u);
    EXPECT_EQ(loaded.Trigger, title.substr(0, 126));
}

TEST_F(DialogParamTest, StayOnTopAndPortsActAtOnce) {
    struct Case {
        int radio;
        std::int16_t topmost, stayOnTop;
    };
    // topmost is the state now and stayOnTop the one kept for later starts. Session only is the
    // one choice where they differ. The window itself has to follow the model each time.
    for (const Case& c :
         {Case{setup::kNever, 0, 0}, Case{setup::kAlways, 1, 1}, Case{setup::kSessionOnly, 1, 0}}) {
        runSetup([&](RecordingDialog& d) {
            d.click(c.radio);
            d.pressEnter();
        });
        EXPECT_EQ(meter->model().topmostNow(), c.topmost) << c.radio;
        EXPECT_EQ(meter->model().settings().StayOnTop, c.stayOnTop) << c.radio;
        EXPECT_EQ(window.isTopmost(), c.topmost == 1) << c.radio;
    }
    serial.setPort(3, ScriptedSerialPorts::silent());
    runSetup([&](RecordingDialog& d) {
        EXPECT_FALSE(d.click(setup::kCom2));  // absent: disabled
        ASSERT_TRUE(d.click(setup::kCom3));
        // Read while the dialog is still open: a click on a port writes the file at once, without
        // waiting for Enter.
        EXPECT_EQ(key("Comm Port", "nComPort"), "3");
        d.click(setup::kSeekAddress);
        d.pressEnter();
    });
    EXPECT_EQ(meter->model().settings().nComPort, 3);
    // The index counts from 0 and the port number from 1, so COM3 gives 2. Both have to change
    // together.
    EXPECT_EQ(meter->model().settings().portIndex, 2);
    EXPECT_TRUE(boxes.shown().empty()) << "none of these asks to save";
}

TEST_F(DialogParamTest, TestModemReportsEachOutcome) {
    struct Case {
        const char* name;
        ScriptedSerialPorts::Port port;
        int nComPort;
        const char* text;
        unsigned icon;
    };
    // COM1 answers throughout, from SetUp, and in the last case COM2 answers as well. A silent,
    // busy or unknown port is still reported as a failure, so the test tries the chosen port and
    // does not look for one that works.
    const Case cases[] = {
        {"answers", ScriptedSerialPorts::answering("OK\r\n"), 2, "Found a modem on Com2!",
         platform::MB_ICONASTERISK},
        {"silent", ScriptedSerialPorts::silent(), 2,
         "Modem not responding on this port...\nTry another port and\nmake sure MODEM is ON!",
         platform::MB_ICONEXCLAMATION},
        {"held by the dialer", ScriptedSerialPorts::busy(), 2,
         "Could not open Com Port to test modem...\n(Com Port may already be in use!)",
         platform::MB_ICONEXCLAMATION},
        {"no known port", ScriptedSerialPorts::answering("OK\r\n"), 99,
         "Could not open Com Port to test modem...\n(Com Port may already be in use!)",
         platform::MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        boxes.clear();
        serial.setPort(2, c.port);
        metertest::Edit(*meter).settings().nComPort = static_cast<std::int16_t>(c.nComPort);
        const int beeps = boxes.beeps();
        runSetup([&](RecordingDialog& d) {
            d.click(setup::kTestModem);
            // The busy cursor must have come up once and be gone again when the click returns, on
            // the failing paths too.
            EXPECT_EQ(d.state().busyCursorShown, 1) << c.name;
            EXPECT_FALSE(d.state().busyCursor) << c.name;
            d.pressEnter();
        });
        ASSERT_EQ(boxes.shown().size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown()[0].text, c.text) << c.name;
        EXPECT_EQ(boxes.shown()[0].caption, "Kronodex\xC2\xA9 Message");
        EXPECT_EQ(boxes.shown()[0].style, platform::MB_OK | c.icon) << c.name;
        EXPECT_EQ(boxes.beeps(), beeps + 1) << c.name;
        EXPECT_EQ(meter->model().settings().nComPort, c.nComPort) << "the test changes no setting";
    }
}

// hours, minutes and seconds are the text typed in; used, balance and debit are what must come of
// it. The balance carries no sign: debit 1 says that it is time over the allowance.
struct ApplyCase {
    const char* name;
    const char* hours;
    const char* minutes;
    const char* seconds;
    meter::HmsTime used;
    meter::HmsTime balance;
    std::int16_t debit;
};

TEST_F(DialogParamTest, ApplySetsTheBalanceAgainstTheAllowance) {
    // Against 35 hours, 10:30:15 used leaves 24:29:45, and 36:01:02 gives 1:01:02 with debit 1.
    // Using up exactly 35 hours leaves zero and is not yet a debit. Spaces around a number are
    // ignored and an empty field counts as 0, so " 2 ", "" and "7" mean 2:00:07 and leave
    // 32:59:53.
    const ApplyCase cases[] = {
        {"within the allowance", "10", "30", "15", {10, 30, 15}, {24, 29, 45}, 0},
        {"exactly used up", "35", "0", "0", {35, 0, 0}, {0, 0, 0}, 0},
        {"beyond it", "36", "1", "2", {36, 1, 2}, {1, 1, 2}, 1},
        {"blanks and empty fields", " 2 ", "", "7", {2, 0, 7}, {32, 59, 53}, 0},
    };
    // The readout is repainted by the model, as the program has it.
    for (const ApplyCase& c : cases) {
        // Taken before the run, since the count of repaints carries over from case to case.
        const int paints = window.invalidations();
        runSetup([&](RecordingDialog& d) {
            ASSERT_TRUE(d.click(setup::kPreset));
            EXPECT_EQ(d.state().focus, setup::kUsedHours);
            // The first four characters, or all when fewer.
            const int length = static_cast<int>(d.text(setup::kUsedHours).size());
            EXPECT_EQ(d.editSelection(setup::kUsedHours), std::make_pair(0, std::min(length, 4)));
            // Preset and Apply take turns: pressing one disables it and enables the other. The
            // time fields are open only in between.
            EXPECT_FALSE(d.control(setup::kPreset)->enabled);
            d.type(setup::kUsedHours, c.hours);
            d.type(setup::kUsedMinutes, c.minutes);
            d.type(setup::kUsedSeconds, c.seconds);
            ASSERT_TRUE(d.click(setup::kApply));
            // Saved at once, for every reader of the file (the report, its alert).
            EXPECT_EQ(read("CumulTime", "nOrgHours"), std::to_string(c.used.hours)) << c.name;
            EXPECT_EQ(read("CumulTime", "nOrgSeconds"), std::to_string(c.used.seconds)) << c.name;
            EXPECT_EQ(read("LeftTime", "nLeftHours"), std::to_string(c.balance.hours)) << c.name;
            EXPECT_EQ(read("LeftTime", "nLeftSeconds"), std::to_string(c.balance.seconds))
                << c.name;
            EXPECT_EQ(read("LeftTime", "DebitMode"), std::to_string(c.debit)) << c.name;
            EXPECT_FALSE(d.control(setup::kApply)->enabled);
            EXPECT_FALSE(d.control(setup::kUsedHours)->enabled);
            EXPECT_TRUE(d.control(setup::kPreset)->enabled);
            d.pressEnter();
        });
        EXPECT_EQ(meter->model().counters().cumulativeTime, c.used) << c.name;
        EXPECT_EQ(meter->model().counters().monthlyBalance, c.balance) << c.name;
        EXPECT_EQ(meter->model().counters().DebitMode, c.debit) << c.name;
        EXPECT_GT(window.invalidations(), paints) << c.name;
        EXPECT_TRUE(boxes.shown().empty()) << c.name << ": Apply does not set the changed flag";
    }
}

TEST_F(DialogParamTest, ApplyRefusesWhatCannotBeATime) {
    // Hours stop at 32767, so 32768 is the first one too many, and 99999999999 does not fit 32
    // bits either. Minutes and seconds stop at 59. Letters are refused even after a valid digit,
    // as in "5x", instead of the 5 being taken.
    const std::vector<std::vector<const char*>> cases = {
        {"-1", "0", "0"},  {"1", "60", "0"}, {"1", "0", "60"},          {"32768", "0", "0"},
        {"abc", "0", "0"}, {"1", "5x", "0"}, {"99999999999", "0", "0"},
    };
    for (const auto& fields : cases) {
        boxes.clear();
        // Known values that add up to 35 hours. A refusal must leave both as they are, even when
        // two of the three fields were valid.
        metertest::Edit(*meter).counters().cumulativeTime = {3, 4, 5};
        metertest::Edit(*meter).counters().monthlyBalance = {31, 55, 55};
        bool stillUnlocked = false;
        runSetup([&](RecordingDialog& d) {
            d.click(setup::kPreset);
            d.type(setup::kUsedHours, fields[0]);
            d.type(setup::kUsedMinutes, fields[1]);
            d.type(setup::kUsedSeconds, fields[2]);
            d.click(setup::kApply);
            // The fields stay unlocked after a refusal, so the entry can be corrected and applied
            // again.
            stillUnlocked = d.control(setup::kApply)->enabled;
            d.close();
        });
        EXPECT_EQ(meter->model().counters().cumulativeTime, (meter::HmsTime{3, 4, 5})) << fields[0];
        EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{31, 55, 55}))
            << fields[0];
        EXPECT_TRUE(stillUnlocked) << fields[0];
        // One box is the refusal itself; closing afterwards adds no question.
        ASSERT_EQ(boxes.shown().size(), 1u) << fields[0];
        EXPECT_NE(lastBox().find("Nothing has been changed."), std::string::npos);
    }
}

// While a session runs the engine counts on underneath the dialog: neither Apply
// nor the save step takes the time used back to what the fields showed at opening.
TEST_F(DialogParamTest, TimeCountedWhileOpenIsNotRolledBack) {
    setCarrier(true);
    metertest::Edit(*meter).settings().Trigger = "<None>";
    metertest::Edit(*meter).settings().SeekAddress = 0;
    scheduler.advanceMs(2000);
    ASSERT_TRUE(meter->model().connected());
    metertest::Edit(*meter).counters().cumulativeTime = {1, 0, 0};
    boxes.queueAnswer(IDYES);
    runSetup([&](RecordingDialog& d) {
        scheduler.advanceMs(60000);  // a minute counted while the dialog is open
        d.click(setup::kPreset);
        // Nothing was typed, so the fields hold what they were filled with. Apply must not write
        // an older reading over the minute counted since opening.
        d.click(setup::kApply);
        EXPECT_GE(meter->model().counters().cumulativeTime.minutes, 0);
        EXPECT_EQ(meter->model().counters().cumulativeTime.hours, 1);
        // The clock ticks every 15 seconds, so up to one tick of the minute may not be counted
        // yet: 60 - 15 = 45.
        EXPECT_GE(meter::TotalSeconds(meter->model().counters().cumulativeTime), 3600 + 45);
        scheduler.advanceMs(60000);
        // Raises the allowance from 35 to 40 and makes Enter ask, so the queued Yes runs the save
        // step on top of the Apply.
        d.lineDown(setup::kHoursArrows);  // 40
        d.pressEnter();                   // Yes: the save step
    });
    // Two minutes less one tick, 120 - 15 = 105 seconds, on top of the first hour.
    EXPECT_GE(meter::TotalSeconds(meter->model().counters().cumulativeTime), 3600 + 105);
    const std::int32_t used = meter::TotalSeconds(meter->model().counters().cumulativeTime);
    // An exact comparison, unlike the time used: the balance must come from the new allowance and
    // the time counted up to now, 144000 seconds less the time used.
    EXPECT_EQ(meter::TotalSeconds(meter->model().counters().monthlyBalance), 40 * 3600 - used);
}

TEST_F(DialogParamTest, SaveStepWritesTheBillingKeysInItsOrder) {
    setKeys({"Service/iDayOfMonth=5", "Service/iMonthIndex=2", "Service/iYear=2026"});
    // Absent keys are appended in the order they are written.
    for (const char* k : {"iDayOfMonth", "iMonthIndex", "iHourPerMonth", "iDaysInMonth", "iYear"}) {
        // With the keys gone the dialog opens on its defaults. One step up on each control gives
        // 2, February and 1996, so they are day 1, January and 1995.
        platform::WritePrivateProfileString("Service", k, nullptr, "Kronodex.ini");
    }
    for (const char* k : {"nLeftHours", "nLeftMinutes", "nLeftSeconds", "DebitMode"}) {
        platform::WritePrivateProfileString("LeftTime", k, nullptr, "Kronodex.ini");
    }
    metertest::Edit(*meter).counters().cumulativeTime = {10, 20, 30};
    boxes.queueAnswer(IDYES);
    runSetup([&](RecordingDialog& d) {
        d.lineDown(setup::kDayArrows);    // 2
        d.lineDown(setup::kMonthArrows);  // February
        d.lineDown(setup::kYearArrows);   // 1996, a leap year
        d.pressEnter();
        EXPECT_TRUE(d.ended());
    });
    const auto& box = boxes.shown().at(0);
    EXPECT_EQ(box.text, "Parameters have changed...\nSave Before Exiting?");
    EXPECT_EQ(box.caption, "Warning!");
    EXPECT_EQ(box.ownerDialog, "DialogParam");  // on top of the dialog that asks
    // The second of the buttons Yes, No and Cancel is the default, so a further Enter would answer
    // No and save nothing.
    EXPECT_EQ(box.style,
              platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    // The day count follows from the other values: February 1996 has 29 days. The allowance was
    // not changed in the dialog but is written with the rest.
    EXPECT_EQ(section("Service"),
              "[Service]\niDayOfMonth=2\niMonthIndex=1\niHourPerMonth=35\niDaysInMonth=29\n"
              "iYear=1996\n");
    // The counters the allowance was applied to go with it, in the same rewrite:
    // 10:20:30 used and 24:39:30 left of 35 hours.
    EXPECT_EQ(section("LeftTime"),
              "[LeftTime]\nnLeftHours=24\nnLeftMinutes=39\nnLeftSeconds=30\nDebitMode=0\n");
    EXPECT_EQ(read("CumulTime", "nOrgHours") + ":" + read("CumulTime", "nOrgMinutes") + ":" +
                  read("CumulTime", "nOrgSeconds"),
              "10:20:30");
    const auto& s = meter->model().settings();
    // The model must hold the same five values as the file, so the engine goes on with them
    // without a new start.
    EXPECT_EQ(
        std::vector<int>({s.iDayOfMonth, s.iMonthIndex, s.iHourPerMonth, s.iDaysInMonth, s.iYear}),
        std::vector<int>({2, 1, 35, 29, 1996}));
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{24, 39, 30}));
    EXPECT_EQ(meter->model().months()[1].days, 29);  // closing sets February for the saved year
}

TEST_F(DialogParamTest, CancelStaysAsShownAndNoKeepsNothing) {
    metertest::Edit(*meter).settings().FreeTime = 1;
    metertest::Edit(*meter).settings().FromTo = 1;
    const std::string before = settings();
    // The answers are used up in this order, Cancel for the first Enter and No for the second.
    boxes.queueAnswer(IDCANCEL_BOX);
    boxes.queueAnswer(IDNO);
    runSetup([&](RecordingDialog& d) {
        // Switches from the From/To mode to Unlimited, which changes three flags at once. The No
        // below has to bring all three back.
        freeTimeDialog = [](meter::MeterModel& m) {
            metertest::Edit(m).settings().NoTimeLimit = 1;
            metertest::Edit(m).settings().FreeTime = 0;
            metertest::Edit(m).settings().FromTo = 0;
        };
        d.click(setup::kFreeTime);
        // Cancel returns to the dialog without undoing anything. The mode chosen in the free-time
        // dialog stays in the model until the visit is finally settled.
        d.pressEnter();  // Cancel
        EXPECT_FALSE(d.ended());
        // What the dialog shows and what is in force agree: Unlimited, locked.
        EXPECT_EQ(meter->model().settings().NoTimeLimit, 1);
        EXPECT_FALSE(d.control(setup::kHoursArrows)->enabled);
        EXPECT_EQ(d.text(setup::kHoursPerMonth), "744");
        d.pressEnter();  // No
        EXPECT_TRUE(d.ended());
    });
    // The free-time mode of before this visit, every flag of it.
    const auto& s = meter->model().settings();
    EXPECT_EQ(s.NoTimeLimit, 0);
    EXPECT_EQ(s.FreeTime, 1);
    EXPECT_EQ(s.FromTo, 1);
    EXPECT_EQ(settings(), before) << "No writes nothing";
}

// The free-time dialog is not opened, so No has no earlier mode to put back and must leave the
// flag alone. The box count at the end shows that the question was really asked.
TEST_F(DialogParamTest, NoWithoutTheFreeTimeDialogLeavesUnlimitedAsItWas) {
    metertest::Edit(*meter).settings().NoTimeLimit = 1;
    boxes.queueAnswer(IDNO);
    runSetup([&](RecordingDialog& d) {
        d.lineDown(setup::kMonthArrows);
        d.pressEnter();
    });
    EXPECT_EQ(meter->model().settings().NoTimeLimit, 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(DialogParamTest, OpensTheBackupOptionsAndEscapeDoesNothing) {
    runSetup([&](RecordingDialog& d) {
        d.click(setup::kBackupOptions);
        d.click(setup::kAlerts);
        // Escape neither ends the dialog nor raises a question. Enter then ends it, and as nothing
        // was changed no answer needs to be queued.
        d.pressEscape();
        EXPECT_FALSE(d.ended());
        d.pressEnter();
    });
    EXPECT_EQ(backupRuns, 1);
    EXPECT_EQ(alertsRuns, 1);
    // The dialog must have ended by its own Enter, not by being closed from outside after the
    // script ran out.
    EXPECT_FALSE(lastSetup().closedByHost);
}

// A damaged settings file: the dialog opens and the arrows walk every value back.
TEST_F(DialogParamTest, OutOfRangeValuesOpenAndWalkBackIntoRange) {
    struct Case {
        const char* key;
        int arrows;
        bool down;
        int field;
        const char* opened;
        const char* stepped;
    };
    // Numbers open as they stand in the file, while a month index without a name shows as January
    // and steps on from there. One step lands in range: hours above 500 go down to 500 or wrap up
    // to 1, and 0 goes to 1 or 500. Day 99 drops to 31, and years come back to the nearer end,
    // 9999 or 1970.
    const Case cases[] = {
        {"iHourPerMonth=9999", setup::kHoursArrows, true, setup::kHoursPerMonth, "9999", "500"},
        {"iHourPerMonth=9999", setup::kHoursArrows, false, setup::kHoursPerMonth, "9999", "1"},
        {"iHourPerMonth=0", setup::kHoursArrows, false, setup::kHoursPerMonth, "0", "1"},
        {"iHourPerMonth=0", setup::kHoursArrows, true, setup::kHoursPerMonth, "0", "500"},
        {"iMonthIndex=40", setup::kMonthArrows, false, setup::kMonth, "January", "February"},
        {"iDayOfMonth=99", setup::kDayArrows, true, setup::kDay, "99", "31"},
        {"iDayOfMonth=0", setup::kDayArrows, false, setup::kDay, "0", "1"},
        {"iYear=32767", setup::kYearArrows, false, setup::kYear, "32767", "9999"},
        {"iYear=-5", setup::kYearArrows, true, setup::kYear, "-5", "1970"},
    };
    for (const Case& c : cases) {
        writeCurrentSettings();
        setKeys({std::string("Service/") + c.key});
        std::string opened, stepped;
        runSetup([&](RecordingDialog& d) {
            opened = d.text(c.field);
            // down picks the lowering arrow, which is lineUp.
            c.down ? d.lineUp(c.arrows) : d.lineDown(c.arrows);
            stepped = d.text(c.field);
            d.close();
        });
        EXPECT_EQ(opened, c.opened) << c.key;
        EXPECT_EQ(stepped, c.stepped) << c.key;
    }
}

}  // namespace

namespace {

// With the real free-time dialog: Unlimited there locks the allowance here.
TEST_F(DialogParamTest, TheFreeTimeDialogSwitchesUnlimited) {
    namespace option2 = meter::resources::option2ids;
    // Scripts are queued by dialog name, so this one can be queued first although its dialog opens
    // second. It waits until the click on the free-time button.
    dialogs.queueScript("DialogOption2", [](RecordingDialog& d) {
        ASSERT_TRUE(d.click(option2::kUnlimited));
        d.click(option2::kOk);
    });
    dialogs.queueScript("DialogParam", [&](RecordingDialog& d) {
        d.click(setup::kFreeTime);
        EXPECT_EQ(meter->model().settings().NoTimeLimit, 1);
        EXPECT_FALSE(d.control(setup::kHoursArrows)->enabled);
        EXPECT_EQ(d.text(setup::kHoursPerMonth), "744");  // March
        d.close();
    });
    meter::RunDialogParam(meter->model());
    // The names come in the order of opening, which proves that the real dialog was opened from
    // within this one.
    EXPECT_EQ(dialogs.names(), (std::vector<std::string>{"DialogParam", "DialogOption2"}));
}

// No on leaving puts the free-time mode back as it was before the first opening
// of the free-time dialog, every flag of it, however often it was opened.
TEST_F(DialogParamTest, NoPutsTheModeOfBeforeTheFirstOpeningBack) {
    namespace option2 = meter::resources::option2ids;
    // The four flags that make up the free-time mode. The defaulted comparison covers all of them,
    // so one flag left behind is enough to fail.
    struct Mode {
        std::int16_t NoTimeLimit, FreeTime, FromTo, Daily;
        bool operator==(const Mode&) const = default;
    };
    struct Case {
        const char* name;
        Mode before;
        std::vector<std::vector<int>> openings;  // the clicks of each opening
    };
    // Two openings in a row tell the first state from the last. The first case goes from Normal
    // over Unlimited to From/To; No must restore all zeros, not the Unlimited that was in force
    // when the dialog opened the second time.
    const Case cases[] = {
        {"Normal, then Unlimited, then From/To",
         {0, 0, 0, 0},
         {{option2::kUnlimited}, {option2::kFreeTime, option2::kFromTo}}},
        {"Unlimited, then Daily, then Unlimited again",
         {1, 0, 0, 0},
         {{option2::kFreeTime, option2::kDaily}, {option2::kUnlimited}}},
        {"From/To, then Unlimited, then Normal",
         {0, 1, 1, 0},
         {{option2::kUnlimited}, {option2::kNormal}}},
        {"Normal, then From/To only (an arrow asks the question)",
         {0, 0, 0, 0},
         {{option2::kFreeTime, option2::kFromTo}}},
    };
    for (const Case& c : cases) {
        {
            auto edit = metertest::Edit(*meter);
            auto& s = edit.settings();
            s.NoTimeLimit = c.before.NoTimeLimit;
            s.FreeTime = c.before.FreeTime;
            s.FromTo = c.before.FromTo;
            s.Daily = c.before.Daily;
        }
        for (const auto& clicks : c.openings) {
            // The clicks are captured by value, because the script runs only after this loop is
            // over and its loop variable is gone.
            dialogs.queueScript("DialogOption2", [clicks](RecordingDialog& d) {
                for (const int id : clicks) {
                    ASSERT_TRUE(d.click(id));
                }
                d.click(option2::kOk);
            });
        }
        const std::size_t boxesBefore = boxes.shown().size();
        boxes.queueAnswer(IDNO);
        dialogs.queueScript("DialogParam", [&](RecordingDialog& d) {
            // The day step makes sure that Enter asks the question, whatever the free-time
            // openings changed.
            d.lineDown(setup::kDayArrows);
            // One click for each queued script. Each opening uses up the next one, so the two
            // numbers have to agree.
            for (std::size_t i = 0; i < c.openings.size(); ++i) {
                d.click(setup::kFreeTime);
            }
            d.pressEnter();
            EXPECT_TRUE(d.ended()) << c.name;
        });
        meter::RunDialogParam(meter->model());
        // The boxes are not cleared between the cases, so the check is for one more than before.
        EXPECT_EQ(boxes.shown().size(), boxesBefore + 1) << c.name;
        const auto& s = meter->model().settings();
        EXPECT_EQ((Mode{s.NoTimeLimit, s.FreeTime, s.FromTo, s.Daily}), c.before) << c.name;
    }
}

}  // namespace

namespace {

// An allowance from a damaged file may be negative: the balance saturates.
TEST_F(DialogParamTest, ApplyNeverWrapsTheBalance) {
    // The lowest value 16 bits can hold. Less the 32767 hours and 59 minutes typed below, the
    // balance would be more than 65535 hours over, twice what the hours can hold.
    setKeys({"Service/iHourPerMonth=-32768"});
    runSetup([&](RecordingDialog& d) {
        d.click(setup::kPreset);
        d.type(setup::kUsedHours, "32767");
        d.type(setup::kUsedMinutes, "59");
        d.click(setup::kApply);
        d.close();
    });
    // The balance stops at the largest time that can be shown, and the debit flag still says that
    // it is over the allowance. Wrapping round could have shown a small or negative figure
    // instead.
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{32767, 59, 59}));
    EXPECT_EQ(meter->model().counters().DebitMode, 1);
}

// Yes with fields that cannot be a time saves nothing and stays open to mend them.
TEST_F(DialogParamTest, SavingRefusedFieldsStaysOpen) {
    const std::string before = settings();
    boxes.queueAnswer(IDYES);
    runSetup([&](RecordingDialog& d) {
        // The day change gives Enter something to ask about. It is valid in itself but must not be
        // saved either, since 75 minutes are refused and the save is all or nothing.
        d.lineDown(setup::kDayArrows);
        d.click(setup::kPreset);
        d.type(setup::kUsedMinutes, "75");
        d.pressEnter();
        EXPECT_FALSE(d.ended());
        d.close();
    });
    // The first box is the question, the second the refusal. Closing the window afterwards asks
    // nothing more.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(boxes.shown()[1].text.find("Nothing has been changed."), std::string::npos);
    EXPECT_EQ(settings(), before);
}

}  // namespace
