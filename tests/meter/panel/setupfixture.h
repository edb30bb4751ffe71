#pragma once

// The main display and the parameter setup on a meter of simulated services:
// the dialogs run as recording dialogs, each driven by the script the test
// queues for it.

#include <string>

#include "meter/panel/controlpanel.h"
#include "meter/panel/dialogparam.h"
#include "meter/resources/dialogmainids.h"
#include "meter/resources/dialogparamids.h"
#include "tests/meter/engine/meterfixture.h"

namespace setuptest {

namespace main = meter::resources::dialogmain;
namespace setup = meter::resources::dialogparam;
using platform::RecordingDialog;

class SetupTest : public metertest::MeterTest {
protected:
    // Stands in for the free-time dialog while the setup runs.
    std::function<void(meter::MeterModel&)> freeTimeDialog = [](meter::MeterModel&) {};
    int backupRuns = 0;
    int alertsRuns = 0;

    // Runs the parameter setup with `script`, as "S&etup" would.
    void runSetup(platform::RecordingDialogHost::Script script) {
        dialogs.queueScript("DialogParam", std::move(script));
        meter::RunDialogParam(meter->model(), {[this](meter::MeterModel& m) {
                                                   freeTimeDialog(m);
                                                   return 0;
                                               },
                                               [this](meter::MeterModel&) {
                                                   ++backupRuns;
                                                   return 0;
                                               },
                                               [this](meter::MeterModel&) {
                                                   ++alertsRuns;
                                                   return 0;
                                               }});
    }
    const platform::RecordingDialogHost::Run& lastSetup() const {
        return *dialogs.lastRun("DialogParam");
    }
    std::string key(const char* section, const char* name) const {
        return platform::GetPrivateProfileString(section, name, "(absent)", 256, "Kronodex.ini");
    }
    // The last message box shown, "" when none.
    std::string lastBox() const { return boxes.shown().empty() ? "" : boxes.shown().back().text; }
};

}  // namespace setuptest
