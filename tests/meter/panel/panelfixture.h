#pragma once

// A meter started on simulated services with the help window and system
// information the control panel uses.

#include "platform/profile.h"
#include "platform/simulated/fixedsysteminfo.h"
#include "platform/simulated/recordinghelpwindow.h"
#include "tests/meter/engine/meterfixture.h"

namespace paneltest {

class PanelTest : public metertest::MeterTest {
protected:
    platform::RecordingHelpWindow help;
    platform::FixedSystemInfo system;

    // Starts the meter on a running billing period with these settings added.
    void startWith(const std::string& extra = "") {
        writeCurrentSettings(extra);
        start();
        meter->services().help = &help;
        meter->services().systemInfo = &system;
    }
    std::string saved(const char* section, const char* key) const {
        return platform::GetPrivateProfileString(section, key, "<absent>", 256, "Kronodex.ini");
    }
};

}  // namespace paneltest
