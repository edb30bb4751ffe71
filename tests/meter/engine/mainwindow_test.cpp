// The meter's window: start-up, close, the system menu, Stay On Top, the
// readout and the main display's timer period.
#include <gtest/gtest.h>

#include <algorithm>

#include "meter/engine/meter.h"
#include "meter/engine/recovery.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"

using namespace platform;
using meter::Meter;

namespace metertest {

namespace {

// Drives a meter through WM_CREATE, WM_CLOSE, WM_QUERYENDSESSION and menu choices in virtual time,
// and judges it by the boxes shown, the timers running, the settings file and the log. Settings
// have to be written before the start, because start-up reads them, and an answer has to be queued
// before the close that asks for it. Tests that start more than once need a fresh run each time:
// they either call startNewRun() on the shared scheduler or build the meter by hand on a
// VirtualScheduler of their own.
TEST_F(MeterTest, StartUpRecordsItselfStartsTimersAndClearsTheLogOnTime) {
    writeCurrentSettings("[LastLogON]\nTime=818020752\n");
    start();
    // hwnd holds the 4242 that services() passes in for as long as the meter runs; the tests that
    // close the meter expect 0 in its place.
    EXPECT_EQ(read("Special", "hwnd"), "4242");
    EXPECT_EQ(read("LastLogON", "Time"), "0");
    // The file counts ports from 1 and portIndex counts from 0, so COM1 is stored as 1 and held as
    // 0.
    EXPECT_EQ(read("Comm Port", "nComPort"), "1");
    EXPECT_EQ(meter->model().settings().portIndex, 0);
    EXPECT_EQ(scheduler.timerPeriod(meter::kClockTimer), 15000u);
    EXPECT_EQ(scheduler.timerPeriod(meter::kDetectTimer), 1000u);
    EXPECT_FALSE(scheduler.timerActive(meter::kSeekTimer));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(dialogs.runs().empty());
    EXPECT_TRUE(window.isTopmost());  // StayOnTop defaults to 1
}

TEST_F(MeterTest, NoSettingsFileStartsAFiftyHourPeriodToday) {
    start();
    ASSERT_EQ(boxes.shown().size(), 2u);  // the reset, then the modem search's warning
    EXPECT_EQ(boxes.shown()[1].text.substr(0, 36), "Kronodex\xC2\xA9 could not find your MODEM");
    EXPECT_EQ(boxes.shown()[0].caption, "Message from Kronodex\xC2\xA9");
    EXPECT_EQ(boxes.shown()[0].text,
              "Your INTERNET monthly hour log has been reset to a full allowance of 50 "
              "hours.\n\n(Use SETUP to modify if necessary...)");
    // The reset notice is shown without an owner window, unlike the timer failure box in the next
    // test.
    EXPECT_FALSE(boxes.shown()[0].owned);
    EXPECT_EQ(meter->model().counters().monthlyBalance, (meter::HmsTime{50, 0, 0}));
    // The new period starts on the fixture clock's day, 10 March 2026. Months count from 0 as in
    // std::tm, so March is 2, and 31 is the length of March.
    EXPECT_EQ(read("Service", "iDayOfMonth"), "10");
    EXPECT_EQ(read("Service", "iMonthIndex"), "2");
    EXPECT_EQ(read("Service", "iYear"), "2026");
    EXPECT_EQ(read("Service", "iDaysInMonth"), "31");
    EXPECT_EQ(read("LeftTime", "DebitMode"), "0");
    EXPECT_EQ(read("Comm Port", "nComPort"), "<absent>");  // 99 is never stored
}

TEST_F(MeterTest, TimersThatCannotBeHadAreReportedAndStartUpGoesOn) {
    struct Case {
        const char* name;
        std::vector<unsigned> failing;
    };
    const Case cases[] = {
        {"both", {meter::kClockTimer, meter::kDetectTimer}},
        {"the clock alone", {meter::kClockTimer}},
        {"detection alone", {meter::kDetectTimer}},
    };
    for (const Case& c : cases) {
        writeCurrentSettings();
        boxes.clear();
        // The failures have to be set before WM_CREATE asks for the timers, so each case gets a
        // scheduler of its own.
        VirtualScheduler run{clock};
        for (const unsigned id : c.failing) {
            run.setTimerFails(id);
        }
        // services() would bind the fixture's scheduler, so the services are listed here with run
        // in its place; withLog() still points the log into the test's folder.
        meter = std::make_unique<Meter>(withLog(meter::MeterServices{
            clock, run, window, boxes, dialogs, serial, windows, hosts, 4242}));
        run.setTarget(meter.get());
        meter->dispatch(WM_CREATE, 0, 0);
        // One box is expected even where both timers fail.
        ASSERT_EQ(boxes.shown().size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown()[0].text, "No More Timers Left!") << c.name;
        EXPECT_EQ(boxes.shown()[0].caption, "Message Internet Tickwork") << c.name;
        EXPECT_EQ(boxes.shown()[0].style, MB_OK | MB_ICONEXCLAMATION) << c.name;
        EXPECT_TRUE(boxes.shown()[0].owned) << c.name;
        for (const unsigned id : {meter::kClockTimer, meter::kDetectTimer}) {
            // A timer that was not made to fail must still be running: losing the clock does not
            // cost the detection, nor the other way round.
            const bool fails = std::count(c.failing.begin(), c.failing.end(), id) != 0;
            EXPECT_EQ(run.timerActive(id), !fails) << c.name << ": timer " << id;
        }
        // The settings written for the case hold no LastLogON section, so a 0 here shows that
        // start-up went on and wrote it after the failure.
        EXPECT_EQ(read("LastLogON", "Time"), "0") << c.name;
    }
}

// The modem found on COM4 by the first start's search is stored; the next start
// sweeps the ports but probes none, and reads the carrier on COM4.
TEST_F(MeterTest, AModemFoundOnCom4IsStoredAndNotSearchedForAgain) {
    writeCurrentSettings("[Status]\nSeekAddress=0\n");
    // Replaces the nComPort=1 that writeCurrentSettings() has just written, since a known port
    // would keep the search from running.
    setKeys({"Comm Port/nComPort=99"});
    const auto modem = ScriptedSerialPorts::answering("OK\r\n", 0, false);
    // The three ports before the modem give no answer, so the search has to go past them to reach
    // COM4.
    for (int n = 1; n <= 3; ++n) {
        serial.setPort(n, ScriptedSerialPorts::silent());
    }
    serial.setPort(4, modem);
    start();
    EXPECT_EQ(read("Comm Port", "nComPort"), "4");
    EXPECT_EQ(meter->model().settings().portIndex, 3);
    // Ends the first run without a question, so no answer needs to be queued.
    meter->dispatch(WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(read("Comm Port", "nComPort"), "4") << "the close keeps it";

    // Forgets the probes of the first start, which did write to the ports; the loop below must see
    // the calls of the second start alone.
    serial.clearCalls();
    scheduler.startNewRun();
    start();
    for (const auto& call : serial.calls()) {
        EXPECT_NE(call.kind, ScriptedSerialPorts::Call::kWrite) << "COM" << call.port << " probed";
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(meter->model().settings().portIndex, 3);
    // The carrier comes up after start-up, so it takes the next one-second detection tick to
    // notice it.
    serial.setCarrier(4, true);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(meter->model().connected()) << "the carrier is read on COM4";
}

// The start-up search serves the carrier test alone: where no carrier is read
// no port is probed and nothing is asked, and the timers run at once.
TEST_F(MeterTest, TheModemIsSearchedAndAskedForOnlyWhereTheCarrierIsRead) {
    struct Case {
        const char* keys;
        bool searched;
    };
    // Reading the carrier takes both CarrierDetect=1 and a trigger that is not a network
    // interface. The second case takes away the first condition and the third case the other.
    const Case cases[] = {
        {"CarrierDetect=1\nTrigger=Connected to Internet\n", true},
        {"CarrierDetect=0\nTrigger=Connected to Internet\n", false},
        {"CarrierDetect=1\nTrigger=<interface ppp0>\n", false},
    };
    for (const Case& c : cases) {
        writeCurrentSettings(std::string("[Status]\n") + c.keys);
        setKeys({"Comm Port/nComPort=99"});
        // A silent port makes a search end without a modem, which is what brings up the warning in
        // the first case.
        serial.setPort(1, ScriptedSerialPorts::silent());
        serial.clearCalls();
        boxes.clear();
        scheduler.startNewRun();
        start();
        // A write to a port is the mark of a probe; other calls on the ports do not count as one.
        const bool probed = std::any_of(
            serial.calls().begin(), serial.calls().end(),
            [](const auto& call) { return call.kind == ScriptedSerialPorts::Call::kWrite; });
        EXPECT_EQ(probed, c.searched) << c.keys;
        if (c.searched) {
            ASSERT_EQ(boxes.shown().size(), 1u) << c.keys;
            EXPECT_EQ(boxes.shown()[0].caption, "Warning");
            EXPECT_EQ(boxes.shown()[0].text.substr(0, 36),
                      "Kronodex\xC2\xA9 could not find your MODEM");
        } else {
            EXPECT_TRUE(boxes.shown().empty()) << c.keys;
            EXPECT_EQ(meter->model().settings().nComPort, 99) << c.keys;
        }
        // A search that finds nothing leaves no port key in the file, while a start that does not
        // search leaves the 99 as it was.
        EXPECT_EQ(read("Comm Port", "nComPort"), c.searched ? "<absent>" : "99") << c.keys;
        EXPECT_EQ(scheduler.timerPeriod(meter::kDetectTimer), 1000u) << c.keys;
        // Closes this case's meter before the next case writes new settings and starts a new run.
        meter->dispatch(WM_QUERYENDSESSION, 0, 0);
    }
}

TEST_F(MeterTest, SystemMenuReadsInItsOrder) {
    writeCurrentSettings();
    start();
    std::vector<std::string> texts;
    for (const auto& item : window.systemMenu().items()) {
        texts.push_back(item.separator ? "-" : item.text);
    }
    // The same list as with a history window, less the history item: About follows Status
    // directly.
    EXPECT_EQ(texts, (std::vector<std::string>{"&Restore (Main Screen)", "&Move", "&Size", "-",
                                               "&Open (Maximize)", "-", "&Close", "-",
                                               "S&witch To...", "-", "&Stay On Top", "-",
                                               "S&tatus...", "&About Kronodex\xC2\xA9 ..."}));
}

TEST_F(MeterTest, StayOnTopToggleAndMenuTable) {
    writeCurrentSettings("[Status]\nStayOnTop=0\n");
    start();
    EXPECT_FALSE(window.isTopmost());
    // Looks the item up anew on each call and returns a copy, because its text and check mark are
    // brought up to date when the menu opens. That is why openMenu() comes before the checks on
    // the item.
    const auto item = [&] { return *window.systemMenu().find(meter::kCommandStayOnTop); };
    window.openMenu();
    EXPECT_FALSE(item().checked);

    EXPECT_TRUE(window.choose(meter::kCommandStayOnTop));
    window.openMenu();
    EXPECT_TRUE(window.isTopmost());
    EXPECT_TRUE(item().checked);
    EXPECT_EQ(item().text, "&Stay On Top");

    // The setup dialog's "Session Only": topmost now, not at the next start.
    metertest::Edit(*meter).settings().StayOnTop = 0;
    window.openMenu();
    EXPECT_EQ(item().text, "&Stay On Top (Session Only)");
    EXPECT_TRUE(item().checked);

    // The choice goes by the window's state, not by the stored setting: StayOnTop is already 0
    // here, yet the window is topmost, so choosing the item takes it down.
    EXPECT_TRUE(window.choose(meter::kCommandStayOnTop));
    window.openMenu();
    EXPECT_FALSE(window.isTopmost());
    EXPECT_FALSE(item().checked);
    EXPECT_EQ(item().text, "&Stay On Top");

    EXPECT_TRUE(window.choose(meter::kCommandStayOnTop));
    meter->dispatch(WM_QUERYENDSESSION, 0, 0);
    // The file started with StayOnTop=0, so the 1 comes from the last choice in the menu, saved by
    // the close.
    EXPECT_EQ(read("Status", "StayOnTop"), "1");
}

TEST_F(MeterTest, DecliningTheCloseChangesNothing) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(2);  // "<None>" without carrier test: a session runs
    ASSERT_TRUE(meter->model().connected());
    // Copies of both files from before the question, so that a LOGOFF entry or a saved key written
    // ahead of the answer would show up as a difference.
    const std::string logBefore = log();
    const std::string settingsBefore = settings();
    boxes.queueAnswer(IDNO);
    // For WM_CLOSE a result of 1 means that the close was declined; the confirmed close in the
    // next test returns 0.
    EXPECT_EQ(meter->dispatch(WM_CLOSE, 0, 0), 1);
    EXPECT_EQ(boxes.shown().back().text,
              "Your Internet Sessions will no longer be logged!\nClose anyway?");
    EXPECT_EQ(boxes.shown().back().caption, "Warning");
    EXPECT_EQ(boxes.shown().back().style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(log(), logBefore);
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_FALSE(scheduler.quitCode());
    scheduler.advanceSeconds(30);
    // By now 32 s have passed since the start. The latest 15-second tick fell at 30 s and the
    // session began at 1 s, so 29 s are counted; the remaining 2 s wait for the next tick.
    EXPECT_EQ(meter->model().counters().presentSession.seconds, 29);  // still counting
}

TEST_F(MeterTest, ConfirmedCloseLogsOffSavesEverythingAndQuits) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(76);  // LOGON at 1 s; the close counts the last second too
    boxes.queueAnswer(IDYES);
    EXPECT_EQ(meter->dispatch(WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(scheduler.quitCode(), 0);
    EXPECT_FALSE(scheduler.timerActive(meter::kClockTimer));
    EXPECT_FALSE(scheduler.timerActive(meter::kDetectTimer));
    // The clock starts at 12:00:00, so 76 s later it is 12:01:16. The session began at 12:00:01
    // and lasted 75 s, which is 00:01:15. The last tick fell at 75 s, so the close itself has to
    // add the final second.
    EXPECT_NE(log().find("LOGOFF -> Tue Mar 10 12:01:16 2026      (00:01:15)"), std::string::npos);
    EXPECT_EQ(read("Special", "hwnd"), "0");
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
    // Every key the close saves is there.
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>>{
             {"CumulTime", "nHours"},      {"CumulTime", "nMinutes"},
             {"CumulTime", "nSeconds"},    {"CumulTime", "nOrgHours"},
             {"CumulTime", "nOrgMinutes"}, {"CumulTime", "nOrgSeconds"},
             {"LeftTime", "nLeftHours"},   {"LeftTime", "nLeftMinutes"},
             {"LeftTime", "nLeftSeconds"}, {"Status", "StayOnTop"},
             {"Status", "SeekAddress"},    {"LeftTime", "DebitMode"},
             {"Status", "NoTimeLimit"},    {"Status", "FromTo"},
             {"Status", "Daily"},          {"Status", "ShowPresent"},
             {"Status", "Trigger"},        {"Status", "Trigger2"},
             {"Status", "CarrierDetect"},  {"Status", "FreeTime"},
             {"Status", "nRecentDay"},     {"Status", "Backup"},
             {"Service", "FromHour"},      {"Service", "FromMinute"},
             {"Service", "ToHour"},        {"Service", "ToMinute"},
             {"Service", "DailyHour"},     {"Service", "DailyMinute"}}) {
        // read() gives "<absent>" for a missing key, so this checks that the key is there,
        // whatever its value.
        EXPECT_NE(read(section, key), "<absent>") << section << "/" << key;
    }
    EXPECT_EQ(read("CumulTime", "nMinutes"), "1");
    EXPECT_EQ(read("CumulTime", "nSeconds"), "15");  // the 75 s the LOGOFF records
    EXPECT_EQ(read("Status", "nRecentDay"), "10");
    // A second close request (say, a signal during the save) does nothing more.
    const std::string saved = settings();
    meter->dispatch(WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(settings(), saved);
}

TEST_F(MeterTest, SavedFileMatchesTheGoldenLayout) {
    start();  // no settings file: the reset writes the Service keys and counters first
    boxes.queueAnswer(IDYES);
    meter->dispatch(WM_CLOSE, 0, 0);
    // Compares the whole file, so the order of sections and keys and the blank lines between them
    // count too: a key that is added, dropped or saved in another order fails here. There is no
    // Comm Port section because the search found no modem.
    EXPECT_EQ(settings(),
              "[Special]\nhwnd=0\n\n"
              "[Service]\niDayOfMonth=10\niMonthIndex=2\niDaysInMonth=31\niYear=2026\n"
              "FromHour=0\nFromMinute=0\nToHour=0\nToMinute=0\nDailyHour=0\nDailyMinute=0\n\n"
              "[LeftTime]\nDebitMode=0\nnLeftHours=50\nnLeftMinutes=0\nnLeftSeconds=0\n\n"
              "[CumulTime]\nnHours=0\nnMinutes=0\nnSeconds=0\nnOrgHours=0\nnOrgMinutes=0\n"
              "nOrgSeconds=0\n\n"
              "[LastLogON]\nTime=0\nBackupTime=0\n\n"
              "[Status]\nStayOnTop=1\nSeekAddress=1\nNoTimeLimit=0\nFromTo=0\nDaily=0\n"
              "ShowPresent=0\nTrigger=<None>\nTrigger2=<None>\nCarrierDetect=1\nFreeTime=0\n"
              "nRecentDay=10\nBackup=5\n");
}

TEST_F(MeterTest, EndOfSessionClosesWithoutAsking) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(5);
    // For WM_QUERYENDSESSION a result of 1 agrees to the end of the session, the opposite of what
    // 1 means for WM_CLOSE.
    EXPECT_EQ(meter->dispatch(WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(scheduler.quitCode(), 0);
    EXPECT_NE(log().find("LOGOFF"), std::string::npos);
    EXPECT_EQ(read("Special", "hwnd"), "0");
}

// The end of the session arriving while start-up shows something: start-up
// ends what it shows, finishes without probing or asking, and the close then
// saves what was loaded.
TEST_F(MeterTest, EndOfSessionDuringStartUpClosesOnceStartUpHasFinished) {
    struct Case {
        const char* name;
        std::string shownWhenItComes;  // the caption of the box, or "recovery" (the prompt)
        std::string settings;
        std::string nLeftHours;  // as the close saves it
        bool loggedOff;          // the interrupted session got its estimated LOGOFF
    };
    // A 31-day period from 1 January has run out by 10 March, so start-up resets it. The allowance
    // of 40 hours differs from the 12 hours left in kept, so nLeftHours tells whether the reset
    // took place.
    const std::string over =
        "[Service]\niDayOfMonth=1\niMonthIndex=0\niYear=2026\niDaysInMonth=31\n"
        "iHourPerMonth=40\n";
    // A period from 1 March still runs on the 10th, so nothing is reset and the 12 hours stay.
    const std::string running =
        "[Service]\niDayOfMonth=1\niMonthIndex=2\niYear=2026\niDaysInMonth=31\n";
    // Left out of the modem warning case, so that start-up has to search for a port.
    const std::string modem = "[Comm Port]\nnComPort=1\n";
    // Backup=7 and StayOnTop=0 differ from the 5 and 1 that a start without a file saves, so
    // finding them after the close shows that the loaded values were saved, not the defaults.
    const std::string kept = "[Status]\nBackup=7\nStayOnTop=0\n[LeftTime]\nnLeftHours=12\n";
    // A session that began on 9 March at 20:00 and was last backed up at 21:00, with no LOGOFF
    // recorded.
    const std::string interrupted = "[LastLogON]\nTime=" + std::to_string(Local(2026, 3, 9, 20)) +
                                    "\nBackupTime=" + std::to_string(Local(2026, 3, 9, 21)) + "\n";
    const std::string resetCaption = "Message from Kronodex\xC2\xA9";
    const Case cases[] = {
        {"the month-reset notice", resetCaption, over + modem + kept, "40", false},
        {"the reset notice after a run that ended in a session", resetCaption,
         over + modem + kept + interrupted, "40", true},
        {"the modem warning", "Warning", running + kept, "12", false},
        {"the recovery prompt", "recovery", running + modem + kept + interrupted, "12", true},
    };
    for (const auto& c : cases) {
        // Each case starts without a log, so a LOGOFF found at the end was written by that case.
        std::filesystem::remove(dir.path() / "Kronodex.DAT");
        writeSettings(c.settings);
        boxes.clear();
        serial.clearCalls();
        int requests = 0;
        std::size_t portCallsAtRequest = 0;
        const auto endTheSession = [&] {
            ++requests;
            // Remembers how many port calls had been made when the request came; an equal count
            // after start-up shows that no port was touched from then on.
            portCallsAtRequest = serial.calls().size();
            EXPECT_EQ(meter->dispatch(WM_QUERYENDSESSION, 0, 0), 1) << c.name;
        };
        // Sends the request from inside the box, while start-up is still waiting for it, and only
        // for the caption this case names.
        boxes.setWhileShown([&](const std::string& caption) {
            if (caption == c.shownWhenItComes) {
                endTheSession();
            }
        });
        VirtualScheduler run{clock};  // each start a run of its own, with its own quit
        meter = std::make_unique<Meter>(withLog(meter::MeterServices{
            clock, run, window, boxes, dialogs, serial, windows, hosts, 4242}));
        run.setTarget(meter.get());
        // The prompt, as a dialog would, hears that it is to end unanswered.
        int prompts = 0;
        meter->runRecovery = [&](meter::MeterModel& m, const meter::InterruptedSession&) {
            ++prompts;
            metertest::HeardState prompt;
            // The listener lives on this function's stack, so it has to be removed again before
            // the function returns.
            m.addListener(prompt);
            endTheSession();
            m.removeListener(prompt);
            EXPECT_TRUE(prompt.sessionEnded) << c.name;
            // Returns false because the prompt was ended without an answer.
            return false;
        };
        meter->dispatch(WM_CREATE, 0, 0);
        // The callback refers to locals of this pass of the loop, so it is taken off before they
        // go out of scope.
        boxes.setWhileShown(nullptr);

        EXPECT_EQ(requests, 1) << c.name;
        EXPECT_TRUE(meter->closed()) << c.name;
        EXPECT_EQ(run.quitCode(), 0) << c.name;
        EXPECT_FALSE(run.timerActive(meter::kClockTimer)) << c.name;
        // The recovery prompt is a callback and not a message box, so that case expects no box at
        // all; the others expect just the one that was up when the request came.
        EXPECT_EQ(boxes.shown().size(), c.shownWhenItComes == "recovery" ? 0u : 1u)
            << c.name << ": nothing shown after the request";
        // The second case has an interrupted session too, but the request arrives during the reset
        // notice, so the prompt is not run; the session still gets its LOGOFF.
        EXPECT_EQ(prompts, c.shownWhenItComes == "recovery" ? 1 : 0) << c.name;
        EXPECT_EQ(serial.calls().size(), portCallsAtRequest) << c.name << ": probed after it";
        EXPECT_EQ(read("LeftTime", "nLeftHours"), c.nLeftHours) << c.name;
        EXPECT_EQ(read("Status", "Backup"), "7") << c.name;
        EXPECT_EQ(read("Status", "StayOnTop"), "0") << c.name;
        EXPECT_EQ(read("Service", "iMonthIndex"), "2") << c.name << ": the next start resets";
        EXPECT_EQ(read("Special", "hwnd"), "0") << c.name;
        EXPECT_EQ(read("LastLogON", "BackupTime"), "0") << c.name;
        // The estimate lies 3:30 after the last backup at 21:00, which is half of 7 minutes, with
        // Backup=7 in the settings. That gives 21:03:30, and 01:03:30 since the start at 20:00.
        EXPECT_EQ(
            log().find("LOGOFF -> Mon Mar 09 21:03:30 2026      (01:03:30)") != std::string::npos,
            c.loggedOff)
            << c.name << ": " << log();
    }
}

// No one may be there to answer a box at the end of the session: a failure is
// said on standard error and in a desktop notification, and the close finishes.
TEST_F(MeterTest, EndOfSessionReportsFailuresWithoutABox) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(5);
    ASSERT_TRUE(meter->model().connected());
    // The log has to work until the session is running; putting a directory in its place
    // afterwards makes the LOGOFF the write that fails.
    std::filesystem::remove(dir.path() / "Kronodex.DAT");
    std::filesystem::create_directory(dir.path() / "Kronodex.DAT");  // cannot be opened to write
    testing::internal::CaptureStderr();
    EXPECT_EQ(meter->dispatch(WM_QUERYENDSESSION, 0, 0), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.shown().empty());
    // The cause comes first, then the message the box would have shown.
    EXPECT_NE(said.find(std::string(program_invocation_short_name) +
                        ": Cannot open data log file! Entries won't be logged. :-(\n"),
              std::string::npos)
        << said;
    ASSERT_EQ(notifications.shown().size(), 1u);
    EXPECT_EQ(notifications.shown()[0].summary, "Message from Kronodex\xC2\xA9");
    EXPECT_EQ(notifications.shown()[0].body,
              "Cannot open data log file!\nEntries won't be logged. :-(");
    EXPECT_EQ(scheduler.quitCode(), 0);
    EXPECT_EQ(read("Special", "hwnd"), "0");
}

TEST_F(MeterTest, OpeningTheIconRunsTheMainDisplayWithOneSecondTicks) {
    writeCurrentSettings();
    start();
    // These start with values the checks below would reject, so a callback that did not run cannot
    // pass for one that saw the right state.
    unsigned periodInside = 0;
    bool enabledInside = true;
    int runs = 0;
    meter->runMainDisplay = [&](meter::MeterModel&) {
        ++runs;
        periodInside = scheduler.timerPeriod(meter::kClockTimer);
        enabledInside = window.isEnabled();
        // Only the first run tries to open the display again; runs would go past 1 if the second
        // request were served while the display is up.
        if (runs == 1) {
            EXPECT_FALSE(window.open()) << "the window ignores the user meanwhile";
            windowEvents->requestOpen();  // and the meter a request that came anyway
            scheduler.runPending();
        }
    };
    EXPECT_TRUE(window.open());
    EXPECT_EQ(runs, 0);  // posted, not run inside the request
    scheduler.runPending();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(periodInside, 1000u);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(window.isEnabled());
    // When the display closes, the clock goes back from one-second ticks to its 15-second period.
    EXPECT_EQ(scheduler.timerPeriod(meter::kClockTimer), 15000u);
    EXPECT_TRUE(meter->sessionClock().chargingToBeTold());
    // Restore and Open (Maximize) from the menu do the same.
    EXPECT_TRUE(window.choose(SC_RESTORE));
    // A menu choice posts the opening just as window.open() does, so it takes runPending() to run
    // it.
    scheduler.runPending();
    EXPECT_TRUE(window.choose(SC_MAXIMIZE));
    scheduler.runPending();
    EXPECT_EQ(runs, 3);
}

TEST_F(MeterTest, MenuCommandsForAboutStatusAndClose) {
    writeCurrentSettings();
    start();
    std::vector<std::string> ran;
    // The callbacks are set after start(), so the meter has to look them up when the command
    // arrives. They run inside choose(), without runPending(), unlike the main display.
    meter->runAbout = [&](meter::MeterModel&) { ran.push_back("about"); };
    meter->runStatus = [&](meter::MeterModel&) { ran.push_back("status"); };
    EXPECT_TRUE(window.choose(meter::kCommandAbout));
    EXPECT_TRUE(window.choose(meter::kCommandStatus));
    EXPECT_EQ(ran, (std::vector<std::string>{"about", "status"}));
    EXPECT_TRUE(window.choose(SC_MOVE));
    EXPECT_EQ(window.moves(), 1);
    EXPECT_FALSE(window.choose(SC_MINIMIZE)) << "removed from the menu";
    // Declines the question that Close asks, so the meter stays open for the last check.
    boxes.queueAnswer(IDNO);
    EXPECT_TRUE(window.choose(SC_CLOSE));
    EXPECT_EQ(boxes.shown().back().caption, "Warning");
    EXPECT_FALSE(meter->closed());
}

TEST_F(MeterTest, ReadoutPaintsTwoLinesGreenAndRedInDebit) {
    // nRecentDay matches the clock's day, 10 March, so the stored 1 h 2 min still belongs to today
    // and shows on the first line.
    writeCurrentSettings(
        "[LeftTime]\nnLeftHours=12\nnLeftMinutes=34\n[CumulTime]\nnHours=1\n"
        "nMinutes=2\n[Status]\nnRecentDay=10\n");
    start();
    auto drawn = window.paint();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "01:02");  // the daily session
    EXPECT_EQ(drawn[0].x, 0);
    EXPECT_EQ(drawn[0].y, 1);
    EXPECT_EQ(drawn[0].textColor, (Rgb{0, 255, 0}));
    EXPECT_EQ(drawn[1].text, "12:34");
    EXPECT_EQ(drawn[1].y, 20);
    EXPECT_EQ(drawn[1].textColor, (Rgb{0, 255, 0}));

    // Switches the first line from the daily to the present session, which is 00:00 as none is
    // running.
    metertest::Edit(*meter).settings().ShowPresent = 1;
    metertest::Edit(*meter).counters().DebitMode = 1;
    metertest::Edit(*meter).counters().monthlyBalance = {-2, 5, 0};
    drawn = window.paint();
    EXPECT_EQ(drawn[0].text, "00:00");  // the present session
    EXPECT_EQ(drawn[1].text, "02:05");  // the hours' absolute value
    EXPECT_EQ(drawn[1].textColor, (Rgb{255, 0, 0}));
}

TEST_F(MeterTest, DamagedSettingsFileLoadsAndKeepsForeignLines) {
    // The file has two Status sections, and the first one counts: its Backup=abc reads as 0, and
    // the 9 of the second is not used. The Service values are out of range, and start-up has to
    // get through them.
    writeSettings(std::string("garbage before\n\x01\x02\xff\n[Status]\nBackup=abc\n"
                              "Trigger=") +
                  std::string(300, 'T') +
                  "\n[Status]\nBackup=9\n[Service]\niMonthIndex=77\niDayOfMonth=-4\n"
                  "iYear=99999\niDaysInMonth=70000\n; a comment\n[Mine]\nkeep=this\n");
    start();
    EXPECT_EQ(meter->model().settings().Backup, 0);                       // not a number: 0
    EXPECT_EQ(meter->model().settings().Trigger, std::string(127, 'T'));  // the trigger's width
    boxes.queueAnswer(IDYES);
    meter->dispatch(WM_CLOSE, 0, 0);
    // The close writes its keys without touching what it does not know: the bytes before the first
    // section, the comment, the foreign section and the second Status section with its Backup=9
    // must all come through unchanged.
    const std::string after = settings();
    for (const char* kept : {"garbage before\n\x01\x02\xff\n", "; a comment\n",
                             "[Mine]\nkeep=this\n", "[Status]\nBackup=9\n"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    }
}

}  // namespace
}  // namespace metertest
