// "&Test Modem" on the real serial face, against the modem stand-in over
// pseudo-terminals and on the real clock.
#include <gtest/gtest.h>

#include <memory>

#include "meter/engine/meter.h"
#include "meter/panel/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "platform/posix/posixserialports.h"
#include "platform/simulated/recordingappwindow.h"
#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/scriptedhostlookup.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/virtualscheduler.h"
#include "platform/simulated/windowlist.h"
#include "tests/support/modeledit.h"
#include "tests/support/tempdir.h"
#include "tools/testmodem/testmodemprocess.h"

namespace {

namespace setup = meter::resources::dialogparam;

// Probes COM1 from the dialog, with COM1 pointed at `device`; returns the box text.
std::string TestModemOn(const std::string& device) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    platform::SystemClock clock;
    platform::SimulatedClock virtualClock{0};
    platform::VirtualScheduler scheduler{virtualClock};
    platform::RecordingAppWindow window;
    platform::ScriptedMessageBoxes boxes;
    platform::RecordingDialogHost dialogs;
    // Four port slots are given and just the first is filled, so COM1 leads to `device` and the
    // other three have no device behind them.
    platform::PosixSerialPorts serial({device, "", "", ""}, dir.path());
    platform::WindowList windows;
    platform::ScriptedHostLookup hosts{virtualClock};
    meter::Meter meter(
        {clock, scheduler, window, boxes, dialogs, serial, windows, hosts, 1, false});
    metertest::Edit(meter).settings().nComPort = 1;
    bool enabled = false;
    // The script has to be queued before RunDialogParam below, which runs the dialog and returns
    // once it has ended. `enabled` is a local captured by reference, so it can still be checked
    // after the dialog is gone.
    dialogs.queueScript("DialogParam", [&](platform::RecordingDialog& d) {
        enabled = d.control(setup::kCom1)->enabled;
        d.click(setup::kTestModem);
        d.pressEnter();
    });
    meter::RunDialogParam(meter.model());
    // The COM1 button is expected to be disabled for this one path. Another missing device under a
    // different name would need this comparison widened.
    EXPECT_EQ(enabled, device != "/nonexistent/tty") << device;
    return boxes.shown().empty() ? "" : boxes.shown().back().text;
}

TEST(TestModemOnPseudoTerminals, ReportsAnswerSilenceAndAMissingPort) {
    {
        TestModemProcess modem({"--echo"});
        ASSERT_TRUE(modem.started()) << TestModemProcess::executablePath();
        EXPECT_EQ(TestModemOn(modem.slavePath()), "Found a modem on Com1!");
    }
    {
        TestModemProcess modem({"--answer=none"});
        ASSERT_TRUE(modem.started());
        EXPECT_EQ(TestModemOn(modem.slavePath()),
                  "Modem not responding on this port...\nTry another port and\nmake sure MODEM "
                  "is ON!");
    }
    EXPECT_EQ(TestModemOn("/nonexistent/tty"),
              "Could not open Com Port to test modem...\n(Com Port may already be in use!)");
}

}  // namespace
